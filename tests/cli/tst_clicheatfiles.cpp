// vendrel-cli's cheat-file commands run as a real process: a compiled code put
// into each format (made when missing, then replaced), --list, --disassemble
// of a code from the file, the game read from a header-only ROM, and files
// that are broken, or codes that do not compile, leaving the file as it was.

#include "CheatFileFixtures.h"
#include "CliProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestCliCheatFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void intoListAndDisassemble_data();
    void intoListAndDisassemble();
    void leavesTheFileAsItWas_data();
    void leavesTheFileAsItWas();
    void badCommandLines_data();
    void badCommandLines();

private:
    TCliResult Run(const QStringList& arguments);
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestCliCheatFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(VENDREL_CLI_PATH)).isExecutable());
    QVERIFY(WriteFile(Path(QStringLiteral("jump.s")), "mov r0, #1\nbx lr\n"));
    QVERIFY(WriteFile(Path(QStringLiteral("run.s")), "mov r0, #2\nmov r1, #3\nbx lr\n"));
    QVERIFY(WriteFile(Path(QStringLiteral("broken.s")), "mov r0, #1\nnot an instruction\n"));
    QVERIFY(WriteFile(Path(QStringLiteral("game.nds")), cheatfixtures::RomHeader("VENDRELTEST", "VNDE")));
}

TCliResult TestCliCheatFiles::Run(const QStringList& arguments)
{
    return RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), arguments, m_dir.path());
}

void TestCliCheatFiles::intoListAndDisassemble_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("gameLine");
    QTest::newRow("mch") << QStringLiteral("game.mch") << QStringLiteral("Speed") << QStringLiteral("melonDS .mch")
                         << QStringLiteral("---- -------- (no title)");
    QTest::newRow("cheats.xml") << QStringLiteral("cheats.xml") << QStringLiteral("Speed")
                                << QStringLiteral("cheats.xml") << QStringLiteral("VNDE 78FADD53 VENDRELTEST");
    QTest::newRow("usrcheat.dat") << QStringLiteral("usrcheat.dat") << QStringLiteral("Speed")
                                  << QStringLiteral("usrcheat.dat") << QStringLiteral("VNDE 78FADD53 VENDRELTEST");
    QTest::newRow("dct") << QStringLiteral("game.dct") << QString() << QStringLiteral("DeSmuME .dct")
                         << QStringLiteral("VNDE -------- VENDRELTEST");
}

void TestCliCheatFiles::intoListAndDisassemble()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, format);
    QFETCH(QString, gameLine);
    QStringList folderOption;
    if (!folder.isEmpty())
        folderOption << QStringLiteral("--folder") << folder;
    // Made with the game from the ROM's header, then a second code by ID.
    TCliResult result = Run(QStringList{QStringLiteral("jump.s"), QStringLiteral("--into"), file, QStringLiteral("--rom"),
                                        QStringLiteral("game.nds"), QStringLiteral("--name"), QStringLiteral("Moon Jump")} +
                            folderOption);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QVERIFY(result.err.contains("added \"Moon Jump\""));
    result = Run(QStringList{QStringLiteral("--style"), QStringLiteral("nitro-hax"), QStringLiteral("run.s"),
                             QStringLiteral("--into"), file, QStringLiteral("--game"), QStringLiteral("VNDE"),
                             QStringLiteral("--name"), QStringLiteral("Run")} +
                 folderOption);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // Replaced: the same name again, another code.
    result = Run(QStringList{QStringLiteral("run.s"), QStringLiteral("--into"), file, QStringLiteral("--game"),
                             QStringLiteral("VNDE"), QStringLiteral("--name"), QStringLiteral("Moon Jump")} +
                 folderOption);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY(result.err.contains("replaced \"Moon Jump\""));

    result = Run({QStringLiteral("--list"), file});
    QCOMPARE(result.exitCode, 0);
    const QString prefix = folder.isEmpty() ? QString() : folder + QStringLiteral(" / ");
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("%1: %2, 1 game(s)").arg(file, format));
    QCOMPARE(lines.value(1), gameLine);
    QVERIFY2(lines.value(2).startsWith(QStringLiteral("    %1Moon Jump: 40 bytes, ").arg(prefix)), qPrintable(lines.value(2)));
    QVERIFY(lines.value(2).endsWith(QLatin1String("assembly (ARDS Standard)")));
    QVERIFY(lines.value(3).startsWith(QStringLiteral("    %1Run: 24 bytes, ").arg(prefix)));
    QVERIFY(lines.value(3).endsWith(QLatin1String("assembly (Nitro Hax)")));

    result = Run({QStringLiteral("--disassemble"), file, QStringLiteral("--game"), QStringLiteral("VNDE"),
                  QStringLiteral("--code"), QStringLiteral("Run")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.contains("mov   r0, #2"));
    QVERIFY(result.out.contains("mov   r1, #3"));
    // Every code that holds assembly, each under its name.
    result = Run({QStringLiteral("--disassemble"), file, QStringLiteral("--game"), QStringLiteral("VNDE")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.count("==> "), 2);
    QCOMPARE(result.out.count("mov   r1, #3"), 2);
}

void TestCliCheatFiles::leavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QStringList into{QStringLiteral("--game"), QStringLiteral("AAAA"), QStringLiteral("--name"),
                           QStringLiteral("Mine")};
    QTest::newRow("broken .mch") << QStringLiteral("broken.mch") << QByteArray("ROOT\nCODE 1 A\n0200000\n")
                                 << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into")} << 2
                                 << QStringLiteral("broken.mch: line 3");
    QTest::newRow("cut-short usrcheat.dat")
        << QStringLiteral("cut.dat") << cheatfixtures::UsrCheatDatabase(2, 2, 2).chopped(5)
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into")} << 2 << QStringLiteral("cut.dat: byte offset");
    QTest::newRow("a code that does not compile")
        << QStringLiteral("good.dat") << cheatfixtures::UsrCheatDatabase(2, 2, 2)
        << QStringList{QStringLiteral("broken.s"), QStringLiteral("--into")} << 1 << QStringLiteral("broken.s");
    QTest::newRow("a new game of cheats.xml needs its CRC")
        << QStringLiteral("db.xml") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<codelist>\n</codelist>\n")
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into")} << 2 << QStringLiteral("ROM");
    QTest::newRow("listing a broken file") << QStringLiteral("list.dct") << QByteArray("AR 1 12 ;x\n")
                                           << QStringList{QStringLiteral("--list")} << 2
                                           << QStringLiteral("list.dct: line 1");
}

