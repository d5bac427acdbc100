#pragma once

#include "app/cli/CliArguments.h"

class QIODevice;

// Exit statuses; with several files the worst one counts.
enum TCliStatus : int {
    csListed = 0,        // every listing printed
    csCompileFailed = 1, // the assembler reported an error, or a compile failed
    csUsageError = 2,    // a bad command line, or a file that cannot be read
    csWriteError = 2,    // standard output took less than it was given (a full disk, a closed pipe)
};

// Compiles each input in turn on one pipeline and prints the listings. Needs a
// running QCoreApplication; returns the exit status.
int RunCli(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors);
