#pragma once

// The assembler names lines of src.s, where the user's text starts after the
// lines of the wrapper's head. These functions map such a line of its output
// back to the user's text: the window jumps to the line, vendrel-cli names it
// in the user's file.

#include "messages/AssemblerMessage.h"
#include "pipeline/SourceWrapper.h"

#include <QByteArray>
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

// The name the assembler gives the compile's source in its messages.
inline constexpr std::string_view kAssemblerSourceName = "src.s";

// ReadAssemblerMessage over a line as the front ends hold it, encoded as
// UTF-8; the views point into `utf8`.
inline std::optional<TAssemblerMessage> ReadAssemblerMessage(const QByteArray& utf8)
{
    return ReadAssemblerMessage(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// For a message about line N of src.s with the line N - kWrapperHeadLines
// inside the user's `inputLineCount` lines, that 1-based line; otherwise nothing.
std::optional<int> UserLineOf(const TAssemblerMessage& message, int inputLineCount);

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
