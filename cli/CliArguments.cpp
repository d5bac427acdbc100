#include "cli/CliArguments.h"

#include "cli/CheatFileArguments.h"
#include "listing/CodeStyleNames.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Which usage line shows an option.
enum TUsageLine {
    ulNone,         // only the help lists it
    ulCompile,      // vendrel-cli [OPTIONS] [FILE...]
    ulDisassemble,  // vendrel-cli --disassemble [FILE...]
    ulPlaced,       // vendrel-cli --at ADDRESS [OPTIONS] [FILE...]
    ulCheatFile,    // the cheat-file commands' own lines; the help lists it under their heading
};

// One option of vendrel-cli: the parser, the usage lines and the help are all
// made from this table, so that none of them can leave an option out. Adding
// an option is one entry here (and its field in TCliArguments).
struct TCliOption {
    QStringList Names;    // "h", "help": "-h, --help"
    QString ValueName;    // empty for a switch
    TUsageLine Usage = ulNone;
    QString UsageText;    // how the usage line shows it; empty: "--name VALUE" or "--name"
    QString Description;  // lines of the help text, without their indent
    // Sets what the option asks for, from its last value on the command line
    // (empty for a switch); the error on the command line, or empty.
    std::function<QString(TCliArguments& parsed, const QString& value)> Apply;
    // Apply runs once for every value given, in order, not only for the last.
    bool Repeatable = false;
};

QString ApplyMaxSize(TCliArguments& parsed, const QString& value)
{
    bool isNumber = false;
    const qint64 bytes = value.toLongLong(&isNumber);
    if (!isNumber || bytes < 0 || value.isEmpty() || !value.at(0).isDigit())
        return QStringLiteral("invalid size '%1' (a number of bytes)").arg(value);
    parsed.MaxSize = bytes;
    return {};
}

QString ApplyAddress(std::optional<std::uint32_t>& address, const QString& value)
{
    address = ParseAddress(value.toStdString());
    if (!address)
        return QStringLiteral("invalid address '%1' (hexadecimal as 0x02300000, or decimal)").arg(value);
    return {};
}

QString ApplyHook(TCliArguments& parsed, const QString& value, TInstructionSet state)
{
    parsed.Placement.HookState = state;
    return ApplyAddress(parsed.Placement.HookSite, value);
}

std::function<QString(TCliArguments&, const QString&)> CheatFileOption(TCheatFileOption option)
{
    return [option](TCliArguments& parsed, const QString& value) { return ApplyCheatFileOption(parsed, option, value); };
}

