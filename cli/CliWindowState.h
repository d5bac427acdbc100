#pragma once

// The window state of vendrel-cli: the assembler's lines and the program's own
// messages go to standard error, the rest is held as plain values.

#include "pipeline/PlainWindowState.h"

class QIODevice;

// Prints each captured line once it is complete. A batch's last line may be a
// partial line that the next batch completes in place, so it is held back
// until a later batch shows that it was whole, or until Flush. Lines that name
// a line of src.s are printed in the terms of the user's file (SetSourceName);
// the lines kept are the assembler's own.
class TCliLineSink final : public TPlainLineSink {
public:
    explicit TCliLineSink(QIODevice& stream);

    // The file the next compile's source comes from, as the command line named
    // it, and the number of its lines.
    void SetSourceName(const QString& fileName, int lineCount);

    void ClearLines() override;
    void ApplyLines(const QStringList& lines, bool replacesLast) override;

    // Prints the line held back, if any: the capture has ended.
    void Flush();

private:
    void Append(QByteArray& printed, const QString& line) const;

    QIODevice& m_stream;
    bool m_holding = false;
    QString m_fileName;  // empty: lines are printed as they came
    int m_lineCount = 0;
};

// Why a compile made no listing, one line for each reason: what the compile
// itself reported (its bare failure message aside, which tells nothing), and
// the assembler's verdict from its lines.
QStringList NoListingReasons(const QStringList& assemblerLines, const QStringList& messages);

class TCliWindowState final : public TPlainWindowState {
    Q_OBJECT

public:
    explicit TCliWindowState(QIODevice& errorStream, QObject* parent = nullptr);

    TLineSink& ErrorLines() override { return m_errorLines; }
    // The lines of the compile so far, as the assembler printed them.
    const TCliLineSink& AssemblerLines() const { return m_errorLines; }
    // Messages are kept (Messages()), not printed: the runner prints them
    // once the compile has ended, in one line with the file they are about.

    // The program's own messages, "vendrel-cli: " first.
    void PrintMessage(const QString& text);
    void FlushErrorLines() { m_errorLines.Flush(); }
    void SetSourceName(const QString& fileName, int lineCount) { m_errorLines.SetSourceName(fileName, lineCount); }

private:
    QIODevice& m_errorStream;
    TCliLineSink m_errorLines;
};
