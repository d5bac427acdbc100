#include "app/ErrorMarks.h"

#include "pipeline/AssemblerLines.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// The line as UTF-8 in `utf8`, whose buffer is kept from line to line: the
// assembler's lines are nearly always plain ASCII, copied byte for byte.
std::string_view Utf8Of(QStringView line, QByteArray& utf8)
{
    const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        utf8 = line.toUtf8();
    } else {
        utf8.resize(line.size());
        char* out = utf8.data();
        for (const QChar c : line)
            *out++ = char(c.unicode());
    }
    return {utf8.constData(), std::size_t(utf8.size())};
}

// Errors shows a line that holds a line or paragraph break as lines of its
// own, and they are read as such, as from the box's text.
bool BreaksLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case 0xfdd0:  // QTextBeginningOfFrame
    case 0xfdd1:  // QTextEndOfFrame
        return true;
    default:
        return false;
    }
}

template <typename TRead>
void ForEachShownLine(QStringView line, const TRead& read)
{
    if (std::none_of(line.begin(), line.end(), BreaksLine)) {
        read(line);
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !BreaksLine(line[i]))
            continue;
        read(line.mid(start, i - start));
        // CR LF is one break.
        if (i + 1 < line.size() && line[i] == u'\r' && line[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

QString TextOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

std::optional<TLineMessage> TLineMessageReader::ReadMessage(QStringView line, TPrevious& previous, QByteArray& utf8)
{
    const std::optional<TAssemblerMessage> read = ReadAssemblerMessage(Utf8Of(line, utf8));
    if (!read || !NamesLineOf(*read, kAssemblerSourceName))
        return std::nullopt;
    QString message = TextOf(read->Text);
    TMarkSeverity severity = msError;
    if (read->Severity == svInfo && !previous.message.isEmpty()) {
        severity = previous.severity;
        message = QStringLiteral("%1 (%2)").arg(previous.message, TextOf(read->Body));
    } else {
        if (read->Severity == svWarning)
            severity = msWarning;
        previous = {severity, message};
    }
    // The same mapping as UserLineOf; the last line of Input is only known
    // when the messages are asked for.
    const int inputLine = *read->Line - kWrapperHeadLines;
    if (inputLine < 1)
        return std::nullopt;
    return TLineMessage{inputLine, severity, std::move(message)};
}

void TLineMessageReader::Read(QStringView line)
{
    ForEachShownLine(line, [this](QStringView shown) {
        std::optional<TLineMessage> message = ReadMessage(shown, m_previous, m_utf8);
        if (!message)
            return;
        if (!m_messages.empty() && message->line < m_messages.back().line)
            m_inLineOrder = false;
        m_messages.push_back(std::move(*message));
    });
}

void TLineMessageReader::Clear()
{
    *this = TLineMessageReader();
}

std::vector<TLineMessage> TLineMessageReader::MessagesByLine(int inputLineCount, const QString* lastLine) const
{
    std::vector<TLineMessage> messages;
    messages.reserve(m_messages.size() + 1);
    std::copy_if(m_messages.begin(), m_messages.end(), std::back_inserter(messages),
                 [inputLineCount](const TLineMessage& message) { return message.line <= inputLineCount; });
    bool inLineOrder = m_inLineOrder;
    if (lastLine != nullptr) {
        TPrevious previous = m_previous;
        QByteArray utf8;
        ForEachShownLine(*lastLine, [&](QStringView shown) {
            std::optional<TLineMessage> last = ReadMessage(shown, previous, utf8);
            if (!last || last->line > inputLineCount)
                return;
            if (!messages.empty() && last->line < messages.back().line)
                inLineOrder = false;
            if (!m_messages.empty() && last->line < m_messages.back().line)
                inLineOrder = false;
            messages.push_back(std::move(*last));
        });
    }
    // Messages mostly come in line order; a macro's "Info:" lines point back.
    if (!inLineOrder)
        std::stable_sort(messages.begin(), messages.end(),
                         [](const TLineMessage& a, const TLineMessage& b) { return a.line < b.line; });
    return messages;
}

void TErrorLineMessages::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    if (m_lastLine && !replacesLast)
        m_reader.Read(*m_lastLine);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        m_reader.Read(lines.at(i));
    m_lastLine = lines.constLast();
}

void TErrorLineMessages::Clear()
{
    m_reader.Clear();
    m_lastLine.reset();
}

std::vector<TLineMessage> TErrorLineMessages::MessagesByLine(int inputLineCount) const
{
    return m_reader.MessagesByLine(inputLineCount, m_lastLine ? &*m_lastLine : nullptr);
}

std::map<int, TLineMark> LineMarksOf(const std::vector<TLineMessage>& messagesByLine)
{
    std::map<int, TLineMark> marks;
    for (const TLineMessage& message : messagesByLine) {
        TLineMark& mark = marks.try_emplace(marks.end(), message.line)->second;
        if (mark.messages.isEmpty() || message.severity == msError)
            mark.severity = message.severity;
        mark.messages << message.text;
    }
    return marks;
}

std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount)
{
    TLineMessageReader reader;
    for (const QString& line : errorLines)
        reader.Read(line);
    return LineMarksOf(reader.MessagesByLine(inputLineCount));
}
