#pragma once

#include "cli/CliArguments.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;
class TCliWindowState;
class TCompilePipeline;

// Exit statuses; with several files the worst one counts.
enum class TCliStatus : int {
    Listed = 0,        // every listing printed
    CompileFailed = 1, // the assembler reported an error, or a compile failed
    UsageError = 2,    // a bad command line, or a file that cannot be read
    WriteError = 2,    // standard output took less than it was given (a full disk, a closed pipe)
};

// Compiles each input in turn on one pipeline and prints the listings. Needs a
// running QCoreApplication; returns the exit status.
int RunCli(const TCliArguments& arguments, QIODevice& input, QIODevice& output, QIODevice& errors);

// The bytes of the input `name` ("-": `input`), at most the input limit;
// nothing, with the reason on standard error, when it cannot be read whole.
std::optional<QByteArray> ReadCliInput(const QString& name, QIODevice& input, TCliWindowState& state);

// One compile of the input `name` holding `bytes`, to its end, its includes
// looked for beside it first. Returns the listing, or nothing when the
// assembler reported an error or the compile failed; then the reason is on
// standard error, after the assembler's lines and naming `name`. A finding of
// the code checks fails it too, with `strictFailure` as the reason, unless
// that is empty.
std::optional<QString> CompileCliInput(TCompilePipeline& pipeline, TCliWindowState& state, const QString& name,
                                       const QByteArray& bytes, const QString& strictFailure);
