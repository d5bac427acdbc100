// Listings back to assembly and through the real compile again: the listing
// that comes out must be the listing that went in, byte for byte, and the
// assembler must have nothing to say about the assembly.

#include "CompileFixture.h"

#include "disasm/CodeListingReader.h"
#include "disasm/ListingDisassembler.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(TCodeStyle)

namespace {

const std::pair<const char*, TCodeStyle> kStyles[] = {
    {"ARDS", csArdsStandard},
    {"Animal Crossing", csAnimalCrossing},
    {"Trainer Toolkit", csTrainerToolkit},
    {"Nitro Hax", csNitroHax},
};

// Codes as authors write them, in the assembler's default syntax.
const std::pair<const char*, const char*> kCodes[] = {
    {"pointer writes",
     "ldr r0, =0x021C4F2C\n"
     "mov r1, #99\n"
     "str r1, [r0]\n"
     "ldr r0, =0x021C4F30\n"
     "ldr r1, =0x0001869F\n"
     "str r1, [r0]\n"
     "ldr r2, [r0, #0x10]\n"
     "ldr r2, [r2]\n"
     "cmp r2, #0\n"
     "strne r1, [r2, #0x24]\n"
     "bx lr\n"},
    {"loop",
     "ldr r0, =0x02123456\n"
     "ldr r1, =0x0000FFFF\n"
     "mov r2, #0\n"
     "loop:\n"
     "strh r1, [r0], #2\n"
     "add r2, r2, #1\n"
     "cmp r2, #16\n"
     "blt loop\n"
     "bx lr\n"},
    {"push, pop and a call",
     "stmfd sp!, {r4-r6, lr}\n"
     "mov r4, #0\n"
     "again:\n"
     "mov r0, r4\n"
     "bl triple\n"
     "add r4, r4, #1\n"
     "cmp r4, #8\n"
     "bne again\n"
     "ldmfd sp!, {r4-r6, pc}\n"
     "triple:\n"
     "add r0, r0, r0, lsl #1\n"
     "bx lr\n"},
    {"data after code",
     "adr r0, table\n"
     "ldr r1, [r0, #4]\n"
     "ldrb r2, [r0, #8]\n"
     "bx lr\n"
     "table:\n"
     ".word 0x11111111, 0x22222222\n"
     ".byte 1, 2, 3\n"
     ".align 2\n"
     ".hword 0xBEEF, 0xCAFE\n"
     ".ascii \"Vendrel!\"\n"},
    {"conditional code",
     "ldr r0, =0x04000130\n"
     "ldrh r1, [r0]\n"
     "tst r1, #4\n"
     "ldreq r2, =0x02100000\n"
     "moveq r3, #1\n"
     "streqb r3, [r2]\n"
     "addne r3, r3, #2\n"
     "movgt r4, r3, lsr #3\n"
     "bxeq lr\n"
     "b done\n"
     "done:\n"
     "bx lr\n"},
    {"ARM to Thumb by bx",
     "add r0, pc, #1\n"
     "bx r0\n"
     ".thumb\n"
     "mov r0, #5\n"
     "ldr r1, =0x02000000\n"
     "str r0, [r1]\n"
     "add r1, #4\n"
     "lsl r0, r0, #2\n"
     "strh r0, [r1]\n"
     "bx lr\n"},
    {"ARM to Thumb by blx, and back",
     "stmfd sp!, {lr}\n"
     "blx thumbpart\n"
     "ldmfd sp!, {pc}\n"
     ".thumb\n"
     "thumbpart:\n"
     "push {r4, lr}\n"
     "mov r4, #3\n"
     "next:\n"
     "sub r4, #1\n"
     "bne next\n"
     "blx armpart\n"
     "pop {r4, pc}\n"
     ".align 2\n"
     ".arm\n"
     "armpart:\n"
     "mov r0, #1\n"
     "bx lr\n"},
    {"multiplies",
     "mov r1, #3\n"
     "mul r2, r1, r0\n"
     "mla r3, r1, r2, r0\n"
     "umull r4, r5, r1, r2\n"
     "smull r6, r7, r1, r2\n"
     "smlal r6, r7, r1, r2\n"
     "smulbb r8, r1, r2\n"
     "mul r0, r0, r1\n"
     "bx lr\n"},
    {"halfword access",
     "ldr r0, =0x027FFFA8\n"
     "ldrh r1, [r0]\n"
     "ldrsh r2, [r0, #2]\n"
     "ldrsb r3, [r0, #-4]\n"
     "strh r1, [r0, #6]\n"
     "ldrh r4, [r0, r1]\n"
     "strh r4, [r0, #0x10]!\n"
     "bx lr\n"},
    {"jump table and returns",
     "cmp r0, #2\n"
     "addls pc, pc, r0, lsl #2\n"
     "b out\n"
     "b one\n"
     "b two\n"
     "b three\n"
     "one:\n"
     "mov r1, #1\n"
     "mov pc, lr\n"
     "two:\n"
     "ldr pc, [r2]\n"
     "three:\n"
     "ldr pc, =0x02001234\n"
     "out:\n"
     "subs pc, lr, #4\n"},
    {"system and cache",
     "mrs r0, cpsr\n"
     "orr r1, r0, #0x80\n"
     "msr cpsr_c, r1\n"
     "mov r2, #0\n"
     "mcr p15, 0, r2, c7, c10, 4\n"
     "mcr p15, 0, r2, c7, c5, 0\n"
     "msr cpsr_c, r0\n"
     "swi 0x60000\n"
     "clz r3, r0\n"
     "qadd r4, r3, r2\n"
     "bx lr\n"},
};

QString Compile(TCompilePipeline& pipeline, TPlainWindowState& state, const QString& source, TCodeStyle style,
                QStringList* messages = nullptr)
{
    state.SetSourceText(source);
    state.SetSelectedCodeStyle(style);
    state.SetOutputText(QString());
    CompileToEnd(pipeline, state);
    if (messages)
        *messages = state.Errors().Lines();
    return state.OutputText();
}

// Random straight-line code: no word is an unconditional branch, return or
// write to pc, so that the flow reaches every word and all of them are read as
// instructions where the rules allow (words after a return would be data).
std::vector<std::uint8_t> RandomImage(QRandomGenerator& random, int size, bool thumb = false)
{
    std::vector<std::uint8_t> image(std::size_t(size), 0);
    for (std::uint8_t& byte : image)
        byte = std::uint8_t(random.bounded(256));
    const auto endsFlow = [thumb](std::uint32_t unit) {
        if (thumb)
            return (unit & 0xF800u) == 0xE000u || (unit & 0xFF00u) == 0xBD00u || (unit & 0xFF87u) == 0x4700u
                   || (unit & 0xFF87u) == 0x4687u;
        const std::uint32_t group = (unit >> 25) & 7u;
        return (unit >> 28) == 0xEu
               && (group == 5u || ((unit >> 12) & 0xFu) == 0xFu || (group == 4u && ((unit >> 15) & 1u) != 0)
                   || (unit & 0x0FFFFFF0u) == 0x012FFF10u);
    };
    const std::size_t unitSize = thumb ? 2 : 4;
    for (std::size_t offset = 0; offset + unitSize <= image.size(); offset += unitSize) {
        for (;;) {
            std::uint32_t unit = 0;
            for (std::size_t i = 0; i < unitSize; ++i)
                unit |= std::uint32_t(image[offset + i]) << (8 * i);
            if (!endsFlow(unit))
                break;
            for (std::size_t i = 0; i < unitSize; ++i)
                image[offset + i] = std::uint8_t(random.bounded(256));
        }
    }
    return image;
}

// Lines that are instructions rather than data directives.
int InstructionLines(const QString& assembly)
{
    int count = 0;
    for (const QString& line : assembly.split(u'\n'))
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("  .")))
            ++count;
    return count;
}

