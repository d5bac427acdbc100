#include "cli/CheatFileArguments.h"

#include <array>

namespace {

enum class TCheatOption { List, Into, Game, Rom, Code, Name, Folder };

const std::array<std::pair<const char*, TCheatOption>, 7> kOptions{{
    {"--list", TCheatOption::List},
    {"--into", TCheatOption::Into},
    {"--game", TCheatOption::Game},
    {"--rom", TCheatOption::Rom},
    {"--code", TCheatOption::Code},
    {"--name", TCheatOption::Name},
    {"--folder", TCheatOption::Folder},
}};

bool IsInformational(const TCliArguments& parsed)
{
    return parsed.Action == TCliArguments::TAction::Help || parsed.Action == TCliArguments::TAction::Version;
}

void SetAction(TCliArguments& parsed, TCliArguments::TAction action, const char* option)
{
    if (IsInformational(parsed))
        return;
    if (parsed.Action == TCliArguments::TAction::ListCheats || parsed.Action == TCliArguments::TAction::IntoCheatFile) {
        parsed.Error = QStringLiteral("'%1' cannot be used with '--list' or '--into'").arg(QLatin1String(option));
        return;
    }
    parsed.Action = action;
}

}  // namespace

bool ParseCheatFileOption(const QStringList& arguments, qsizetype& i, TCliArguments& parsed)
{
    const QString& argument = arguments.at(i);
    for (const auto& [name, option] : kOptions) {
        const QLatin1String optionName(name);
        QString value;
        if (argument == optionName) {
            if (i + 1 == arguments.size()) {
                parsed.Error = QStringLiteral("option '%1' needs a value").arg(optionName);
                return true;
            }
            value = arguments.at(++i);
        } else if (argument.startsWith(optionName + QLatin1Char('='))) {
            value = argument.mid(optionName.size() + 1);
        } else {
            continue;
        }
        switch (option) {
        case TCheatOption::List:
            SetAction(parsed, TCliArguments::TAction::ListCheats, name);
            parsed.CheatFile = value;
            break;
        case TCheatOption::Into:
            SetAction(parsed, TCliArguments::TAction::IntoCheatFile, name);
            parsed.CheatFile = value;
            break;
        case TCheatOption::Game:
            parsed.GameId = value;
            break;
        case TCheatOption::Rom:
            parsed.RomFile = value;
            break;
        case TCheatOption::Code:
        case TCheatOption::Name:
            parsed.CodeName = value;
            break;
        case TCheatOption::Folder:
            parsed.Folder = value;
            break;
        }
        return true;
    }
    return false;
}

void FinishCheatFileArguments(TCliArguments& parsed)
{
    if (!parsed.Error.isEmpty() || IsInformational(parsed))
        return;
    const bool gameGiven = !parsed.GameId.isEmpty() || !parsed.RomFile.isEmpty();
    const bool anyGiven = gameGiven || !parsed.CodeName.isEmpty() || !parsed.Folder.isEmpty();
    switch (parsed.Action) {
    case TCliArguments::TAction::ListCheats:
        if (!parsed.Files.isEmpty() || anyGiven)
            parsed.Error = QStringLiteral("'--list' takes one cheat file and no other option");
        return;
    case TCliArguments::TAction::IntoCheatFile:
        if (parsed.CodeName.isEmpty())
            parsed.Error = QStringLiteral("'--into' needs '--name NAME' for the code");
        else if (!gameGiven)
            parsed.Error = QStringLiteral("'--into' needs '--game ID' or '--rom GAME.nds'");
        else if (parsed.Files.size() > 1)
            parsed.Error = QStringLiteral("'--into' compiles one file");
        return;
    case TCliArguments::TAction::Disassemble:
        if (!anyGiven)
            return;
        if (!gameGiven)
            parsed.Error = QStringLiteral("a cheat file is disassembled with '--game ID'");
        else if (parsed.Files.size() != 1)
            parsed.Error = QStringLiteral("'--disassemble' with '--game' takes one cheat file");
        else if (!parsed.Folder.isEmpty())
            parsed.Error = QStringLiteral("'--folder' goes with '--into'");
        else
            parsed.CheatFile = parsed.Files.first();
        return;
    case TCliArguments::TAction::Compile:
    case TCliArguments::TAction::Help:
    case TCliArguments::TAction::Version:
        if (anyGiven)
            parsed.Error = QStringLiteral("'--game', '--rom', '--code', '--name' and '--folder' go with '--list', "
                                          "'--into' or '--disassemble'");
        return;
    }
}

QString CheatFileUsage()
{
    return QStringLiteral(
        "       vendrel-cli --list CHEATFILE\n"
        "       vendrel-cli --disassemble CHEATFILE --game ID [--code NAME]\n"
        "       vendrel-cli [--style STYLE] FILE --into CHEATFILE (--game ID | --rom GAME.nds)\n"
        "                   --name NAME [--folder NAME]\n");
}

QString CheatFileHelp()
{
    return QStringLiteral(
        "Cheat files: melonDS .mch, cheats.xml (Nitro Hax, nds-bootstrap, TWiLight\n"
        "Menu++), usrcheat.dat (R4-style loaders, TWiLight Menu++), DeSmuME .dct; the\n"
        "format is told by the file's content (a new file's by its name).\n"
        "  --list CHEATFILE\n"
        "                 list its games (ID, CRC, title) and codes (folder, name,\n"
        "                 size, on or off, and whether the code holds assembly)\n"
        "  --disassemble CHEATFILE --game ID [--code NAME]\n"
        "                 disassemble one code, or every code that holds assembly\n"
        "  --into CHEATFILE\n"
        "                 compile FILE and add the code to CHEATFILE, or replace the\n"
        "                 code of that name; the file, game and folder are made when\n"
        "                 missing, and the file is replaced in one step\n"
        "  --game ID      the game's four-character ID (ABCE)\n"
        "  --rom GAME.nds take the ID, header CRC and title from the ROM's header\n"
        "                 (needed to add a game to cheats.xml or usrcheat.dat)\n"
        "  --name NAME, --code NAME\n"
        "                 the code's name\n"
        "  --folder NAME  the folder the code goes in (top level when not given)\n");
}
