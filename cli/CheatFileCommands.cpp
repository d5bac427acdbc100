#include "cli/CheatFileCommands.h"

#include "cheatfiles/CheatFileStore.h"
#include "cheatfiles/RomHeader.h"
#include "cli/CliRunner.h"
#include "cli/CliWindowState.h"
#include "disasm/ListingDisassembler.h"
#include "pipeline/CompilePipeline.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>


namespace {

constexpr int kDone = int(TCliStatus::Listed);
constexpr int kFailed = int(TCliStatus::CompileFailed);
constexpr int kRefused = int(TCliStatus::UsageError);

int Fail(QIODevice& errors, const QString& message, int status = kRefused)
{
    errors.write(QStringLiteral("vendrel-cli: %1\n").arg(message).toLocal8Bit());
    return status;
}

bool Print(QIODevice& output, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return output.write(bytes) == bytes.size();
}

// A code as the engines list it: "XXXXXXXX YYYYYYYY" lines.
std::string CodeLines(const std::vector<std::uint32_t>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += QByteArray::number(words[i], 16).toUpper().rightJustified(8, '0').toStdString();
        text += i % 2 == 0 && i + 1 < words.size() ? " " : "\n";
    }
    return text;
}

// The style a code's listing was made in, when it was made from assembly.
std::optional<std::string> AssemblyKind(const TCheatCode& code)
{
    const TListingReadResult read = ReadCodeListing(CodeLines(code.Words));
    if (!read.Listing)
        return std::nullopt;
    std::string kinds;
    for (const TListingBlock& block : read.Listing->Blocks) {
        if (block.Kind == TListingKind::Bare)
            continue;
        kinds += (kinds.empty() ? "" : ", ") + ListingKindName(block);
    }
    if (kinds.empty())
        return std::nullopt;
    return kinds;
}

QString FullName(const TCheatCode& code)
{
    return code.Folder.isEmpty() ? code.Name : code.Folder + QStringLiteral(" / ") + code.Name;
}

int List(const TCliArguments& arguments, QIODevice& output, QIODevice& errors)
{
    const TCheatFileLoad load = LoadCheatFile(arguments.CheatFile);
    if (!load.File)
        return Fail(errors, load.Error);
    if (load.New)
        return Fail(errors, QStringLiteral("cannot read \"%1\": no such file").arg(arguments.CheatFile));
    const TCheatFile& file = *load.File;
    QString text = QStringLiteral("%1: %2, %3 game(s)\n")
                       .arg(arguments.CheatFile, CheatFormatName(file.Format))
                       .arg(file.Games.size());
    for (std::size_t i = 0; i < file.Games.size(); ++i) {
        const TCheatGame game = ReadGameCodes(file, i);
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(game.Id.isEmpty() ? QStringLiteral("----") : game.Id,
                         game.Crc ? QString::number(*game.Crc, 16).toUpper().rightJustified(8, QLatin1Char('0'))
                                  : QStringLiteral("--------"),
                         game.Title.isEmpty() ? QStringLiteral("(no title)") : game.Title);
        for (const TCheatCode& code : game.Codes) {
            const std::optional<std::string> kind = AssemblyKind(code);
            text += QStringLiteral("    %1: %2 bytes, %3%4\n")
                        .arg(FullName(code))
                        .arg(code.Words.size() * 4)
                        .arg(code.Enabled ? QStringLiteral("on") : QStringLiteral("off"),
                             kind ? QStringLiteral(", assembly (%1)").arg(QString::fromStdString(*kind)) : QString());
        }
        // A 50 MB database is printed as it goes, not held whole.
        if (!Print(output, text))
            return Fail(errors, QStringLiteral("write error"));
        text.clear();
    }
    return Print(output, text) ? kDone : Fail(errors, QStringLiteral("write error"));
}

int Disassemble(const TCliArguments& arguments, QIODevice& output, QIODevice& errors)
{
    const TCheatFileLoad load = LoadCheatFile(arguments.CheatFile);
    if (!load.File || load.New)
        return Fail(errors, load.File ? QStringLiteral("cannot read \"%1\": no such file").arg(arguments.CheatFile)
                                      : load.Error);
    const std::optional<std::size_t> index = FindCheatGame(*load.File, arguments.GameId);
    if (!index)
        return Fail(errors, QStringLiteral("%1: no game %2").arg(arguments.CheatFile, arguments.GameId), kFailed);
    const TCheatGame game = ReadGameCodes(*load.File, *index);
    std::vector<const TCheatCode*> codes;
    for (const TCheatCode& code : game.Codes) {
        if (!arguments.CodeName.isEmpty() ? code.Name == arguments.CodeName || FullName(code) == arguments.CodeName
                                          : AssemblyKind(code).has_value())
            codes.push_back(&code);
    }
    if (codes.empty())
        return Fail(errors,
                    arguments.CodeName.isEmpty()
                        ? QStringLiteral("%1: game %2 has no code that holds assembly").arg(arguments.CheatFile, arguments.GameId)
                        : QStringLiteral("%1: game %2 has no code \"%3\"")
                              .arg(arguments.CheatFile, arguments.GameId, arguments.CodeName),
                    kFailed);
    int status = kDone;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const TDisassembly disassembly = DisassembleListing(CodeLines(codes[i]->Words));
        QString text = codes.size() > 1 ? QStringLiteral("%1==> %2 <==\n").arg(i > 0 ? QStringLiteral("\n") : QString(),
                                                                              FullName(*codes[i]))
                                        : QString();
        if (!disassembly.Ok) {
            errors.write(QStringLiteral("%1: %2: line %3: %4\n")
                             .arg(arguments.CheatFile, FullName(*codes[i]))
                             .arg(disassembly.Error.Line)
                             .arg(QString::fromStdString(disassembly.Error.Message))
                             .toLocal8Bit());
            status = kFailed;
            continue;
        }
        text += QString::fromStdString(disassembly.Assembly);
        if (!Print(output, text))
            return Fail(errors, QStringLiteral("write error"));
    }
    return status;
}

