#include "cli/CliArguments.h"

#include "cli/CheatFileArguments.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<const char*, TCodeStyle>, 4> kStyleNames{{
    {"ards", csArdsStandard},
    {"animal-crossing", csAnimalCrossing},
    {"trainer-toolkit", csTrainerToolkit},
    {"nitro-hax", csNitroHax},
}};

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
        } else if (ParseCheatFileOption(arguments, i, parsed)) {
            if (!parsed.Error.isEmpty())
                return parsed;
        } else {
            parsed.Error = QStringLiteral("unknown option '%1'").arg(argument);
            return parsed;
        }
    }
    FinishCheatFileArguments(parsed);
    return parsed;
}

QString CliUsage()
{
    return QStringLiteral(
        "Usage: vendrel-cli [--style ards|animal-crossing|trainer-toolkit|nitro-hax] [--raw] [FILE...]\n"
        "       vendrel-cli --disassemble [FILE...]\n") + CheatFileUsage();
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
        "  --disassemble  read code listings (any style, or bare code lines) and print\n"
        "                 assembly that compiles back to the same listing\n"
        "  --strict       fail a compile whose code the checks warn about (a code that\n"
        "                 would hang or crash the game): no listing, exit status 1\n") + CheatFileHelp() + QStringLiteral(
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
