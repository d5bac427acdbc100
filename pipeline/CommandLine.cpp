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

QString JoinCommandLine(const QString& program, const QStringList& arguments)
{
    // Inside double quotes, three double quotes in a row stand for one.
    const auto quote = [](QString part) {
        part.replace(QLatin1String("\""), QLatin1String("\"\"\""));
        return QLatin1Char('"') + part + QLatin1Char('"');
    };
    QStringList parts{quote(program)};
    for (const QString& argument : arguments)
        parts.append(quote(argument));
    return parts.join(QLatin1Char(' '));
}
