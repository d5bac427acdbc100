// Reading a code listing back into its style and image: every style, bare
// lines, line ends, case and blanks, and the errors that name the bad line.

#include "disasm/CodeListingReader.h"

#include <QTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(TCodeStyle)
Q_DECLARE_METATYPE(TListingKind)

namespace {

std::vector<std::uint8_t> Bytes(int count)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(std::uint8_t(0x11 * (i % 15) + 1));
    return bytes;
}

QByteArray Listing(const std::vector<std::uint8_t>& image, TCodeStyle style)
{
    return QByteArray::fromStdString(BuildCodeListing(image, style));
}

}  // namespace

class TestCodeListingReader : public QObject {
    Q_OBJECT

private slots:
    void readsEachStyle_data();
    void readsEachStyle();
    void thumbEntry();
    void bareLines_data();
    void bareLines();
    void sizeDecidesWhereCodeEnds();
    void badInputs_data();
    void badInputs();
};

void TestCodeListingReader::readsEachStyle_data()
{
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("form");

    const std::pair<const char*, TCodeStyle> styles[] = {
        {"ARDS", csArdsStandard}, {"Animal Crossing", csAnimalCrossing},
        {"Trainer Toolkit", csTrainerToolkit}, {"Nitro Hax", csNitroHax}};
    for (const auto& [name, style] : styles) {
        for (const int size : {0, 1, 4, 5, 8, 12, 23}) {
            for (const char* form : {"as listed", "LF", "lower case", "blanks", "LF lower blanks"})
                QTest::addRow("%s %d bytes, %s", name, size, form) << style << size << QString::fromLatin1(form);
        }
    }
}

void TestCodeListingReader::readsEachStyle()
{
    QFETCH(TCodeStyle, style);
    QFETCH(int, size);
    QFETCH(QString, form);

    const std::vector<std::uint8_t> image = Bytes(size);
    QByteArray text = Listing(image, style);
    if (form.contains(QLatin1String("LF")))
        text.replace("\r\n", "\n");
    if (form.contains(QLatin1String("lower")))
        text = text.toLower();
    if (form.contains(QLatin1String("blanks"))) {
        // Blank lines around, blanks and tabs around and between the words.
        const QByteArray lineEnd = form.contains(QLatin1String("LF")) ? "\n" : "\r\n";
        text.replace(lineEnd, "  " + lineEnd + " \t");
        text.replace(" 0", " \t 0");
        text = "\n  \n" + text + "\t\n\n";
    }

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY2(read.Code, read.Error.Message.c_str());
    QCOMPARE(read.Code->Kind, TListingKind::Styled);
    QCOMPARE(read.Code->Style, style);
    QCOMPARE(read.Code->Image, image);
}

void TestCodeListingReader::thumbEntry()
{
    const TListingReadResult read = ReadCodeListing("C2000001 00000006\r\n47702001 00004770");
    QVERIFY(read.Code);
    QCOMPARE(read.Code->Kind, TListingKind::ThumbEntry);
    QCOMPARE(read.Code->Style, csNitroHax);
    QCOMPARE(read.Code->Image, (std::vector<std::uint8_t>{0x01, 0x20, 0x70, 0x47, 0x70, 0x47}));
    QCOMPARE(ListingKindName(*read.Code), std::string("Nitro Hax (Thumb)"));
}

void TestCodeListingReader::bareLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("image");

    QTest::newRow("one line") << QByteArray("E3A00001 E12FFF1E") << QByteArray::fromHex("0100a0e31eff2fe1");
    QTest::newRow("CR LF, final break") << QByteArray("E3A00001 E12FFF1E\r\n00000000 FFFFFFFF\r\n")
                                        << QByteArray::fromHex("0100a0e31eff2fe100000000ffffffff");
    QTest::newRow("LF, lower case, blanks") << QByteArray("\n  e3a00001   e12fff1e \n\n 00000000\t00000002\n")
                                            << QByteArray::fromHex("0100a0e31eff2fe10000000002000000");
}

void TestCodeListingReader::bareLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, image);

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY2(read.Code, read.Error.Message.c_str());
    QCOMPARE(read.Code->Kind, TListingKind::Bare);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(read.Code->Image.data()), qsizetype(read.Code->Image.size())),
             image);
    QCOMPARE(ListingKindName(*read.Code), std::string("bare code lines"));
}

