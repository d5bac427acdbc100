#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Lines on their way to a TLineSink, in the order printed. With ReplacesLast
// set, the first line takes the place of the partial line that was handed out
// last; every other line is new.
struct TLineBatch {
    QList<QByteArray> Lines;
    bool ReplacesLast = false;

    bool IsEmpty() const { return Lines.isEmpty(); }

    // Takes the first `count` lines (all when there are fewer) as a batch of
    // their own. What stays behind is new lines only, so it can keep growing
    // and be handed out later.
    TLineBatch TakeFront(qsizetype count);
};

// Splits a console program's output into lines. Bytes arrive in chunks of any
// size; the lines come out the same however the bytes were cut up:
//   - NUL bytes are dropped as if they had never been sent, so "\r\0\n" is
//     still one line end;
//   - LF ends a line, CR ends a line, and an LF right after a CR belongs to
//     that CR, also when the CR ended one chunk and the LF starts the next;
//   - a chunk that ends inside a line hands that line out as a partial line,
//     which the rest of the line (or its end) later replaces in place;
//   - empty lines are lines;
//   - at the end, a line without a line break is the last line; an empty one
//     is nothing.
// Lines are bytes; decoding them is the receiver's business.
class TLineSplitter {
public:
    // Adds the lines that `bytes` end or continue to `batch`, which must hold
    // what this splitter added earlier and has not been handed out yet (or
    // nothing). Returns how many lines ended.
    qsizetype Feed(QByteArrayView bytes, TLineBatch& batch);

    // The output has ended: a pending line without a line break goes out as
    // the last line. The splitter is then ready for a new stream.
    void Finish(TLineBatch& batch);

    // Forgets the current line and everything shown of it.
    void Reset();

private:
    void HandOut(TLineBatch& batch);
    void EndLine(TLineBatch& batch);

    QByteArray m_current;           // the line being received, without its end
    bool m_partialShown = false;    // the line handed out last is m_current's partial line
    bool m_grownSinceShown = false; // m_current has bytes its partial line lacks
    bool m_afterCr = false;         // the last byte that counts was a CR
};
