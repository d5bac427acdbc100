#pragma once

// vendrel-cli's cheat-file commands: --list, --disassemble with --game, --into.

#include "cli/CliArguments.h"

class QIODevice;

bool IsCheatFileCommand(const TCliArguments& arguments);

// Runs the command; returns the exit status (0 done, 1 nothing to disassemble
// or a compile that failed, 2 a file that cannot be read or written, or a
// refused change).
int RunCheatFileCommand(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors);
