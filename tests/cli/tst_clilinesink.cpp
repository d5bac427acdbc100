#include "cli/CliWindowState.h"

#include <QBuffer>
#include <QTest>

// Batches as the capture hands them over, one string each: "R" (the first line
// replaces the partial line shown last) or "N", then the lines, all separated by "|".
class TestCliLineSink : public QObject {
    Q_OBJECT

private slots:
    void printsCompleteLinesOnly_data();
    void printsCompleteLinesOnly();
    void messagesFollowTheLinesBeforeThem();
};

void TestCliLineSink::printsCompleteLinesOnly_data()
{
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QByteArray>("beforeEnd");  // printed when the last batch is in
    QTest::addColumn<QByteArray>("atEnd");      // printed once the capture has ended
    QTest::addColumn<QStringList>("lines");     // what the sink holds

    QTest::newRow("whole lines, last one held until the end")
        << QStringList{"N|a|b"} << QByteArray("a\n") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("held line was whole: printed with the next batch")
        << QStringList{"N|a", "N|b"} << QByteArray("a\n") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("partial line completed, then another line")
        << QStringList{"N|ab", "R|abc|d"} << QByteArray("abc\n") << QByteArray("abc\nd\n")
        << QStringList{"abc", "d"};
    QTest::newRow("partial line grows three times, printed once")
        << QStringList{"N|x", "R|xy", "R|xyz"} << QByteArray() << QByteArray("xyz\n") << QStringList{"xyz"};
    QTest::newRow("empty lines are lines")
        << QStringList{"N|||x"} << QByteArray("\n\n") << QByteArray("\n\nx\n") << QStringList{"", "", "x"};
    QTest::newRow("empty batch changes nothing")
        << QStringList{"N|a", "N", "R|ab"} << QByteArray() << QByteArray("ab\n") << QStringList{"ab"};
    QTest::newRow("local 8-bit bytes")
        << QStringList{"N|caf\u00e9"} << QByteArray() << QByteArray("caf\xc3\xa9\n") << QStringList{"caf\u00e9"};
}

void TestCliLineSink::printsCompleteLinesOnly()
{
    QFETCH(QStringList, batches);
    QFETCH(QByteArray, beforeEnd);
    QFETCH(QByteArray, atEnd);
    QFETCH(QStringList, lines);

    QByteArray printed;
    QBuffer stream(&printed);
    QVERIFY(stream.open(QIODevice::WriteOnly));
    TCliLineSink sink(stream);
    sink.ClearLines();
    for (const QString& batch : batches) {
        QStringList parts = batch.split(QLatin1Char('|'));
        const bool replacesLast = parts.takeFirst() == QLatin1String("R");
        sink.ApplyLines(parts, replacesLast);
    }
    QCOMPARE(printed, beforeEnd);
    sink.Flush();
    QCOMPARE(printed, atEnd);
    sink.Flush();
    QCOMPARE(printed, atEnd);
    QCOMPARE(sink.Lines(), lines);
    QCOMPARE(sink.LinesText(), lines.join(QLatin1Char('\n')));
}

void TestCliLineSink::messagesFollowTheLinesBeforeThem()
{
    QByteArray printed;
    QBuffer stream(&printed);
    QVERIFY(stream.open(QIODevice::WriteOnly));
    TCliWindowState state(stream);
    state.ErrorLines().ApplyLines({QStringLiteral("src.s: Assembler messages:"), QStringLiteral("src.s:7: Error: x")},
                                  false);
    state.ShowErrorMessage(QStringLiteral("An error has occured"));
    QCOMPARE(printed, QByteArray("src.s: Assembler messages:\nsrc.s:7: Error: x\nvendrel-cli: An error has occured\n"));
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});

    // A new compile starts with nothing held back.
    state.ErrorLines().ClearLines();
    state.FlushErrorLines();
    QCOMPARE(printed, QByteArray("src.s: Assembler messages:\nsrc.s:7: Error: x\nvendrel-cli: An error has occured\n"));
}

QTEST_GUILESS_MAIN(TestCliLineSink)
#include "tst_clilinesink.moc"
