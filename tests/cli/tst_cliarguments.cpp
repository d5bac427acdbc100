#include "cli/CliArguments.h"

#include <QRegularExpression>
#include <QTest>

class TestCliArguments : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void rejects_data();
    void rejects();
    void maxSize_data();
    void maxSize();
    void placement_data();
    void placement();
    void switches_data();
    void switches();
    void helpNamesEveryOption_data();
    void helpNamesEveryOption();
};

void TestCliArguments::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QStringList>("files");

    const int compile = int(TCliArguments::TAction::Compile);
    const int help = int(TCliArguments::TAction::Help);
    const int version = int(TCliArguments::TAction::Version);

    QTest::newRow("nothing: standard input, ARDS") << QStringList{} << compile << int(csArdsStandard) << false
                                                   << QStringList{};
    QTest::newRow("style as next argument")
        << QStringList{"--style", "nitro-hax", "a.s"} << compile << int(csNitroHax) << false << QStringList{"a.s"};
    QTest::newRow("style after =") << QStringList{"--style=animal-crossing"} << compile << int(csAnimalCrossing)
                                   << false << QStringList{};
    QTest::newRow("ards by name") << QStringList{"--style", "ards", "x"} << compile << int(csArdsStandard) << false
                                  << QStringList{"x"};
    QTest::newRow("raw, dash and files in order")
        << QStringList{"b.s", "--style", "trainer-toolkit", "--raw", "-", "a.s"} << compile << int(csTrainerToolkit)
        << true << QStringList{"b.s", "-", "a.s"};
    QTest::newRow("last style wins") << QStringList{"--style", "ards", "--style=nitro-hax"} << compile
                                     << int(csNitroHax) << false << QStringList{};
    QTest::newRow("-- ends the options") << QStringList{"--", "--raw", "-x"} << compile << int(csArdsStandard)
                                         << false << QStringList{"--raw", "-x"};
    QTest::newRow("--help") << QStringList{"--help"} << help << int(csArdsStandard) << false << QStringList{};
    QTest::newRow("-h") << QStringList{"a.s", "-h"} << help << int(csArdsStandard) << false << QStringList{"a.s"};
    QTest::newRow("--version") << QStringList{"--version"} << version << int(csArdsStandard) << false
                               << QStringList{};
    QTest::newRow("help wins over version") << QStringList{"--help", "--version"} << help << int(csArdsStandard)
                                            << false << QStringList{};
}

void TestCliArguments::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(int, style);
    QFETCH(bool, raw);
    QFETCH(QStringList, files);

    const TCliArguments parsed = ParseCliArguments(arguments);
    QCOMPARE(parsed.Error, QString());
    QCOMPARE(int(parsed.Action), action);
    QCOMPARE(int(parsed.Style), style);
    QCOMPARE(parsed.Raw, raw);
    QCOMPARE(parsed.Files, files);
}

void TestCliArguments::rejects_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown long option") << QStringList{"--bogus", "a.s"} << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << QStringList{"-r"} << "unknown option '-r'";
    QTest::newRow("a long option with one dash") << QStringList{"-raw"} << "unknown option '-raw'";
    QTest::newRow("help letter among others") << QStringList{"-hx"} << "unknown option '-hx'";
    QTest::newRow("style without value") << QStringList{"a.s", "--style"} << "option '--style' needs a value";
    const QString styles = QStringLiteral(" (ards, animal-crossing, trainer-toolkit or nitro-hax)");
    QTest::newRow("style names are lower case")
        << QStringList{"--style", "ARDS"} << QString("unknown code style 'ARDS'" + styles);
    QTest::newRow("empty style") << QStringList{"--style="} << QString("unknown code style ''" + styles);
    QTest::newRow("caption is not a style name")
        << QStringList{"--style", "Nitro Hax"} << QString("unknown code style 'Nitro Hax'" + styles);
    QTest::newRow("unknown option after the files") << QStringList{"a.s", "--fast"} << "unknown option '--fast'";
    QTest::newRow("unknown option with a value") << QStringList{"--fast=1"} << "unknown option '--fast'";
    QTest::newRow("a switch given a value") << QStringList{"--raw=yes"} << "option '--raw' takes no value";
    QTest::newRow("max-size without value") << QStringList{"--max-size"} << "option '--max-size' needs a value";
}

void TestCliArguments::rejects()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QCOMPARE(ParseCliArguments(arguments).Error, error);
}

