#pragma once

#include "cli/CliArguments.h"

class QIODevice;

// Exit statuses; with several files the worst one counts.
enum class TCliStatus : int {
    Listed = 0,        // every listing printed
    CompileFailed = 1, // the assembler reported an error, or a compile failed
    UsageError = 2,    // a bad command line, or a file that cannot be read
};

// Compiles each input in turn on one pipeline and prints the listings. Needs a
// running QCoreApplication; returns the exit status.
int RunCli(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors);
