#include "cli/CheatFileArguments.h"

namespace {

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

QString ApplyCheatFileOption(TCliArguments& parsed, TCheatFileOption option, const QString& value)
{
    switch (option) {
    case TCheatFileOption::List:
        SetAction(parsed, TCliArguments::TAction::ListCheats, "--list");
        parsed.CheatFile = value;
        break;
    case TCheatFileOption::Into:
        SetAction(parsed, TCliArguments::TAction::IntoCheatFile, "--into");
        parsed.CheatFile = value;
        break;
    case TCheatFileOption::Game:
        parsed.GameId = value;
        break;
    case TCheatFileOption::Rom:
        parsed.RomFile = value;
        break;
    case TCheatFileOption::Code:
    case TCheatFileOption::Name:
        parsed.CodeName = value;
        break;
    case TCheatFileOption::Folder:
        parsed.Folder = value;
        break;
    }
    return parsed.Error;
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
        "       vendrel-cli [--style STYLE] FILE --into CHEATFILE\n"
        "                   (--game ID | --rom GAME.nds) --name NAME [--folder NAME]\n");
}

QString CheatFileHelpHeading()
{
    return QStringLiteral(
        "Cheat files: melonDS .mch, cheats.xml (Nitro Hax, nds-bootstrap, TWiLight\n"
        "Menu++), usrcheat.dat (R4-style loaders, TWiLight Menu++), DeSmuME .dct; the\n"
        "format is told by the file's content (a new file's by its name).\n");
}
