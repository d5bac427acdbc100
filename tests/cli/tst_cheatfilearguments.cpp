// The cheat-file options of vendrel-cli's command line, parsed: which command
// they make, what they fill in, and the combinations that are refused.

#include "cli/CliArguments.h"

#include <QTest>

Q_DECLARE_METATYPE(TCliArguments::TAction)

class TestCheatFileArguments : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void refused_data();
    void refused();
};

void TestCheatFileArguments::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TCliArguments::TAction>("action");
    QTest::addColumn<QString>("cheatFile");
    QTest::addColumn<QStringList>("gameRomNameFolder");
    using A = TCliArguments::TAction;
    QTest::newRow("--list") << QStringList{"--list", "usrcheat.dat"} << A::ListCheats << "usrcheat.dat"
                            << QStringList{"", "", "", ""};
    QTest::newRow("--list=FILE") << QStringList{"--list=a.mch"} << A::ListCheats << "a.mch" << QStringList{"", "", "", ""};
    QTest::newRow("--into with --game, --name, --folder")
        << QStringList{"code.s", "--into", "cheats.xml", "--game", "ABCE", "--name", "Moon Jump", "--folder", "Speed"}
        << A::IntoCheatFile << "cheats.xml" << QStringList{"ABCE", "", "Moon Jump", "Speed"};
    QTest::newRow("--into with --rom, from standard input")
        << QStringList{"--into=x.dat", "--rom=game.nds", "--name=Run"} << A::IntoCheatFile << "x.dat"
        << QStringList{"", "game.nds", "Run", ""};
    QTest::newRow("--disassemble of a cheat file")
        << QStringList{"--disassemble", "x.dct", "--game", "ABCE", "--code", "Run"} << A::Disassemble << "x.dct"
        << QStringList{"ABCE", "", "Run", ""};
    QTest::newRow("--disassemble of listings is unchanged")
        << QStringList{"--disassemble", "code.txt"} << A::Disassemble << "" << QStringList{"", "", "", ""};
    QTest::newRow("--help wins") << QStringList{"--into", "x.mch", "--help"} << A::Help << "x.mch"
                                 << QStringList{"", "", "", ""};
}

void TestCheatFileArguments::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(TCliArguments::TAction, action);
    QFETCH(QString, cheatFile);
    QFETCH(QStringList, gameRomNameFolder);
    const TCliArguments parsed = ParseCliArguments(arguments);
    QVERIFY2(parsed.Error.isEmpty(), qPrintable(parsed.Error));
    QCOMPARE(parsed.Action, action);
    QCOMPARE(parsed.CheatFile, cheatFile);
    QCOMPARE((QStringList{parsed.GameId, parsed.RomFile, parsed.CodeName, parsed.Folder}), gameRomNameFolder);
}

void TestCheatFileArguments::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("--list without a file") << QStringList{"--list"} << "option '--list' needs a value";
    QTest::newRow("--list with another file") << QStringList{"--list", "a.mch", "b.s"} << "'--list' takes one cheat file";
    QTest::newRow("--list and --into") << QStringList{"--list", "a.mch", "--into", "b.mch"} << "cannot be used with";
    QTest::newRow("--into without --name") << QStringList{"c.s", "--into", "a.mch", "--game", "ABCE"}
                                           << "'--into' needs '--name NAME'";
    QTest::newRow("--into without a game") << QStringList{"c.s", "--into", "a.mch", "--name", "A"}
                                           << "'--into' needs '--game ID' or '--rom GAME.nds'";
    QTest::newRow("--into of two files") << QStringList{"a.s", "b.s", "--into", "a.mch", "--game", "ABCE", "--name", "A"}
                                         << "'--into' compiles one file";
    QTest::newRow("--disassemble of two cheat files")
        << QStringList{"--disassemble", "a.mch", "b.mch", "--game", "ABCE"} << "takes one cheat file";
    QTest::newRow("--disassemble with --code and no game") << QStringList{"--disassemble", "a.mch", "--code", "A"}
                                                           << "with '--game ID'";
    QTest::newRow("--folder with --disassemble")
        << QStringList{"--disassemble", "a.mch", "--game", "ABCE", "--folder", "F"} << "'--folder' goes with '--into'";
    QTest::newRow("--game with a compile") << QStringList{"c.s", "--game", "ABCE"} << "go with '--list'";
}

void TestCheatFileArguments::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TCliArguments parsed = ParseCliArguments(arguments);
    QVERIFY2(parsed.Error.contains(error), qPrintable(parsed.Error));
}

QTEST_GUILESS_MAIN(TestCheatFileArguments)
#include "tst_cheatfilearguments.moc"