QString Listing(const std::vector<std::uint8_t>& image, TCodeStyle style)
{
    return QString::fromStdString(BuildCodeListing(image, style));
}

QString Disassemble(const QString& listing)
{
    const TDisassembly result = DisassembleListing(listing.toStdString());
    return result.Ok ? QString::fromStdString(result.Assembly) : QStringLiteral("(%1: %2)").arg(result.Error.Line).arg(
                                                                      QString::fromStdString(result.Error.Message));
}

}  // namespace

class TestDisasmRoundTrip : public QObject {
    Q_OBJECT

public:
    TestDisasmRoundTrip();

private slots:
    void realCodes_data();
    void realCodes();
    void randomImages_data();
    void randomImages();
    void thumbEntryCodes_data();
    void thumbEntryCodes();
    void bareLines();
    void thumbEntryHeaderKept_data();
    void thumbEntryHeaderKept();
    void mixedCodes_data();
    void mixedCodes();

private:
    void CheckRoundTrip(const QString& listing, TCodeStyle style);

    TPlainWindowState m_state;
    TCompilePipeline m_pipeline{m_state};
};

TestDisasmRoundTrip::TestDisasmRoundTrip()
{
    // The round trip is about the bytes and the assembler's own messages. The
    // code checks judge the code itself (an ARMv5 instruction in the original
    // is named in the original and in its disassembly alike) and have suites
    // of their own.
    m_pipeline.SetCodeChecksEnabled(false);
}

