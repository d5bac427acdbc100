#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"
#include "pipeline/PlainWindowState.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString kSourceName = QStringLiteral("src.s");
const QString kArm7Object = QStringLiteral("arm7.o");
const QString kLinesObject = QStringLiteral("lines.o");
const QString kLinesListing = QStringLiteral("lines.lst");

// The compile's arguments with `options` put first and the object sent to `objectFile`.
QStringList ArgumentsFor(const QStringList& assemblerArguments, const QStringList& options, const QString& objectFile)
{
    QStringList arguments = options;
    for (qsizetype i = 0; i < assemblerArguments.size(); ++i) {
        arguments.append(assemblerArguments.at(i));
        if (assemblerArguments.at(i) == QLatin1String("-o") && i + 1 < assemblerArguments.size()) {
            arguments.append(objectFile);
            ++i;
        }
    }
    return arguments;
}

}  // namespace

TCodeCheckResult RunCodeChecks(const QStringList& assemblerArguments, const TAssemblerRun& assemble,
                               const QString& workDirectory, const QString& objectFile, TCodeStyle style,
                               qint64 maxCodeSize, const TCodeTarget& target)
{
    const QDir work(workDirectory);
    const auto path = [&](const QString& name) { return QFile::encodeName(work.filePath(name)).toStdString(); };

    const TArm7Assembly arm7 = [&]() {
        TPlainLineSink printed;
        assemble(ArgumentsFor(assemblerArguments, {QStringLiteral("-mcpu=arm7tdmi")}, kArm7Object), &printed);
        std::vector<std::string> messages;
        for (const QString& line : printed.Lines())
            messages.push_back(line.toLocal8Bit().toStdString());
        return messages;
    };
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        QStringList options{QStringLiteral("-g")};
        if (withListing)
            options.append(QStringLiteral("-aln=") + kLinesListing);
        if (assemble(ArgumentsFor(assemblerArguments, options, kLinesObject), nullptr) != 0)
            return std::nullopt;
        return TLineInfoFiles{path(kLinesObject), withListing ? path(kLinesListing) : std::string()};
    };

    const TCodeCheckReport report = CheckCode(path(objectFile), style, kSourceName.toStdString(), arm7, lineInfo,
                                              static_cast<std::uint64_t>(std::max<qint64>(maxCodeSize, 0)), target);
    for (const QString& name : {kArm7Object, kLinesObject, kLinesListing})
        QFile::remove(work.filePath(name));

    TCodeCheckResult result;
    result.Entry = report.Entry;
    for (const TCodeFinding& finding : report.Findings)
        result.Lines.append(QString::fromLocal8Bit(FindingLine(finding)));
    return result;
}
