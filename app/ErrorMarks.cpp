#include "app/ErrorMarks.h"

#include "pipeline/AssemblerLines.h"

std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount)
{
    std::map<int, TLineMark> marks;
    // "Info:" lines ("macro invoked from here") point at where the message
    // before them came from; they count as that message did and show it.
    TMarkSeverity previous = msWarning;
    QString previousMessage;
    for (const QString& line : errorLines) {
        const QByteArray bytes = line.toUtf8();
        const std::optional<TAssemblerMessage> read = ReadAssemblerMessage(bytes);
        if (!read || !NamesLineOf(*read, kAssemblerSourceName))
            continue;
        QString message = QString::fromUtf8(read->Text.data(), qsizetype(read->Text.size()));
        TMarkSeverity severity = msError;
        if (read->Severity == svInfo && !previousMessage.isEmpty()) {
            severity = previous;
            message = QStringLiteral("%1 (%2)").arg(previousMessage,
                                                    QString::fromUtf8(read->Body.data(), qsizetype(read->Body.size())));
        } else {
            if (read->Severity == svWarning)
                severity = msWarning;
            previous = severity;
            previousMessage = message;
        }
        const std::optional<int> inputLine = UserLineOf(*read, inputLineCount);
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
