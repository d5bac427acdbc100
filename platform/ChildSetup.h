#pragma once

// What a tool's process does for itself between fork and exec. Everything here
// runs in the child, where only async-signal-safe calls are allowed.
//
// Always: the child is killed when this process dies (Linux), so no tool
// outlives a killed front end.
// With limits: the program runs under them (ToolLimits.h).
// With a directory descriptor: the child enters the work directory by that
// descriptor, never by a path that could have been swapped meanwhile.
// With an executable descriptor: the child runs the program image held open
// there (a sealed in-memory file) under the name Argv[0]; a script image
// keeps its descriptor open for its interpreter.

#include "platform/ToolLimits.h"

#include <optional>
#include <string>
#include <vector>

struct TChildSetup {
    int WorkingDirectoryFd = -1;
    int ExecutableFd = -1;
    // With ExecutableFd: the program's argument list, its own name first.
    std::vector<std::string> Argv;
    // The resource limits the program runs under; none when not set.
    std::optional<TToolLimits> Limits;
};

// Built in the parent (the child must not allocate); Enter() runs in the
// child between fork and exec.
class TPreparedChild {
public:
    explicit TPreparedChild(const TChildSetup& setup);

    TPreparedChild(const TPreparedChild&) = delete;
    TPreparedChild& operator=(const TPreparedChild&) = delete;

    // In the child, async-signal-safe only: death with the parent (the child
    // ends at once, status 127, when the parent is already gone), the limits,
    // the work directory (status 127 when it cannot be entered), and with an
    // executable descriptor the program run from it. Returns only when the
    // program was not run from its descriptor: the caller then runs it by its
    // path.
    void Enter() const noexcept;

private:
    long long m_parent = 0;
    int m_directoryFd = -1;
    int m_executableFd = -1;
    std::optional<TToolLimits> m_limits;
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};
