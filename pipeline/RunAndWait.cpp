#include "pipeline/RunAndWait.h"

#include "pipeline/CommandLine.h"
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

    const TToolEnd end = RunToolAndWait(ResolveCommandLine(commandLine, workingDirectory), workingDirectory, options);
    switch (end.Kind) {
    case TToolEndKind::Exited:
        return static_cast<quint32>(end.Code);
    case TToolEndKind::Crashed:
        return kSignalExitBase + static_cast<quint32>(end.Code);
    case TToolEndKind::NotStarted:
    case TToolEndKind::Stopped:
        break;
    }
    return RunAndWaitNotStarted;
}

TToolEnd RunToolAndWait(const TProgramCall& call, const QString& workingDirectory, const TRunOptions& options)
{
    if (call.Program.isEmpty()) {
        QCoreApplication::processEvents();
        return {TToolEndKind::NotStarted, 0};
    }

    QProcess process;
    const std::unique_ptr<TExitChildRegistration> registration =
        StartTool(process, call, EffectiveWorkingDirectory(workingDirectory), options.Child, options.OutputLines != nullptr);
    if (!registration) {
        QCoreApplication::processEvents();
        return {TToolEndKind::NotStarted, 0};
    }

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
        const QStringList lines = DecodeToolLines(batch.Lines);
        if (!lines.isEmpty())
            options.OutputLines->ApplyLines(lines, false);
    }
    if (stopped)
        return {TToolEndKind::Stopped, 0};
    return FinishedToolEnd(process.exitStatus(), process.exitCode());
}