void TestCodeListingReader::sizeDecidesWhereCodeEnds()
{
    // Five bytes: the high bytes of the short word and a filler word that is
    // not zero are no part of the code.
    const TListingReadResult read = ReadCodeListing(
        "023FF090 012FFF11\nE0000000 00000005\n04030201 AABBCC05\n023FF090 E3520003");
    QVERIFY(read.Code);
    QCOMPARE(read.Code->Style, csAnimalCrossing);
    QCOMPARE(read.Code->Image, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

    const TListingReadResult nitro = ReadCodeListing("C2000000 00000004\n04030201 12345678");
    QVERIFY(nitro.Code);
    QCOMPARE(nitro.Code->Image, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Code that holds the closing line's words is still code.
    const TListingReadResult closing = ReadCodeListing(
        "023FE074 012FFF11\nE0000000 00000008\n023FE074 E3520003\n023FE074 E3520003");
    QVERIFY2(closing.Code, closing.Error.Message.c_str());
    QCOMPARE(closing.Code->Image, (std::vector<std::uint8_t>{0x74, 0xE0, 0x3F, 0x02, 0x03, 0x00, 0x52, 0xE3}));
}

void TestCodeListingReader::badInputs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray("") << 1 << "no code lines";
    QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << 1 << "no code lines";
    QTest::newRow("assembly") << QByteArray("mov r0, #1\nbx lr") << 1 << "not a code line";
    QTest::newRow("seven digits") << QByteArray("E3A00001 E12FFF1E\n\nE3A0001 E12FFF1E") << 3 << "not a code line";
    QTest::newRow("nine digits") << QByteArray("E3A00001 E12FFF1E0") << 1 << "not a code line";
    QTest::newRow("one word") << QByteArray("E3A00001") << 1 << "not a code line";
    QTest::newRow("three words") << QByteArray("E3A00001 E12FFF1E 00000000") << 1 << "not a code line";
    QTest::newRow("not hexadecimal") << QByteArray("E3A00001 E12FFF1G") << 1 << "not a code line";
    QTest::newRow("0x prefix") << QByteArray("0xE3A001 E12FFF1E") << 1 << "not a code line";
    QTest::newRow("ARDS header without size line")
        << QByteArray("023FE074 012FFF11\n023FE074 E3520003") << 2 << "expected E0000000 and the size";
    QTest::newRow("ARDS header alone") << QByteArray("023FE074 012FFF11\n") << 2 << "expected E0000000 and the size";
    QTest::newRow("ARDS wrong header word") << QByteArray("023FE074 012FFF10\nE0000000 00000000\n023FE074 E3520003")
                                            << 1 << "expected 023FE074 012FFF11";
    QTest::newRow("ARDS size larger than the data")
        << QByteArray("023FE074 012FFF11\nE0000000 00000010\n04030201 08070605\n023FE074 E3520003") << 2
        << "the size 00000010 is larger than the 8 bytes";
    QTest::newRow("ARDS no trailer")
        << QByteArray("023FE074 012FFF11\nE0000000 00000008\n04030201 08070605\n\n") << 4 << "missing the last line";
    QTest::newRow("ARDS line past the size")
        << QByteArray("023FE074 012FFF11\nE0000000 00000004\n04030201 00000000\n04030201 00000000\n023FE074 E3520003")
        << 4 << "expected the last line 023FE074 E3520003";
    QTest::newRow("ARDS other style's trailer")
        << QByteArray("023FE074 012FFF11\nE0000000 00000000\n023FF090 E3520003") << 3
        << "expected the last line 023FE074 E3520003";
    QTest::newRow("ARDS text after the trailer")
        << QByteArray("088002A4 012FFF11\r\nE0000000 00000000\r\n088002A4 E3520003\r\nE3A00001 E12FFF1E") << 4
        << "a line after the end of the code";
    QTest::newRow("ARDS bad data line")
        << QByteArray("023FE074 012FFF11\nE0000000 00000008\nmov r0, r0\n023FE074 E3520003") << 3
        << "not a code line";
    QTest::newRow("Nitro Hax size larger than the data")
        << QByteArray("C2000000 00000009\n04030201 08070605") << 1 << "the size 00000009 is larger than the 8 bytes";
    QTest::newRow("Nitro Hax huge size") << QByteArray("C2000000 FFFFFFFF\n04030201 08070605") << 1
                                         << "the size FFFFFFFF is larger";
    QTest::newRow("Nitro Hax line past the size")
        << QByteArray("C2000000 00000008\n04030201 08070605\n\n04030201 08070605") << 4 << "a line past the 8 bytes";
}

void TestCodeListingReader::badInputs()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, message);

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY(!read.Code);
    QCOMPARE(read.Error.Line, line);
    QVERIFY2(QString::fromStdString(read.Error.Message).startsWith(message), read.Error.Message.c_str());
}

QTEST_APPLESS_MAIN(TestCodeListingReader)
#include "tst_codelistingreader.moc"