// The words of the compiled code, or nothing (then the reasons are printed).
std::optional<std::vector<std::uint32_t>> Compile(const TCliArguments& arguments, QIODevice& input, QIODevice& errors)
{
    const QString name = arguments.Files.isEmpty() ? QStringLiteral("-") : arguments.Files.first();
    TCliWindowState state(errors);
    const std::optional<QByteArray> bytes = ReadCliInput(name, input, state);
    if (!bytes)
        return std::nullopt;
    state.SetSelectedCodeStyle(arguments.Style);
    TCompilePipeline pipeline(state);
    if (arguments.MaxSize)
        pipeline.SetImageSizeLimit(*arguments.MaxSize);
    pipeline.SetSourceEncoding(TSourceEncoding::Latin1);
    const std::optional<QString> listing = CompileCliInput(
        pipeline, state, name, *bytes,
        arguments.Strict ? QStringLiteral("--strict: the code checks warned, so the cheat file is left as it was")
                         : QString());
    if (!listing)
        return std::nullopt;
    std::vector<std::uint32_t> words;
    for (const QString& token : listing->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.push_back(token.toUInt(nullptr, 16));
    return words;
}

int Into(const TCliArguments& arguments, QIODevice& input, QIODevice& errors)
{
    TCheatCodeRequest request;
    request.GameId = arguments.GameId;
    request.Name = arguments.CodeName;
    request.Folder = arguments.Folder;
    if (!arguments.RomFile.isEmpty()) {
        QFile rom(arguments.RomFile);
        if (!rom.open(QIODevice::ReadOnly))
            return Fail(errors, QStringLiteral("cannot read \"%1\": %2").arg(arguments.RomFile, rom.errorString()));
        const TRomHeaderResult header = ReadRomHeader(rom.read(kRomHeaderSize));
        if (!header.Header)
            return Fail(errors, QStringLiteral("%1: %2").arg(arguments.RomFile, header.Error));
        if (!request.GameId.isEmpty() && request.GameId.compare(header.Header->Id, Qt::CaseInsensitive) != 0)
            return Fail(errors, QStringLiteral("--game %1 is not the game of %2 (%3)")
                                    .arg(request.GameId, arguments.RomFile, header.Header->Id));
        request.GameId = header.Header->Id;
        request.Crc = header.Header->Crc;
        request.Title = header.Header->Title;
    }
    // Any trouble with the cheat file shows before the compile.
    const TCheatFileLoad load = LoadCheatFile(arguments.CheatFile);
    if (!load.File)
        return Fail(errors, load.Error);
    const std::optional<std::vector<std::uint32_t>> words = Compile(arguments, input, errors);
    if (!words)
        return kFailed;
    request.Words = *words;
    const TCheatFileUpdate update = PutCodeIntoCheatFile(arguments.CheatFile, request);
    if (!update.Error.isEmpty())
        return Fail(errors, update.Error);
    errors.write(QStringLiteral("vendrel-cli: %1 \"%2\" %3 %4 (%5)\n")
                     .arg(update.Replaced ? QStringLiteral("replaced") : QStringLiteral("added"), request.Name,
                          update.Replaced ? QStringLiteral("in") : QStringLiteral("to"), arguments.CheatFile,
                          CheatFormatName(load.File->Format))
                     .toLocal8Bit());
    return kDone;
}

}  // namespace

bool IsCheatFileCommand(const TCliArguments& arguments)
{
    return arguments.Action == TCliArguments::TAction::ListCheats ||
           arguments.Action == TCliArguments::TAction::IntoCheatFile ||
           (arguments.Action == TCliArguments::TAction::Disassemble && !arguments.CheatFile.isEmpty());
}

int RunCheatFileCommand(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors)
{
    switch (arguments.Action) {
    case TCliArguments::TAction::ListCheats:
        return List(arguments, output, errors);
    case TCliArguments::TAction::IntoCheatFile:
        return Into(arguments, input, errors);
    default:
        return Disassemble(arguments, output, errors);
    }
}
