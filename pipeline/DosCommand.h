#pragma once

// Console capture: runs one console program with standard output and standard
// error merged into one stream and the null device as its standard input,
// splits what it prints into lines as the bytes arrive, hands them to the
// output target on the UI thread in batches, and reports once when the program
// has ended and its last line has been delivered.

#include "pipeline/ToolStart.h"
#include "platform/ChildSetup.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class TLineSink;

// Thrown by Execute when the program cannot be started; the text is the
// command line followed by " doesn't exist.".
class TCreateProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDosCommand : public QObject {
    Q_OBJECT

public:
    explicit TDosCommand(QObject* parent = nullptr);
    ~TDosCommand() override;  // a program still running is killed

    // Program and arguments separated by blanks; no shell is involved. A bare
    // program name is taken from WorkingDirectory and run by absolute path.
    QString CommandLine;
    // Or the program and its arguments as a list, used as they are (no
    // splitting) when Program is set.
    QString Program;
    QStringList Arguments;
    int MaxTimeAfterBeginning = 0;    // seconds; 0 switches the limit off
    int MaxTimeAfterLastOutput = 0;   // seconds since the last line end; 0 switches it off
    QString WorkingDirectory;         // the program's working directory
    TLineSink* OutputLines = nullptr; // output target; lines are dropped while it is null
    // Called once per run on the UI thread, after the last line, with this object as sender.
    std::function<void(QObject* sender)> OnTerminated;
    // Done in the child before the program runs.
    TChildSetup Child;

    // Starts the program and returns at once. An empty CommandLine does nothing.
    // Throws TCreateProcessError when the program cannot be started.
    void Execute();

    // From a successful Execute until OnTerminated is called, or until Stop.
    bool IsRunning() const;

    // Kills a running program without calling OnTerminated.
    void Stop();

    // How the last run's program ended: its exit code, or nothing when it was
    // killed by a signal or has not ended.
    std::optional<int> ExitCode() const;
    // How the last run's program ended: exited (with its code), crashed
    // (with its signal), not started (still running, or never started), or
    // stopped (Stop, or no run yet).
    TToolEnd End() const;

private:
    class Run;
    std::unique_ptr<Run> m_run;
};
