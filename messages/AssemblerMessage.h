#pragma once

// The one reader of the GNU assembler's message lines. The assembler writes
//   FILE:N: Error: text       about line N of FILE
//   FILE: Error: text         about FILE as a whole ("end of file inside ...")
//   FILE: Assembler messages: the heading before the first message of a file
// with "Error", "Warning" or "Info" as the severity; the code checks write
// their findings in the same form with "warning". The compile maps such lines
// back to the user's text, the window marks the lines they name, the code
// checks read the ARM7TDMI assembly's verdicts and vendrel-cli tells why no
// listing was made, all through this reader. Plain C++, no Qt.

#include <cstddef>
#include <optional>
#include <string_view>

enum TMessageSeverity {
    svNone,     // a heading, or a word the assembler does not use for a severity
    svError,    // "Error:"
    svWarning,  // "Warning:", or "warning:" from the code checks
    svInfo,     // "Info:": where the message before it came from
};

// Views into the line it was read from.
struct TAssemblerMessage {
    std::string_view File;
    std::optional<int> Line;        // none: about the file as a whole
    std::size_t PlaceEnd = 0;       // where "FILE:N" (or "FILE") ends: the colon after it
    TMessageSeverity Severity = svNone;
    std::string_view Text;          // what follows the place, blanks trimmed: "Error: text"
    std::string_view Body;          // Text without the severity: "text"; all of Text for svNone
};

// Nothing for a line that is no message: no file, no ": " after the place, a
// line number that is not a plain decimal number or does not fit an int.
std::optional<TAssemblerMessage> ReadAssemblerMessage(std::string_view line);

// The message is about line N of `file` (N counted from 1).
inline bool NamesLineOf(const TAssemblerMessage& message, std::string_view file)
{
    return message.File == file && message.Line.has_value();
}
