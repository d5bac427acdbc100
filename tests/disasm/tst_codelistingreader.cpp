// Reading a code listing back into its lines and blocks: every style, bare
// lines, the text people put around codes, mixed codes, and the errors that
// name the bad line.

#include "disasm/ActionReplayLines.h"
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

QByteArray ImageBytes(const TListingBlock& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.Image.data()), qsizetype(block.Image.size()));
}

// The one block of a listing that must hold exactly one.
const TListingBlock& OnlyBlock(const TListingReadResult& read)
{
    static const TListingBlock none;
    return read.Listing && read.Listing->Blocks.size() == 1 ? read.Listing->Blocks.front() : none;
}

// "block kind@line:bytes" for each block, then "code LEFT RIGHT@line" and
// "text@line" for the lines outside blocks, in order.
QStringList Shape(const TCodeListing& listing)
{
    QStringList shape;
    for (const TListingBlock& block : listing.Blocks)
        shape << QStringLiteral("%1@%2:%3")
                     .arg(QString::fromStdString(ListingKindName(block)))
                     .arg(block.FirstLine)
                     .arg(QString::fromLatin1(ImageBytes(block).toHex()));
    for (const TListingItem& item : listing.Items) {
        if (item.IsCode && item.Block < 0)
            shape << QStringLiteral("code %1 %2@%3").arg(item.Left, 8, 16, QLatin1Char('0')).arg(item.Right, 8, 16, QLatin1Char('0')).arg(item.Line).toUpper();
        else if (!item.IsCode && !item.Text.empty())
            shape << QStringLiteral("text@%1").arg(item.Line);
    }
    return shape;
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
    void textAroundCodes_data();
    void textAroundCodes();
    void mixedCodes_data();
    void mixedCodes();
    void commentsStayWithTheirLines();
    void codeLineMeanings_data();
    void codeLineMeanings();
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
    QVERIFY2(read.Listing, read.Error.Message.c_str());
    QCOMPARE(read.Listing->Blocks.size(), std::size_t(1));
    QCOMPARE(OnlyBlock(read).Kind, TListingKind::Styled);
    QCOMPARE(OnlyBlock(read).Style, style);
    QCOMPARE(OnlyBlock(read).Image, image);
}

void TestCodeListingReader::thumbEntry()
{
    const TListingReadResult read = ReadCodeListing("C2000001 00000006\r\n47702001 00004770");
    QVERIFY(read.Listing);
    QCOMPARE(OnlyBlock(read).Kind, TListingKind::ThumbEntry);
    QCOMPARE(OnlyBlock(read).Style, csNitroHax);
    QCOMPARE(OnlyBlock(read).Image, (std::vector<std::uint8_t>{0x01, 0x20, 0x70, 0x47, 0x70, 0x47}));
    QCOMPARE(ListingKindName(OnlyBlock(read)), std::string("Nitro Hax (Thumb)"));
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
    QVERIFY2(read.Listing, read.Error.Message.c_str());
    QCOMPARE(OnlyBlock(read).Kind, TListingKind::Bare);
    QCOMPARE(ImageBytes(OnlyBlock(read)), image);
    QCOMPARE(ListingKindName(OnlyBlock(read)), std::string("bare code lines"));
}

