// The shape of the assembly made from an image: labels, literal loads, Thumb
// where the code enters it, data directives where reassembly could differ.
// That it compiles back to the same bytes is tst_disasmroundtrip's part.

#include "disasm/ImageDisassembler.h"
#include "disasm/ListingDisassembler.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// "E3A00001 4770" → the bytes of those words and halfwords, in order.
std::vector<std::uint8_t> Image(const QString& units)
{
    std::vector<std::uint8_t> bytes;
    for (const QString& unit : units.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const std::uint32_t value = unit.toUInt(nullptr, 16);
        for (qsizetype i = 0; i < unit.size() / 2; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    }
    return bytes;
}

QStringList Lines(const std::string& text)
{
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

}  // namespace

class TestImageDisassembler : public QObject {
    Q_OBJECT

private slots:
    void shape_data();
    void shape();
    void headerNamesStyle_data();
    void headerNamesStyle();
    void emptyImage();
    void codeImage();
    void mixedCodeText();
    void hooks_data();
    void hooks();
    void copyBlockBranches();
    void actionReplayCodeWithoutAssembly();
};

void TestImageDisassembler::shape_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("thumbEntry");
    QTest::addColumn<QStringList>("present");  // lines, blanks collapsed
    QTest::addColumn<QStringList>("absent");   // lines that must not be there

    QTest::newRow("backward branch is a loop label")
        << "E3A02000 E2822001 E3520010 BAFFFFFC E12FFF1E" << false
        << QStringList{"mov r2, #0", "loop_1:", "add r2, r2, #1", "cmp r2, #0x10", "blt loop_1", "bx lr"}
        << QStringList{};
    QTest::newRow("forward branch and call")
        << "E3500000 0A000000 EB000000 E12FFF1E E12FFF1E" << false
        << QStringList{"beq skip_1", "bl sub_1", "skip_1:", "sub_1:"} << QStringList{};
    QTest::newRow("branch out of the image stays relative")
        << "EA000010 E12FFF1E" << false << QStringList{"b .+0x48"} << QStringList{};
    QTest::newRow("branch back out of the image")
        << "E1A00000 EAFFFFF0" << false << QStringList{"b .-0x38"} << QStringList{};
    QTest::newRow("literal loads and their pool")
        << "E59F0004 E59F1004 E12FFF1E 02123456 0000FFFF" << false
        << QStringList{"ldr r0, =0x2123456", "ldr r1, =0xFFFF", "bx lr", ".ltorg"} << QStringList{};
    QTest::newRow("literal right after pc+8, as the assembler writes it")
        << "E51F0000 E12FFF1E 02123456" << false << QStringList{"ldr r0, =0x2123456", "bx lr", ".ltorg"}
        << QStringList{};
    QTest::newRow("literal right after pc+8 with the add bit stays a load")
        << "E59F0000 E12FFF1E 02123456" << false << QStringList{"ldr r0, [pc]"} << QStringList{".ltorg"};
    QTest::newRow("one literal used twice")
        << "E59F0004 E51F1000 E12FFF1E 02123456" << false
        << QStringList{"ldr r0, =0x2123456", "ldr r1, =0x2123456", ".ltorg"} << QStringList{};
    // The assembler would make "mov r0, #0xff" of "ldr r0, =0xff".
    QTest::newRow("literal that fits a mov stays a load")
        << "E59F0000 E12FFF1E 000000FF" << false << QStringList{"ldr r0, [pc]"} << QStringList{".ltorg"};
    // The assembler would share one pool slot where the code has two.
    QTest::newRow("twice the same literal word stays loads")
        << "E59F0004 E59F1004 E12FFF1E 02123456 02123456" << false
        << QStringList{"ldr r0, [pc, #4]", "ldr r1, [pc, #4]"} << QStringList{".ltorg"};
    QTest::newRow("literals out of first-use order stay loads")
        << "E59F0008 E51F1000 E12FFF1E 02123456 0000FFFF" << false
        << QStringList{"ldr r0, [pc, #8]", "ldr r1, [pc, #-0]"} << QStringList{".ltorg"};
    QTest::newRow("literal just after its load")
        << "E51FF004 02001234" << false << QStringList{"ldr pc, =0x2001234", ".ltorg"} << QStringList{};
    // Words after a return are data, unless a branch or a jump table reaches them.
    QTest::newRow("data after a return")
        << "E12FFF1E E3A00001 E1A00000" << false << QStringList{"bx lr", ".word 0xE3A00001", ".word 0xE1A00000"}
        << QStringList{"mov r0, #1"};
    QTest::newRow("jump table entries are code")
        << "E3500001 908FF100 EA000002 EA000000 EA000000 E3A00001 E12FFF1E" << false
        << QStringList{"addls pc, pc, r0, lsl #2", "b skip_2", "b skip_1", "b skip_2", "skip_1:", "mov r0, #1",
                       "skip_2:", "bx lr"}
        << QStringList{};
    QTest::newRow("add pc and bx enter Thumb")
        << "E28F0001 E12FFF10 2001 4770" << false
        << QStringList{"add r0, pc, #1", "bx r0", ".thumb", "movs r0, #1", "bx lr"} << QStringList{};
    QTest::newRow("blx enters Thumb at its label")
        << "E92D4000 FA000000 E8BD8000 2001 4770" << false
        << QStringList{"stmdb sp!, {lr}", "blx sub_1", "ldm sp!, {pc}", ".thumb", "sub_1:", "movs r0, #1"} << QStringList{};
    QTest::newRow("Thumb entry, bx pc back to ARM")
        << "2001 4778 E3A00002 E12FFF1E" << true
        << QStringList{".thumb", "movs r0, #1", "bx pc", ".arm", "mov r0, #2", "bx lr"} << QStringList{};
    QTest::newRow("should-be-zero bits set: data with a note")
        << "E15E308D E12FFF1E" << false << QStringList{".word 0xE15E308D @ cmp lr, sp, lsl #1"} << QStringList{};
    QTest::newRow("assembler would warn: data")
        << "E0000190 E12FFF1E" << false << QStringList{".word 0xE0000190 @ mul r0, r0, r1"} << QStringList{};
    QTest::newRow("undefined word") << "E7F000F0 E12FFF1E" << false << QStringList{".word 0xE7F000F0"}
                                    << QStringList{};
    QTest::newRow("Thumb-2 prefix is data") << "4770 F8D0 0000 4770" << true
                                             << QStringList{".thumb", "bx lr", ".hword 0xF8D0"} << QStringList{};
    // The code still starts in Thumb state for the assembler, which gives
    // the Nitro Hax header C2000001 to such a code only.
    QTest::newRow("Thumb entry on data") << "F8D0 0000 4770" << true
                                         << QStringList{".thumb", ".inst.n 0xF8D0 @ data", "bx lr"}
                                         << QStringList{".hword 0xF8D0"};
    // The assembler would pad a code section to a word: the bytes go in a
    // section that holds no code.
    QTest::newRow("size not a multiple of four: instructions, then the tail")
        << "E3A00001 05" << false
        << QStringList{".section .unpadded, \"a\" @ not a code section: the assembler adds no padding after the last "
                       "byte",
                       "mov r0, #1", ".byte 0x05"}
        << QStringList{".word 0xE3A00001"};
    QTest::newRow("odd size in Thumb")
        << "2001 4770 05" << true
        << QStringList{".section .unpadded, \"a\" @ not a code section: the assembler adds no padding after the last "
                       "byte",
                       ".thumb", "movs r0, #1", "bx lr", ".byte 0x05"}
        << QStringList{};
    QTest::newRow("two past a word in Thumb: a code section will do")
        << "2001 4770 2002" << true << QStringList{".thumb", "movs r0, #1", "bx lr", ".hword 0x2002 @ movs r0, #2"}
        << QStringList{".section .unpadded, \"a\" @ not a code section: the assembler adds no padding after the last "
                       "byte"};
    QTest::newRow("Thumb literal load and its pool")
        << "4800 4770 5678 1234" << true << QStringList{".thumb", "ldr r0, =0x12345678", "bx lr", ".ltorg"}
        << QStringList{".hword 0x5678"};
    QTest::newRow("Thumb literal shared by two loads")
        << "4801 4901 4770 0000 5678 1234" << true
        << QStringList{"ldr r0, =0x12345678", "ldr r1, =0x12345678", "bx lr", ".hword 0x0000 @ movs r0, r0", ".ltorg"}
        << QStringList{};
    // The assembler would make a Thumb-2 move of these.
    QTest::newRow("Thumb literal a move would take stays a load, its pool a word")
        << "4800 4770 00FF 0000" << true << QStringList{"ldr r0, [pc, #0]", "bx lr", ".word 0x000000FF"}
        << QStringList{".ltorg", ".hword 0x00FF"};
    QTest::newRow("Thumb literal of a rotated byte stays a load")
        << "4800 4770 0000 0200" << true << QStringList{"ldr r0, [pc, #0]", ".word 0x02000000"} << QStringList{};
}

