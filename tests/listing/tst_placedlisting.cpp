// The listing of a placed code: the E code, its data lines, and the writes.

#include "listing/PlacedListing.h"

#include <QTest>

#include <stdexcept>
#include <vector>

Q_DECLARE_METATYPE(std::vector<TMemoryWrite>)

namespace {

// The first n bytes of 01 02 03 ... as the image.
std::vector<std::uint8_t> Counting(int n)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 1; i <= n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

}  // namespace

class TestPlacedListing : public QObject {
    Q_OBJECT

private slots:
    void listsTheCode_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<std::uint32_t>("address");
        QTest::addColumn<std::vector<TMemoryWrite>>("writes");
        QTest::addColumn<QString>("listing");

        const std::vector<TMemoryWrite> none;
        QTest::newRow("empty image") << 0 << 0x02300000u << none << "E2300000 00000000";
        QTest::newRow("one byte: the size counts bytes, the line is completed")
            << 1 << 0x02300000u << none << "E2300000 00000001\r\n00000001 00000000";
        QTest::newRow("one word") << 4 << 0x02300000u << none << "E2300000 00000004\r\n04030201 00000000";
        QTest::newRow("six bytes") << 6 << 0x02300000u << none << "E2300000 00000006\r\n04030201 00000605";
        QTest::newRow("two words fill the line") << 8 << 0x037F8000u << none << "E37F8000 00000008\r\n04030201 08070605";
        QTest::newRow("three words") << 12 << 0x01FF8000u << none
                                     << "E1FF8000 0000000C\r\n04030201 08070605\r\n0C0B0A09 00000000";
        QTest::newRow("a 32-bit write after the code")
            << 8 << 0x02300000u << std::vector<TMemoryWrite>{{0x0203A1BC, 0xEB0B178F, 32}}
            << "E2300000 00000008\r\n04030201 08070605\r\n0203A1BC EB0B178F";
        QTest::newRow("two 16-bit writes after the code")
            << 4 << 0x02300000u << std::vector<TMemoryWrite>{{0x0203A1BE, 0xF0B1, 16}, {0x0203A1C0, 0xF8DC, 16}}
            << "E2300000 00000004\r\n04030201 00000000\r\n1203A1BE 0000F0B1\r\n1203A1C0 0000F8DC";
    }
    void listsTheCode()
    {
        QFETCH(int, bytes);
        QFETCH(std::uint32_t, address);
        QFETCH(std::vector<TMemoryWrite>, writes);
        QFETCH(QString, listing);
        const std::vector<std::uint8_t> image = Counting(bytes);
        QCOMPARE(QString::fromStdString(BuildPlacedListing(image, address, writes)), listing);
    }

    void refusesWhatNoCodeHolds()
    {
        const std::vector<std::uint8_t> image = Counting(4);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildPlacedListing(image, 0x10000000u));
        const std::vector<TMemoryWrite> far{{0x10000000, 0, 32}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildPlacedListing(image, 0x02300000u, far));
        const std::vector<TMemoryWrite> byte{{0x02000000, 0, 8}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildPlacedListing(image, 0x02300000u, byte));
    }
};

QTEST_APPLESS_MAIN(TestPlacedListing)
#include "tst_placedlisting.moc"