void TestCodeListingReader::sizeDecidesWhereCodeEnds()
{
    // Five bytes: the high bytes of the short word and the filler word are
    // zero, and no part of the code.
    const TListingReadResult read = ReadCodeListing(
        "023FF090 012FFF11\nE0000000 00000005\n04030201 00000005\n023FF090 E3520003");
    QVERIFY(read.Listing);
    QCOMPARE(OnlyBlock(read).Style, csAnimalCrossing);
    QCOMPARE(OnlyBlock(read).Image, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

    const TListingReadResult nitro = ReadCodeListing("C2000000 00000004\n04030201 00000000");
    QVERIFY(nitro.Listing);
    QCOMPARE(OnlyBlock(nitro).Image, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Code that holds the closing line's words is still code.
    const TListingReadResult closing = ReadCodeListing(
        "023FE074 012FFF11\nE0000000 00000008\n023FE074 E3520003\n023FE074 E3520003");
    QVERIFY2(closing.Listing, closing.Error.Message.c_str());
    QCOMPARE(OnlyBlock(closing).Image, (std::vector<std::uint8_t>{0x74, 0xE0, 0x3F, 0x02, 0x03, 0x00, 0x52, 0xE3}));
}

// Each form people post a code in gives the same code: a key condition, an
// E-type block of 12 bytes and the end-code line.
void TestCodeListingReader::textAroundCodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("blockLine");
    QTest::addColumn<int>("textLines");

    const QByteArray plain = "94000130 FFFB0000\nE2000000 0000000C\nE3A00001 E12FFF1E\n04030201 00000000\n"
                             "D2000000 00000000\n";
    QTest::newRow("plain") << plain << 2 << 0;
    QTest::newRow("title and game ID") << "Max Money (Select)\nIPKE-4DFFBF91\n" + plain << 4 << 2;
    QTest::newRow("blank lines and a name") << "\n\nInfinite HP\n\n" + plain + "\n\n" << 6 << 1;
    QTest::newRow(".mch CAT and CODE lines") << "CAT Items\nCODE 0 Max Money\n" + plain << 4 << 2;
    QTest::newRow("[...] line") << "[IPKE-4DFFBF91]\n" + plain << 3 << 1;
    QTest::newRow("comments after the lines")
        << QByteArray("94000130 FFFB0000 // Select\nE2000000 0000000C ; the copy\nE3A00001 E12FFF1E # mov, bx\n"
                      "04030201 00000000 @ data\nD2000000 00000000//end\n")
        << 2 << 0;
    QTest::newRow("comment lines") << "// by someone\n; more\n# and\n@ so on\n" + plain << 6 << 4;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + plain << 2 << 0;
    QTest::newRow("CR only") << QByteArray(plain).replace('\n', '\r') << 2 << 0;
    QTest::newRow("CR LF") << QByteArray(plain).replace("\n", "\r\n") << 2 << 0;
    QTest::newRow("tabs and lower case") << QByteArray(plain).toLower().replace(' ', "\t\t") << 2 << 0;
    QTest::newRow("0x prefixes") << QByteArray("0x94000130 0xFFFB0000\n0xE2000000 0x0000000C\n0xE3A00001 0xE12FFF1E\n"
                                               "0x04030201 0x00000000\n0XD2000000 0X00000000\n")
                                 << 2 << 0;
    QTest::newRow("16 digits, no space") << QByteArray("94000130FFFB0000\nE20000000000000C\nE3A00001E12FFF1E\n"
                                                       "0403020100000000\nD200000000000000\n")
                                         << 2 << 0;
    QTest::newRow("all words on one line")
        << QByteArray("94000130 FFFB0000 E2000000 0000000C E3A00001 E12FFF1E 04030201 00000000 D2000000 00000000")
        << 1 << 0;
    QTest::newRow("one line with on")
        << QByteArray("on 94000130 FFFB0000 E2000000 0000000C E3A00001 E12FFF1E 04030201 00000000 D2000000 00000000")
        << 1 << 0;
    QTest::newRow("cheats.xml codes line")
        << QByteArray("<cheat>\n  <name>Max Money</name>\n  <codes>94000130 FFFB0000 E2000000 0000000C E3A00001 "
                      "E12FFF1E 04030201 00000000 D2000000 00000000</codes>\n</cheat>\n")
        << 3 << 3;
}

void TestCodeListingReader::textAroundCodes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, blockLine);
    QFETCH(int, textLines);

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY2(read.Listing, read.Error.Message.c_str());
    const QStringList shape = Shape(*read.Listing);
    QCOMPARE(shape.filter(QStringLiteral("E-type@")),
             QStringList{QStringLiteral("E-type@%1:0100a0e31eff2fe101020304").arg(blockLine)});
    QCOMPARE(read.Listing->Blocks.front().Address, std::uint32_t(0x02000000));
    QCOMPARE(shape.filter(QStringLiteral("CODE ")).size(), 2);
    QVERIFY(shape.filter(QStringLiteral("CODE ")).first().startsWith(QLatin1String("CODE 94000130 FFFB0000@")));
    QCOMPARE(shape.filter(QStringLiteral("text@")).size(), textLines);
}

