// Where code offsets come from in the source, read from the assembler's
// listing: every line that does not parse is passed over, whatever it holds.

#include "checks/SourceLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSourceLines : public QObject {
    Q_OBJECT

private slots:
    void listingLines_data();
    void listingLines();
};

void TestSourceLines::listingLines_data()
{
    QTest::addColumn<QByteArray>("listingLine");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<int>("line");  // the line found at `offset`; 0 for none

    QTest::newRow("data word") << QByteArray("  12 0018 01000000 \t.word 1") << quint64(0x18) << 12;
    QTest::newRow("largest line number") << QByteArray("2147483647 0020 01000000 \t.word 1") << quint64(0x20)
                                         << 2147483647;
    QTest::newRow("largest address") << QByteArray("   5 FFFFFFFFFFFFFFFF 01 \t.byte 1")
                                     << quint64(0xFFFFFFFFFFFFFFFF) << 5;
    QTest::newRow("line number past the int range")
        << QByteArray("2147483648 0020 01000000 \t.word 1") << quint64(0x20) << 0;
    QTest::newRow("line number of forty digits")
        << QByteArray("1234567890123456789012345678901234567890 0020 01000000") << quint64(0x20) << 0;
    QTest::newRow("address past 64 bits") << QByteArray("   5 10000000000000000 01000000") << quint64(0) << 0;
    QTest::newRow("address of forty digits")
        << QByteArray("   5 1234567890ABCDEF1234567890ABCDEF12345678 01000000") << quint64(0x20) << 0;
    QTest::newRow("continuation line") << QByteArray("  12      02000000") << quint64(0x20) << 0;
    QTest::newRow("line without bytes") << QByteArray("  13              \t.align 2") << quint64(0x20) << 0;
    QTest::newRow("short address") << QByteArray("  14 020 01000000") << quint64(0x20) << 0;
    QTest::newRow("empty line") << QByteArray("") << quint64(0x20) << 0;
    QTest::newRow("binary junk") << QByteArray("\x01\xff 0000 zz", 11) << quint64(0x20) << 0;
}

void TestSourceLines::listingLines()
{
    QFETCH(QByteArray, listingLine);
    QFETCH(quint64, offset);
    QFETCH(int, line);

    // The line under test, then a sound one that must still be read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString listing = dir.filePath(QStringLiteral("lines.lst"));
    QFile file(listing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(listingLine + "\n   3 0100 02000000 \t.word 2\n");
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    // No object: only the listing places anything.
    const TSourceLines lines(-1, file.handle(), "src.s");
    const std::optional<TSourcePlace> found = lines.OfData(offset);
    if (line == 0) {
        QVERIFY(!found);
    } else {
        QVERIFY(found);
        QCOMPARE(found->Line, line);
        QCOMPARE(found->File, std::string("src.s"));
    }
    const std::optional<TSourcePlace> sound = lines.OfData(0x100);
    QVERIFY(sound);
    QCOMPARE(sound->Line, 3);
}

QTEST_GUILESS_MAIN(TestSourceLines)
#include "tst_sourcelines.moc"
