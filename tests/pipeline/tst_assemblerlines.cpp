// The assembler's lines in the user's terms: which lines of src.s are the
// user's, and how a message about one reads with the user's file name.

#include "pipeline/AssemblerLines.h"

#include <QTest>

class TestAssemblerLines : public QObject {
    Q_OBJECT

private slots:
    void inUserTerms_data();
    void inUserTerms();
    void userLine_data();
    void userLine();
    void lineCount_data();
    void lineCount();
};

void TestAssemblerLines::inUserTerms_data()
{
    QTest::addColumn<QString>("assemblerLine");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("inputLineCount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("userLine");  // 0: none

    // src.s: six lines of head, then the user's lines, then an empty line and ".pool".
    QTest::newRow("error on the first line") << "src.s:7: Error: bad instruction `foo'" << "code.s" << 2
                                             << "code.s:1: Error: bad instruction `foo'" << 1;
    QTest::newRow("warning on the last line") << "src.s:8: Warning: missing operand" << "code.s" << 2
                                              << "code.s:2: Warning: missing operand" << 2;
    QTest::newRow("lower-case warning of our own checks")
        << "src.s:12: warning: this loop never ends" << "dir/loop.s" << 9 << "dir/loop.s:6: warning: this loop never ends"
        << 6;
    QTest::newRow("standard input") << "src.s:9: Error: x" << "-" << 3 << "-:3: Error: x" << 3;
    QTest::newRow("a colon after the number only")
        << "src.s:7:  Info: macro invoked from here" << "a:b.s" << 1 << "a:b.s:1:  Info: macro invoked from here" << 1;
    QTest::newRow("messages heading names the file") << "src.s: Assembler messages:" << "code.s" << 5
                                                     << "code.s: Assembler messages:" << 0;
    QTest::newRow("whole-file error names the file")
        << "src.s: Error: end of file inside conditional" << "code.s" << 5
        << "code.s: Error: end of file inside conditional" << 0;
    QTest::newRow("the wrapper's .pool line stays") << "src.s:10: Error: x" << "code.s" << 3 << "src.s:10: Error: x"
                                                    << 0;
    QTest::newRow("the wrapper's _start: line stays") << "src.s:5: Error: x" << "code.s" << 3 << "src.s:5: Error: x"
                                                      << 0;
    QTest::newRow("the head's last line stays") << "src.s:6: Error: x" << "code.s" << 3 << "src.s:6: Error: x" << 0;
    QTest::newRow("line zero stays") << "src.s:0: Error: x" << "code.s" << 3 << "src.s:0: Error: x" << 0;
    QTest::newRow("no number") << "src.s:: Error: x" << "code.s" << 3 << "src.s:: Error: x" << 0;
    QTest::newRow("signed number") << "src.s:+7: Error: x" << "code.s" << 3 << "src.s:+7: Error: x" << 0;
    QTest::newRow("number not ended by a colon") << "src.s:7 Error: x" << "code.s" << 3 << "src.s:7 Error: x" << 0;
    QTest::newRow("number too big") << "src.s:99999999999999999999: E" << "code.s" << 3
                                    << "src.s:99999999999999999999: E" << 0;
    QTest::newRow("an included file") << "inc.s:7: Error: x" << "code.s" << 3 << "inc.s:7: Error: x" << 0;
    QTest::newRow("a name that only ends in src.s") << "xsrc.s:7: Error: x" << "code.s" << 3 << "xsrc.s:7: Error: x"
                                                    << 0;
    QTest::newRow("src.s without a colon") << "src.s is mentioned" << "code.s" << 3 << "src.s is mentioned" << 0;
    QTest::newRow("an empty line") << "" << "code.s" << 3 << "" << 0;
    QTest::newRow("a large file") << "src.s:100006: Error: x" << "big.s" << 100001 << "big.s:100000: Error: x"
                                  << 100000;
}

void TestAssemblerLines::inUserTerms()
{
    QFETCH(QString, assemblerLine);
    QFETCH(QString, fileName);
    QFETCH(int, inputLineCount);
    QFETCH(QString, shown);
    QFETCH(int, userLine);

    QCOMPARE(AssemblerLineInUserTerms(assemblerLine, fileName, inputLineCount), shown);
    QCOMPARE(UserLineOfAssemblerLine(assemblerLine, inputLineCount).value_or(0), userLine);
}

// The line that a double-click on a message selects in the window.
void TestAssemblerLines::userLine_data()
{
    QTest::addColumn<QString>("assemblerLine");
    QTest::addColumn<int>("inputLineCount");
    QTest::addColumn<int>("inputLine");  // 0: none

    // src.s: six lines of head, then the user's lines, then ".pool".
    QTest::newRow("first line of the user's text") << "src.s:7: Error: bad instruction `foo'" << 1 << 1;
    QTest::newRow("warning counts too") << "src.s:9: Warning: missing operand" << 3 << 3;
    QTest::newRow("last line of the user's text") << "src.s:16: Error: x" << 10 << 10;
    QTest::newRow("the .pool line after the user's text") << "src.s:17: Error: x" << 10 << 0;
    QTest::newRow("_start: line of the head") << "src.s:5: Error: x" << 10 << 0;
    QTest::newRow("last line of the head") << "src.s:6: Error: x" << 10 << 0;
    QTest::newRow("line zero") << "src.s:0: Error: x" << 10 << 0;
    QTest::newRow("header line of the messages") << "src.s: Assembler messages:" << 10 << 0;
    QTest::newRow("no line number") << "src.s:: Error: x" << 10 << 0;
    QTest::newRow("negative number") << "src.s:-7: Error: x" << 10 << 0;
    QTest::newRow("signed number") << "src.s:+7: Error: x" << 10 << 0;
    QTest::newRow("number not ended by a colon") << "src.s:7 Error: x" << 10 << 0;
    QTest::newRow("letters in the number") << "src.s:7a: Error: x" << 10 << 0;
    QTest::newRow("number too big for int") << "src.s:99999999999999999999: Error: x" << 10 << 0;
    QTest::newRow("another file") << "other.s:7: Error: x" << 10 << 0;
    QTest::newRow("name only ends in src.s") << "xsrc.s:7: Error: x" << 10 << 0;
    QTest::newRow("leading blank") << " src.s:7: Error: x" << 10 << 0;
    QTest::newRow("empty line") << "" << 10 << 0;
    QTest::newRow("prefix only") << "src.s:" << 10 << 0;
    QTest::newRow("number without anything after") << "src.s:7" << 10 << 0;
    QTest::newRow("large text") << "src.s:100006: Error: x" << 100001 << 100000;
    QTest::newRow("an empty text still has its one line") << "src.s:7: Error: x" << 1 << 1;
}

void TestAssemblerLines::userLine()
{
    QFETCH(QString, assemblerLine);
    QFETCH(int, inputLineCount);
    QFETCH(int, inputLine);
    QCOMPARE(UserLineOfAssemblerLine(assemblerLine, inputLineCount).value_or(0), inputLine);
}

void TestAssemblerLines::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("empty text: one empty line") << "" << 1;
    QTest::newRow("one line") << "nop" << 1;
    QTest::newRow("a final line break opens a last, empty line") << "nop\n" << 2;
    QTest::newRow("empty lines count") << "\n\n" << 3;
}

void TestAssemblerLines::lineCount()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QCOMPARE(LineCountOf(text), lines);
}

QTEST_APPLESS_MAIN(TestAssemblerLines)

#include "tst_assemblerlines.moc"
