#include "pipeline/CommandLine.h"

#include <QDir>
#include <QProcess>

QString EffectiveWorkingDirectory(const QString& workingDirectory)
{
    return QDir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory).absolutePath();
}

TProgramCall ResolveCommandLine(const QString& commandLine, const QString& workingDirectory)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return {};
    const QString program = parts.takeFirst();
    return {QDir(EffectiveWorkingDirectory(workingDirectory)).absoluteFilePath(program), parts};
}