void TestCodeListingReader::mixedCodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("shape");

    const QByteArray ards = "023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n";
    QTest::newRow("engine-run block, then end-code")
        << ards + "D2000000 00000000\n"
        << QStringList{"ARDS Standard@1:0100a0e31eff2fe1", "CODE D2000000 00000000@5"};
    QTest::newRow("button line, then engine-run block")
        << "94000130 FFFB0000\n" + ards + "D2000000 00000000"
        << QStringList{"ARDS Standard@2:0100a0e31eff2fe1", "CODE 94000130 FFFB0000@1", "CODE D2000000 00000000@6"};
    QTest::newRow("Nitro Hax block, then a write")
        << QByteArray("C2000000 00000008\n04030201 08070605\n\n04030201 08070605")
        << QStringList{"Nitro Hax@1:0102030405060708", "CODE 04030201 08070605@4"};
    QTest::newRow("three kinds of block")
        << "C2000001 00000002\n00004770 00000000\n" + ards + "E2100000 00000004\nE12FFF1E 00000000\n"
        << QStringList{"Nitro Hax (Thumb)@1:7047", "ARDS Standard@3:0100a0e31eff2fe1", "E-type@7:1eff2fe1"};
    QTest::newRow("E-type block between writes")
        << QByteArray("02000000 00000001\nE2000010 00000006\n20012000 00004770\n12000004 0000FFFF")
        << QStringList{"E-type@2:002001207047", "CODE 02000000 00000001@1", "CODE 12000004 0000FFFF@4"};
    QTest::newRow("Action Replay code without assembly")
        << QByteArray("CODE 1 Max Money\non 94000130 FFFB0000\n0x0211C2F4 0x000F423F ; 999999\nD2000000 00000000\n")
        << QStringList{"text@1", "CODE 94000130 FFFB0000@2", "CODE 0211C2F4 000F423F@3", "CODE D2000000 00000000@4"};
    QTest::newRow("Action Replay lines only: bare code lines")
        << QByteArray("02000000 00000001\n12000004 0000FFFF")
        << QStringList{"bare code lines@1:000000020100000004000012ffff0000"};
}

void TestCodeListingReader::mixedCodes()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, shape);

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY2(read.Listing, read.Error.Message.c_str());
    QCOMPARE(Shape(*read.Listing), shape);
}

void TestCodeListingReader::commentsStayWithTheirLines()
{
    const TListingReadResult read =
        ReadCodeListing("Title\n94000130 FFFB0000 // Select\n\nC2000000 00000004 ; hook\nE12FFF1E 00000000");
    QVERIFY(read.Listing);
    const std::vector<TListingItem>& items = read.Listing->Items;
    QCOMPARE(items.size(), std::size_t(5));
    QCOMPARE(items[0].Text, std::string("Title"));
    QVERIFY(!items[0].IsCode);
    QCOMPARE(items[1].Text, std::string("Select"));
    QCOMPARE(items[1].Block, -1);
    QCOMPARE(items[2].Text, std::string());
    QCOMPARE(items[3].Text, std::string("hook"));
    QCOMPARE(items[3].Block, 0);
    QCOMPARE(items[4].Line, 5);
}

void TestCodeListingReader::codeLineMeanings_data()
{
    QTest::addColumn<quint32>("left");
    QTest::addColumn<quint32>("right");
    QTest::addColumn<QString>("meaning");

    QTest::newRow("32-bit write") << 0x0211C2F4u << 0x0000270Fu << "write the word 0x0000270F to 0x0211C2F4";
    QTest::newRow("16-bit write") << 0x1211C2F4u << 0x0000270Fu << "write the halfword 0x270F to 0x0211C2F4";
    QTest::newRow("8-bit write") << 0x2211C2F4u << 0x00000063u << "write the byte 0x63 to 0x0211C2F4";
    QTest::newRow("if less") << 0x3211C2F4u << 0x00000010u << "if the word at 0x0211C2F4 < 0x00000010, up to D0/D2";
    QTest::newRow("if greater") << 0x4211C2F4u << 0x00000010u << "if the word at 0x0211C2F4 > 0x00000010, up to D0/D2";
    QTest::newRow("if equal") << 0x5211C2F4u << 0x00000010u << "if the word at 0x0211C2F4 == 0x00000010, up to D0/D2";
    QTest::newRow("if not equal") << 0x6211C2F4u << 0x00000010u
                                  << "if the word at 0x0211C2F4 != 0x00000010, up to D0/D2";
    QTest::newRow("16-bit if less, masked") << 0x7211C2F4u << 0xFF000010u
                                            << "if the halfword at 0x0211C2F4 masked by ~0xFF00 < 0x0010, up to D0/D2";
    QTest::newRow("16-bit if equal, offset") << 0x90000000u << 0x00000010u
                                             << "if the halfword at the offset == 0x0010, up to D0/D2";
    QTest::newRow("16-bit if not equal") << 0xA211C2F4u << 0x00000010u
                                         << "if the halfword at 0x0211C2F4 != 0x0010, up to D0/D2";
    QTest::newRow("key condition, Select") << 0x94000130u << 0xFFFB0000u
                                           << "if Select is held (keys at 0x04000130), up to D0/D2";
    QTest::newRow("key condition, L+R") << 0x94000130u << 0xFCFF0000u
                                        << "if R+L are held (keys at 0x04000130), up to D0/D2";
    QTest::newRow("key condition, X") << 0x927FFFA8u << 0xFBFF0000u
                                      << "if X is held (keys at 0x027FFFA8), up to D0/D2";
    QTest::newRow("offset from a pointer") << 0xB2100000u << 0x00000000u << "offset = the word at 0x02100000 + offset";
    QTest::newRow("loop") << 0xC0000000u << 0x00000009u << "loop: the lines up to D1/D2 run 0x00000009 more times";
    QTest::newRow("end-if") << 0xD0000000u << 0u << "end-if: ends the last condition";
    QTest::newRow("end of loop") << 0xD1000000u << 0u << "end of the loop";
    QTest::newRow("end-code") << 0xD2000000u << 0u
                              << "end-code: ends every condition and loop, offset and stored value back to 0";
    QTest::newRow("set offset") << 0xD3000000u << 0x02100000u << "offset = 0x02100000";
    QTest::newRow("add to offset") << 0xDC000000u << 0x00000010u << "offset += 0x00000010";
    QTest::newRow("E copy") << 0xE2100000u << 0x00000010u << "copy the 16 bytes that follow to 0x02100000 + offset";
    QTest::newRow("F copy") << 0xF2100000u << 0x00000010u << "copy 16 bytes from the offset to 0x02100000";
}

