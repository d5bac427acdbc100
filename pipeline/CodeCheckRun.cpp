#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <string>
#include <vector>

namespace {

const QString kSourceName = QStringLiteral("src.s");
const QString kArm7Object = QStringLiteral("arm7.o");
const QString kLinesObject = QStringLiteral("lines.o");
const QString kLinesListing = QStringLiteral("lines.lst");

// The compile's assembler call with `options` put first and its object sent
// to `objectFile`; run to its end with the window kept responsive, as while
// objcopy runs. Returns what it printed, or nothing when it failed.
std::optional<QByteArray> Assemble(const TProgramCall& assembly, const QString& workDirectory,
                                   const QStringList& options, const QString& objectFile)
{
    QStringList arguments = options;
    for (qsizetype i = 0; i < assembly.Arguments.size(); ++i) {
        arguments.append(assembly.Arguments.at(i));
        if (assembly.Arguments.at(i) == QLatin1String("-o") && i + 1 < assembly.Arguments.size()) {
            arguments.append(objectFile);
            ++i;
        }
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(workDirectory);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(assembly.Program, arguments);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {  // an error other than its end
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.readAll();
}

}  // namespace

TCodeCheckResult RunCodeChecks(const TProgramCall& assembly, const QString& workDirectory, const QString& objectFile,
                               TCodeStyle style)
{
    const QDir work(workDirectory);
    const auto path = [&](const QString& name) { return QFile::encodeName(work.filePath(name)).toStdString(); };

    const TArm7Assembly arm7 = [&]() {
        std::vector<std::string> messages;
        if (const std::optional<QByteArray> printed =
                Assemble(assembly, workDirectory, {QStringLiteral("-mcpu=arm7tdmi")}, kArm7Object))
            for (const QByteArray& line : printed->split('\n'))
                messages.push_back(line.trimmed().toStdString());
        return messages;
    };
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        QStringList options{QStringLiteral("-g")};
        if (withListing)
            options.append(QStringLiteral("-aln=") + kLinesListing);
        const std::optional<QByteArray> printed = Assemble(assembly, workDirectory, options, kLinesObject);
        if (!printed || !QFile::exists(work.filePath(kLinesObject)))
            return std::nullopt;
        return TLineInfoFiles{path(kLinesObject), withListing ? path(kLinesListing) : std::string()};
    };

    const TCodeCheckReport report =
        CheckCode(QFile::encodeName(objectFile).toStdString(), style, kSourceName.toStdString(), arm7, lineInfo);
    for (const QString& name : {kArm7Object, kLinesObject, kLinesListing})
        QFile::remove(work.filePath(name));

    TCodeCheckResult result;
    result.Entry = report.Entry;
    for (const TCodeFinding& finding : report.Findings)
        result.Lines.append(QString::fromLocal8Bit(FindingLine(finding)));
    return result;
}
