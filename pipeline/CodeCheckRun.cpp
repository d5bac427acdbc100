#include "pipeline/CodeCheckRun.h"

#include "checks/CodeChecks.h"
#include "pipeline/FileDescriptor.h"
#include "pipeline/PlainWindowState.h"
#include "pipeline/WorkDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSourceName = "src.s";
constexpr const char* kDependencyFile = "s.d";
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
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = ::write(fd.Get(), text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// The compile read no file but its own source: its dependency list ("s.o:
// src.s") names nothing else.
bool ReadOnlyTheSource(const TWorkDirectory& work)
{
    const TFileDescriptor fd(work.Open(kDependencyFile, O_RDONLY));
    if (!fd.IsValid())
        return false;
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text.append(buffer, got);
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
    return {QStringLiteral("-g"), QStringLiteral("--MD"), QString::fromLatin1(kDependencyFile)};
}

TCodeCheckResult RunCodeChecks(const QStringList& assemblerArguments, const TAssemblerRun& assemble,
                               const TWorkDirectory& work, const char* objectFile, TCodeStyle style,
                               qint64 maxCodeSize)
{
    const TWorkFileOpener open = [&work](const std::string& name) { return work.Open(name.c_str(), O_RDONLY); };

    const TArm7Assembly arm7 = [&](const std::string& source) {
        TArm7Messages messages;
        if (!WriteWorkFile(work, kArm7SourceName, source))
            return messages;
        TPlainLineSink printed;
        assemble({QStringLiteral("-mcpu=arm7tdmi"), QStringLiteral("-o"), QString::fromLatin1(kArm7Object),
                  QString::fromLatin1(kArm7SourceName)},
                 &printed, &messages.Cut);
        for (const QString& line : printed.Lines())
            messages.Lines.push_back(line.toLocal8Bit().toStdString());
        return messages;
    };
    // The compile's object has the line information. The listing needs the
    // source assembled once more, and the assembler reads every file again for
    // it: it is made only when that file is src.s alone.
    const TLineInfoAssembly lineInfo = [&](bool withListing) -> std::optional<TLineInfoFiles> {
        TLineInfoFiles files{objectFile, std::string()};
        if (withListing && ReadOnlyTheSource(work)
            && assemble(ArgumentsFor(assemblerArguments, {QStringLiteral("-aln=") + QString::fromLatin1(kLinesListing)},
                                     QString::fromLatin1(kLinesObject)),
                        nullptr, nullptr)
                   == 0)
            files.Listing = kLinesListing;
        return files;
    };

    const TCodeCheckReport report = CheckCode(open, objectFile, style, kSourceName, arm7, lineInfo,
                                              static_cast<std::uint64_t>(std::max<qint64>(maxCodeSize, 0)));
    for (const char* name : {kArm7SourceName, kArm7Object, kLinesObject, kLinesListing, kDependencyFile})
        work.Remove(name);

    TCodeCheckResult result;
    result.Entry = report.Entry;
    for (const TCodeFinding& finding : report.Findings)
        result.Lines.append(QString::fromLocal8Bit(FindingLine(finding)));
    return result;
}
