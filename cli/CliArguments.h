#pragma once

// The command line of vendrel-cli, read by QCommandLineParser from one table
// of options (CliArguments.cpp) that also makes the usage lines and the help.

#include "listing/CodeListing.h"
#include "placement/Placement.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TCliArguments {
    enum class TAction { Compile, Disassemble, Help, Version, ListCheats, IntoCheatFile };

    TAction Action = TAction::Compile;
    TCodeStyle Style = csArdsStandard;
    bool Raw = false;        // the listing exactly as the window holds it
    bool Strict = false;     // a finding of the code checks fails the compile
    bool Thumb = false;      // --disassemble: bare code lines and E-type blocks start in Thumb state
    QStringList Files;       // "-" stands for standard input, as does no file at all
    QString Error;           // what is wrong with the command line; empty when nothing
    // --max-size BYTES: the largest code listed; the pipeline's default when not given.
    std::optional<qint64> MaxSize;
    // --at, --cpu, --hook, --thumb-hook, --replaces, --defsym: over the
    // settings at the top of each file.
    TPlacementSettings Placement;
    // Cheat files (cli/CheatFileArguments.h): --list and --into name the file;
    // --disassemble with --game takes it from Files.
    QString CheatFile;
    QString GameId;     // --game
    QString RomFile;    // --rom: ID, CRC and title from the ROM's header
    QString CodeName;   // --code, --name
    QString Folder;     // --folder
};

// `arguments` without the program name. "--" ends the options; "-" is a file.
TCliArguments ParseCliArguments(const QStringList& arguments);

// The style named on the command line, or nothing for an unknown name.
std::optional<TCodeStyle> CodeStyleByName(const QString& name);

// The usage lines, every option of the table on them.
QString CliUsage();
// The usage lines, what the program does, and every option of the table.
QString CliHelp();