void TestImageDisassembler::shape()
{
    QFETCH(QString, units);
    QFETCH(bool, thumbEntry);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const std::string text = DisassembleImage(Image(units), thumbEntry);
    const QStringList lines = Lines(text);
    for (const QString& line : present)
        QVERIFY2(lines.contains(line), qPrintable(line + QLatin1String(" missing in:\n") + QString::fromStdString(text)));
    for (const QString& line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line + QLatin1String(" found in:\n") + QString::fromStdString(text)));
    // In present's order.
    qsizetype at = -1;
    for (const QString& line : present) {
        const qsizetype next = lines.indexOf(line, at + 1);
        QVERIFY2(next > at, qPrintable(line + QLatin1String(" out of order in:\n") + QString::fromStdString(text)));
        at = next;
    }
    QVERIFY(text.ends_with('\n'));
}

void TestImageDisassembler::headerNamesStyle_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("thumb");

    QTest::newRow("ARDS") << QByteArray("023FE074 012FFF11\r\nE0000000 00000004\r\nE12FFF1E 00000000\r\n023FE074 E3520003")
                          << "@ ARDS Standard code, 4 bytes" << false;
    QTest::newRow("Animal Crossing")
        << QByteArray("023FF090 012FFF11\r\nE0000000 00000004\r\nE12FFF1E 00000000\r\n023FF090 E3520003")
        << "@ Animal Crossing code, 4 bytes" << false;
    QTest::newRow("Trainer Toolkit")
        << QByteArray("088002A4 012FFF11\r\nE0000000 00000004\r\nE12FFF1E 00000000\r\n088002A4 E3520003")
        << "@ Trainer Toolkit code, 4 bytes" << false;
    QTest::newRow("Nitro Hax") << QByteArray("C2000000 00000004\r\nE12FFF1E 00000000")
                               << "@ Nitro Hax code, 4 bytes" << false;
    QTest::newRow("Nitro Hax Thumb") << QByteArray("C2000001 00000002\r\n00004770 00000000")
                                     << "@ Nitro Hax (Thumb) code, 2 bytes" << true;
    QTest::newRow("bare") << QByteArray("E12FFF1E E12FFF1E") << "@ bare code lines, 8 bytes" << false;
}

