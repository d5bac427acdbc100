#include "pipeline/LineSplitter.h"

TLineBatch TLineBatch::TakeFront(qsizetype count)
{
    TLineBatch front;
    if (count >= Lines.size()) {
        front.Lines.swap(Lines);
    } else {
        front.Lines = Lines.mid(0, count);
        Lines.remove(0, count);
    }
    front.ReplacesLast = ReplacesLast;
    ReplacesLast = false;
    return front;
}

qsizetype TLineSplitter::Feed(QByteArrayView bytes, TLineBatch& batch)
{
    qsizetype lineEnds = 0;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const char byte = data[i];
        if (byte == '\0') {
            ++i;
            continue;
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (byte == '\n') {
                ++i;
                continue;
            }
        }
        if (byte == '\r' || byte == '\n') {
            EndLine(batch);
            ++lineEnds;
            m_afterCr = byte == '\r';
            ++i;
            continue;
        }
        // Copy the run of ordinary bytes in one go.
        qsizetype end = i + 1;
        while (end < size && data[end] != '\0' && data[end] != '\r' && data[end] != '\n')
            ++end;
        m_current.append(data + i, end - i);
        m_grownSinceShown = true;
        i = end;
    }
    if (!m_current.isEmpty() && m_grownSinceShown) {
        HandOut(batch);
        m_partialShown = true;
        m_grownSinceShown = false;
    }
    return lineEnds;
}

void TLineSplitter::Finish(TLineBatch& batch)
{
    // A partial line that already shows everything received is the last line
    // as it stands.
    if (!m_current.isEmpty() && m_grownSinceShown)
        HandOut(batch);
    Reset();
}

void TLineSplitter::Reset()
{
    m_current.clear();
    m_partialShown = false;
    m_grownSinceShown = false;
    m_afterCr = false;
}

void TLineSplitter::HandOut(TLineBatch& batch)
{
    if (!m_partialShown) {
        batch.Lines.append(m_current);
    } else if (!batch.Lines.isEmpty()) {
        // The partial line has not left the batch yet: overwrite it there.
        batch.Lines.last() = m_current;
    } else {
        batch.ReplacesLast = true;
        batch.Lines.append(m_current);
    }
}

void TLineSplitter::EndLine(TLineBatch& batch)
{
    if (!m_partialShown || m_grownSinceShown)
        HandOut(batch);
    m_current.clear();
    m_partialShown = false;
    m_grownSinceShown = false;
}
