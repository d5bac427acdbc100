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

#include <QByteArrayList>

#include <optional>

class QProcess;

struct TChildSetup {
    int WorkingDirectoryFd = -1;
    int ExecutableFd = -1;
    // With ExecutableFd: the program's argument list, its own name first.
    QByteArrayList Argv;
    // The resource limits the program runs under; none when not set.
    std::optional<TToolLimits> Limits;
};

void InstallChildSetup(QProcess& process, const TChildSetup& setup);
