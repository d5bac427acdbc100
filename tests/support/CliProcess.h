#pragma once

// vendrel-cli run as a real process, the way a terminal or a script runs it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

struct TCliResult {
    bool finished = false;  // ended on its own (no crash) within the minute
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Anything to set on the process before it starts (channels, environment).
using TProcessSetUp = std::function<void(QProcess&)>;

// Starts `program` with `arguments` in `workingDirectory`, writes `input` to
// its standard input and closes it, and waits for it to end.
inline TCliResult RunCliProcess(const QString& program, const QStringList& arguments,
                                const QString& workingDirectory, const QByteArray& input = {},
                                const TProcessSetUp& setUp = {})
{
    TCliResult result;
    QProcess cli;
    cli.setWorkingDirectory(workingDirectory);
    if (setUp)
        setUp(cli);
    cli.start(program, arguments);
    if (!cli.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        cli.write(input);
    cli.closeWriteChannel();
    result.finished = cli.waitForFinished(60000) && cli.exitStatus() == QProcess::NormalExit;
    result.exitCode = cli.exitCode();
    result.out = cli.readAllStandardOutput();
    result.err = cli.readAllStandardError();
    return result;
}
