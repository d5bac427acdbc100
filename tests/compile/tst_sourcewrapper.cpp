#include "pipeline/SourceWrapper.h"

#include <QBuffer>

#include <QTest>

#include <algorithm>

namespace {

// Takes `capacity` bytes, then refuses more, as a full disk does.
class TFullDevice final : public QIODevice {
public:
    explicit TFullDevice(qint64 capacity)
        : m_capacity(capacity)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        const qint64 taken = std::min(size, m_capacity);
        m_capacity -= taken;
        return taken > 0 ? taken : -1;
    }

private:
    qint64 m_capacity;
};

// Straight from the rules, all at once.
QByteArray Reference(const QString& text)
{
    return QByteArray(kSourceHead) + text.toLocal8Bit().replace("\n", "\r\n") + QByteArray(kSourceTail);
}

}  // namespace

class TestSourceWrapper : public QObject {
    Q_OBJECT

private slots:
    void wrapsInputText_data();
    void wrapsInputText();
    void latin1KeepsEveryByte_data();
    void latin1KeepsEveryByte();
    void longInputIsWrittenInSlices_data();
    void longInputIsWrittenInSlices();
    void shortWriteIsReported_data();
    void shortWriteIsReported();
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

void TestSourceWrapper::latin1KeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("fileBytes");  // a file's bytes, line ends already "\n"
    QTest::addColumn<QByteArray>("userPart");   // what stands between head and tail

    QTest::newRow("a Latin-1 byte") << QByteArray(".ascii \"\xe9\"") << QByteArray(".ascii \"\xe9\"");
    QTest::newRow("UTF-8 stays two bytes") << QByteArray("@ \xc3\xa9\n") << QByteArray("@ \xc3\xa9\r\n");
    QByteArray everyByte;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\n')
            everyByte.append(char(byte));
    }
    QByteArray everyByteWrapped = everyByte;
    QTest::newRow("every byte but NUL and LF") << everyByte + "\nx" << everyByteWrapped + "\r\nx";
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("invalid UTF-8 across a slice edge")
        << QByteArray(16383, 'a') + "\xe9\xe9\n\xff" << QByteArray(16383, 'a') + "\xe9\xe9\r\n\xff";
}

void TestSourceWrapper::latin1KeepsEveryByte()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, userPart);
    const QByteArray expected = QByteArray(kSourceHead) + userPart + QByteArray(kSourceTail);
    QCOMPARE(WrapSource(QString::fromLatin1(fileBytes), TSourceEncoding::Latin1), expected);
    QByteArray written;
    QBuffer buffer(&written);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(WriteWrappedSource(buffer, QString::fromLatin1(fileBytes), TSourceEncoding::Latin1));
    QCOMPARE(written, expected);
}

void TestSourceWrapper::longInputIsWrittenInSlices_data()
{
    QTest::addColumn<QString>("input");

    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral(".word %1 @ \u00e9\n").arg(i);
    QTest::newRow("20,000 lines") << lines;
    // Slices are 16,384 characters long.
    QTest::newRow("surrogate pair across a slice edge")
        << QString(16383, QLatin1Char('a')) + QStringLiteral("\U0001F600\nb") + QString(20000, QLatin1Char('c'));
    QTest::newRow("line break on a slice edge") << QString(16383, QLatin1Char('a')) + QStringLiteral("\n\nb");
    QTest::newRow("exactly one slice") << QString(16383, QLatin1Char('a')) + QLatin1Char('\n');
}

void TestSourceWrapper::longInputIsWrittenInSlices()
{
    QFETCH(QString, input);
    const QByteArray expected = Reference(input);
    QByteArray written;
    QBuffer buffer(&written);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(WriteWrappedSource(buffer, input));
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
    QVERIFY(WrapSource(input) == expected);
}

void TestSourceWrapper::shortWriteIsReported_data()
{
    QTest::addColumn<qint64>("capacity");
    const qint64 size = Reference(QString(40000, QLatin1Char('x'))).size();
    QTest::newRow("in the head") << qint64(10);
    QTest::newRow("in the text") << qint64(20000);
    QTest::newRow("in the tail") << size - 3;
    QTest::newRow("one byte short") << size - 1;
}

void TestSourceWrapper::shortWriteIsReported()
{
    QFETCH(qint64, capacity);
    TFullDevice device(capacity);
    QVERIFY(!WriteWrappedSource(device, QString(40000, QLatin1Char('x'))));
    TFullDevice roomy(capacity + 1000000);
    QVERIFY(WriteWrappedSource(roomy, QString(40000, QLatin1Char('x'))));
}

QTEST_GUILESS_MAIN(TestSourceWrapper)
#include "tst_sourcewrapper.moc"
