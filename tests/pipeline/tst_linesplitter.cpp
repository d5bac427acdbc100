#include "pipeline/LineSplitter.h"

#include <QRandomGenerator>
#include <QTest>

using ByteLines = QList<QByteArray>;

namespace {

// What a sink shows after taking `batch`; an empty string when the batch is
// one a sink cannot take.
QString ApplyTo(ByteLines& shown, const TLineBatch& batch)
{
    if (batch.Lines.isEmpty())
        return batch.ReplacesLast ? QStringLiteral("empty batch that replaces a line") : QString();
    if (batch.ReplacesLast) {
        if (shown.isEmpty())
            return QStringLiteral("batch replaces a line that is not there");
        shown.removeLast();
    }
    shown += batch.Lines;
    return {};
}

// The lines of a whole output, straight from the rules: NULs out, CR LF and
// then lone CRs made LF, split at LF, no line after the last line break.
ByteLines ReferenceLines(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    ByteLines lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray Printable(const QByteArray& bytes)
{
    QByteArray text;
    for (const char c : bytes) {
        switch (c) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\0': text += "\\0"; break;
        default: text += c;
        }
    }
    return text;
}

// Feeds `chunks` one by one. After each chunk, a random part of the waiting
// batch (all, some or none) is handed to the sink, as a capture that coalesces
// deliveries would. After every chunk, what the sink would show once the
// waiting lines are applied must be the lines of everything so far, with the
// unfinished line as the last one.
QString CheckChunking(const QList<QByteArray>& chunks, QRandomGenerator& random)
{
    TLineSplitter splitter;
    TLineBatch waiting;
    ByteLines shown;
    QByteArray sofar;
    const auto describe = [&](const char* what) {
        QStringList parts;
        for (const QByteArray& chunk : chunks)
            parts << QString::fromLatin1(Printable(chunk));
        return QStringLiteral("%1 for chunks [%2]").arg(QLatin1String(what), parts.join(QLatin1String("|")));
    };
    for (const QByteArray& chunk : chunks) {
        splitter.Feed(chunk, waiting);
        sofar += chunk;
        switch (random.bounded(3)) {
        case 0: {
            const QString fault = ApplyTo(shown, waiting.TakeFront(waiting.Lines.size()));
            if (!fault.isEmpty())
                return describe(qPrintable(fault));
            break;
        }
        case 1: {
            const QString fault = waiting.IsEmpty()
                ? QString()
                : ApplyTo(shown, waiting.TakeFront(1 + random.bounded(waiting.Lines.size())));
            if (!fault.isEmpty())
                return describe(qPrintable(fault));
            break;
        }
        default:
            break;
        }
        ByteLines wouldShow = shown;
        TLineBatch copy = waiting;
        const QString fault = ApplyTo(wouldShow, copy);
        if (!fault.isEmpty())
            return describe(qPrintable(fault));
        if (wouldShow != ReferenceLines(sofar))
            return describe("wrong lines shown part-way");
    }
    splitter.Finish(waiting);
    const QString fault = ApplyTo(shown, waiting);
    if (!fault.isEmpty())
        return describe(qPrintable(fault));
    if (shown != ReferenceLines(sofar))
        return describe("wrong final lines");
    return {};
}

}  // namespace

class TestLineSplitter : public QObject {
    Q_OBJECT

private slots:
    void chunksGiveLines_data();
    void chunksGiveLines();
    void everyChunkingOfShortOutputsGivesTheSameLines();
    void randomChunkingsOfLongOutputsGiveTheSameLines();
    void finishStartsANewStream();
    void takeFrontLeavesNewLinesBehind();
};

