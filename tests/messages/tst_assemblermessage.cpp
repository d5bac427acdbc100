// The reader of the assembler's message lines, case by case.

#include "messages/AssemblerMessage.h"

#include <QTest>

#include <string>

Q_DECLARE_METATYPE(TMessageSeverity)

class TestAssemblerMessage : public QObject {
    Q_OBJECT

private slots:
    void readsMessages_data();
    void readsMessages();
    void noMessage_data();
    void noMessage();
};

void TestAssemblerMessage::readsMessages_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lineNumber");  // -1: about the file as a whole
    QTest::addColumn<int>("placeEnd");
    QTest::addColumn<TMessageSeverity>("severity");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("error on a line") << QByteArray("src.s:7: Error: bad instruction `foo'") << QByteArray("src.s") << 7
                                     << 7 << svError << QByteArray("Error: bad instruction `foo'")
                                     << QByteArray("bad instruction `foo'");
    QTest::newRow("warning") << QByteArray("src.s:12: Warning: missing operand") << QByteArray("src.s") << 12 << 8
                             << svWarning << QByteArray("Warning: missing operand") << QByteArray("missing operand");
    QTest::newRow("the code checks' warning") << QByteArray("src.s:9: warning: r4 is written here but not saved")
                                              << QByteArray("src.s") << 9 << 7 << svWarning
                                              << QByteArray("warning: r4 is written here but not saved")
                                              << QByteArray("r4 is written here but not saved");
    QTest::newRow("info with two blanks") << QByteArray("src.s:7:  Info: macro invoked from here")
                                          << QByteArray("src.s") << 7 << 7 << svInfo
                                          << QByteArray("Info: macro invoked from here")
                                          << QByteArray("macro invoked from here");
    QTest::newRow("whole-file error") << QByteArray("src.s: Error: end of file inside conditional")
                                      << QByteArray("src.s") << -1 << 5 << svError
                                      << QByteArray("Error: end of file inside conditional")
                                      << QByteArray("end of file inside conditional");
    QTest::newRow("messages heading") << QByteArray("src.s: Assembler messages:") << QByteArray("src.s") << -1 << 5
                                      << svNone << QByteArray("Assembler messages:")
                                      << QByteArray("Assembler messages:");
    QTest::newRow("an included file with a colon in its name")
        << QByteArray("inc/a:b.s:3: Error: x") << QByteArray("inc/a:b.s") << 3 << 11 << svError << QByteArray("Error: x")
        << QByteArray("x");
    QTest::newRow("a word that is no severity") << QByteArray("src.s:8: Fatal error: can't write s.o")
                                                << QByteArray("src.s") << 8 << 7 << svNone
                                                << QByteArray("Fatal error: can't write s.o")
                                                << QByteArray("Fatal error: can't write s.o");
    QTest::newRow("nothing after the place") << QByteArray("src.s:7:") << QByteArray("src.s") << 7 << 7 << svNone
                                             << QByteArray() << QByteArray();
    QTest::newRow("line zero") << QByteArray("src.s:0: Error: x") << QByteArray("src.s") << 0 << 7 << svError
                               << QByteArray("Error: x") << QByteArray("x");
    QTest::newRow("largest int") << QByteArray("src.s:2147483647: Error: x") << QByteArray("src.s") << 2147483647
                                 << 16 << svError << QByteArray("Error: x") << QByteArray("x");
    QTest::newRow("leading zeros") << QByteArray("src.s:007: Error: x") << QByteArray("src.s") << 7 << 9 << svError
                                   << QByteArray("Error: x") << QByteArray("x");
    QTest::newRow("trailing CR and blanks trimmed") << QByteArray("src.s:7: Error: x \r") << QByteArray("src.s") << 7
                                                    << 7 << svError << QByteArray("Error: x") << QByteArray("x");
    QTest::newRow("a number in the text is not the place")
        << QByteArray("src.s:8: Error: junk at end of line: 12: x") << QByteArray("src.s") << 8 << 7 << svError
        << QByteArray("Error: junk at end of line: 12: x") << QByteArray("junk at end of line: 12: x");
}

void TestAssemblerMessage::readsMessages()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, file);
    QFETCH(int, lineNumber);
    QFETCH(int, placeEnd);
    QFETCH(TMessageSeverity, severity);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, body);

    const std::string copy = line.toStdString();
    const std::optional<TAssemblerMessage> message = ReadAssemblerMessage(copy);
    QVERIFY(message.has_value());
    QCOMPARE(QByteArray::fromStdString(std::string(message->File)), file);
    QCOMPARE(message->Line.value_or(-1), lineNumber);
    QCOMPARE(message->Line.has_value(), lineNumber >= 0);
    QCOMPARE(int(message->PlaceEnd), placeEnd);
    QCOMPARE(message->Severity, severity);
    QCOMPARE(QByteArray::fromStdString(std::string(message->Text)), text);
    QCOMPARE(QByteArray::fromStdString(std::string(message->Body)), body);
    QCOMPARE(NamesLineOf(*message, "src.s"), file == "src.s" && lineNumber >= 0);
}

void TestAssemblerMessage::noMessage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty line") << QByteArray();
    QTest::newRow("plain text") << QByteArray("assembling");
    QTest::newRow("prefix only") << QByteArray("src.s:");
    QTest::newRow("number without a colon after it") << QByteArray("src.s:7");
    QTest::newRow("number not ended by a colon") << QByteArray("src.s:7 Error x");
    QTest::newRow("no number") << QByteArray("src.s::Error");
    QTest::newRow("text right after the colon") << QByteArray("src.s:7:Error: x");
    QTest::newRow("no file") << QByteArray(":7: Error: x");
    QTest::newRow("no file before the blank") << QByteArray(": Error: x");
    QTest::newRow("number one past int") << QByteArray("src.s:2147483648: Error: x");
    QTest::newRow("number far too big") << QByteArray("src.s:99999999999999999999: Error: x");
    QTest::newRow("a NUL byte is no blank") << QByteArray("src.s:7:\0x", 9);
}

void TestAssemblerMessage::noMessage()
{
    QFETCH(QByteArray, line);
    const std::string_view view(line.constData(), std::size_t(line.size()));
    QVERIFY(!ReadAssemblerMessage(view).has_value());
}

QTEST_APPLESS_MAIN(TestAssemblerMessage)

#include "tst_assemblermessage.moc"
