#pragma once

#include <QString>
#include <QtGlobal>

// Show values for RunAndWait; child programs never get a visible window.
inline constexpr quint16 SW_HIDE = 0;

// What RunAndWait returns when the program cannot be started at all.
inline constexpr quint32 RunAndWaitNotStarted = 0xFFFFFFFFu;

// Runs a console program and waits for it in 1000 ms slices, dispatching the
// UI thread's pending events after every slice (at least once, also when the
// program ended before the first slice or could not be started). Returns its
// exit code; 128 plus the signal number when a signal ended it.
// The program's output is thrown away and its standard input is empty.
// The command line is split into program and arguments without a shell; a bare
// program name is taken from workingDirectory, where the program also runs.
quint32 RunAndWait(const QString& commandLine, quint16 showWindow, const QString& workingDirectory);
