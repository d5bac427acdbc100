#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"
#include "pipeline/PlainWindowState.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>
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
                               qint64 maxCodeSize, const TCodeTarget& target, bool everyStyle)
{
    const QDir work(workDirectory);
    const auto path = [&](const QString& name) { return QFile::encodeName(work.filePath(name)).toStdString(); };

    // Each assembly the checks ask for runs once, whichever styles are checked.
    std::optional<std::vector<std::string>> arm7Messages;
    std::optional<std::optional<TLineInfoFiles>> lineFiles;
    bool lineFilesHaveListing = false;

    const TArm7Assembly arm7 = [&]() {
        if (arm7Messages)
            return *arm7Messages;
        TPlainLineSink printed;
        assemble(ArgumentsFor(assemblerArguments, {QStringLiteral("-mcpu=arm7tdmi")}, kArm7Object), &printed);
        std::vector<std::string> messages;
        for (const QString& line : printed.Lines())
            messages.push_back(line.toLocal8Bit().toStdString());
        arm7Messages = messages;
        return messages;
    };
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        if (lineFiles && (lineFilesHaveListing || !withListing))
            return *lineFiles;
        QStringList options{QStringLiteral("-g")};
        if (withListing)
            options.append(QStringLiteral("-aln=") + kLinesListing);
        lineFilesHaveListing = withListing;
        if (assemble(ArgumentsFor(assemblerArguments, options, kLinesObject), nullptr) != 0)
            lineFiles.emplace(std::nullopt);
        else
            lineFiles.emplace(TLineInfoFiles{path(kLinesObject), withListing ? path(kLinesListing) : std::string()});
        return *lineFiles;
    };

    const auto check = [&](TCodeStyle checkedStyle) {
        const TCodeCheckReport report =
            CheckCode(path(objectFile), checkedStyle, kSourceName.toStdString(), arm7, lineInfo,
                      static_cast<std::uint64_t>(std::max<qint64>(maxCodeSize, 0)), target);
        QStringList lines;
        for (const TCodeFinding& finding : report.Findings)
            lines.append(QString::fromLocal8Bit(FindingLine(finding)));
        return std::make_pair(report.Entry, lines);
    };

    TCodeCheckResult result;
    // The checks hold Nitro Hax apart (its Thumb entry, its registers); the
    // other three styles share their findings.
    const auto [entry, lines] = check(style);
    if (everyStyle) {
        const TCodeStyle otherKind = style == csNitroHax ? csArdsStandard : csNitroHax;
        const QStringList otherLines = check(otherKind).second;
        for (const TCodeStyle each : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax})
            result.LinesByStyle[each] = (each == csNitroHax) == (style == csNitroHax) ? lines : otherLines;
    }
    result.Entry = entry;
    result.Lines = lines;

    for (const QString& name : {kArm7Object, kLinesObject, kLinesListing})
        QFile::remove(work.filePath(name));
    return result;
}
