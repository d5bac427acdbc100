#pragma once

// The assembler names lines of src.s, where the user's text starts after the
// lines of the wrapper's head. These functions map such a line of its output
// back to the user's text: the window jumps to the line, vendrel-cli names it
// in the user's file.

#include "pipeline/SourceWrapper.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

inline constexpr int kWrapperHeadLines = [] {
    int lines = 0;
    for (const char c : std::string_view(kSourceHead))
        lines += c == '\n' ? 1 : 0;
    return lines;
}();
static_assert(kWrapperHeadLines == 6);

// For "src.s:N: ..." with the line N - kWrapperHeadLines inside the user's
// `inputLineCount` lines, that 1-based line; otherwise nothing (another kind
// of line, or a line of the wrapper around the user's text).
std::optional<int> UserLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount);

// The line as the user knows the source: "src.s:N:" becomes "FILE:M:" with M
// the user's line, and a line about the file as a whole ("src.s: Assembler
// messages:", "src.s: Error: end of file ...") names FILE. Every other line,
// those about the wrapper's own lines among them, comes back unchanged.
QString AssemblerLineInUserTerms(const QString& assemblerLine, const QString& fileName, int inputLineCount);

// The number of lines of a text whose lines are separated by "\n": an empty
// text, like an empty edit box, still has one.
int LineCountOf(QStringView text);