const std::vector<TCliOption>& Options()
{
    static const std::vector<TCliOption> options{
        {{QStringLiteral("style")}, QStringLiteral("STYLE"), ulCompile,
         QStringLiteral("[--style ards|animal-crossing|trainer-toolkit|nitro-hax]"),
         QStringLiteral("code style: ards (ARDS Standard, the default),\n"
                        "animal-crossing, trainer-toolkit or nitro-hax"),
         [](TCliArguments& parsed, const QString& name) {
             const std::optional<TCodeStyle> style = CodeStyleByName(name);
             if (!style)
                 return QStringLiteral("unknown code style '%1' (ards, animal-crossing, trainer-toolkit "
                                       "or nitro-hax)").arg(name);
             parsed.Style = *style;
             return QString();
         }},
        {{QStringLiteral("max-size")}, QStringLiteral("BYTES"), ulCompile, {},
         QStringLiteral("refuse an assembled code larger than BYTES (default 1048576,\n"
                        "1 MiB; the cheat engines hold some tens of KiB)"),
         ApplyMaxSize},
        {{QStringLiteral("raw")}, {}, ulCompile, {},
         QStringLiteral("print the listing byte for byte as Vendrel's window holds it:\n"
                        "CR LF line ends and no final line break"),
         [](TCliArguments& parsed, const QString&) {
             parsed.Raw = true;
             return QString();
         }},
        {{QStringLiteral("strict")}, {}, ulCompile, {},
         QStringLiteral("fail a compile whose code the checks warn about (a code that\n"
                        "would hang or crash the game): no listing, exit status 1"),
         [](TCliArguments& parsed, const QString&) {
             parsed.Strict = true;
             return QString();
         }},
        {{QStringLiteral("disassemble")}, {}, ulDisassemble, {},
         QStringLiteral("read codes as people post them (any style, E-type blocks,\n"
                        "bare code lines, with titles and comments around them) and\n"
                        "print assembly that compiles back to the bytes of its blocks;\n"
                        "other code lines stay as comments that say what they do"),
         [](TCliArguments& parsed, const QString&) {
             if (parsed.Action == TCliArguments::TAction::Compile)
                 parsed.Action = TCliArguments::TAction::Disassemble;
             return QString();
         }},
        {{QStringLiteral("thumb")}, {}, ulDisassemble, {},
         QStringLiteral("with --disassemble: read bare code lines and E-type blocks\n"
                        "as Thumb code"),
         [](TCliArguments& parsed, const QString&) {
             parsed.Thumb = true;
             return QString();
         }},
        {{QStringLiteral("at")}, QStringLiteral("ADDRESS"), ulPlaced, QStringLiteral("--at ADDRESS"),
         QStringLiteral("place the code at ADDRESS in game memory: it is linked there\n"
                        "and listed as an E code that copies it there (the styles do\n"
                        "not apply); over an \"@ vendrel: at\" line of the file"),
         [](TCliArguments& parsed, const QString& value) { return ApplyAddress(parsed.Placement.Address, value); }},
        {{QStringLiteral("cpu")}, QStringLiteral("CPU"), ulPlaced, QStringLiteral("[--cpu arm9|arm7]"),
         QStringLiteral("the CPU that runs a placed code: arm9 (the default) or arm7"),
         [](TCliArguments& parsed, const QString& value) {
             parsed.Placement.Cpu = ParseCpu(value.toStdString());
             if (!parsed.Placement.Cpu)
                 return QStringLiteral("unknown CPU '%1' (arm9 or arm7)").arg(value);
             return QString();
         }},
        {{QStringLiteral("hook")}, QStringLiteral("ADDRESS"), ulPlaced, {},
         QStringLiteral("add the write that makes the game's ARM instruction at\n"
                        "ADDRESS call the placed code"),
         [](TCliArguments& parsed, const QString& value) { return ApplyHook(parsed, value, TInstructionSet::Arm); }},
        {{QStringLiteral("thumb-hook")}, QStringLiteral("ADDRESS"), ulPlaced, {},
         QStringLiteral("the same from a Thumb instruction at ADDRESS"),
         [](TCliArguments& parsed, const QString& value) { return ApplyHook(parsed, value, TInstructionSet::Thumb); }},
        {{QStringLiteral("replaces")}, QStringLiteral("TEXT"), ulNone, {},
         QStringLiteral("the game's instruction the hook replaces, shown with the\n"
                        "placement (the code must run it itself)"),
         [](TCliArguments& parsed, const QString& value) {
             if (value.trimmed().isEmpty())
                 return QStringLiteral("option '--replaces' needs the game's instruction");
             parsed.Placement.Replaced = value.trimmed().toStdString();
             return QString();
         }},
        {{QStringLiteral("defsym")}, QStringLiteral("NAME=VALUE"), ulPlaced, QStringLiteral("[--defsym NAME=VALUE]..."),
         QStringLiteral("define a symbol for the assembler, as its --defsym does\n"
                        "(repeatable)"),
         [](TCliArguments& parsed, const QString& value) {
             const std::optional<TDefinedSymbol> symbol = ParseDefinedSymbol(value.toStdString());
             if (!symbol)
                 return QStringLiteral("invalid symbol definition '%1' (NAME=VALUE, such as game_func=0x0203A1BC)")
                     .arg(value);
             parsed.Placement.Symbols.push_back(*symbol);
             return QString();
         },
         true},
        {{QStringLiteral("list")}, QStringLiteral("CHEATFILE"), ulCheatFile, {},
         QStringLiteral("list its games (ID, CRC, title) and codes (folder, name,\n"
                        "size, on or off, and whether the code holds assembly)"),
         CheatFileOption(TCheatFileOption::List)},
        {{QStringLiteral("into")}, QStringLiteral("CHEATFILE"), ulCheatFile, {},
         QStringLiteral("compile FILE and add the code to CHEATFILE, or replace the\n"
                        "code of that name; the file, game and folder are made when\n"
                        "missing, and the file is replaced in one step"),
         CheatFileOption(TCheatFileOption::Into)},
        {{QStringLiteral("game")}, QStringLiteral("ID"), ulCheatFile, {},
         QStringLiteral("the game's four-character ID (ABCE); with --disassemble,\n"
                        "FILE is a cheat file and its codes are disassembled"),
         CheatFileOption(TCheatFileOption::Game)},
        {{QStringLiteral("rom")}, QStringLiteral("GAME.nds"), ulCheatFile, {},
         QStringLiteral("take the ID, header CRC and title from the ROM's header\n"
                        "(needed to add a game to cheats.xml or usrcheat.dat)"),
         CheatFileOption(TCheatFileOption::Rom)},
        {{QStringLiteral("code")}, QStringLiteral("NAME"), ulCheatFile, {},
         QStringLiteral("with --disassemble: the one code to disassemble (every code\n"
                        "that holds assembly when not given)"),
         CheatFileOption(TCheatFileOption::Code)},
        {{QStringLiteral("name")}, QStringLiteral("NAME"), ulCheatFile, {},
         QStringLiteral("with --into: the code's name"), CheatFileOption(TCheatFileOption::Name)},
        {{QStringLiteral("folder")}, QStringLiteral("NAME"), ulCheatFile, {},
         QStringLiteral("with --into: the folder the code goes in (top level when\n"
                        "not given)"),
         CheatFileOption(TCheatFileOption::Folder)},
        {{QStringLiteral("h"), QStringLiteral("help")}, {}, ulNone, {}, QStringLiteral("show this help and exit"),
         [](TCliArguments& parsed, const QString&) {
             parsed.Action = TCliArguments::TAction::Help;
             return QString();
         }},
        {{QStringLiteral("version")}, {}, ulNone, {}, QStringLiteral("show the version and exit"),
         [](TCliArguments& parsed, const QString&) {
             if (parsed.Action != TCliArguments::TAction::Help)
                 parsed.Action = TCliArguments::TAction::Version;
             return QString();
         }},
    };
    return options;
}