void TestCliCheatFiles::leavesTheFileAsItWas()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QVERIFY(WriteFile(Path(file), bytes));
    QStringList command = arguments;
    command << file;
    if (arguments.contains(QLatin1String("--into")))
        command << QStringLiteral("--game") << QStringLiteral("AAAA") << QStringLiteral("--name") << QStringLiteral("Mine");
    const TCliResult result = Run(command);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(result.err).contains(error), result.err.constData());
    QCOMPARE(ReadAll(Path(file)), bytes);
    // No work file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({file + QStringLiteral("*")}, QDir::Files), QStringList{file});
}

void TestCliCheatFiles::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("--into without --name")
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into"), QStringLiteral("x.mch"), QStringLiteral("--game"),
                       QStringLiteral("VNDE")}
        << QStringLiteral("'--into' needs '--name NAME'");
    QTest::newRow("--into without a game")
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into"), QStringLiteral("x.mch"), QStringLiteral("--name"),
                       QStringLiteral("A")}
        << QStringLiteral("'--game ID' or '--rom GAME.nds'");
    QTest::newRow("--game alone") << QStringList{QStringLiteral("jump.s"), QStringLiteral("--game"), QStringLiteral("VNDE")}
                                  << QStringLiteral("go with '--list'");
    QTest::newRow("--list with --into")
        << QStringList{QStringLiteral("--list"), QStringLiteral("a.mch"), QStringLiteral("--into"), QStringLiteral("b.mch")}
        << QStringLiteral("cannot be used with");
    QTest::newRow("a new file without a known name")
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into"), QStringLiteral("cheats.txt"),
                       QStringLiteral("--game"), QStringLiteral("VNDE"), QStringLiteral("--name"), QStringLiteral("A")}
        << QStringLiteral(".mch, .xml, .dat or .dct");
    QTest::newRow("a ROM of another game")
        << QStringList{QStringLiteral("jump.s"), QStringLiteral("--into"), QStringLiteral("y.xml"), QStringLiteral("--rom"),
                       QStringLiteral("game.nds"), QStringLiteral("--game"), QStringLiteral("ABCE"),
                       QStringLiteral("--name"), QStringLiteral("A")}
        << QStringLiteral("not the game of game.nds (VNDE)");
}

void TestCliCheatFiles::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TCliResult result = Run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(QString::fromUtf8(result.err).contains(error), result.err.constData());
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("cheats.txt"))));
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("y.xml"))));
}

QTEST_GUILESS_MAIN(TestCliCheatFiles)
#include "tst_clicheatfiles.moc"
