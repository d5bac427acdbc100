#pragma once

#include "pipeline/CommandLine.h"
#include "pipeline/ToolStart.h"
#include "platform/ChildSetup.h"

#include <QString>
#include <QtGlobal>

class TLineSink;

// Show values for RunAndWait; child programs never get a visible window.
inline constexpr quint16 SW_HIDE = 0;

// What RunAndWait returns when the program cannot be started at all.
inline constexpr quint32 RunAndWaitNotStarted = 0xFFFFFFFFu;

// What a caller may add to a run.
struct TRunOptions {
    TChildSetup Child;
    // Where the program's messages (standard output and error, merged) go,
    // line by line once it has ended; thrown away when null.
    TLineSink* OutputLines = nullptr;
    // Set when the program said more than is kept (1 MiB).
    bool* OutputCut = nullptr;
    // Looked at between slices: once set, the program is killed and the call
    // returns RunAndWaitNotStarted.
    const bool* StopRequested = nullptr;
};

// Runs a console program and waits for it in 1000 ms slices, dispatching the
// UI thread's pending events after every slice (at least once, also when the
// program ended before the first slice or could not be started). Returns its
// exit code; 128 plus the signal number when a signal ended it.
// The program's standard input is empty (the null device).
// The command line is split into program and arguments without a shell; a bare
// program name is taken from workingDirectory, where the program also runs.
quint32 RunAndWait(const QString& commandLine, quint16 showWindow, const QString& workingDirectory,
                   const TRunOptions& options = {});

// RunAndWait for a program and its arguments given as a list (nothing is
// split), with how it ended: exited, crashed, not started, or stopped.
TToolEnd RunToolAndWait(const TProgramCall& call, const QString& workingDirectory, const TRunOptions& options = {});
