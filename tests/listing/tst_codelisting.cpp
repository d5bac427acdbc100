#include "listing/CodeListing.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_DECLARE_METATYPE(TCodeStyle)

namespace {

std::vector<std::uint8_t> Counting(int n)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 1; i <= n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

std::string Hex8(unsigned long value)
{
    char field[16];
    std::snprintf(field, sizeof field, "%08lX", value);
    return field;
}

// Written straight from the rules, step by step, with no attention to speed.
std::string ReferenceListing(const std::vector<std::uint8_t>& image, TCodeStyle style)
{
    std::string address;
    switch (style) {
    case csArdsStandard: address = "023FE074"; break;
    case csAnimalCrossing: address = "023FF090"; break;
    case csTrainerToolkit: address = "088002A4"; break;
    case csNitroHax: break;
    }
    const std::string size = Hex8(image.size());
    std::string text = style == csNitroHax ? "C2000000 " + size + "\r\n"
                                           : address + " 012FFF11\r\nE0000000 " + size + "\r\n";
    std::vector<std::string> words;
    for (std::size_t i = 0; i < image.size(); i += 4) {
        unsigned long value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            if (i + k < image.size())
                value += static_cast<unsigned long>(image[i + k]) << (8 * k);
        words.push_back(Hex8(value));
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        text += words[i] + (i % 2 == 0 ? " " : "\r\n");
    if (text.size() % 19 != 0)
        text += "00000000\r\n";
    if (style == csNitroHax)
        text.erase(text.size() - 2);
    else
        text += address + " E3520003";
    return text;
}

}  // namespace

class TestCodeListing : public QObject {
    Q_OBJECT

private slots:
    void knownListings_data();
    void knownListings();
    void lengthFormula_data();
    void lengthFormula();
    void neverEndsWithLineBreak();
    void shortGroupIsZeroExtendedAtHighEnd_data();
    void shortGroupIsZeroExtendedAtHighEnd();
    void stylesDifferOnlyInAddress();
    void matchesReferenceForEverySmallSize();
    void matchesReferenceForRandomImages();
    void sizeFieldCountsBytesWithoutOverflow();
    void thumbEntry_data();
    void thumbEntry();
};

void TestCodeListing::knownListings_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("0 ards") << 0 << csArdsStandard
                            << QByteArray("023FE074 012FFF11\r\nE0000000 00000000\r\n023FE074 E3520003");
    QTest::newRow("0 animal crossing") << 0 << csAnimalCrossing
                                       << QByteArray("023FF090 012FFF11\r\nE0000000 00000000\r\n023FF090 E3520003");
    QTest::newRow("0 trainer toolkit") << 0 << csTrainerToolkit
                                       << QByteArray("088002A4 012FFF11\r\nE0000000 00000000\r\n088002A4 E3520003");
    QTest::newRow("0 nitro hax") << 0 << csNitroHax << QByteArray("C2000000 00000000");

    struct Vector {
        int bytes;
        const char* ards;
        const char* nitro;
    };
    const Vector vectors[] = {
        {1, "023FE074 012FFF11\r\nE0000000 00000001\r\n00000001 00000000\r\n023FE074 E3520003",
         "C2000000 00000001\r\n00000001 00000000"},
        {3, "023FE074 012FFF11\r\nE0000000 00000003\r\n00030201 00000000\r\n023FE074 E3520003",
         "C2000000 00000003\r\n00030201 00000000"},
        {4, "023FE074 012FFF11\r\nE0000000 00000004\r\n04030201 00000000\r\n023FE074 E3520003",
         "C2000000 00000004\r\n04030201 00000000"},
        {5, "023FE074 012FFF11\r\nE0000000 00000005\r\n04030201 00000005\r\n023FE074 E3520003",
         "C2000000 00000005\r\n04030201 00000005"},
        {8, "023FE074 012FFF11\r\nE0000000 00000008\r\n04030201 08070605\r\n023FE074 E3520003",
         "C2000000 00000008\r\n04030201 08070605"},
        {9, "023FE074 012FFF11\r\nE0000000 00000009\r\n04030201 08070605\r\n00000009 00000000\r\n023FE074 E3520003",
         "C2000000 00000009\r\n04030201 08070605\r\n00000009 00000000"},
        {12, "023FE074 012FFF11\r\nE0000000 0000000C\r\n04030201 08070605\r\n0C0B0A09 00000000\r\n023FE074 E3520003",
         "C2000000 0000000C\r\n04030201 08070605\r\n0C0B0A09 00000000"},
    };
    for (const Vector& v : vectors) {
        const QByteArray ards(v.ards);
        QTest::addRow("%d ards", v.bytes) << v.bytes << csArdsStandard << ards;
        QByteArray animal = ards;
        animal.replace("023FE074", "023FF090");
        QTest::addRow("%d animal crossing", v.bytes) << v.bytes << csAnimalCrossing << animal;
        QByteArray trainer = ards;
        trainer.replace("023FE074", "088002A4");
        QTest::addRow("%d trainer toolkit", v.bytes) << v.bytes << csTrainerToolkit << trainer;
        QTest::addRow("%d nitro hax", v.bytes) << v.bytes << csNitroHax << QByteArray(v.nitro);
    }
}

void TestCodeListing::knownListings()
{
    QFETCH(int, byteCount);
    QFETCH(TCodeStyle, style);
    QFETCH(QByteArray, expected);
    const std::vector<std::uint8_t> image = Counting(byteCount);
    QCOMPARE(QByteArray::fromStdString(BuildCodeListing(image, style)), expected);
}