void TestDisasmRoundTrip::CheckRoundTrip(const QString& listing, TCodeStyle style)
{
    const QString assembly = Disassemble(listing);
    QStringList messages;
    const QString again = Compile(m_pipeline, m_state, assembly, style, &messages);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n') + u'\n' + assembly));
    QVERIFY2(again == listing, qPrintable(assembly + QLatin1String("\n--- gave ---\n") + again
                                          + QLatin1String("\n--- wanted ---\n") + listing));
}

void TestDisasmRoundTrip::realCodes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("style");
    for (const auto& [name, source] : kCodes)
        for (const auto& [styleName, style] : kStyles)
            QTest::addRow("%s, %s", name, styleName) << QString::fromLatin1(source) << style;
}

void TestDisasmRoundTrip::realCodes()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, style);

    QStringList messages;
    const QString listing = Compile(m_pipeline, m_state, source, style, &messages);
    QVERIFY2(!listing.isEmpty(), qPrintable(messages.join(u'\n')));
    CheckRoundTrip(listing, style);
}

void TestDisasmRoundTrip::randomImages_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("size");
    QTest::addColumn<TCodeStyle>("style");

    // Word-multiple sizes let every instruction form through; the others
    // (odd, or two past a word) test the sizes code can never fill.
    const int sizes[] = {4, 8, 12, 64, 252, 1020, 4096, 1, 3, 5, 6, 7, 9, 10, 33, 255, 258, 1021, 2047, 4094};
    int seed = 1;
    for (const int size : sizes) {
        const TCodeStyle style = kStyles[seed % 4].second;
        QTest::addRow("%d bytes, seed %d", size, seed) << seed << size << style;
        ++seed;
    }
    for (int i = 0; i < 12; ++i, ++seed)
        QTest::addRow("2048 bytes, seed %d", seed) << seed << 2048 << kStyles[seed % 4].second;
}

void TestDisasmRoundTrip::randomImages()
{
    QFETCH(int, seed);
    QFETCH(int, size);
    QFETCH(TCodeStyle, style);

    QRandomGenerator random(quint32(seed * 7919));
    const QString listing = Listing(RandomImage(random, size), style);
    CheckRoundTrip(listing, style);
    // The rules were put to the test: most words went out as instructions,
    // whatever the size.
    if (size >= 64)
        QVERIFY2(InstructionLines(Disassemble(listing)) > size / 4 / 2, qPrintable(Disassemble(listing)));
}

