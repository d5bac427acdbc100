#pragma once

#include <QString>
#include <QtGlobal>

// Show values for RunAndWait; child programs never get a visible window.
inline constexpr quint16 SW_HIDE = 0;

// Runs a console program and waits for it in 1000 ms slices, dispatching the
// UI thread's pending events after every slice (at least once, also when the
// program ended before the first slice). Returns its exit code.
// The command line is split into program and arguments without a shell; a bare
// program name is taken from workingDirectory, where the program also runs.
quint32 RunAndWait(const QString& commandLine, quint16 showWindow, const QString& workingDirectory);