void TestCliArguments::maxSize_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("bytes");  // -1: not given
    QTest::addColumn<QString>("error");

    QTest::newRow("not given") << QStringList{"a.s"} << qint64(-1) << "";
    QTest::newRow("next argument") << QStringList{"--max-size", "4096", "a.s"} << qint64(4096) << "";
    QTest::newRow("after =") << QStringList{"--max-size=0"} << qint64(0) << "";
    QTest::newRow("beyond 32 bits") << QStringList{"--max-size=8589934592"} << qint64(8589934592LL) << "";
    QTest::newRow("no value") << QStringList{"--max-size"} << qint64(-1) << "option '--max-size' needs a value";
    QTest::newRow("a unit") << QStringList{"--max-size", "1M"} << qint64(-1) << "invalid size '1M' (a number of bytes)";
    QTest::newRow("negative") << QStringList{"--max-size=-1"} << qint64(-1) << "invalid size '-1' (a number of bytes)";
    QTest::newRow("sign") << QStringList{"--max-size=+5"} << qint64(-1) << "invalid size '+5' (a number of bytes)";
    QTest::newRow("empty") << QStringList{"--max-size="} << qint64(-1) << "invalid size '' (a number of bytes)";
}

void TestCliArguments::maxSize()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, bytes);
    QFETCH(QString, error);
    const TCliArguments parsed = ParseCliArguments(arguments);
    QCOMPARE(parsed.Error, error);
    if (error.isEmpty())
        QCOMPARE(parsed.MaxSize, bytes < 0 ? std::optional<qint64>() : std::optional<qint64>(bytes));
}

void TestCliArguments::placement_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("placement");  // as the settings read back
    QTest::addColumn<QString>("error");

    QTest::newRow("none") << QStringList{"a.s"} << "" << "";
    QTest::newRow("at, cpu, hook as next arguments")
        << QStringList{"--at", "0x02300000", "--cpu", "arm7", "--hook", "0x0203A1BC", "a.s"}
        << "at 0x02300000; cpu ARM7; hook 0x0203A1BC" << "";
    QTest::newRow("after =, a Thumb hook, the replaced instruction")
        << QStringList{"--at=0x02300000", "--thumb-hook=0x0203A1BE", "--replaces", "add r0, r0, #1"}
        << "at 0x02300000; thumb-hook 0x0203A1BE; replaces add r0, r0, #1" << "";
    QTest::newRow("defsym repeated, in order")
        << QStringList{"--defsym", "a=1", "--defsym=b=0x20"} << "defsym a=1; defsym b=0x20" << "";
    QTest::newRow("the last hook counts") << QStringList{"--hook", "0x0203A1BC", "--thumb-hook", "0x0203A1C2"}
                                          << "thumb-hook 0x0203A1C2" << "";
    QTest::newRow("address with a leading zero") << QStringList{"--at", "02300000"} << ""
                                                 << "invalid address '02300000' (hexadecimal as 0x02300000, or decimal)";
    QTest::newRow("no address") << QStringList{"--hook"} << "" << "option '--hook' needs a value";
    QTest::newRow("unknown cpu") << QStringList{"--cpu=arm11"} << "" << "unknown CPU 'arm11' (arm9 or arm7)";
    QTest::newRow("defsym without value")
        << QStringList{"--defsym", "game"} << ""
        << "invalid symbol definition 'game' (NAME=VALUE, such as game_func=0x0203A1BC)";
    QTest::newRow("empty replaces") << QStringList{"--replaces="} << "" << "option '--replaces' needs the game's instruction";
    QTest::newRow("an option that only starts like one") << QStringList{"--atx"} << "" << "unknown option '--atx'";
}

void TestCliArguments::placement()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, placement);
    QFETCH(QString, error);
    const TCliArguments parsed = ParseCliArguments(arguments);
    QCOMPARE(parsed.Error, error);
    if (!error.isEmpty())
        return;
    const TPlacementSettings& s = parsed.Placement;
    QStringList parts;
    if (s.Address)
        parts << QStringLiteral("at %1").arg(QString::fromStdString(HexAddress(*s.Address)));
    if (s.Cpu)
        parts << QStringLiteral("cpu %1").arg(QString::fromLatin1(CpuName(*s.Cpu)));
    if (s.HookSite)
        parts << QStringLiteral("%1 %2")
                     .arg(s.HookState == TInstructionSet::Arm ? QStringLiteral("hook") : QStringLiteral("thumb-hook"),
                          QString::fromStdString(HexAddress(*s.HookSite)));
    if (s.Replaced)
        parts << QStringLiteral("replaces %1").arg(QString::fromStdString(*s.Replaced));
    for (const TDefinedSymbol& symbol : s.Symbols)
        parts << QStringLiteral("defsym %1=%2").arg(QString::fromStdString(symbol.Name), QString::fromStdString(symbol.Value));
    QCOMPARE(parts.join(QStringLiteral("; ")), placement);
}

void TestCliArguments::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("action");

    const int compile = int(TCliArguments::TAction::Compile);
    const int disassemble = int(TCliArguments::TAction::Disassemble);
    const int help = int(TCliArguments::TAction::Help);
    QTest::newRow("none") << QStringList{"a.s"} << false << false << compile;
    QTest::newRow("strict") << QStringList{"--strict", "a.s"} << false << true << compile;
    QTest::newRow("strict and raw, twice") << QStringList{"--raw", "--strict", "a.s", "--strict", "--raw"} << true
                                           << true << compile;
    QTest::newRow("disassemble") << QStringList{"--disassemble", "code.txt"} << false << false << disassemble;
    QTest::newRow("help wins over disassemble") << QStringList{"--disassemble", "-h"} << false << false << help;
    QTest::newRow("after -- a switch is a file") << QStringList{"--", "--strict"} << false << false << compile;
}