void TestCodeListing::lengthFormula_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<int>("dataLines");
    for (int n : {0, 1, 7, 8, 9, 16, 17, 100, 1023}) {
        const int lines = ((n + 3) / 4 + 1) / 2;
        for (TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax})
            QTest::addRow("%d bytes, style %d", n, int(style)) << n << style << lines;
    }
}

void TestCodeListing::lengthFormula()
{
    QFETCH(int, byteCount);
    QFETCH(TCodeStyle, style);
    QFETCH(int, dataLines);
    const std::string text = BuildCodeListing(Counting(byteCount), style);
    const std::size_t expected = std::size_t(19 * dataLines + (style == csNitroHax ? 17 : 55));
    QCOMPARE(text.size(), expected);
    QCOMPARE(CodeListingLength(std::uint64_t(byteCount), style), std::uint64_t(expected));
    const auto lineBreaks = std::count(text.begin(), text.end(), '\n');
    QCOMPARE(lineBreaks, dataLines + (style == csNitroHax ? 0 : 2));
}

void TestCodeListing::neverEndsWithLineBreak()
{
    for (int n = 0; n <= 40; ++n) {
        for (TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax}) {
            const std::string text = BuildCodeListing(Counting(n), style);
            QVERIFY2(!text.empty() && text.back() != '\n' && text.back() != '\r',
                     qPrintable(QStringLiteral("%1 bytes, style %2").arg(n).arg(int(style))));
        }
    }
}

void TestCodeListing::shortGroupIsZeroExtendedAtHighEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("dataLine");
    QTest::newRow("AB") << QByteArray("\xAB") << QByteArray("000000AB 00000000");
    QTest::newRow("AB CD") << QByteArray("\xAB\xCD") << QByteArray("0000CDAB 00000000");
    QTest::newRow("01 02 03") << QByteArray("\x01\x02\x03") << QByteArray("00030201 00000000");
    QTest::newRow("MOV r0,#1 then FF") << QByteArray("\x01\x00\xA0\xE3\xFF", 5) << QByteArray("E3A00001 000000FF");
    QTest::newRow("7 bytes") << QByteArray("\x11\x22\x33\x44\x55\x66\x77") << QByteArray("44332211 00776655");
}

void TestCodeListing::shortGroupIsZeroExtendedAtHighEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, dataLine);
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              std::size_t(bytes.size()));
    const QByteArray text = QByteArray::fromStdString(BuildCodeListing(image, csNitroHax));
    QCOMPARE(text.mid(19), dataLine);
}

void TestCodeListing::stylesDifferOnlyInAddress()
{
    const std::vector<std::uint8_t> image = Counting(21);
    const std::string ards = BuildCodeListing(image, csArdsStandard);
    for (auto [style, address] : {std::pair{csAnimalCrossing, "023FF090"}, std::pair{csTrainerToolkit, "088002A4"}}) {
        std::string expected = ards;
        expected.replace(0, 8, address);
        expected.replace(expected.size() - 17, 8, address);
        QCOMPARE(BuildCodeListing(image, style), expected);
    }
}

void TestCodeListing::matchesReferenceForEverySmallSize()
{
    QRandomGenerator random(2026);
    for (int n = 0; n <= 64; ++n) {
        std::vector<std::uint8_t> image(std::size_t(n), 0);
        for (auto& byte : image)
            byte = static_cast<std::uint8_t>(random.bounded(256));
        for (TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax})
            QCOMPARE(BuildCodeListing(image, style), ReferenceListing(image, style));
    }
}

void TestCodeListing::matchesReferenceForRandomImages()
{
    QRandomGenerator random(0x56454E44);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> image(random.bounded(3000u), 0);
        for (auto& byte : image)
            byte = static_cast<std::uint8_t>(random.bounded(256));
        const auto style = static_cast<TCodeStyle>(round % 4);
        QCOMPARE(BuildCodeListing(image, style), ReferenceListing(image, style));
    }
}

void TestCodeListing::sizeFieldCountsBytesWithoutOverflow()
{
    // Lengths near the top of the range must not wrap: 2^31 - 1 bytes gives
    // 2^28 data lines, whose 19-character lines exceed 32 bits.
    const std::uint64_t largest = (std::uint64_t(1) << 31) - 1;
    QCOMPARE(CodeListingLength(largest, csArdsStandard), std::uint64_t(19) * (std::uint64_t(1) << 28) + 55);
    QCOMPARE(CodeListingLength(largest, csNitroHax), std::uint64_t(19) * (std::uint64_t(1) << 28) + 17);

    const std::vector<std::uint8_t> image(300, 0xEE);
    const std::string text = BuildCodeListing(image, csArdsStandard);
    QCOMPARE(text.substr(19, 17), std::string("E0000000 0000012C"));
}

void TestCodeListing::thumbEntry_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {0, 1, 4, 5, 8, 12})
        QTest::addRow("%d bytes", size) << size;
}

// Nitro Hax lists a code that starts in Thumb state under its Thumb header,
// C2000001; the rest of its listing, and every other style, stay as they are.
void TestCodeListing::thumbEntry()
{
    QFETCH(int, size);
    const std::vector<std::uint8_t> image = Counting(size);

    std::string expected = ReferenceListing(image, csNitroHax);
    expected.replace(0, 8, "C2000001");
    QCOMPARE(BuildCodeListing(image, csNitroHax, ceThumb), expected);
    QCOMPARE(BuildCodeListing(image, csNitroHax, ceArm), ReferenceListing(image, csNitroHax));
    for (const TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit})
        QCOMPARE(BuildCodeListing(image, style, ceThumb), ReferenceListing(image, style));
}

QTEST_GUILESS_MAIN(TestCodeListing)
#include "tst_codelisting.moc"
