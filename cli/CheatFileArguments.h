#pragma once

// The cheat-file options of vendrel-cli:
//   --list CHEATFILE
//   --disassemble CHEATFILE --game ID [--code NAME]
//   CODE.s --into CHEATFILE (--game ID | --rom GAME.nds) --name NAME [--folder NAME]

#include "cli/CliArguments.h"

// Takes arguments[i] when it is one of the options above, with its value
// (moving i past it); false when it is not one. Sets parsed.Error for a
// missing value.
bool ParseCheatFileOption(const QStringList& arguments, qsizetype& i, TCliArguments& parsed);

// Checks the options together once the command line is read.
void FinishCheatFileArguments(TCliArguments& parsed);

QString CheatFileUsage();
QString CheatFileHelp();
