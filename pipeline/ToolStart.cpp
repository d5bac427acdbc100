#include "pipeline/ToolStart.h"

namespace {

// The child set-up, prepared here and entered in the child. When it returns,
// QProcess executes the program's path itself.
void InstallChildSetup(QProcess& process, const TChildSetup& setup)
{
    const auto prepared = std::make_shared<const TPreparedChild>(setup);
    process.setChildProcessModifier([prepared] { prepared->Enter(); });
}

}  // namespace

std::unique_ptr<TExitChildRegistration> StartTool(QProcess& process, const TProgramCall& call,
                                                  const QString& workingDirectory, const TChildSetup& child,
                                                  bool keepOutput)
{
    // Standard input is the null device: a program that reads it (an
    // `.include` of standard input) sees its end at once instead of waiting
    // for input that never comes.
    process.setStandardInputFile(QProcess::nullDevice());
    if (keepOutput) {
        process.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    process.setWorkingDirectory(workingDirectory);
    process.setProgram(call.Program);
    process.setArguments(call.Arguments);
    InstallChildSetup(process, child);
    process.start(QIODevice::ReadOnly);
    // Returns as soon as the program has been executed or has failed to be.
    if (!process.waitForStarted())
        return nullptr;
    if (process.state() == QProcess::NotRunning)
        return std::make_unique<TExitChildRegistration>();
    return std::make_unique<TExitChildRegistration>(process.processId());
}

TToolEnd FinishedToolEnd(QProcess::ExitStatus status, int exitCode)
{
    // On a crash QProcess gives the signal that ended the program.
    return {status == QProcess::NormalExit ? TToolEndKind::Exited : TToolEndKind::Crashed, exitCode};
}

QStringList DecodeToolLines(const QByteArrayList& lines)
{
    QStringList decoded;
    decoded.reserve(lines.size());
    for (const QByteArray& line : lines)
        decoded.append(QString::fromLocal8Bit(line));
    return decoded;
}
