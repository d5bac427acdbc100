#pragma once

// Which lines of Input the assembler's messages are about, and what it said
// of each: the lines of Errors are read with the same mapping as the jump
// from a message to its line (UserLineOfAssemblerLine). A line with any message other
// than a warning counts as an error line; an "Info:" line counts as the
// message before it.
//
// Errors is read as its lines arrive (TErrorLineMessages follows the batches
// the window's TLineSink gets), so that a flood of messages is read once, line
// by line, and the marks need no second pass over the whole text at the end.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// Whether a text document takes `c` for the end of a line (a block, or a
// line separator within one). A message holding one is read as the lines it
// makes; the window's Errors shows it as the replacement character instead,
// so that its lines arrive here whole.
bool BreaksTextLine(QChar c);

enum TMarkSeverity { msWarning, msError };

struct TLineMark {
    TMarkSeverity severity = msWarning;
    QStringList messages;  // what follows "src.s:N: ", in the order printed

    friend bool operator==(const TLineMark&, const TLineMark&) = default;
};

// Messages about lines of Input, their texts kept together in one buffer so
// that a flood of them costs no allocation per message.
class TLineMessages {
public:
    struct TEntry {
        int line = 0;  // 1-based line of Input
        TMarkSeverity severity = msWarning;
        qsizetype textBegin = 0;  // what follows "src.s:N: ", in the buffer
        qsizetype textLength = 0;
    };

    const std::vector<TEntry>& Entries() const { return m_entries; }
    QString Text(const TEntry& entry) const { return m_texts.mid(entry.textBegin, entry.textLength); }

    // Adds `text` to the buffer without an entry; where it went.
    std::pair<qsizetype, qsizetype> AddText(QStringView text);
    void Add(int line, TMarkSeverity severity, std::pair<qsizetype, qsizetype> text);

    // Those about lines 1 to `inputLineCount`, ordered by line; the messages
    // of one line in the order they were added.
    TLineMessages ByLine(int inputLineCount) const;

private:
    QString m_texts;
    std::vector<TEntry> m_entries;
    bool m_inLineOrder = true;  // m_entries is ordered by line
};

// Reads lines of Errors one at a time, in order, into the messages they hold
// about Input's lines.
class TLineMessageReader {
public:
    void Read(QStringView line);
    void Clear();

    // The messages read so far (TLineMessages::ByLine). With `lastLine`, as
    // if that line had been read as well.
    TLineMessages MessagesByLine(int inputLineCount, const QString* lastLine = nullptr) const;

private:
    // "Info:" lines ("macro invoked from here") point at where the message
    // before them came from; they count as that message did and show it.
    struct TPrevious {
        TMarkSeverity severity = msWarning;
        std::optional<std::pair<qsizetype, qsizetype>> text;  // in the buffer of the messages
    };
    // `utf8` holds the line's bytes already when `asciiRead` is set.
    static void ReadShownLine(QStringView line, bool asciiRead, TLineMessages& messages, TPrevious& previous,
                              QByteArray& utf8);
    static void ReadLine(QStringView line, TLineMessages& messages, TPrevious& previous, QByteArray& utf8);

    TLineMessages m_messages;  // in the order printed
    TPrevious m_previous;
    QByteArray m_utf8;  // the line being read, its buffer reused from line to line
};

// The lines of a TLineSink (Errors), followed batch by batch as it gets them:
// a batch may replace the last line, shown while it was still partial, so
// the last line is read only once the next batch shows it complete, or when
// the messages are asked for.
class TErrorLineMessages {
public:
    void ApplyLines(const QStringList& lines, bool replacesLast);
    void Clear();

    // As TLineMessageReader::MessagesByLine, the last line included.
    TLineMessages MessagesByLine(int inputLineCount) const;

private:
    TLineMessageReader m_reader;
    std::optional<QString> m_lastLine;  // not read yet
};

// The marks that the messages of `errorLines` make, keyed by the 1-based line
// of Input; lines that name no line of Input (the "Assembler messages:" head,
// lines of the wrapper) are left out.
std::map<int, TLineMark> LineMarksOfMessages(const QStringList& errorLines, int inputLineCount);

// The marks of messages ordered by line (MessagesByLine), one per line.
std::map<int, TLineMark> LineMarksOf(const TLineMessages& messagesByLine);
