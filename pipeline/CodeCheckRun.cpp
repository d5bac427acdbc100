#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"
#include "pipeline/PlainWindowState.h"
#include "pipeline/WorkDirectory.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSourceName = "src.s";
constexpr const char* kArm7Object = "arm7.o";
constexpr const char* kLinesObject = "lines.o";
constexpr const char* kLinesListing = "lines.lst";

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
                               const TWorkDirectory& work, const char* objectFile, TCodeStyle style,
                               qint64 maxCodeSize)
{
    const TWorkFileOpener open = [&work](const std::string& name) { return work.Open(name.c_str(), O_RDONLY); };

    const TArm7Assembly arm7 = [&]() {
        TPlainLineSink printed;
        assemble(ArgumentsFor(assemblerArguments, {QStringLiteral("-mcpu=arm7tdmi")}, QString::fromLatin1(kArm7Object)), &printed);
        std::vector<std::string> messages;
        for (const QString& line : printed.Lines())
            messages.push_back(line.toLocal8Bit().toStdString());
        return messages;
    };
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        QStringList options{QStringLiteral("-g")};
        if (withListing)
            options.append(QStringLiteral("-aln=") + QString::fromLatin1(kLinesListing));
        if (assemble(ArgumentsFor(assemblerArguments, options, QString::fromLatin1(kLinesObject)), nullptr) != 0)
            return std::nullopt;
        return TLineInfoFiles{kLinesObject, withListing ? kLinesListing : std::string()};
    };

    const TCodeCheckReport report = CheckCode(open, objectFile, style, kSourceName, arm7, lineInfo,
                                              static_cast<std::uint64_t>(std::max<qint64>(maxCodeSize, 0)));
    for (const char* name : {kArm7Object, kLinesObject, kLinesListing})
        work.Remove(name);

    TCodeCheckResult result;
    result.Entry = report.Entry;
    for (const TCodeFinding& finding : report.Findings)
        result.Lines.append(QString::fromLocal8Bit(FindingLine(finding)));
    return result;
}