QString Spelled(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString UsageTextOf(const TCliOption& option)
{
    if (!option.UsageText.isEmpty())
        return option.UsageText;
    QString text = Spelled(option.Names.last());
    if (!option.ValueName.isEmpty())
        text += QLatin1Char(' ') + option.ValueName;
    return QLatin1Char('[') + text + QLatin1Char(']');
}

// The argument as the user wrote it for an option the parser did not know.
// The parser reads "-abc" as the short options a, b and c and names the first
// it does not know; the user wrote all of "-abc".
QString UnknownAsWritten(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        const QString written = argument.section(QLatin1Char('='), 0, 0);
        const bool shortOptions = !written.startsWith(QLatin1String("--"));
        if (shortOptions ? name.size() == 1 && written.indexOf(name, 1) > 0 : written.mid(2) == name)
            return written;
    }
    return Spelled(name);
}

// The value option that ends the command line without its value, or nothing
// when the parser failed for another reason.
std::optional<QString> OptionWithoutValue(const QStringList& arguments)
{
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QString last = arguments.value((end < 0 ? arguments.size() : end) - 1);
    for (const TCliOption& option : Options())
        for (const QString& name : option.Names)
            if (!option.ValueName.isEmpty() && last == Spelled(name))
                return last;
    return std::nullopt;
}

