#pragma once

// The command line of vendrel-cli:
//   vendrel-cli [--style ards|animal-crossing|trainer-toolkit|nitro-hax] [--raw] [--strict] [FILE...]
//   vendrel-cli --disassemble [FILE...]
//   vendrel-cli --list CHEATFILE
//   vendrel-cli --disassemble CHEATFILE --game ID [--code NAME]
//   vendrel-cli [--style STYLE] CODE.s --into CHEATFILE (--game ID | --rom GAME.nds) --name NAME [--folder NAME]

#include "listing/CodeListing.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TCliArguments {
    enum class TAction { Compile, Disassemble, Help, Version, ListCheats, IntoCheatFile };

    TAction Action = TAction::Compile;
    TCodeStyle Style = csArdsStandard;
    bool Raw = false;        // the listing exactly as the window holds it
    bool Strict = false;     // a finding of the code checks fails the compile
    QStringList Files;       // "-" stands for standard input, as does no file at all
    QString Error;           // what is wrong with the command line; empty when nothing
    // --max-size BYTES: the largest code listed; the pipeline's default when not given.
    std::optional<qint64> MaxSize;
    // Cheat files (cli/CheatFileArguments.h): --list and --into name the file;
    // --disassemble with --game takes it from Files.
    QString CheatFile;
    QString GameId;     // --game
    QString RomFile;    // --rom: ID, CRC and title from the ROM's header
    QString CodeName;   // --code, --name
    QString Folder;     // --folder
};

// `arguments` without the program name. "--" ends the options.
TCliArguments ParseCliArguments(const QStringList& arguments);

// The style named on the command line, or nothing for an unknown name.
std::optional<TCodeStyle> CodeStyleByName(const QString& name);

QString CliUsage();
QString CliHelp();
