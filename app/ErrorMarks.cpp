/*
 * Turns the assembler's output into marks for the lines of Input. TErrorLineMessages holds back
 * the newest line and passes finished ones to TLineMessageReader, which parses each and files it
 * in TLineMessages as an entry pointing into one shared text buffer. Asking for the messages reads
 * the held line into a copy, drops entries past the end of Input and orders the rest; LineMarksOf
 * then folds them into one mark per line. Lines must be read in the order printed, because an
 * "Info:" line borrows the severity and text of the message before it.
 */
#include "app/ErrorMarks.h"

#include "pipeline/AssemblerLines.h"

#include <algorithm>
#include <limits>
#include <string_view>

bool BreaksTextLine(QChar c)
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

namespace {

template <typename TRead>
void ForEachShownLine(QStringView line, const TRead& read)
{
    qsizetype start = 0;
    // The end of the text counts as a break too, so an empty line is read once, as empty, and
    // "a\r\nb" as "a" and "b".
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !BreaksTextLine(line[i]))
            continue;
        read(line.mid(start, i - start));
        // CR LF is one break.
        if (i + 1 < line.size() && line[i] == u'\r' && line[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// The assembler's lines are nearly always plain ASCII without a break: such a
// line is copied byte for byte into `utf8`, whose buffer is kept from line to
// line. False, `utf8` undefined, for any other line.
bool ReadPlainAscii(QStringView line, QByteArray& utf8)
{
    utf8.resize(line.size());
    char* out = utf8.data();
    for (const QChar c : line) {
        if (c.unicode() >= 0x80 || c == u'\n' || c == u'\r')
            return false;
        *out++ = char(c.unicode());
    }
    return true;
}

QString TextOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

std::pair<qsizetype, qsizetype> TLineMessages::AddText(QStringView text)
{
    const qsizetype begin = m_texts.size();
    m_texts.append(text);
    return {begin, text.size()};
}

void TLineMessages::Add(int line, TMarkSeverity severity, std::pair<qsizetype, qsizetype> text)
{
    if (!m_entries.empty() && line < m_entries.back().line)
        m_inLineOrder = false;
    m_entries.push_back({line, severity, text.first, text.second});
}

TLineMessages TLineMessages::ByLine(int inputLineCount) const
{
    TLineMessages ordered;
    // The whole buffer goes along, since the entries kept still hold offsets into it.
    ordered.m_texts = m_texts;
    ordered.m_entries.reserve(m_entries.size());
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(ordered.m_entries),
                 [inputLineCount](const TEntry& entry) { return entry.line <= inputLineCount; });
    // Messages mostly come in line order; a macro's "Info:" lines point back.
    if (!m_inLineOrder)
        std::stable_sort(ordered.m_entries.begin(), ordered.m_entries.end(),
                         [](const TEntry& a, const TEntry& b) { return a.line < b.line; });
    return ordered;
}

void TLineMessageReader::ReadShownLine(QStringView line, bool asciiRead, TLineMessages& messages,
                                       TPrevious& previous, QByteArray& utf8)
{
    if (!asciiRead)
        utf8 = line.toUtf8();
    const std::optional<TAssemblerMessage> read =
        ReadAssemblerMessage(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!read || !NamesLineOf(*read, kAssemblerSourceName))
        return;
    // Byte offsets are character offsets in a plain ASCII line.
    const auto textOf = [&](std::string_view part) {
        if (!asciiRead)
            return messages.AddText(TextOf(part));
        return messages.AddText(line.sliced(qsizetype(part.data() - utf8.constData()), qsizetype(part.size())));
    };
    TMarkSeverity severity = msError;
    std::pair<qsizetype, qsizetype> text;
    // An "Info:" line leaves `previous` as it is, so several in a row each show the original
    // message, as "message (info body)". With no text to borrow, an "Info:" line is filed as an
    // error and becomes the previous message itself.
    if (read->Severity == svInfo && previous.text) {
        severity = previous.severity;
        const QString shown = QStringLiteral("%1 (%2)").arg(
            messages.Text({0, msWarning, previous.text->first, previous.text->second}), TextOf(read->Body));
        text = messages.AddText(shown);
    } else {
        if (read->Severity == svWarning)
            severity = msWarning;
        text = textOf(read->Text);
        // Remembered even when the line proves to be outside Input, so that an "Info:" line after
        // it can still bring the message to a line inside.
        previous = {severity, text.second > 0 ? std::optional(text) : std::nullopt};
    }
    // The last line of Input is only known when the messages are asked for
    // (ByLine leaves out those past it).
    if (const std::optional<int> inputLine = UserLineOf(*read, std::numeric_limits<int>::max()))
        messages.Add(*inputLine, severity, text);
}

void TLineMessageReader::ReadLine(QStringView line, TLineMessages& messages, TPrevious& previous, QByteArray& utf8)
{
    if (ReadPlainAscii(line, utf8)) {
        ReadShownLine(line, true, messages, previous, utf8);
        return;
    }
    ForEachShownLine(line, [&](QStringView shown) {
        // The failed attempt on the whole line left `utf8` undefined, so each piece fills it anew;
        // a plain ASCII piece still skips the conversion.
        ReadShownLine(shown, ReadPlainAscii(shown, utf8), messages, previous, utf8);
    });
}

void TLineMessageReader::Read(QStringView line)
{
    ReadLine(line, m_messages, m_previous, m_utf8);
}

void TLineMessageReader::Clear()
{
    *this = TLineMessageReader();
}

TLineMessages TLineMessageReader::MessagesByLine(int inputLineCount, const QString* lastLine) const
{
    if (lastLine == nullptr)
        return m_messages.ByLine(inputLineCount);
    // Works on copies: the last line may still be partial and must leave no trace in the reader,
    // which reads it again once it is complete.
    TLineMessages withLast = m_messages;
    TPrevious previous = m_previous;
    QByteArray utf8;
    ReadLine(*lastLine, withLast, previous, utf8);
    return withLast.ByLine(inputLineCount);
}

void TErrorLineMessages::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    // With "ab" held, a batch of "abc" and "d" that replaces it drops "ab", reads "abc" and holds
    // "d"; a batch that does not replace it has "ab" read first.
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

TLineMessages TErrorLineMessages::MessagesByLine(int inputLineCount) const
{
    return m_reader.MessagesByLine(inputLineCount, m_lastLine ? &*m_lastLine : nullptr);
}

std::map<int, TLineMark> LineMarksOf(const TLineMessages& messagesByLine)
{
    std::map<int, TLineMark> marks;
    for (const TLineMessages::TEntry& entry : messagesByLine.Entries()) {
        // Entries come ordered by line, so a new line's mark belongs at the end; a repeated line
        // gets the mark it already has.
        TLineMark& mark = marks.try_emplace(marks.end(), entry.line)->second;
        // The first message sets the severity and later ones can only raise it: a warning then an
        // error gives an error, and an error then a warning stays one.
        if (mark.messages.isEmpty() || entry.severity == msError)
            mark.severity = entry.severity;
        mark.messages << messagesByLine.Text(entry);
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
