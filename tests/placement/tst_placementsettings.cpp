// The placement settings at the top of a source and on the command line.

#include "placement/Placement.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<std::uint32_t>)

namespace {

QString Describe(const TSourceSettings& read)
{
    QStringList parts;
    const TPlacementSettings& s = read.Settings;
    if (s.Address)
        parts << QStringLiteral("at %1").arg(QString::fromStdString(HexAddress(*s.Address)));
    if (s.Cpu)
        parts << QStringLiteral("cpu %1").arg(QString::fromLatin1(CpuName(*s.Cpu)));
    if (s.HookSite)
        parts << QStringLiteral("%1 %2")
                     .arg(s.HookState == TInstructionSet::Arm ? QStringLiteral("hook") : QStringLiteral("thumb-hook"),
                          QString::fromStdString(HexAddress(*s.HookSite)));
    if (s.Replaced)
        parts << QStringLiteral("replaces [%1]").arg(QString::fromStdString(*s.Replaced));
    for (const TDefinedSymbol& symbol : s.Symbols)
        parts << QStringLiteral("defsym %1=%2").arg(QString::fromStdString(symbol.Name), QString::fromStdString(symbol.Value));
    for (const TSettingError& error : read.Errors)
        parts << QStringLiteral("line %1: %2").arg(error.Line).arg(QString::fromStdString(error.Text));
    return parts.join(QStringLiteral("; "));
}

}  // namespace

class TestPlacementSettings : public QObject {
    Q_OBJECT

private slots:
    void readsTheTopOfASource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("read");

