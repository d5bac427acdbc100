#include "app/ErrorMarks.h"

#include "app/ErrorJump.h"

std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount)
{
    std::map<int, TLineMark> marks;
    for (const QString& line : errorLines) {
        const std::optional<int> inputLine = InputLineOfAssemblerLine(line, inputLineCount);
        if (!inputLine)
            continue;
        // "src.s:N: Warning: ..." from the assembler, "src.s:N: warning: ..."
        // from the program's own checks.
        constexpr qsizetype kFileNameLength = 6;  // "src.s:"
        const QStringView message = QStringView(line).mid(line.indexOf(u':', kFileNameLength) + 1).trimmed();
        const bool warning = message.startsWith(u"Warning:") || message.startsWith(u"warning:");
        TLineMark& mark = marks[*inputLine];
        if (!warning)
            mark.severity = msError;
        mark.messages << message.toString();
    }
    return marks;
}
