// Arguments and file names as the system gives them: any bytes come back as
// the same bytes, and text stays text.

#include "cli/LocalBytes.h"

#include <QTest>

class TestLocalBytes : public QObject {
    Q_OBJECT

private slots:
    void sameBytesBack_data();
    void sameBytesBack();
    void argumentsOfMain();
};

void TestLocalBytes::sameBytesBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");  // the bytes are UTF-8 text and decode as such

    QTest::newRow("ASCII") << QByteArray("code.s") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.s") << true;
    QTest::newRow("UTF-8 replacement character") << QByteArray("a\xef\xbf\xbd.s") << true;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.s") << false;
    QTest::newRow("every byte above 0x7F") << [] {
        QByteArray all;
        for (int value = 0x80; value <= 0xFF; ++value)
            all.append(char(value));
        return all;
    }() << false;
    QTest::newRow("UTF-8 cut short") << QByteArray("x\xc3") << false;
    QTest::newRow("UTF-8 and Latin-1 in one name") << QByteArray("\xc3\xa9-\xe9") << false;
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb2\x80") << false;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << false;
}

void TestLocalBytes::sameBytesBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);

    const QString decoded = DecodeLocalBytes(bytes);
    QCOMPARE(EncodeLocalBytes(decoded), bytes);
    if (text)
        QCOMPARE(decoded, QString::fromUtf8(bytes));
    else
        QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
}

void TestLocalBytes::argumentsOfMain()
{
    const char* argv[] = {"vendrel-cli", "--raw", "caf\xe9.s", "\xc3\xa9.s"};
    const QStringList arguments = ArgumentsOf(4, argv);
    QCOMPARE(arguments.size(), 3);
    QCOMPARE(arguments.at(0), QStringLiteral("--raw"));
    QCOMPARE(EncodeLocalBytes(arguments.at(1)), QByteArray("caf\xe9.s"));
    QCOMPARE(arguments.at(2), QStringLiteral("\u00e9.s"));
}

QTEST_GUILESS_MAIN(TestLocalBytes)
#include "tst_localbytes.moc"
