#pragma once

// The one way a tool is started, for the capture (TDosCommand) and for
// RunAndWait alike: standard input from the null device, standard output and
// error merged (or thrown away), the child set-up (work directory, program
// descriptor, resource limits), and the registration that lets a signal
// handler kill it. The program and its arguments arrive as a list; nothing
// is joined into a line and split again.

#include "pipeline/CommandLine.h"
#include "platform/ChildSetup.h"
#include "platform/ExitCleanup.h"

#include <QByteArrayList>
#include <QProcess>
#include <QStringList>

#include <memory>

// How a tool's run ended.
enum class TToolEndKind {
    Exited,      // Code is its exit code
    Crashed,     // Code is the signal that ended it
    NotStarted,  // it could not be started
    Stopped,     // killed on request
};

struct TToolEnd {
    TToolEndKind Kind = TToolEndKind::NotStarted;
    int Code = 0;

    bool operator==(const TToolEnd&) const = default;
};

// Sets up `process` for `call` in `workingDirectory` and starts it, waiting
// until it runs or has failed to. Its output is kept (merged) when
// `keepOutput`, else sent to the null device. While it runs it is registered
// for the signal handler; the registration is empty when it did not start.
std::unique_ptr<TExitChildRegistration> StartTool(QProcess& process, const TProgramCall& call,
                                                  const QString& workingDirectory, const TChildSetup& child,
                                                  bool keepOutput);

// The end of a program that QProcess saw finish.
TToolEnd FinishedToolEnd(QProcess::ExitStatus status, int exitCode);

// A tool's lines as text, in the local 8-bit encoding it writes.
QStringList DecodeToolLines(const QByteArrayList& lines);