void TestLineSplitter::chunksGiveLines_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    // What the sink shows after each chunk has been fed and applied.
    QTest::addColumn<QList<ByteLines>>("shownAfterEachChunk");
    QTest::addColumn<ByteLines>("finalLines");
    QTest::addColumn<int>("lineEnds");

    using Chunks = QList<QByteArray>;
    using Steps = QList<ByteLines>;
    const QByteArray nul(1, '\0');

    QTest::newRow("CR LF, then a last line without a break")
        << Chunks{"a\r\nb"} << Steps{{"a", "b"}} << ByteLines{"a", "b"} << 1;
    QTest::newRow("x CR CR LF y: a lone CR ends a line")
        << Chunks{"x\r\r\ny"} << Steps{{"x", "", "y"}} << ByteLines{"x", "", "y"} << 2;
    QTest::newRow("NUL inside a line is left out")
        << Chunks{"a" + nul + "b\r\n"} << Steps{{"ab"}} << ByteLines{"ab"} << 1;
    QTest::newRow("NUL only") << Chunks{nul + nul} << Steps{{}} << ByteLines{} << 0;
    QTest::newRow("NUL between CR and LF") << Chunks{"a\r" + nul + "\nb"} << Steps{{"a", "b"}}
                                           << ByteLines{"a", "b"} << 1;
    QTest::newRow("empty lines are lines")
        << Chunks{"\n\r\n\r"} << Steps{{"", "", ""}} << ByteLines{"", "", ""} << 3;
    QTest::newRow("ab, later c CR LF: one line that grows")
        << Chunks{"ab", "c\r\n"} << Steps{{"ab"}, {"abc"}} << ByteLines{"abc"} << 1;
    QTest::newRow("a line grows over three chunks")
        << Chunks{"a", "b", "c"} << Steps{{"a"}, {"ab"}, {"abc"}} << ByteLines{"abc"} << 0;
    QTest::newRow("lone LF") << Chunks{"a\nb\n"} << Steps{{"a", "b"}} << ByteLines{"a", "b"} << 2;
    QTest::newRow("LF CR is two line ends")
        << Chunks{"a\n\rb"} << Steps{{"a", "", "b"}} << ByteLines{"a", "", "b"} << 2;
    QTest::newRow("CR ends a chunk, LF starts the next: one line end")
        << Chunks{"a\r", "\nb"} << Steps{{"a"}, {"a", "b"}} << ByteLines{"a", "b"} << 1;
    QTest::newRow("CR ends a chunk, the next starts with text")
        << Chunks{"a\r", "b"} << Steps{{"a"}, {"a", "b"}} << ByteLines{"a", "b"} << 1;
    QTest::newRow("CR, then CR LF in the next chunk")
        << Chunks{"a\r", "\r\n"} << Steps{{"a"}, {"a", ""}} << ByteLines{"a", ""} << 2;
    QTest::newRow("CR, then empty and NUL chunks, then LF")
        << Chunks{"a\r", "", nul, "\n"} << Steps{{"a"}, {"a"}, {"a"}, {"a"}} << ByteLines{"a"} << 1;
    QTest::newRow("end without a line break")
        << Chunks{"abc"} << Steps{{"abc"}} << ByteLines{"abc"} << 0;
    QTest::newRow("an empty line at the end is nothing")
        << Chunks{"abc\n"} << Steps{{"abc"}} << ByteLines{"abc"} << 1;
    QTest::newRow("trailing CR") << Chunks{"abc\r"} << Steps{{"abc"}} << ByteLines{"abc"} << 1;
    QTest::newRow("partial line ended by the next chunk")
        << Chunks{"ab", "\r\ncd"} << Steps{{"ab"}, {"ab", "cd"}} << ByteLines{"ab", "cd"} << 1;
    QTest::newRow("CR LF CR LF") << Chunks{"a\r\n\r\nb"} << Steps{{"a", "", "b"}} << ByteLines{"a", "", "b"}
                                 << 2;
    QTest::newRow("empty chunk") << Chunks{""} << Steps{{}} << ByteLines{} << 0;
    QTest::newRow("no output at all") << Chunks{} << Steps{} << ByteLines{} << 0;
    QTest::newRow("8-bit bytes pass unchanged")
        << Chunks{"\xE9t\xE9\xFF\n\x80"} << Steps{{"\xE9t\xE9\xFF", "\x80"}}
        << ByteLines{"\xE9t\xE9\xFF", "\x80"} << 1;
}

