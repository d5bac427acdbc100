#include "pipeline/RunAndWait.h"

#include "pipeline/CommandLine.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr int kWaitSliceMs = 1000;
constexpr quint32 kSignalExitBase = 128;

}  // namespace

quint32 RunAndWait(const QString& commandLine, quint16 showWindow, const QString& workingDirectory)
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
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setWorkingDirectory(EffectiveWorkingDirectory(workingDirectory));
    process.setProgram(call.Program);
    process.setArguments(call.Arguments);
    process.start();
    if (!process.waitForStarted()) {
        QCoreApplication::processEvents();
        return RunAndWaitNotStarted;
    }

    for (;;) {
        const bool finished = process.waitForFinished(kWaitSliceMs);
        QCoreApplication::processEvents();
        // The events just dispatched may have noticed the exit themselves.
        if (finished || process.state() == QProcess::NotRunning)
            break;
    }
    if (process.exitStatus() == QProcess::CrashExit)
        return kSignalExitBase + static_cast<quint32>(process.exitCode());
    return static_cast<quint32>(process.exitCode());
}
