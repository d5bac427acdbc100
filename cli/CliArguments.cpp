#include "cli/CliArguments.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<const char*, TCodeStyle>, 4> kStyleNames{{
    {"ards", csArdsStandard},
    {"animal-crossing", csAnimalCrossing},
    {"trainer-toolkit", csTrainerToolkit},
    {"nitro-hax", csNitroHax},
}};

// "--name VALUE" or "--name=VALUE": the value, taking the next argument when
// needed; nothing (with `error` set) when there is none.
std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& i, const QString& name, QString& error)
{
    const QString& argument = arguments.at(i);
    if (argument == name) {
        if (i + 1 == arguments.size()) {
            error = QStringLiteral("option '%1' needs a value").arg(name);
            return std::nullopt;
        }
        return arguments.at(++i);
    }
    return argument.mid(name.size() + 1);
}

bool IsOption(const QString& argument, const char* name)
{
    const QLatin1String option(name);
    return argument == option || (argument.startsWith(option) && argument.size() > option.size()
                                  && argument.at(option.size()) == QLatin1Char('='));
}

// The placement options; false with `error` set for a wrong value.
bool ReadPlacementOption(const QStringList& arguments, qsizetype& i, TPlacementSettings& placement, QString& error)
{
    const QString& argument = arguments.at(i);
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    const std::optional<QString> value = OptionValue(arguments, i, name, error);
    if (!value)
        return false;
    const std::string text = value->toStdString();
    if (name == QLatin1String("--cpu")) {
        placement.Cpu = ParseCpu(text);
        if (!placement.Cpu)
            error = QStringLiteral("unknown CPU '%1' (arm9 or arm7)").arg(*value);
    } else if (name == QLatin1String("--defsym")) {
        const std::optional<TDefinedSymbol> symbol = ParseDefinedSymbol(text);
        if (symbol)
            placement.Symbols.push_back(*symbol);
        else
            error = QStringLiteral("invalid symbol definition '%1' (NAME=VALUE, such as game_func=0x0203A1BC)").arg(*value);
    } else if (name == QLatin1String("--replaces")) {
        if (value->trimmed().isEmpty())
            error = QStringLiteral("option '--replaces' needs the game's instruction");
        else
            placement.Replaced = value->trimmed().toStdString();
    } else {
        const std::optional<std::uint32_t> address = ParseAddress(text);
        if (!address) {
            error = QStringLiteral("invalid address '%1' (hexadecimal as 0x02300000, or decimal)").arg(*value);
        } else if (name == QLatin1String("--at")) {
            placement.Address = address;
        } else {
            placement.HookSite = address;
            placement.HookState = name == QLatin1String("--hook") ? TInstructionSet::Arm : TInstructionSet::Thumb;
        }
    }
    return error.isEmpty();
}

}  // namespace

std::optional<TCodeStyle> CodeStyleByName(const QString& name)
{
    for (const auto& [styleName, style] : kStyleNames)
        if (name == QLatin1String(styleName))
            return style;
    return std::nullopt;
}

TCliArguments ParseCliArguments(const QStringList& arguments)
{
    TCliArguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            parsed.Files.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.Action = TCliArguments::TAction::Help;
        } else if (argument == QLatin1String("--version")) {
            if (parsed.Action != TCliArguments::TAction::Help)
                parsed.Action = TCliArguments::TAction::Version;
        } else if (argument == QLatin1String("--disassemble")) {
            if (parsed.Action == TCliArguments::TAction::Compile)
                parsed.Action = TCliArguments::TAction::Disassemble;
        } else if (argument == QLatin1String("--thumb")) {
            parsed.Thumb = true;
        } else if (argument == QLatin1String("--raw")) {
            parsed.Raw = true;
        } else if (argument == QLatin1String("--strict")) {
            parsed.Strict = true;
        } else if (argument == QLatin1String("--style") || argument.startsWith(QLatin1String("--style="))) {
            QString name;
            if (argument == QLatin1String("--style")) {
                if (i + 1 == arguments.size()) {
                    parsed.Error = QStringLiteral("option '--style' needs a value");
                    return parsed;
                }
                name = arguments.at(++i);
            } else {
                name = argument.mid(qsizetype(sizeof "--style=") - 1);
            }
            const std::optional<TCodeStyle> style = CodeStyleByName(name);
            if (!style) {
                parsed.Error = QStringLiteral("unknown code style '%1' (ards, animal-crossing, trainer-toolkit "
                                              "or nitro-hax)").arg(name);
                return parsed;
            }
            parsed.Style = *style;
        } else if (argument == QLatin1String("--max-size") || argument.startsWith(QLatin1String("--max-size="))) {
            QString value;
            if (argument == QLatin1String("--max-size")) {
                if (i + 1 == arguments.size()) {
                    parsed.Error = QStringLiteral("option '--max-size' needs a value");
                    return parsed;
                }
                value = arguments.at(++i);
            } else {
                value = argument.mid(qsizetype(sizeof "--max-size=") - 1);
            }
            bool isNumber = false;
            const qint64 bytes = value.toLongLong(&isNumber);
            if (!isNumber || bytes < 0 || !value.at(0).isDigit()) {
                parsed.Error = QStringLiteral("invalid size '%1' (a number of bytes)").arg(value);
                return parsed;
            }
            parsed.MaxSize = bytes;
        } else if (IsOption(argument, "--at") || IsOption(argument, "--cpu") || IsOption(argument, "--hook")
                   || IsOption(argument, "--thumb-hook") || IsOption(argument, "--defsym")
                   || IsOption(argument, "--replaces")) {
            if (!ReadPlacementOption(arguments, i, parsed.Placement, parsed.Error))
                return parsed;
        } else {
            parsed.Error = QStringLiteral("unknown option '%1'").arg(argument);
            return parsed;
        }
    }
    return parsed;
}