void TestImageDisassembler::headerNamesStyle()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, header);
    QFETCH(bool, thumb);

    const TDisassembly result = DisassembleListing(listing.toStdString());
    QVERIFY(result.Ok);
    const QStringList lines = Lines(result.Assembly);
    QCOMPARE(lines.first(), header);
    QCOMPARE(lines.contains(QStringLiteral(".thumb")), thumb);
    QVERIFY(lines.contains(QStringLiteral("bx lr")));
}

void TestImageDisassembler::emptyImage()
{
    const TDisassembly result = DisassembleListing("C2000000 00000000");
    QVERIFY(result.Ok);
    QCOMPARE(result.Assembly, std::string("@ Nitro Hax code, 0 bytes\n.syntax unified\n"));
}

void TestImageDisassembler::codeImage()
{
    const std::vector<std::uint8_t> bytes = Image(QStringLiteral("2001 4770"));
    const TDisassembly arm = DisassembleCodeImage(bytes);
    QVERIFY(arm.Ok);
    QCOMPARE(Lines(arm.Assembly).first(), QStringLiteral("@ 4 bytes of code"));
    QVERIFY(!Lines(arm.Assembly).contains(QStringLiteral("bx lr")));
    const TDisassembly thumb = DisassembleCodeImage(bytes, TDisassemblyOptions{true});
    QVERIFY(thumb.Ok);
    QVERIFY(Lines(thumb.Assembly).contains(QStringLiteral("bx lr")));
}

