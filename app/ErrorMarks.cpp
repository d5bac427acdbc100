#include "app/ErrorMarks.h"

#include "app/ErrorJump.h"

namespace {

constexpr QStringView kFilePrefix = u"src.s:";

// "src.s:N: ...", whatever line N is.
bool NamesALine(QStringView line)
{
    if (!line.startsWith(kFilePrefix))
        return false;
    qsizetype at = kFilePrefix.size();
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9')
        ++at;
    return at > kFilePrefix.size() && at < line.size() && line[at] == u':';
}

}  // namespace

std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount)
{
    std::map<int, TLineMark> marks;
    // "Info:" lines ("macro invoked from here") point at where the message
    // before them came from; they count as that message did and show it.
    TMarkSeverity previous = msWarning;
    QString previousMessage;
    for (const QString& line : errorLines) {
        if (!NamesALine(line))
            continue;
        QString message = QStringView(line).mid(line.indexOf(u':', kFilePrefix.size()) + 1).trimmed().toString();
        TMarkSeverity severity = msError;
        if (message.startsWith(u"Info:") && !previousMessage.isEmpty()) {
            severity = previous;
            message = QStringLiteral("%1 (%2)").arg(previousMessage, QStringView(message).mid(5).trimmed());
        } else {
            // "Warning:" from the assembler, "warning:" from the program's own checks.
            if (message.startsWith(u"Warning:") || message.startsWith(u"warning:"))
                severity = msWarning;
            previous = severity;
            previousMessage = message;
        }
        const std::optional<int> inputLine = InputLineOfAssemblerLine(line, inputLineCount);
        if (!inputLine)
            continue;
        // Messages mostly come in line order: then the new line goes at the end
        // at once.
        TLineMark& mark = marks.try_emplace(marks.end(), *inputLine)->second;
        if (mark.messages.isEmpty() || severity == msError)
            mark.severity = severity;
        mark.messages << message;
    }
    return marks;
}
