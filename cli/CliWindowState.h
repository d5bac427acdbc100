#pragma once

// The window state of vendrel-cli: the assembler's lines and the program's own
// messages go to standard error, the rest is held as plain values.

#include "pipeline/PlainWindowState.h"

class QIODevice;

// Prints each captured line once it is complete. A batch's last line may be a
// partial line that the next batch completes in place, so it is held back
// until a later batch shows that it was whole, or until Flush.
class TCliLineSink final : public TPlainLineSink {
public:
    explicit TCliLineSink(QIODevice& stream);

    void ClearLines() override;
    void ApplyLines(const QStringList& lines, bool replacesLast) override;

    // Prints the line held back, if any: the capture has ended.
    void Flush();

private:
    static void Append(QByteArray& printed, const QString& line);

    QIODevice& m_stream;
    bool m_holding = false;
};

class TCliWindowState final : public TPlainWindowState {
    Q_OBJECT

public:
    explicit TCliWindowState(QIODevice& errorStream, QObject* parent = nullptr);

    TLineSink& ErrorLines() override { return m_errorLines; }
    void ShowErrorMessage(const QString& text) override;

    // The program's own messages, "vendrel-cli: " first.
    void PrintMessage(const QString& text);
    void FlushErrorLines() { m_errorLines.Flush(); }

private:
    QIODevice& m_errorStream;
    TCliLineSink m_errorLines;
};