void TestDisasmRoundTrip::thumbEntryCodes_data()
{
    QTest::addColumn<QByteArray>("image");

    QRandomGenerator random(4242);
    for (const int size : {2, 6, 64, 1022, 2048, 4096}) {
        const std::vector<std::uint8_t> bytes = RandomImage(random, size, true);
        QTest::addRow("random, %d bytes", size)
            << QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
}

void TestDisasmRoundTrip::thumbEntryCodes()
{
    QFETCH(QByteArray, image);

    // C2000001: the code starts in Thumb state. Whichever header the compile
    // gives it, the code lines must come back the same.
    QString listing = ListingOf(image, csNitroHax);
    listing.replace(0, 8, QStringLiteral("C2000001"));
    const QString assembly = Disassemble(listing);
    QVERIFY2(assembly.contains(QLatin1String("\n.thumb\n")) || InstructionLines(assembly) == 0,
             qPrintable(assembly));
    if (image.size() >= 64)
        QVERIFY2(InstructionLines(assembly) > image.size() / 2 / 2, qPrintable(assembly));
    QStringList messages;
    const QString listingAgain = Compile(m_pipeline, m_state, assembly, csNitroHax, &messages);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    const TListingReadResult read = ReadCodeListing(listingAgain.toStdString());
    QVERIFY(read.Listing && read.Listing->Blocks.size() == 1);
    const std::vector<std::uint8_t>& again = read.Listing->Blocks.front().Image;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(again.data()), qsizetype(again.size())), image);
}

void TestDisasmRoundTrip::bareLines()
{
    // Bare lines carry no size: every word comes back.
    const QString listing = ListingOf(QByteArray::fromHex("0100a0e3" "1eff2fe1" "04102de5" "0480bde8"), csArdsStandard);
    const QString bare = listing.section(QStringLiteral("\r\n"), 2, 3);
    const QString again = Compile(m_pipeline, m_state, Disassemble(bare), csArdsStandard);
    QCOMPARE(again, listing);
}

