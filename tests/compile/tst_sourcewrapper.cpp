#include "pipeline/SourceWrapper.h"

#include <QTest>

class TestSourceWrapper : public QObject {
    Q_OBJECT

private slots:
    void wrapsInputText_data();
    void wrapsInputText();
};

void TestSourceWrapper::wrapsInputText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("source");

    QTest::newRow("empty input: 43 bytes")
        << QString() << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\n\r\n.pool\r\n");
    QTest::newRow("one line, no final break")
        << QStringLiteral("mov r0, r1")
        << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\nmov r0, r1\r\n.pool\r\n");
    QTest::newRow("one line with final break: empty line before .pool")
        << QStringLiteral("mov r0, r1\n")
        << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\nmov r0, r1\r\n\r\n.pool\r\n");
    QTest::newRow("lines joined by CR LF")
        << QStringLiteral("mov r0, #1\nbx lr")
        << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\nmov r0, #1\r\nbx lr\r\n.pool\r\n");
    QTest::newRow("empty lines kept")
        << QStringLiteral("\n\nnop\n\n")
        << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\n\r\n\r\nnop\r\n\r\n\r\n.pool\r\n");
    // Qt 6 takes the local 8-bit encoding to be UTF-8 on Unix.
    QTest::newRow("local 8-bit encoding")
        << QStringLiteral("@ d\u00e9j\u00e0")
        << QByteArray(".text\r\n.org 0\r\n.arm\r\n\r\n_start:\r\n\r\n@ d\xc3\xa9j\xc3\xa0\r\n.pool\r\n");
}

void TestSourceWrapper::wrapsInputText()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, source);
    QCOMPARE(WrapSource(input), source);
}

QTEST_GUILESS_MAIN(TestSourceWrapper)
#include "tst_sourcewrapper.moc"
