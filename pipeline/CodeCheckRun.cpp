#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"
#include "pipeline/PlainWindowState.h"
#include "platform/FileDescriptor.h"
#include "platform/WorkDirectory.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

constexpr const char* kSourceName = "src.s";
constexpr const char* kArm7Object = "arm7.o";
constexpr const char* kLinesObject = "lines.o";
constexpr const char* kLinesListing = "lines.lst";
constexpr qint64 kMaxDependencyBytes = 1 << 20;

// The compile's arguments with `options` put first, the object sent to
// `objectFile`, and the list of files read left out.
QStringList ArgumentsFor(const QStringList& assemblerArguments, const QStringList& options, const QString& objectFile)
{
    QStringList arguments = options;
    for (qsizetype i = 0; i < assemblerArguments.size(); ++i) {
        const QString& argument = assemblerArguments.at(i);
        if (argument == QLatin1String("--MD") && i + 1 < assemblerArguments.size()) {
            ++i;
            continue;
        }
        arguments.append(argument);
        if (argument == QLatin1String("-o") && i + 1 < assemblerArguments.size()) {
            arguments.append(objectFile);
            ++i;
        }
    }
    return arguments;
}

bool WriteWorkFile(const TWorkDirectory& work, const char* name, const std::string& text)
{
    const TFileDescriptor fd(work.Open(name, O_WRONLY | O_CREAT | O_TRUNC));
    if (!fd.IsValid())
        return false;
    return WriteWhole(fd.Get(), text.data(), text.size());
}

// The compile read no file but its own source: its dependency list ("s.o:
// src.s") names nothing else.
bool ReadOnlyTheSource(const TWorkDirectory& work)
{
    const TFileDescriptor fd(work.Open(kCheckDependencyFile, O_RDONLY));
    if (!fd.IsValid())
        return false;
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const long long got = ReadSome(fd.Get(), buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text.append(buffer, static_cast<qsizetype>(got));
        if (text.size() > kMaxDependencyBytes)
            return false;
    }
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return false;
    const QList<QByteArray> files = text.mid(colon + 1).replace("\\\n", " ").simplified().split(' ');
    return std::all_of(files.begin(), files.end(), [](const QByteArray& file) { return file == kSourceName; });
}

}  // namespace

QStringList CodeCheckAssemblerOptions()
{
    QStringList options;
    for (const char* option : kCheckAssemblerOptions)
        options.append(QString::fromLatin1(option));
    return options;
}

TCodeCheckResult RunCodeChecks(const QStringList& assemblerArguments, const TAssemblerRun& assemble,
                               const TWorkDirectory& work, const char* objectFile, TCodeStyle style,
                               qint64 maxCodeSize, const TCodeTarget& target, bool everyStyle)
{
    const TWorkFileOpener open = [&work](const std::string& name) { return work.Open(name.c_str(), O_RDONLY); };

    // Each assembly the checks ask for runs once, whichever styles are checked.
    std::map<std::string, TArm7Messages> arm7Asked;
    std::optional<TLineInfoFiles> lineFiles;
    bool lineFilesHaveListing = false;

    const TArm7Assembly arm7 = [&](const std::string& source) {
        if (const auto asked = arm7Asked.find(source); asked != arm7Asked.end())
            return asked->second;
        TArm7Messages messages;
        if (!WriteWorkFile(work, kArm7SourceName, source))
            return messages;
        TPlainLineSink printed;
        assemble({QStringLiteral("-mcpu=arm7tdmi"), QStringLiteral("-o"), QString::fromLatin1(kArm7Object),
                  QString::fromLatin1(kArm7SourceName)},
                 &printed, &messages.Cut);
        for (const QString& line : printed.Lines())
            messages.Lines.push_back(line.toLocal8Bit().toStdString());
        arm7Asked.emplace(source, messages);
        return messages;
    };
    // The compile's object has the line information. The listing needs the
    // source assembled once more, and the assembler reads every file again for
    // it: it is made only when that file is src.s alone.
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        if (lineFiles && (lineFilesHaveListing || !withListing))
            return lineFiles;
        lineFiles = TLineInfoFiles{objectFile, std::string()};
        lineFilesHaveListing = withListing;
        if (withListing && ReadOnlyTheSource(work)
            && assemble(ArgumentsFor(assemblerArguments, {QStringLiteral("-aln=") + QString::fromLatin1(kLinesListing)},
                                     QString::fromLatin1(kLinesObject)),
                        nullptr, nullptr)
                   == 0)
            lineFiles->Listing = kLinesListing;
        return lineFiles;
    };

    const auto check = [&](TCodeStyle checkedStyle) {
        const TCodeCheckReport report = CheckCode(open, objectFile, checkedStyle, kSourceName, arm7, lineInfo,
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

    for (const char* name : {kArm7SourceName, kArm7Object, kLinesObject, kLinesListing, kCheckDependencyFile})
        work.Remove(name);
    return result;
}
