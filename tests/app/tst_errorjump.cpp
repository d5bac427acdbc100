/*
 * Feeds single lines of assembler output to InputLineOfAssemblerLine and checks which line of
 * Input each one leads to. A row holds the message, the number of lines in Input and the expected
 * line, where 0 stands for an empty result. Together the rows fix the rule: the number after
 * `src.s:` less six, accepted from 1 up to the line count, and only if plain digits ended by a
 * colon follow the prefix.
 */
#include "app/ErrorJump.h"

#include <QTest>

class TestErrorJump : public QObject {
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
};

void TestErrorJump::mapping_data()
{
    QTest::addColumn<QString>("assemblerLine");
    QTest::addColumn<int>("inputLineCount");
    QTest::addColumn<int>("inputLine");  // 0: no jump

    // src.s: six lines of head, then Input's lines, then ".pool".
    QTest::newRow("first line of Input") << "src.s:7: Error: bad instruction `foo'" << 1 << 1;
    // 9 - 6 = 3, just inside an Input of three lines.
    QTest::newRow("warning counts too") << "src.s:9: Warning: missing operand" << 3 << 3;
    QTest::newRow("last line of Input") << "src.s:16: Error: x" << 10 << 10;
    // 17 - 6 = 11, one past the ten lines of Input.
    QTest::newRow("the .pool line after Input") << "src.s:17: Error: x" << 10 << 0;
    QTest::newRow("_start: line of the head") << "src.s:5: Error: x" << 10 << 0;
    // 6 - 6 = 0, just below the first line.
    QTest::newRow("last line of the head") << "src.s:6: Error: x" << 10 << 0;
    QTest::newRow("line zero") << "src.s:0: Error: x" << 10 << 0;
    QTest::newRow("header line of the messages") << "src.s: Assembler messages:" << 10 << 0;
    QTest::newRow("no line number") << "src.s:: Error: x" << 10 << 0;
    QTest::newRow("negative number") << "src.s:-7: Error: x" << 10 << 0;
    QTest::newRow("signed number") << "src.s:+7: Error: x" << 10 << 0;
    QTest::newRow("number not ended by a colon") << "src.s:7 Error: x" << 10 << 0;
    QTest::newRow("letters in the number") << "src.s:7a: Error: x" << 10 << 0;
    // Must give no jump, not a wrapped or cut-off number.
    QTest::newRow("number too big for int") << "src.s:99999999999999999999: Error: x" << 10 << 0;
    QTest::newRow("another file") << "other.s:7: Error: x" << 10 << 0;
    QTest::newRow("name only ends in src.s") << "xsrc.s:7: Error: x" << 10 << 0;
    QTest::newRow("leading blank") << " src.s:7: Error: x" << 10 << 0;
    QTest::newRow("empty line") << "" << 10 << 0;
    QTest::newRow("prefix only") << "src.s:" << 10 << 0;
    QTest::newRow("number without anything after") << "src.s:7" << 10 << 0;
    QTest::newRow("large Input") << "src.s:100006: Error: x" << 100001 << 100000;
    QTest::newRow("empty Input still has its one line") << "src.s:7: Error: x" << 1 << 1;
}

void TestErrorJump::mapping()
{
    QFETCH(QString, assemblerLine);
    QFETCH(int, inputLineCount);
    QFETCH(int, inputLine);
    const std::optional<int> mapped = InputLineOfAssemblerLine(assemblerLine, inputLineCount);
    // Folding an empty result to 0 is unambiguous because lines of Input count from 1.
    QCOMPARE(mapped.value_or(0), inputLine);
}

QTEST_APPLESS_MAIN(TestErrorJump)

#include "tst_errorjump.moc"
