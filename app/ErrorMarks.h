#pragma once

// Which lines of Input the assembler's messages are about, and what it said
// of each: the lines of Errors are read with the same mapping as the jump
// from a message to its line (UserLineOfAssemblerLine). A line with any message other
// than a warning counts as an error line; an "Info:" line counts as the
// message before it.

#include <QString>
#include <QStringList>

#include <map>

enum TMarkSeverity { msWarning, msError };

struct TLineMark {
    TMarkSeverity severity = msWarning;
    QStringList messages;  // what follows "src.s:N: ", in the order printed

    friend bool operator==(const TLineMark&, const TLineMark&) = default;
};

// Keyed by the 1-based line of Input; lines that name no line of Input (the
// "Assembler messages:" head, lines of the wrapper) are left out.
std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount);
