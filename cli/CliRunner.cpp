#include "cli/CliRunner.h"

#include "cli/CheatFileCommands.h"
#include "cli/CliWindowState.h"
#include "cli/LocalBytes.h"
#include "disasm/ListingDisassembler.h"
#include "listing/SourceFrame.h"
#include "pipeline/AssemblerLines.h"
#include "pipeline/CompilePipeline.h"
#include "listing/InputLimits.h"
#include "vendrel_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString kStandardInputName = QStringLiteral("-");

// The whole of `device`, or nothing when it holds more than kMaxInputSize
// bytes: then no more than one byte past the limit is read.
std::optional<QByteArray> ReadAtMostTheLimit(QIODevice& device)
{
    QByteArray bytes;
    for (;;) {
        const qint64 room = kMaxInputSize + 1 - bytes.size();
        if (room <= 0)
            return std::nullopt;
        const QByteArray chunk = device.read(std::min<qint64>(room, 1 << 20));
        if (chunk.isEmpty())
            return bytes;
        bytes += chunk;
    }
}

QString OverTheLimitReason()
{
    return QStringLiteral("it is larger than the limit of %1 MiB").arg(kMaxInputSize / (1024 * 1024));
}

}  // namespace

std::optional<QByteArray> ReadCliInput(const QString& name, QIODevice& input, TCliWindowState& state)
{
    if (name == kStandardInputName) {
        if (!input.isReadable()) {
            state.PrintMessage(QStringLiteral("cannot read standard input"));
            return std::nullopt;
        }
        std::optional<QByteArray> bytes = ReadAtMostTheLimit(input);
        if (!bytes)
            state.PrintMessage(QStringLiteral("cannot read standard input: %1").arg(OverTheLimitReason()));
        return bytes;
    }
    QFile file;
#ifdef Q_OS_UNIX
    // By the name's own bytes, which QFile would take as text.
    const int fd = ::open(EncodeLocalBytes(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
#else
    file.setFileName(name);
    if (!file.open(QIODevice::ReadOnly)) {
#endif
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    // A file whose size tells is refused unread; a device is read up to the limit.
    std::optional<QByteArray> bytes;
    if (file.size() <= kMaxInputSize)
        bytes = ReadAtMostTheLimit(file);
    if (!bytes) {
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, OverTheLimitReason()));
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        state.PrintMessage(QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> CompileCliInput(TCompilePipeline& pipeline, TCliWindowState& state, const QString& name,
                                       const QByteArray& bytes, const QString& strictFailure)
{
    // `.include` and `.incbin` find files beside the input first.
    QStringList includeDirectories{QDir::currentPath()};
    if (name != kStandardInputName)
        includeDirectories.prepend(QFileInfo(name).absolutePath());
    pipeline.SetIncludeDirectories(includeDirectories);
    const std::string lines = NormaliseLineEnds(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    const QString source = QString::fromLatin1(lines.data(), static_cast<qsizetype>(lines.size()));
    state.SetSourceText(source);
    state.SetSourceName(name, LineCountOf(source));
    state.SetOutputText(QString());
    state.ClearMessages();

    auto fail = [&state, &name](const QStringList& reasons) {
        for (const QString& reason : reasons)
            state.PrintMessage(QStringLiteral("%1: %2").arg(name, reason));
        return std::nullopt;
    };
    try {
        CompileToEnd(pipeline, state);
    } catch (const std::exception& error) {
        state.FlushErrorLines();
        return fail({QString::fromLocal8Bit(error.what())});
    }
    state.FlushErrorLines();

    // A listing is never empty; an empty Output is the assembler's error.
    if (!state.Messages().isEmpty() || state.OutputText().isEmpty())
        return fail(NoListingReasons(state.AssemblerLines().Lines(), state.Messages()));
    if (!strictFailure.isEmpty() && pipeline.CodeCheckFindings() > 0)
        return fail({strictFailure});
    return state.OutputText();
}

namespace {

// Standard output. A failed or short write is an error, as in every GNU tool:
// a listing that did not arrive must not pass for one that did.
class TOutputWriter {
public:
    explicit TOutputWriter(QIODevice& output)
        : m_output(output)
    {
    }

    bool Title(const QString& name)
    {
        // One empty line between one file's part and the next title.
        if (m_written && !Write(m_endsWithBreak ? "\n" : "\n\n"))
            return false;
        return Write(EncodeLocalBytes(QStringLiteral("==> %1 <==\n").arg(name)));
    }

    bool Listing(const QString& listing, bool raw)
    {
        QByteArray bytes = listing.toLatin1();
        if (!raw) {
            bytes.replace("\r\n", "\n");
            bytes.append('\n');
        }
        return Write(bytes);
    }

    bool Write(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return true;
        // A write that stops part way (a file size limit, a disk that fills)
        // comes back short with no error set; the write of the rest fails
        // with the system's reason.
        for (qint64 written = 0; written < bytes.size();) {
            const qint64 now = m_output.write(bytes.constData() + written, bytes.size() - written);
            if (now <= 0)
                return false;
            written += now;
        }
        m_written = true;
        m_endsWithBreak = bytes.endsWith('\n');
        return true;
    }

    // "write error: No space left on device", after a failed Write.
    QString WriteError() const
    {
        const QString reason = m_output.errorString();
        return reason.isEmpty() ? QStringLiteral("write error") : QStringLiteral("write error: %1").arg(reason);
    }

private:
    QIODevice& m_output;
    bool m_written = false;
    bool m_endsWithBreak = false;
};

// --disassemble: each listing back to assembly. A text that is no listing is
// named with its first bad line, as the assembler names a source line.
int Disassemble(const QStringList& files, const TDisassemblyOptions& options, QIODevice& input, QIODevice& errors,
                TCliWindowState& state, TOutputWriter& writer)
{
    int worst = int(TCliStatus::Listed);
    for (const QString& name : files) {
        const std::optional<QByteArray> bytes = ReadCliInput(name, input, state);
        if (!bytes) {
            worst = std::max(worst, int(TCliStatus::UsageError));
            continue;
        }
        const QString shownName = name == kStandardInputName ? QStringLiteral("standard input") : name;
        if (files.size() > 1 && !writer.Title(shownName)) {
            state.PrintMessage(writer.WriteError());
            return int(TCliStatus::WriteError);
        }
        const TDisassembly disassembly =
            DisassembleListing(std::string_view(bytes->constData(), std::size_t(bytes->size())), options);
        if (!disassembly.Ok) {
            errors.write(EncodeLocalBytes(QStringLiteral("%1:%2: %3\n")
                             .arg(shownName)
                             .arg(disassembly.Error.Line)
                             .arg(QString::fromStdString(disassembly.Error.Message))));
            worst = std::max(worst, int(TCliStatus::CompileFailed));
            continue;
        }
        if (!writer.Listing(QString::fromStdString(disassembly.Assembly), true)) {
            state.PrintMessage(writer.WriteError());
            return int(TCliStatus::WriteError);
        }
    }
    return worst;
}

}  // namespace

int RunCli(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors)
{
    if (!arguments.Error.isEmpty()) {
        errors.write(QStringLiteral("vendrel-cli: %1\n%2Try 'vendrel-cli --help' for more information.\n")
                         .arg(arguments.Error, CliUsage())
                         .toLocal8Bit());
        return int(TCliStatus::UsageError);
    }
    TCliWindowState state(errors);
    TOutputWriter writer(output);
    auto writeFailed = [&state, &writer] {
        state.PrintMessage(writer.WriteError());
        return int(TCliStatus::WriteError);
    };
    switch (arguments.Action) {
    case TCliArguments::TAction::Help:
        return writer.Write(CliHelp().toLocal8Bit()) ? int(TCliStatus::Listed) : writeFailed();
    case TCliArguments::TAction::Version:
        return writer.Write("vendrel-cli " VENDREL_DISPLAY_VERSION "\n") ? int(TCliStatus::Listed) : writeFailed();
    case TCliArguments::TAction::Compile:
    case TCliArguments::TAction::Disassemble:
    case TCliArguments::TAction::ListCheats:
    case TCliArguments::TAction::IntoCheatFile:
        break;
    }
    if (IsCheatFileCommand(arguments))
        return RunCheatFileCommand(arguments, input, output, errors);

    if (arguments.Action == TCliArguments::TAction::Disassemble)
        return Disassemble(arguments.Files.isEmpty() ? QStringList{kStandardInputName} : arguments.Files,
                           TDisassemblyOptions{arguments.Thumb}, input, errors, state, writer);
    state.SetSelectedCodeStyle(arguments.Style);
    TCompilePipeline pipeline(state);
    if (arguments.MaxSize)
        pipeline.SetImageSizeLimit(*arguments.MaxSize);
    pipeline.SetPlacementOverrides(arguments.Placement);
    // A file's bytes go to the assembler as they are, whatever their encoding.
    pipeline.SetSourceEncoding(TSourceEncoding::Latin1);

    const QStringList files = arguments.Files.isEmpty() ? QStringList{kStandardInputName} : arguments.Files;
    int worst = int(TCliStatus::Listed);
    for (const QString& name : files) {
        const std::optional<QByteArray> bytes = ReadCliInput(name, input, state);
        if (!bytes) {
            worst = std::max(worst, int(TCliStatus::UsageError));
            continue;
        }
        if (files.size() > 1 && !writer.Title(name == kStandardInputName ? QStringLiteral("standard input") : name))
            return writeFailed();
        const std::optional<QString> listing = CompileCliInput(
            pipeline, state, name, *bytes,
            arguments.Strict ? QStringLiteral("--strict: the code checks warned, so no listing") : QString());
        if (!listing) {
            worst = std::max(worst, int(TCliStatus::CompileFailed));
            continue;
        }
        if (!writer.Listing(*listing, arguments.Raw))
            return writeFailed();
    }
    return worst;
}
