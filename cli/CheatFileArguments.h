#pragma once

// The cheat-file options of vendrel-cli:
//   --list CHEATFILE
//   --disassemble CHEATFILE --game ID [--code NAME]
//   CODE.s --into CHEATFILE (--game ID | --rom GAME.nds) --name NAME [--folder NAME]
// The option table in CliArguments.cpp reads them; what each one sets, and the
// combinations that are refused, are here.

#include "cli/CliArguments.h"

enum class TCheatFileOption { List, Into, Game, Rom, Code, Name, Folder };

// Sets what `option` asks for from its value; the error on the command line,
// or empty.
QString ApplyCheatFileOption(TCliArguments& parsed, TCheatFileOption option, const QString& value);

// Checks the options together once the command line is read.
void FinishCheatFileArguments(TCliArguments& parsed);

// The usage lines of the cheat-file commands, and the paragraph that heads
// their options in the help.
QString CheatFileUsage();
QString CheatFileHelpHeading();