// A whole mixed code: its text lines and Action Replay lines as comments in
// place, the E-type block at its address, entered where the write's bl hooks
// in, with the call back out shown at its absolute target.
void TestImageDisassembler::mixedCodeText()
{
    const char* code =
        "Infinite HP (hold L+R)\n"
        "ABCE-12345678\n"
        "94000130 FCFF0000\n"
        "0203A1BC EBFF1790\n"
        "E2000000 00000020\n"
        "0000270F E92D4007\n"
        "E59F100C E51F0014\n"
        "E5810000 EB00E869\n"
        "E8BD8007 0211C2F4\n"
        "D2000000 00000000\n";
    const char* assembly =
        "@ Infinite HP (hold L+R)\n"
        "@ ABCE-12345678\n"
        "@ 94000130 FCFF0000  if R+L are held (keys at 0x04000130), up to D0/D2\n"
        "@ 0203A1BC EBFF1790  write the word 0xEBFF1790 to 0x0203A1BC: bl 0x02000004\n"
        "@ ===== block 1: E-type code, 32 bytes copied to 0x02000000, line 5 to 9\n"
        ".syntax unified\n"
        ".set block_1, . - 0x02000000  @ so that block_1 + ADDRESS is ADDRESS where the block runs\n"
        "  .word 0x0000270F\n"
        "@ hook: the bl that line 4 writes to 0x0203A1BC comes here (ARM)\n"
        "  push  {r0, r1, r2, lr}\n"
        "  ldr   r1, =0x211C2F4\n"
        "  ldr   r0, [pc, #-0x14]\n"
        "  str   r0, [r1]\n"
        "  bl    block_1 + 0x0203A1C0\n"
        "  pop   {r0, r1, r2, pc}\n"
        "  .ltorg\n"
        "@ ===== end of block 1\n"
        "@ D2000000 00000000  end-code: ends every condition and loop, offset and stored value back to 0\n";
    const TDisassembly result = DisassembleListing(code);
    QVERIFY(result.Ok);
    QCOMPARE(result.Blocks, 1);
    QCOMPARE(result.Kind, TListingKind::Copy);
    QCOMPARE(QString::fromStdString(result.Assembly), QString::fromLatin1(assembly));
}

void TestImageDisassembler::hooks_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QStringList>("present");  // lines, blanks collapsed, in order
    QTest::addColumn<QStringList>("absent");

    // The block at 0x02000000: bx lr (ARM) / movs r0, #1; bx lr (Thumb) /
    // mov r0, #1; bx lr (ARM).
    QTest::newRow("ARM bl") << "0203A1BC EBFF1791"
                            << QStringList{"@ 0203A1BC EBFF1791 write the word 0xEBFF1791 to 0x0203A1BC: bl 0x02000008",
                                           "@ hook: the bl that line 1 writes to 0x0203A1BC comes here (ARM)",
                                           "mov r0, #1", "bx lr"}
                            << QStringList{".thumb"};
    QTest::newRow("ARM blx to Thumb")
        << "0203A1BC FAFF1790"
        << QStringList{"@ hook: the blx that line 1 writes to 0x0203A1BC comes here (Thumb)", ".thumb", "movs r0, #1",
                       "bx lr"}
        << QStringList{};
    QTest::newRow("Thumb bl pair") << "0203A1BC FF22F7C5"
                                   << QStringList{"@ hook: the bl that line 1 writes to 0x0203A1BC comes here (Thumb)",
                                                  ".thumb", "movs r0, #1"}
                                   << QStringList{};
    QTest::newRow("Thumb blx pair to ARM")
        << "0203A1BC EF24F7C5"
        << QStringList{"@ hook: the blx that line 1 writes to 0x0203A1BC comes here (ARM)", "mov r0, #1"}
        << QStringList{".thumb"};
    QTest::newRow("a write that is no call") << "0203A1BC 12345678" << QStringList{"bx lr"}
                                             << QStringList{".thumb"};
    QTest::newRow("a call that leaves the block")
        << "0203A1BC EB000000" << QStringList{"@ 0203A1BC EB000000 write the word 0xEB000000 to 0x0203A1BC: bl 0x0203A1C4", "bx lr"}
        << QStringList{".thumb"};
}