void TestCliArguments::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, raw);
    QFETCH(bool, strict);
    QFETCH(int, action);
    const TCliArguments parsed = ParseCliArguments(arguments);
    QCOMPARE(parsed.Error, QString());
    QCOMPARE(parsed.Raw, raw);
    QCOMPARE(parsed.Strict, strict);
    QCOMPARE(int(parsed.Action), action);
}

// What the parser takes, the help lists, and the usage lines show: the three
// come from one table and cannot drift apart.
void TestCliArguments::helpNamesEveryOption_data()
{
    QTest::addColumn<QString>("option");        // as the help lists it
    QTest::addColumn<QStringList>("arguments"); // a command line that uses it
    QTest::addColumn<QString>("inUsage");       // how the usage lines show it; empty: not there

    QTest::newRow("--style") << "--style STYLE" << QStringList{"--style", "ards"}
                             << "[--style ards|animal-crossing|trainer-toolkit|nitro-hax]";
    QTest::newRow("--max-size") << "--max-size BYTES" << QStringList{"--max-size", "10"} << "[--max-size BYTES]";
    QTest::newRow("--raw") << "--raw" << QStringList{"--raw"} << "[--raw]";
    QTest::newRow("--strict") << "--strict" << QStringList{"--strict"} << "[--strict]";
    QTest::newRow("--disassemble") << "--disassemble" << QStringList{"--disassemble"}
                                   << "vendrel-cli --disassemble [--thumb] [FILE...]";
    QTest::newRow("--thumb") << "--thumb" << QStringList{"--disassemble", "--thumb"} << "[--thumb]";
    QTest::newRow("--at") << "--at ADDRESS" << QStringList{"--at", "0x02300000"} << "vendrel-cli --at ADDRESS";
    QTest::newRow("--cpu") << "--cpu CPU" << QStringList{"--cpu", "arm7"} << "[--cpu arm9|arm7]";
    QTest::newRow("--hook") << "--hook ADDRESS" << QStringList{"--hook", "0x0203A1BC"} << "[--hook ADDRESS]";
    QTest::newRow("--thumb-hook") << "--thumb-hook ADDRESS" << QStringList{"--thumb-hook", "0x0203A1BE"}
                                  << "[--thumb-hook ADDRESS]";
    QTest::newRow("--replaces") << "--replaces TEXT" << QStringList{"--replaces", "mov r0, r4"} << QString();
    QTest::newRow("--defsym") << "--defsym NAME=VALUE" << QStringList{"--defsym", "f=0x02001000"}
                              << "[--defsym NAME=VALUE]...";
    QTest::newRow("--list") << "--list CHEATFILE" << QStringList{"--list", "a.mch"} << "vendrel-cli --list CHEATFILE";
    QTest::newRow("--into") << "--into CHEATFILE" << QStringList{"--into", "a.mch", "--game", "ABCE", "--name", "A"}
                            << "--into CHEATFILE";
    QTest::newRow("--game") << "--game ID" << QStringList{"--disassemble", "a.mch", "--game", "ABCE"} << "--game ID";
    QTest::newRow("--rom") << "--rom GAME.nds" << QStringList{"--into", "a.dat", "--rom", "g.nds", "--name", "A"}
                           << "--rom GAME.nds";
    QTest::newRow("--code") << "--code NAME" << QStringList{"--disassemble", "a.mch", "--game", "ABCE", "--code", "A"}
                            << "[--code NAME]";
    QTest::newRow("--name") << "--name NAME" << QStringList{"--into", "a.mch", "--game", "ABCE", "--name", "A"}
                            << "--name NAME";
    QTest::newRow("--folder") << "--folder NAME"
                              << QStringList{"--into", "a.mch", "--game", "ABCE", "--name", "A", "--folder", "F"}
                              << "[--folder NAME]";
    QTest::newRow("--help") << "-h, --help" << QStringList{"--help"} << QString();
    QTest::newRow("--version") << "--version" << QStringList{"--version"} << QString();
}

void TestCliArguments::helpNamesEveryOption()
{
    QFETCH(QString, option);
    QFETCH(QStringList, arguments);
    QFETCH(QString, inUsage);

    QCOMPARE(ParseCliArguments(arguments).Error, QString());
    const QRegularExpression listed(QStringLiteral("\n  ") + QRegularExpression::escape(option) + QStringLiteral("[ \n]"));
    QVERIFY2(CliHelp().contains(listed), qPrintable(CliHelp()));
    if (!inUsage.isEmpty())
        QVERIFY2(CliUsage().contains(inUsage), qPrintable(CliUsage()));
    QVERIFY(CliHelp().startsWith(CliUsage()));
    for (const QString& line : CliHelp().split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