void TestDisasmRoundTrip::thumbEntryHeaderKept_data()
{
    QTest::addColumn<QByteArray>("image");

    // Codes that start in Thumb state on a halfword no instruction is read
    // from: a Thumb-2 prefix, a hint, an undefined one; and random ones.
    QTest::newRow("Thumb-2 prefix, 2 bytes") << QByteArray::fromHex("d0f8");
    QTest::newRow("Thumb-2 prefix, then code") << QByteArray::fromHex("d0f8" "0120" "7047");
    QTest::newRow("hint, then code") << QByteArray::fromHex("00bf" "0120" "7047" "c046");
    QTest::newRow("undefined, then a literal load") << QByteArray::fromHex("00de" "0148" "7047" "0000" "78563412");
    QTest::newRow("odd size") << QByteArray::fromHex("0120" "7047" "05");
    QTest::newRow("odd size, on data") << QByteArray::fromHex("00de" "0120" "7047" "0506" "07");
    QRandomGenerator random(777);
    for (const int size : {6, 10, 64, 1022, 1023}) {
        std::vector<std::uint8_t> bytes = RandomImage(random, size, true);
        bytes[0] = 0x00;
        bytes[1] = 0xDE;
        QTest::addRow("random, %d bytes", size)
            << QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
}

void TestDisasmRoundTrip::thumbEntryHeaderKept()
{
    QFETCH(QByteArray, image);

    // The header comes from the compile's checks, which read the state the
    // code starts in; the suite's own pipeline runs without them.
    TPlainWindowState state;
    TCompilePipeline checking(state);
    QString listing = ListingOf(image, csNitroHax);
    listing.replace(0, 8, QStringLiteral("C2000001"));
    const QString assembly = Disassemble(listing);
    const QString again = Compile(checking, state, assembly, csNitroHax);
    QVERIFY2(again == listing, qPrintable(assembly + QLatin1String("\n--- gave ---\n") + again));
}

void TestDisasmRoundTrip::mixedCodes_data()
{
    QTest::addColumn<QString>("code");

    // An E-type block at 0x02000000 that two write codes hook into: a bl to
    // its ARM part at 0x02000004 and a blx to its Thumb part at 0x02000020.
    // It calls out of the block from both states and loads literals in both.
    QTest::newRow("hooks into an E-type block")
        << "Infinite HP (R+L) [hook]\n"
           "ABCE-12345678\n"
           "94000130 FCFF0000   // R+L\n"
           "0203A1BC EBFF1790\n"
           "0203A1C0 FAFF1796\n"
           "E2000000 00000034\n"
           "0000270F E92D4007\n"
           "E59F000C E51F1014\n"
           "E5801000 EB00E869\n"
           "E8BD8007 0211C2F4\n"
           "4C03B510 80202005\n"
           "FFEAF00F 0000BD10\n"
           "0211C2F8 00000000\n"
           "D2000000 00000000\n";
    QTest::newRow("engine-run block after a button line, Nitro Hax Thumb block, E-type block")
        << "::Three blocks\n"
           "94000130 FFFB0000\n"
           "023FE074 012FFF11\n"
           "E0000000 00000010\n"
           "E59F0004 E3A01063\n"
           "E5801000 E12FFF1E\n"
           "023FE074 E3520003\n"
           "D0000000 00000000\n"
           "C2000001 0000000C\n"
           "49012005 47706008\n"
           "02100000 00000000\n"
           "E2100000 00000008 ; a call out\n"
           "EB000010 E12FFF1E\n"
           "D2000000 00000000\n";
    QTest::newRow("byte-order mark, CR line ends, 0x prefixes, 16 digits, comments")
        << QString::fromUtf8("\xEF\xBB\xBFMoon Jump (hold B)\rIPKE-4DFFBF91\r0x94000130 0xFFFD0000 ; B\r"
                             "023FF090012FFF11\rE000000000000010 // code\r0xE59F0004 0xE3A01001\r"
                             "E5C01000 E12FFF1E @ bx lr\r023FF090 E3520003\rD2000000 00000000\r");
    QTest::newRow("Nitro Hax block with a comment on each line, tabs, lower case")
        << "[Speed]\n\tc2000000\t00000014\t// hook\n\te59f0008\te3a01002\t; two\n\te5801000\te12fff1e\n"
           "\t02100000\t00000000\n";
    // 14 bytes: ARM, then Thumb, then a halfword the code never reaches.
    QTest::newRow("E-type block of an odd size, on one line")
        << "<codes>52000000 00000001 E2000100 0000000E E28F0001 E12FFF10 47702001 00002002 D2000000 "
           "00000000</codes>\n";
}

void TestDisasmRoundTrip::mixedCodes()
{
    QFETCH(QString, code);

    const TListingReadResult read = ReadCodeListing(code.toStdString());
    QVERIFY2(read.Listing, read.Error.Message.c_str());
    QByteArray blocks;
    for (const TListingBlock& block : read.Listing->Blocks)
        blocks.append(reinterpret_cast<const char*>(block.Image.data()), qsizetype(block.Image.size()));

    // The whole text compiles to the bytes of its blocks, one after the other.
    const QString assembly = Disassemble(code);
    QStringList messages;
    const QString listing = Compile(m_pipeline, m_state, assembly, csNitroHax, &messages);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n') + u'\n' + assembly));
    QCOMPARE(listing, ListingOf(blocks, csNitroHax));
    // Each block is marked, and every other line is there as a comment.
    for (int block = 1; block <= int(read.Listing->Blocks.size()); ++block)
        QVERIFY2(assembly.contains(QStringLiteral("@ ===== block %1: ").arg(block)), qPrintable(assembly));
    for (const TListingItem& item : read.Listing->Items) {
        if (item.IsCode && item.Block < 0) {
            const QString line = QStringLiteral("@ %1 %2  ").arg(item.Left, 8, 16, QLatin1Char('0')).arg(item.Right, 8, 16, QLatin1Char('0')).toUpper();
            QVERIFY2(assembly.contains(line), qPrintable(line + QLatin1String(" missing in\n") + assembly));
        } else if (!item.IsCode && !item.Text.empty()) {
            QVERIFY2(assembly.contains(QStringLiteral("@ %1\n").arg(QString::fromStdString(item.Text))), item.Text.c_str());
        }
    }
}

QTEST_GUILESS_MAIN(TestDisasmRoundTrip)
#include "tst_disasmroundtrip.moc"