void TestImageDisassembler::hooks()
{
    QFETCH(QString, write);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const QString code = write + QStringLiteral("\nE2000000 00000010\nE12FFF1E 47702001\nE3A00001 E12FFF1E\n");
    const TDisassembly result = DisassembleListing(code.toStdString());
    QVERIFY2(result.Ok, result.Error.Message.c_str());
    const QStringList lines = Lines(result.Assembly);
    qsizetype at = -1;
    for (const QString& line : present) {
        const qsizetype next = lines.indexOf(line, at + 1);
        QVERIFY2(next > at, qPrintable(line + QLatin1String(" missing or out of order in:\n")
                                       + QString::fromStdString(result.Assembly)));
        at = next;
    }
    for (const QString& line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line + QLatin1String(" found in:\n") + QString::fromStdString(result.Assembly)));
    // Decoding starts at a hook only: without one, at the block's first byte.
    const bool hooked = !present.filter(QStringLiteral("@ hook")).isEmpty();
    QCOMPARE(QString::fromStdString(result.Assembly).contains(QLatin1String("@ hook")), hooked);
}

// Branches inside an E-type block get labels; one that leaves it shows its
// absolute target through the symbol of the block's address.
void TestImageDisassembler::copyBlockBranches()
{
    TImageDisassemblyOptions options;
    options.Address = 0x02000000;
    const std::string text = DisassembleImage(Image(QStringLiteral("E3A02000 E2822001 E3520010 BAFFFFFC EB000010 E12FFF1E")), options);
    const QStringList lines = Lines(text);
    QVERIFY2(lines.contains(QStringLiteral(".set block_1, . - 0x02000000 @ so that block_1 + ADDRESS is ADDRESS where "
                                           "the block runs")),
             text.c_str());
    QVERIFY2(lines.contains(QStringLiteral("loop_1:")), text.c_str());
    QVERIFY2(lines.contains(QStringLiteral("blt loop_1")), text.c_str());
    QVERIFY2(lines.contains(QStringLiteral("bl block_1 + 0x02000058")), text.c_str());
}

void TestImageDisassembler::actionReplayCodeWithoutAssembly()
{
    const TDisassembly result =
        DisassembleListing("Max Money (Select)\r\n94000130 FFFB0000\r\n0211C2F4 000F423F // 999999\r\nD2000000 00000000");
    QVERIFY(result.Ok);
    QCOMPARE(result.Blocks, 0);
    QCOMPARE(QString::fromStdString(result.Assembly),
             QStringLiteral("@ an Action Replay code without assembly: every line is kept as a comment\n"
                            "@ Max Money (Select)\n"
                            "@ 94000130 FFFB0000  if Select is held (keys at 0x04000130), up to D0/D2\n"
                            "@ 0211C2F4 000F423F  write the word 0x000F423F to 0x0211C2F4 (999999)\n"
                            "@ D2000000 00000000  end-code: ends every condition and loop, offset and stored value "
                            "back to 0\n"));
}

QTEST_APPLESS_MAIN(TestImageDisassembler)
#include "tst_imagedisassembler.moc"