void TestCodeListingReader::codeLineMeanings()
{
    QFETCH(quint32, left);
    QFETCH(quint32, right);
    QFETCH(QString, meaning);

    QCOMPARE(QString::fromStdString(DescribeCodeLine(left, right)), meaning);
}

void TestCodeListingReader::badInputs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray("") << 1 << "no code lines";
    QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << 1 << "no code lines";
    QTest::newRow("assembly") << QByteArray("mov r0, #1\nbx lr") << 1 << "no code lines";
    QTest::newRow("titles only") << QByteArray("Max Money\nIPKE-4DFFBF91\n") << 1 << "no code lines";
    QTest::newRow("placeholder") << QByteArray("Title\n94000130 FFFB0000\n0211C2F4 XXXXXXXX\nD2000000 00000000") << 3
                                 << "not a code line: XXXXXXXX is a placeholder";
    QTest::newRow("odd number of digits") << QByteArray("Title\n\n94000130 FFFB000\n") << 3 << "not a code line";
    QTest::newRow("odd number of words on one line")
        << QByteArray("94000130 FFFB0000 D2000000") << 1 << "not a code line";
    QTest::newRow("Nitro Hax: bytes past the size")
        << QByteArray("C2000000 00000001\n0000AAFF 00000000") << 2 << "bytes that are not zero past the 1 bytes";
    QTest::newRow("ARDS: filler word not zero")
        << QByteArray("023FF090 012FFF11\nE0000000 00000005\n04030201 AABBCC05\n023FF090 E3520003") << 3
        << "bytes that are not zero past the 5 bytes";
    QTest::newRow("E-type: bytes past the size")
        << QByteArray("94000130 FFFB0000\nE2000000 00000004\nE12FFF1E 00000001\nD2000000 00000000") << 3
        << "bytes that are not zero past the 4 bytes";
    QTest::newRow("E-type larger than the lines after it")
        << QByteArray("C2000000 00000000\nE2000000 00000010\nE12FFF1E 00000000") << 2
        << "the size 00000010 is larger than the 8 bytes";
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
        << "the size E12FFF1E is larger than the 0 bytes";
    QTest::newRow("Nitro Hax text among the data")
        << QByteArray("C2000000 00000010\nE3A00001 E12FFF1E\n// a comment\nmov r0, r0\n00000000 00000000") << 4
        << "not a code line";
    QTest::newRow("ARDS bad data line")
        << QByteArray("023FE074 012FFF11\nE0000000 00000008\nmov r0, r0\n023FE074 E3520003") << 3
        << "not a code line";
    QTest::newRow("Nitro Hax size larger than the data")
        << QByteArray("C2000000 00000009\n04030201 08070605") << 1 << "the size 00000009 is larger than the 8 bytes";
    QTest::newRow("Nitro Hax huge size") << QByteArray("C2000000 FFFFFFFF\n04030201 08070605") << 1
                                         << "the size FFFFFFFF is larger";
}

void TestCodeListingReader::badInputs()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, message);

    const TListingReadResult read = ReadCodeListing(text.toStdString());
    QVERIFY(!read.Listing);
    QCOMPARE(read.Error.Line, line);
    QVERIFY2(QString::fromStdString(read.Error.Message).startsWith(message), read.Error.Message.c_str());
}

QTEST_APPLESS_MAIN(TestCodeListingReader)
#include "tst_codelistingreader.moc"
