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
    void linesNameTheUsersFile();
    void noListingReasons_data();
    void noListingReasons();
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
    // A compile's messages are kept for the runner, which names the file.
    state.ShowErrorMessage(QStringLiteral("An error has occured"));
    QCOMPARE(printed, QByteArray("src.s: Assembler messages:\n"));
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
    state.PrintMessage(QStringLiteral("x.s: the assembler reported errors; no listing"));
    QCOMPARE(printed, QByteArray("src.s: Assembler messages:\nsrc.s:7: Error: x\n"
                                 "vendrel-cli: x.s: the assembler reported errors; no listing\n"));

    // A new compile starts with nothing held back.
    state.ErrorLines().ClearLines();
    state.FlushErrorLines();
    QCOMPARE(printed, QByteArray("src.s: Assembler messages:\nsrc.s:7: Error: x\n"
                                 "vendrel-cli: x.s: the assembler reported errors; no listing\n"));
}

void TestCliLineSink::linesNameTheUsersFile()
{
    QByteArray printed;
    QBuffer stream(&printed);
    QVERIFY(stream.open(QIODevice::WriteOnly));
    TCliLineSink sink(stream);
    sink.SetSourceName(QStringLiteral("dir/code.s"), 3);
    sink.ClearLines();
    // The line number arrives in two parts; the line is mapped once it is whole.
    sink.ApplyLines({QStringLiteral("src.s: Assembler messages:"), QStringLiteral("src.s:")}, false);
    sink.ApplyLines({QStringLiteral("src.s:9: Error: x"), QStringLiteral("src.s:10: Error: y")}, true);
    sink.ApplyLines({QStringLiteral("src.s:8: warning: z")}, false);
    sink.Flush();
    QCOMPARE(printed, QByteArray("dir/code.s: Assembler messages:\n"
                                 "dir/code.s:3: Error: x\n"
                                 "src.s:10: Error: y\n"
                                 "dir/code.s:2: warning: z\n"));
    // What the sink keeps is what the assembler said.
    QCOMPARE(sink.Lines(), (QStringList{"src.s: Assembler messages:", "src.s:9: Error: x", "src.s:10: Error: y",
                                        "src.s:8: warning: z"}));

    // The next file's lines carry the next name.
    printed.clear();
    stream.seek(0);
    sink.SetSourceName(QStringLiteral("-"), 1);
    sink.ClearLines();
    sink.ApplyLines({QStringLiteral("src.s:7: Error: w")}, false);
    sink.Flush();
    QCOMPARE(printed, QByteArray("-:1: Error: w\n"));
}

void TestCliLineSink::noListingReasons_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("reasons");

    const QString bare = QStringLiteral("An error has occured");
    const QString reported = QStringLiteral("the assembler reported errors; no listing");
    QTest::newRow("assembler error, bare failure message")
        << QStringList{"src.s: Assembler messages:", "src.s:8: Error: bad instruction `foo'"} << QStringList{bare}
        << QStringList{reported};
    QTest::newRow("assembler error, no message (the gate)")
        << QStringList{"src.s: Assembler messages:", "src.s:8: Error: x"} << QStringList{} << QStringList{reported};
    QTest::newRow("a whole-file error counts")
        << QStringList{"src.s: Error: end of file inside conditional"} << QStringList{} << QStringList{reported};
    QTest::newRow("Error only inside a warning")
        << QStringList{"src.s:8: Warning: Error ahead"} << QStringList{}
        << QStringList{"the assembler's messages contain \"Error\"; no listing"};
    QTest::newRow("a message that tells something comes first")
        << QStringList{"src.s:8: Error: x"} << QStringList{"objcopy ended with status 1"}
        << QStringList{"objcopy ended with status 1", reported};
    QTest::newRow("a message alone") << QStringList{} << QStringList{"Could not find arm-eabi-as.exe"}
                                     << QStringList{"Could not find arm-eabi-as.exe"};
    QTest::newRow("the bare failure alone") << QStringList{"src.s: Assembler messages:"} << QStringList{bare}
                                            << QStringList{"the compile failed; no listing"};
    QTest::newRow("lower-case error is not the gate's") << QStringList{"src.s:8: warning: error-prone"}
                                                        << QStringList{bare}
                                                        << QStringList{"the compile failed; no listing"};
}

void TestCliLineSink::noListingReasons()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, reasons);
    QCOMPARE(NoListingReasons(lines, messages), reasons);
}

QTEST_GUILESS_MAIN(TestCliLineSink)
#include "tst_clilinesink.moc"
