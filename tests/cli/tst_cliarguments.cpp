#include "cli/CliArguments.h"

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
    QTest::newRow("style without value") << QStringList{"a.s", "--style"} << "option '--style' needs a value";
    const QString styles = QStringLiteral(" (ards, animal-crossing, trainer-toolkit or nitro-hax)");
    QTest::newRow("style names are lower case")
        << QStringList{"--style", "ARDS"} << QString("unknown code style 'ARDS'" + styles);
    QTest::newRow("empty style") << QStringList{"--style="} << QString("unknown code style ''" + styles);
    QTest::newRow("caption is not a style name")
        << QStringList{"--style", "Nitro Hax"} << QString("unknown code style 'Nitro Hax'" + styles);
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

QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
