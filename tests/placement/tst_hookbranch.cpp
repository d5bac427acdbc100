// The hook's call, checked against the installed binutils: the same
// instruction assembled and linked at the hook site, read back with objdump.

#include "placement/HookBranch.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TInstructionSet)
Q_DECLARE_METATYPE(TCpu)

namespace {

struct TReference {
    QString error;         // what went wrong running the tools
    QStringList encoding;  // "ebf4e86c", or "f53a", "f8dc" for a Thumb pair
    QString text;          // "bl\t2300000 <entry>"
};

QString Run(const QString& tool, const QStringList& arguments, const QString& directory, bool* ok)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-") + tool), arguments);
    *ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll());
}

// `instruction entry` at `site`, in the site's state, with `entry` a function
// of `entryState` at `entryAddress`; objdump's line for the site.
TReference Reference(const QString& instruction, std::uint32_t site, TInstructionSet siteState,
                     std::uint32_t entryAddress, TInstructionSet entryState, TCpu cpu)
{
    TReference reference;
    QTemporaryDir dir;
    const auto state = [](TInstructionSet set) { return set == TInstructionSet::Arm ? ".arm" : ".thumb"; };
    const QString source = QStringLiteral(".text\n%1\n%2 entry\n.section .entry,\"ax\"\n%3\n.type entry, %function\n"
                                          "entry: bx lr\n")
                               .arg(QLatin1String(state(siteState)), instruction, QLatin1String(state(entryState)));
    QFile file(dir.filePath(QStringLiteral("ref.s")));
    if (!file.open(QIODevice::WriteOnly) || file.write(source.toLatin1()) < 0) {
        reference.error = QStringLiteral("cannot write ref.s");
        return reference;
    }
    file.close();
    const QString cpuOption = cpu == TCpu::Arm9 ? QStringLiteral("-mcpu=arm946e-s") : QStringLiteral("-mcpu=arm7tdmi");
    bool ok = false;
    QString printed = Run(QStringLiteral("as"), {cpuOption, QStringLiteral("-o"), QStringLiteral("ref.o"),
                                                 QStringLiteral("ref.s")}, dir.path(), &ok);
    if (!ok) {
        reference.error = QStringLiteral("as: ") + printed;
        return reference;
    }
    const auto hex = [](std::uint32_t value) { return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')); };
    printed = Run(QStringLiteral("ld"), {QStringLiteral("--use-blx"), QStringLiteral("-e"), QStringLiteral("0"),
                                         QStringLiteral("-Ttext=") + hex(site),
                                         QStringLiteral("--section-start=.entry=") + hex(entryAddress),
                                         QStringLiteral("-o"), QStringLiteral("ref.elf"), QStringLiteral("ref.o")},
                  dir.path(), &ok);
    if (!ok) {
        reference.error = QStringLiteral("ld: ") + printed;
        return reference;
    }
    printed = Run(QStringLiteral("objdump"), {QStringLiteral("-d"), QStringLiteral("ref.elf")}, dir.path(), &ok);
    const QRegularExpression siteLine(QStringLiteral("^ *%1:\\t([0-9a-f ]+?) *\\t(.*)$").arg(site, 0, 16),
                                      QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = siteLine.match(printed);
    if (!ok || !match.hasMatch()) {
        reference.error = QStringLiteral("objdump: ") + printed;
        return reference;
    }
    reference.encoding = match.captured(1).split(QLatin1Char(' '));
    reference.text = match.captured(2);
    return reference;
}

// The call's writes as objdump shows the same bytes: one word, or two halfwords.
QStringList Encoding(const THookCall& call, TInstructionSet siteState)
{
    QStringList parts;
    const auto hex = [](std::uint32_t value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')); };
    for (const TMemoryWrite& write : call.Writes) {
        if (siteState == TInstructionSet::Arm)
            parts << hex(write.Value, 8);
        else if (write.Bits == 32)
            parts << hex(write.Value & 0xFFFF, 4) << hex(write.Value >> 16, 4);
        else
            parts << hex(write.Value, 4);
    }
    return parts;
}

}  // namespace

class TestHookBranch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char* tool : {"as", "ld", "objdump"})
            if (QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-") + QLatin1String(tool)).isEmpty())
                QSKIP("the binutils for ARM are not installed");
    }

    void matchesTheLinker_data()
    {
        QTest::addColumn<std::uint32_t>("site");
        QTest::addColumn<TInstructionSet>("siteState");
        QTest::addColumn<std::uint32_t>("entry");
        QTest::addColumn<TInstructionSet>("entryState");
        QTest::addColumn<TCpu>("cpu");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<int>("writes");  // 32-bit writes count 1, 16-bit ones too

        const TInstructionSet arm = TInstructionSet::Arm;
        const TInstructionSet thumb = TInstructionSet::Thumb;
        QTest::newRow("ARM to ARM, forward") << 0x0203A1BCu << arm << 0x02300000u << arm << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("ARM to ARM, backward") << 0x02380000u << arm << 0x02300000u << arm << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("ARM to ARM on the ARM7") << 0x037F9000u << arm << 0x037F8000u << arm << TCpu::Arm7 << "bl" << 1;
        QTest::newRow("ARM to ARM, farthest forward")
            << 0x02000000u << arm << 0x02000000u + 8 + 0x01FFFFFCu << arm << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("ARM to ARM, farthest back")
            << 0x04000000u << arm << 0x04000000u + 8 - 0x02000000u << arm << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("ARM to Thumb") << 0x0203A1BCu << arm << 0x02300000u << thumb << TCpu::Arm9 << "blx" << 1;
        QTest::newRow("ARM to Thumb, backward") << 0x02380000u << arm << 0x02300004u << thumb << TCpu::Arm9 << "blx" << 1;
        QTest::newRow("Thumb to Thumb, word-aligned site")
            << 0x0203A1BCu << thumb << 0x02000000u << thumb << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("Thumb to Thumb, halfword site")
            << 0x0203A1BEu << thumb << 0x02000000u << thumb << TCpu::Arm9 << "bl" << 2;
        QTest::newRow("Thumb to Thumb, forward on the ARM7")
            << 0x037F8002u << thumb << 0x03800000u << thumb << TCpu::Arm7 << "bl" << 2;
        QTest::newRow("Thumb to Thumb, farthest forward")
            << 0x02000000u << thumb << 0x02000000u + 4 + 0x003FFFFCu << thumb << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("Thumb to Thumb, farthest back")
            << 0x02400000u << thumb << 0x02400000u + 4 - 0x00400000u << thumb << TCpu::Arm9 << "bl" << 1;
        QTest::newRow("Thumb to ARM, word-aligned site")
            << 0x0203A1BCu << thumb << 0x02000000u << arm << TCpu::Arm9 << "blx" << 1;
        QTest::newRow("Thumb to ARM, halfword site")
            << 0x0203A1BEu << thumb << 0x02000000u << arm << TCpu::Arm9 << "blx" << 2;
        QTest::newRow("Thumb to ARM, halfword site, forward")
            << 0x0201FFFEu << thumb << 0x02300000u << arm << TCpu::Arm9 << "blx" << 2;
    }
    void matchesTheLinker()
    {
        QFETCH(std::uint32_t, site);
        QFETCH(TInstructionSet, siteState);
        QFETCH(std::uint32_t, entry);
        QFETCH(TInstructionSet, entryState);
        QFETCH(TCpu, cpu);
        QFETCH(QString, instruction);
        QFETCH(int, writes);

        const THookCall call = MakeHookCall({site, siteState, {}}, entry, entryState, cpu);
        QCOMPARE(QString::fromStdString(call.Error), QString());
        QCOMPARE(int(call.Writes.size()), writes);
        for (const TMemoryWrite& write : call.Writes)
            QVERIFY(write.Address == site || write.Address == site + 2);
        const std::string shown = instruction.toStdString() + " " + HexAddress(entryState == TInstructionSet::Thumb ? entry | 1 : entry);
        QCOMPARE(QString::fromStdString(call.Instruction), QString::fromStdString(shown));

        const TReference reference = Reference(instruction, site, siteState, entry, entryState, cpu);
        QCOMPARE(reference.error, QString());
        QCOMPARE(Encoding(call, siteState), reference.encoding);
        // objdump reads the bytes as the call to the entry itself, no veneer between.
        QVERIFY2(reference.text.startsWith(instruction + QLatin1Char('\t')), qPrintable(reference.text));
        QVERIFY2(reference.text.contains(QStringLiteral("%1 <entry>").arg(entry, 0, 16)), qPrintable(reference.text));
    }

    void refusesWhatCannotBeCalled_data()
    {
        QTest::addColumn<std::uint32_t>("site");
        QTest::addColumn<TInstructionSet>("siteState");
        QTest::addColumn<std::uint32_t>("entry");
        QTest::addColumn<TInstructionSet>("entryState");
        QTest::addColumn<TCpu>("cpu");
        QTest::addColumn<QString>("error");

        const TInstructionSet arm = TInstructionSet::Arm;
        const TInstructionSet thumb = TInstructionSet::Thumb;
        QTest::newRow("ARM, one word beyond forward")
            << 0x02000000u << arm << 0x02000000u + 8 + 0x02000000u << arm << TCpu::Arm9
            << "the hook at 0x02000000 cannot reach the code at 0x04000008: an ARM call reaches 32 MiB from its site";
        QTest::newRow("ARM, one word beyond back")
            << 0x04000000u << arm << 0x04000000u + 8 - 0x02000004u << arm << TCpu::Arm9
            << "the hook at 0x04000000 cannot reach the code at 0x02000004: an ARM call reaches 32 MiB from its site";
        QTest::newRow("Thumb pair, main RAM to the ARM7's")
            << 0x0203A1BEu << thumb << 0x037F8000u << thumb << TCpu::Arm7
            << "the hook at 0x0203A1BE cannot reach the code at 0x037F8000: a Thumb call reaches 4 MiB from its site";
        QTest::newRow("Thumb pair, one halfword beyond forward")
            << 0x02000000u << thumb << 0x02000000u + 4 + 0x00400000u << thumb << TCpu::Arm9
            << "the hook at 0x02000000 cannot reach the code at 0x02400004: a Thumb call reaches 4 MiB from its site";
        QTest::newRow("ARM site, Thumb entry, on the ARM7")
            << 0x037F9000u << arm << 0x037F8000u << thumb << TCpu::Arm7
            << "the hook at 0x037F9000 is ARM code and the code at 0x037F8000 starts in Thumb state: that takes a "
               "blx, which the ARM7 does not have";
        QTest::newRow("Thumb site, ARM entry, on the ARM7")
            << 0x037F9002u << thumb << 0x037F8000u << arm << TCpu::Arm7
            << "the hook at 0x037F9002 is Thumb code and the code at 0x037F8000 starts in ARM state: that takes a "
               "blx, which the ARM7 does not have";
    }
    void refusesWhatCannotBeCalled()
    {
        QFETCH(std::uint32_t, site);
        QFETCH(TInstructionSet, siteState);
        QFETCH(std::uint32_t, entry);
        QFETCH(TInstructionSet, entryState);
        QFETCH(TCpu, cpu);
        QFETCH(QString, error);

        const THookCall call = MakeHookCall({site, siteState, {}}, entry, entryState, cpu);
        QCOMPARE(QString::fromStdString(call.Error), error);
        QVERIFY(call.Writes.empty());
    }
};

QTEST_APPLESS_MAIN(TestHookBranch)
#include "tst_hookbranch.moc"