        QTest::newRow("no settings") << "mov r0, #1\nbx lr" << "";
        QTest::newRow("one line") << "@ vendrel: at 0x02300000 cpu arm9 hook 0x0203A1BC\nbx lr"
                                  << "at 0x02300000; cpu ARM9; hook 0x0203A1BC";
        QTest::newRow("several lines, comments and blanks between")
            << "@ A routine for the game\n\n@ vendrel: at 0x02300000\n  @vendrel: thumb-hook 0x0203A1BE\n"
               "// vendrel: cpu ARM7\n@ vendrel: replaces ldr r0, [r4, #8]\n.thumb\nbx lr"
            << "at 0x02300000; cpu ARM7; thumb-hook 0x0203A1BE; replaces [ldr r0, [r4, #8]]";
        QTest::newRow("upper-case marker and keys, decimal address")
            << "@ VENDREL: AT 36700160 CPU Arm9\nbx lr" << "at 0x02300000; cpu ARM9";
        QTest::newRow("defsym, repeated") << "@ vendrel: defsym game_update=0x0203A1C0 defsym .L_x=16\n"
                                          << "defsym game_update=0x0203A1C0; defsym .L_x=16";
        QTest::newRow("other comments are no settings") << "@ vendrel at 0x02300000\n@ see vendrel: docs\nbx lr" << "";
        QTest::newRow("a setting below the first statement")
            << "@ vendrel: at 0x02300000\nbx lr\n@ vendrel: hook 0x0203A1BC"
            << "at 0x02300000; line 3: placement settings belong at the top of the file, before the first statement";
        QTest::newRow("unknown key") << "@ vendrel: at 0x02300000 place 4"
                                     << "at 0x02300000; line 1: unknown setting `place' (at, cpu, hook, thumb-hook, "
                                        "defsym or replaces)";
        QTest::newRow("key without its value") << "\n@ vendrel: at" << "line 2: `at' needs a value";
        QTest::newRow("an address with a leading zero")
            << "@ vendrel: at 02300000" << "line 1: `02300000' is no address (write hexadecimal as 0x02300000)";
        QTest::newRow("an address beyond 32 bits")
            << "@ vendrel: at 0x123456789" << "line 1: `0x123456789' is no address (write hexadecimal as 0x02300000)";
        QTest::newRow("unknown cpu") << "@ vendrel: cpu arm11" << "line 1: unknown CPU `arm11' (arm9 or arm7)";
        QTest::newRow("at twice") << "@ vendrel: at 0x02300000\n@ vendrel: at 0x02300004"
                                  << "at 0x02300000; line 2: `at' is given twice";
        QTest::newRow("two hooks") << "@ vendrel: hook 0x0203A1BC thumb-hook 0x0203A1C0"
                                   << "hook 0x0203A1BC; line 1: only one hook is given per code";
        QTest::newRow("bad defsym") << "@ vendrel: defsym 1x=4"
                                    << "line 1: `1x=4' is no NAME=VALUE (defsym game_func=0x0203A1BC)";
        QTest::newRow("replaces without text") << "@ vendrel: replaces  "
                                               << "line 1: `replaces' needs the game's instruction after it";
        QTest::newRow("a block comment before the settings")
            << "/* A routine\n   for the game */\n@ vendrel: at 0x02300000\nbx lr" << "at 0x02300000";
        QTest::newRow("a one-line block comment between settings")
            << "@ vendrel: at 0x02300000\n/* note */\n@ vendrel: cpu arm7\nbx lr" << "at 0x02300000; cpu ARM7";
        QTest::newRow("a statement after a block comment ends the top")
            << "/* note */ mov r0, #1\n@ vendrel: at 0x02300000"
            << "line 2: placement settings belong at the top of the file, before the first statement";
                QTest::newRow("CR LF line ends") << "@ vendrel: at 0x02300000\r\n@ vendrel: cpu arm7\r\nbx lr"
                                         << "at 0x02300000; cpu ARM7";
    }
    void readsTheTopOfASource()
    {
        QFETCH(QString, source);
        QFETCH(QString, read);
        const std::string text = source.toStdString();
        QCOMPARE(Describe(ReadPlacementSettings(text)), read);
    }

    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::uint32_t>>("address");
        QTest::newRow("hex") << "0x0203a1BC" << std::optional<std::uint32_t>(0x0203A1BC);
        QTest::newRow("upper X") << "0X10" << std::optional<std::uint32_t>(16);
        QTest::newRow("decimal") << "4096" << std::optional<std::uint32_t>(4096);
        QTest::newRow("zero") << "0" << std::optional<std::uint32_t>(0);
        QTest::newRow("largest") << "0xFFFFFFFF" << std::optional<std::uint32_t>(0xFFFFFFFF);
        QTest::newRow("decimal beyond 32 bits") << "4294967296" << std::optional<std::uint32_t>();
        QTest::newRow("leading zero") << "0203A1BC" << std::optional<std::uint32_t>();
        QTest::newRow("bare 0x") << "0x" << std::optional<std::uint32_t>();
        QTest::newRow("sign") << "-4" << std::optional<std::uint32_t>();
        QTest::newRow("hex digits without 0x") << "2300000A" << std::optional<std::uint32_t>();
    }
    void parsesAddresses()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::uint32_t>, address);
        QCOMPARE(ParseAddress(text.toStdString()), address);
    }

    // The command line over the file, setting by setting, and what makes no placement.
    void resolvesThePlacement_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("placement");

        QTest::newRow("nothing: not placed") << "" << "" << "not placed";
        QTest::newRow("defsym alone: not placed, symbol kept") << "@ vendrel: defsym a=1" << "defsym b=2"
                                                               << "not placed; a=1 b=2";
        QTest::newRow("file only, cpu defaults to arm9") << "@ vendrel: at 0x02300000" << ""
                                                         << "0x02300000 ARM9";
        QTest::newRow("command line address over the file's")
            << "@ vendrel: at 0x02300000 cpu arm7 hook 0x0203A1BC" << "at 0x02310000"
            << "0x02310000 ARM7 hook ARM 0x0203A1BC";
        QTest::newRow("command line cpu over the file's") << "@ vendrel: at 0x02300000 cpu arm7" << "cpu arm9"
                                                          << "0x02300000 ARM9";
        QTest::newRow("command line places a file without settings") << "" << "at 0x037F8000 cpu arm7"
                                                                    << "0x037F8000 ARM7";
        QTest::newRow("command line hook over the file's, replaced text kept")
            << "@ vendrel: at 0x02300000 hook 0x0203A1BC\n@ vendrel: replaces add r0, r0, #1"
            << "thumb-hook 0x0203A1C2" << "0x02300000 ARM9 hook Thumb 0x0203A1C2 [add r0, r0, #1]";
        QTest::newRow("hook without address") << "@ vendrel: hook 0x0203A1BC" << ""
                                              << "error: a hook needs a placement: at ADDRESS";
        QTest::newRow("cpu without address") << "" << "cpu arm7" << "error: cpu needs a placement: at ADDRESS";
        QTest::newRow("replaces without hook") << "@ vendrel: at 0x02300000 replaces mov r0, r1" << ""
                                               << "error: replaces names the instruction of a hook, and none is given";
        QTest::newRow("address not a multiple of 4") << "" << "at 0x02300002"
                                                     << "error: the code's address 0x02300002 is not a multiple of 4";
        QTest::newRow("address beyond the E code")
            << "" << "at 0x10000000"
            << "error: the code's address 0x10000000 is beyond what a code can write (below 0x10000000)";
        QTest::newRow("ARM hook site not a multiple of 4")
            << "" << "at 0x02300000 hook 0x0203A1BE" << "error: the ARM hook site 0x0203A1BE is not a multiple of 4";
        QTest::newRow("Thumb hook site on a halfword") << "" << "at 0x02300000 thumb-hook 0x0203A1BE"
                                                       << "0x02300000 ARM9 hook Thumb 0x0203A1BE";
        QTest::newRow("Thumb hook site odd") << "" << "at 0x02300000 thumb-hook 0x0203A1BF"
                                             << "error: the Thumb hook site 0x0203A1BF is not a multiple of 2";
    }
    void resolvesThePlacement()
    {
        QFETCH(QString, file);
        QFETCH(QString, commandLine);
        QFETCH(QString, placement);

        const TSourceSettings fromFile = ReadPlacementSettings(file.toStdString());
        QVERIFY(fromFile.Errors.empty());
        // The command line's options, written as a settings line.
        const TSourceSettings fromCommandLine =
            ReadPlacementSettings(commandLine.isEmpty() ? std::string() : "@ vendrel: " + commandLine.toStdString());
        QVERIFY(fromCommandLine.Errors.empty());

        std::string error;
        const TPlacement resolved = ResolvePlacement(fromFile.Settings, fromCommandLine.Settings, error);
        QString described;
        if (!error.empty()) {
            described = QStringLiteral("error: ") + QString::fromStdString(error);
        } else if (!resolved.Placed) {
            described = QStringLiteral("not placed");
        } else {
            described = QString::fromStdString(HexAddress(resolved.Address)) + QLatin1Char(' ')
                        + QString::fromLatin1(CpuName(resolved.Cpu));
            if (resolved.Hook) {
                described += QStringLiteral(" hook %1 %2")
                                 .arg(resolved.Hook->State == TInstructionSet::Arm ? QStringLiteral("ARM")
                                                                                   : QStringLiteral("Thumb"),
                                      QString::fromStdString(HexAddress(resolved.Hook->Site)));
                if (!resolved.Hook->Replaced.empty())
                    described += QStringLiteral(" [%1]").arg(QString::fromStdString(resolved.Hook->Replaced));
            }
        }
        if (error.empty() && !resolved.Symbols.empty()) {
            QStringList symbols;
            for (const TDefinedSymbol& symbol : resolved.Symbols)
                symbols << QString::fromStdString(symbol.Name + "=" + symbol.Value);
            described += QStringLiteral("; ") + symbols.join(QLatin1Char(' '));
        }
        QCOMPARE(described, placement);
    }
};

QTEST_APPLESS_MAIN(TestPlacementSettings)
#include "tst_placementsettings.moc"
