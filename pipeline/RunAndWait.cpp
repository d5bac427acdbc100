#include "pipeline/RunAndWait.h"

#include "pipeline/CommandLine.h"
#include "pipeline/ExitCleanup.h"
#include "pipeline/LineSink.h"
#include "pipeline/LineSplitter.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr int kWaitSliceMs = 1000;
constexpr quint32 kSignalExitBase = 128;
// A tool's messages are a few lines; more than this is not kept.
constexpr qint64 kMaxKeptOutput = 1 << 20;

// Read as it comes, so that the program never blocks on a full pipe.
void TakeOutput(QProcess& process, QByteArray& kept, const TRunOptions& options)
{
    if (options.OutputLines == nullptr)
        return;
    const QByteArray bytes = process.readAll();
    if (kept.size() + bytes.size() > kMaxKeptOutput && options.OutputCut != nullptr)
        *options.OutputCut = true;
    if (kept.size() < kMaxKeptOutput)
        kept += bytes.left(kMaxKeptOutput - kept.size());
}

}  // namespace

quint32 RunAndWait(const QString& commandLine, quint16 showWindow, const QString& workingDirectory,
                   const TRunOptions& options)
{
    // Console programs get no window of their own on these platforms, so
    // there is nothing for the show value to hide.
    Q_UNUSED(showWindow);

    const TProgramCall call = ResolveCommandLine(commandLine, workingDirectory);
    if (call.Program.isEmpty()) {
        QCoreApplication::processEvents();
        return RunAndWaitNotStarted;
    }

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (options.OutputLines != nullptr)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    process.setWorkingDirectory(EffectiveWorkingDirectory(workingDirectory));
    process.setProgram(call.Program);
    process.setArguments(call.Arguments);
    InstallChildSetup(process, options.Child);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        QCoreApplication::processEvents();
        return RunAndWaitNotStarted;
    }
    const TExitChildRegistration registration(process.processId());

    QByteArray output;
    bool stopped = false;
    for (;;) {
        const bool finished = process.waitForFinished(kWaitSliceMs);
        TakeOutput(process, output, options);
        QCoreApplication::processEvents();
        if (options.StopRequested != nullptr && *options.StopRequested && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            stopped = true;
            break;
        }
        // The events just dispatched may have noticed the exit themselves.
        if (finished || process.state() == QProcess::NotRunning)
            break;
    }
    TakeOutput(process, output, options);
    if (options.OutputLines != nullptr) {
        TLineSplitter splitter;
        TLineBatch batch;
        splitter.Feed(output, batch);
        splitter.Finish(batch);
        QStringList lines;
        for (const QByteArray& line : batch.Lines)
            lines.append(QString::fromLocal8Bit(line));
        if (!lines.isEmpty())
            options.OutputLines->ApplyLines(lines, false);
    }
    if (stopped)
        return RunAndWaitNotStarted;
    if (process.exitStatus() == QProcess::CrashExit)
        return kSignalExitBase + static_cast<quint32>(process.exitCode());
    return static_cast<quint32>(process.exitCode());
}