QString CliUsage()
{
    return QStringLiteral(
        "Usage: vendrel-cli [--style ards|animal-crossing|trainer-toolkit|nitro-hax] [--raw] [FILE...]\n"
        "       vendrel-cli --at ADDRESS [--cpu arm9|arm7] [--hook ADDRESS] [--defsym NAME=VALUE] [FILE...]\n"
        "       vendrel-cli --disassemble [--thumb] [FILE...]\n");
}

QString CliHelp()
{
    return CliUsage() + QStringLiteral(
        "Assembles ARM code and prints it as Nintendo DS cheat code lines.\n"
        "\n"
        "Each FILE (standard input when there is none, or for -) holds ARM assembly.\n"
        "Relative .include and .incbin paths are looked for beside FILE first, then\n"
        "in the current directory.\n"
        "The assembler's messages go to standard error; a listing goes to standard\n"
        "output. With several files, each listing comes under a \"==> FILE <==\" title.\n"
        "\n"
        "  --style STYLE  code style: ards (ARDS Standard, the default),\n"
        "                 animal-crossing, trainer-toolkit or nitro-hax\n"
        "  --max-size BYTES\n"
        "                 refuse an assembled code larger than BYTES (default 1048576,\n"
        "                 1 MiB; the cheat engines hold some tens of KiB)\n"
        "  --raw          print the listing byte for byte as Vendrel's window holds it:\n"
        "                 CR LF line ends and no final line break\n"
        "  --disassemble  read codes as people post them (any style, E-type blocks,\n"
        "                 bare code lines, with titles and comments around them) and\n"
        "                 print assembly that compiles back to the bytes of its blocks;\n"
        "                 other code lines stay as comments that say what they do\n"
        "  --thumb        with --disassemble: read bare code lines and E-type blocks\n"
        "                 as Thumb code\n"
        "  --at ADDRESS   place the code at ADDRESS in game memory: it is linked there\n"
        "                 and listed as an E code that copies it there (the styles do\n"
        "                 not apply); over an \"@ vendrel: at\" line of the file\n"
        "  --cpu arm9|arm7\n"
        "                 the CPU that runs a placed code (default arm9)\n"
        "  --hook ADDRESS, --thumb-hook ADDRESS\n"
        "                 add the write that makes the game's ARM (or Thumb)\n"
        "                 instruction at ADDRESS call the placed code\n"
        "  --replaces TEXT\n"
        "                 the game's instruction the hook replaces, shown with the\n"
        "                 placement (the code must run it itself)\n"
        "  --defsym NAME=VALUE\n"
        "                 define a symbol for the assembler, as its --defsym does\n"
        "                 (repeatable)\n"
        "  --strict       fail a compile whose code the checks warn about (a code that\n"
        "                 would hang or crash the game): no listing, exit status 1\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Messages about a FILE name it and its lines as given (FILE:LINE: ...).\n"
        "\n"
        "Exit status: 0 when every listing was printed, 1 when the assembler reported\n"
        "an error, a compile failed or (with --strict) the checks warned (or, with\n"
        "--disassemble, a file holds no code listing), 2 for a usage error, a file\n"
        "that cannot be read, or standard output that cannot be written (then\n"
        "nothing more is compiled).\n");
}