// A switch written with a value ("--raw=yes"), or nothing.
std::optional<QString> SwitchWithValue(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        const QString written = argument.section(QLatin1Char('='), 0, 0);
        if (written == argument)
            continue;
        for (const TCliOption& option : Options())
            for (const QString& name : option.Names)
                if (option.ValueName.isEmpty() && written == Spelled(name))
                    return written;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TCodeStyle> CodeStyleByName(const QString& name)
{
    // Style names are ASCII: any other name is no style's.
    for (const QChar c : name)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    const QByteArray bytes = name.toLatin1();
    return CodeStyleByName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

TCliArguments ParseCliArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    std::vector<QCommandLineOption> known;
    for (const TCliOption& option : Options()) {
        known.emplace_back(option.Names);
        if (!option.ValueName.isEmpty())
            known.back().setValueName(option.ValueName);
        parser.addOption(known.back());
    }

    TCliArguments parsed;
    // The parser skips the first argument, the program's name.
    if (!parser.parse(QStringList{QStringLiteral("vendrel-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            parsed.Error = QStringLiteral("unknown option '%1'").arg(UnknownAsWritten(arguments, unknown.first()));
        else if (const std::optional<QString> option = OptionWithoutValue(arguments))
            parsed.Error = QStringLiteral("option '%1' needs a value").arg(*option);
        else if (const std::optional<QString> written = SwitchWithValue(arguments))
            parsed.Error = QStringLiteral("option '%1' takes no value").arg(*written);
        else
            parsed.Error = parser.errorText();
        return parsed;
    }
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!parser.isSet(known[i]))
            continue;
        const TCliOption& option = Options()[i];
        QStringList values{QString()};
        if (!option.ValueName.isEmpty())
            values = option.Repeatable ? parser.values(known[i]) : QStringList{parser.values(known[i]).last()};
        for (const QString& value : values) {
            parsed.Error = option.Apply(parsed, value);
            if (!parsed.Error.isEmpty())
                return parsed;
        }
    }
    parsed.Files = parser.positionalArguments();
    FinishCheatFileArguments(parsed);
    return parsed;
}

namespace {

// One usage line, "vendrel-cli" and its parts, broken before a part that
// would pass the 79th column; the parts go on under the first one.
QString WrappedUsage(const QStringList& parts)
{
    constexpr qsizetype kWidth = 79;
    const QString indent(qsizetype(sizeof "Usage: vendrel-cli ") - 1, QLatin1Char(' '));
    QString text = parts.first();
    qsizetype column = qsizetype(sizeof "Usage: ") - 1 + text.size();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (column + 1 + parts.at(i).size() > kWidth) {
            text += QLatin1Char('\n') + indent + parts.at(i);
            column = indent.size() + parts.at(i).size();
        } else {
            text += QLatin1Char(' ') + parts.at(i);
            column += 1 + parts.at(i).size();
        }
    }
    return text + QLatin1Char('\n');
}

}  // namespace

QString CliUsage()
{
    QStringList compile{QStringLiteral("vendrel-cli")};
    QStringList placed{QStringLiteral("vendrel-cli")};
    QStringList disassemble{QStringLiteral("vendrel-cli")};
    for (const TCliOption& option : Options()) {
        if (option.Usage == ulCompile)
            compile << UsageTextOf(option);
        else if (option.Usage == ulPlaced)
            placed << UsageTextOf(option);
        else if (option.Usage == ulDisassemble)
            disassemble << (disassemble.size() == 1 ? Spelled(option.Names.last()) : UsageTextOf(option));
    }
    compile << QStringLiteral("[FILE...]");
    placed << QStringLiteral("[FILE...]");
    disassemble << QStringLiteral("[FILE...]");
    return QStringLiteral("Usage: ") + WrappedUsage(compile) + QStringLiteral("       ") + WrappedUsage(placed)
           + QStringLiteral("       ") + WrappedUsage(disassemble) + CheatFileUsage();
}

QString CliHelp()
{
    constexpr qsizetype kDescriptionColumn = 17;
    QString options;
    QString cheatFileOptions;
    for (const TCliOption& option : Options()) {
        QString& text = option.Usage == ulCheatFile ? cheatFileOptions : options;
        QStringList spelled;
        for (const QString& name : option.Names)
            spelled << Spelled(name);
        QString names = QStringLiteral("  ") + spelled.join(QStringLiteral(", "));
        if (!option.ValueName.isEmpty())
            names += QLatin1Char(' ') + option.ValueName;
        // A name too long for the column gets a line of its own.
        text += names.size() + 2 <= kDescriptionColumn
                    ? names.leftJustified(kDescriptionColumn)
                    : names + QLatin1Char('\n') + QString(kDescriptionColumn, QLatin1Char(' '));
        text += option.Description.split(QLatin1Char('\n'))
                    .join(QLatin1Char('\n') + QString(kDescriptionColumn, QLatin1Char(' ')));
        text += QLatin1Char('\n');
    }
    options += QLatin1Char('\n') + CheatFileHelpHeading() + cheatFileOptions;
    return CliUsage() + QStringLiteral(
        "Assembles ARM code and prints it as Nintendo DS cheat code lines.\n"
        "\n"
        "Each FILE (standard input when there is none, or for -) holds ARM assembly.\n"
        "Relative .include and .incbin paths are looked for beside FILE first, then\n"
        "in the current directory.\n"
        "The assembler's messages go to standard error; a listing goes to standard\n"
        "output. With several files, each listing comes under a \"==> FILE <==\" title.\n"
        "\n")
        + options + QStringLiteral(
        "\n"
        "Messages about a FILE name it and its lines as given (FILE:LINE: ...).\n"
        "\n"
        "Exit status: 0 when every listing was printed, 1 when the assembler reported\n"
        "an error, a compile failed or (with --strict) the checks warned (or, with\n"
        "--disassemble, a file holds no code listing), 2 for a usage error, a file\n"
        "that cannot be read, or standard output that cannot be written (then\n"
        "nothing more is compiled).\n");
}