void TestLineSplitter::chunksGiveLines()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<ByteLines>, shownAfterEachChunk);
    QFETCH(ByteLines, finalLines);
    QFETCH(int, lineEnds);

    TLineSplitter splitter;
    ByteLines shown;
    qsizetype ends = 0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        TLineBatch batch;
        ends += splitter.Feed(chunks[i], batch);
        const QString fault = ApplyTo(shown, batch);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(shown, shownAfterEachChunk[i]);
    }
    TLineBatch last;
    splitter.Finish(last);
    const QString fault = ApplyTo(shown, last);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(shown, finalLines);
    QCOMPARE(ends, qsizetype(lineEnds));
    QCOMPARE(ReferenceLines(chunks.isEmpty() ? QByteArray() : chunks.join()), finalLines);
}

// Every output of up to five bytes made of a letter, CR, LF and NUL, cut at
// every combination of places.
void TestLineSplitter::everyChunkingOfShortOutputsGivesTheSameLines()
{
    const QByteArray alphabet("a\r\n\0", 4);
    QRandomGenerator random(20261215);
    int checked = 0;
    for (int length = 1; length <= 5; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= int(alphabet.size());
        for (int code = 0; code < combinations; ++code) {
            QByteArray bytes;
            for (int i = 0, rest = code; i < length; ++i, rest /= int(alphabet.size()))
                bytes += alphabet[rest % alphabet.size()];
            for (int cuts = 0; cuts < (1 << (length - 1)); ++cuts) {
                QList<QByteArray> chunks;
                QByteArray chunk;
                for (int i = 0; i < length; ++i) {
                    chunk += bytes[i];
                    if (i == length - 1 || (cuts & (1 << i)) != 0) {
                        chunks << chunk;
                        chunk.clear();
                    }
                }
                const QString fault = CheckChunking(chunks, random);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                ++checked;
            }
        }
    }
    QCOMPARE(checked, 4 * 1 + 16 * 2 + 64 * 4 + 256 * 8 + 1024 * 16);
}

void TestLineSplitter::randomChunkingsOfLongOutputsGiveTheSameLines()
{
    const QByteArray alphabet("ab \t\r\n\0\xE9", 8);
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int length = 20 + random.bounded(400);
        for (int i = 0; i < length; ++i)
            bytes += alphabet[random.bounded(int(alphabet.size()))];
        QList<QByteArray> chunks;
        for (int at = 0; at < length;) {
            const int size = 1 + random.bounded(std::min(length - at, 1 + random.bounded(40)));
            chunks << bytes.mid(at, size);
            at += size;
        }
        const QString fault = CheckChunking(chunks, random);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(fault)));
    }
}

void TestLineSplitter::finishStartsANewStream()
{
    TLineSplitter splitter;
    TLineBatch batch;
    splitter.Feed("one\r", batch);
    splitter.Finish(batch);
    // A pending CR does not reach into the next stream, nor does a partial line.
    splitter.Feed("\ntwo", batch);
    splitter.Finish(batch);
    splitter.Feed("three", batch);
    splitter.Reset();
    splitter.Feed("four\n", batch);
    QCOMPARE(batch.Lines, (ByteLines{"one", "", "two", "three", "four"}));
    QVERIFY(!batch.ReplacesLast);
}

void TestLineSplitter::takeFrontLeavesNewLinesBehind()
{
    TLineBatch batch{{"a", "b", "c"}, true};
    const TLineBatch front = batch.TakeFront(2);
    QCOMPARE(front.Lines, (ByteLines{"a", "b"}));
    QVERIFY(front.ReplacesLast);
    QCOMPARE(batch.Lines, (ByteLines{"c"}));
    QVERIFY(!batch.ReplacesLast);
    const TLineBatch rest = batch.TakeFront(10);
    QCOMPARE(rest.Lines, (ByteLines{"c"}));
    QVERIFY(!rest.ReplacesLast);
    QVERIFY(batch.IsEmpty());
}

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
