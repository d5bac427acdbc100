#pragma once

// A tool run to its end without Qt, for the front end that has none:
// standard input from the null device, standard output and error into one
// pipe, the child set-up (ChildSetup.h), and, while it runs, the registration
// that lets a signal handler kill it (ExitCleanup.h).

#include "platform/ChildSetup.h"

#include <cstddef>
#include <string>

struct TToolRun {
    bool Started = false;  // false: no process could be made
    bool Exited = false;   // it exited, with ExitCode (127: its program could not be run); else a signal ended it
    int ExitCode = 0;
    std::string Output;    // what it printed, up to the bytes asked for
    bool OutputCut = false;
};

// Runs the program `setup` names (by its executable descriptor) and waits for
// its end, keeping at most `maxOutput` bytes of what it prints.
TToolRun RunToolToEnd(const TChildSetup& setup, std::size_t maxOutput);
