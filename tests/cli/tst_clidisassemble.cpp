// vendrel-cli --disassemble run as a real process: listings from files and
// standard input back to assembly, titles for several files, the first bad
// line named as FILE:N, and the assembly compiling back to the same listing.

#include "CliProcess.h"
#include "TestFiles.h"
#include "disasm/ListingDisassembler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// mov r0, #1 / ldr r1, =0x02123456 / loop: subs r0, r0, #1 / bne loop / str r0, [r1] / bx lr / pool
const QByteArray kArds = "023FE074 012FFF11\r\nE0000000 0000001C\r\nE3A00001 E59F100C\r\nE2500001 1AFFFFFD\r\n"
                         "E5810000 E12FFF1E\r\n02123456 00000000\r\n023FE074 E3520003";
const QByteArray kNitro = "c2000000 00000008\ne3a00002 e12fff1e\n";
const QByteArray kBad = "Title\nC2000000 00000008\nE3A00002 E12FFF1E\n0211C2F4 XXXXXXXX\n";

// movs r0, #1 / movs r0, #2 / bx lr, as bare code lines.
const QByteArray kThumbLines = "20022001 00004770\n";

QByteArray Assembly(const QByteArray& listing, bool thumb = false)
{
    return QByteArray::fromStdString(DisassembleListing(listing.toStdString(), TDisassemblyOptions{thumb}).Assembly);
}

}  // namespace

class TestCliDisassemble : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsAssembly_data();
    void printsAssembly();
    void compilesBackToTheSameListing_data();
    void compilesBackToTheSameListing();
    void badListings_data();
    void badListings();
    void severalFiles();
    void helpNamesTheOption();

private:
    TCliResult Run(const QStringList& arguments, const QByteArray& input = {});
    bool WriteFile(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
};

void TestCliDisassemble::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(VENDREL_CLI_PATH)).isExecutable());
    QVERIFY(WriteFile(QStringLiteral("ards.txt"), kArds));
    QVERIFY(WriteFile(QStringLiteral("nitro.txt"), kNitro));
    QVERIFY(WriteFile(QStringLiteral("bad.txt"), kBad));
}

bool TestCliDisassemble::WriteFile(const QString& name, const QByteArray& bytes)
{
    return ::WriteFile(m_dir.filePath(name), bytes);
}

TCliResult TestCliDisassemble::Run(const QStringList& arguments, const QByteArray& input)
{
    return RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), arguments, m_dir.path(), input);
}

void TestCliDisassemble::printsAssembly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("file") << QStringList{"--disassemble", "ards.txt"} << QByteArray() << Assembly(kArds);
    QTest::newRow("option after the file") << QStringList{"nitro.txt", "--disassemble"} << QByteArray()
                                           << Assembly(kNitro);
    QTest::newRow("standard input") << QStringList{"--disassemble"} << kArds << Assembly(kArds);
    QTest::newRow("dash") << QStringList{"--disassemble", "-"} << kNitro << Assembly(kNitro);
    QTest::newRow("bare lines as ARM") << QStringList{"--disassemble"} << kThumbLines << Assembly(kThumbLines);
    QTest::newRow("bare lines as Thumb") << QStringList{"--disassemble", "--thumb"} << kThumbLines
                                         << Assembly(kThumbLines, true);
}

void TestCliDisassemble::printsAssembly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QByteArray, out);

    const TCliResult result = Run(arguments, stdinBytes);
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, out);
    QVERIFY(result.out.startsWith("@ "));
    // --thumb reads the bare lines in the other state.
    if (arguments.contains(QLatin1String("--thumb")))
        QVERIFY(result.out.contains("\n.thumb\n  movs  r0, #1\n  movs  r0, #2\n  bx    lr\n"));
    else
        QVERIFY(!result.out.contains(".thumb"));
}

void TestCliDisassemble::compilesBackToTheSameListing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("style");

    QTest::newRow("ARDS") << kArds << "ards";
    QTest::newRow("Nitro Hax, lower case") << kNitro << "nitro-hax";
}

void TestCliDisassemble::compilesBackToTheSameListing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, style);

    const TCliResult assembly = Run({QStringLiteral("--disassemble")}, listing);
    QCOMPARE(assembly.exitCode, 0);
    const TCliResult again = Run({QStringLiteral("--raw"), QStringLiteral("--style"), style}, assembly.out);
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, listing.toUpper().trimmed().replace("\r\n", "\n").replace("\n", "\r\n"));
}

void TestCliDisassemble::badListings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("bad line in a file")
        << QStringList{"--disassemble", "bad.txt"} << QByteArray()
        << QByteArray("bad.txt:4: not a code line: XXXXXXXX is a placeholder to fill in first\n") << 1;
    QTest::newRow("size larger than the data on standard input")
        << QStringList{"--disassemble"} << QByteArray("\nC2000000 00000010\nE3A00002 E12FFF1E\n")
        << QByteArray("standard input:2: the size 00000010 is larger than the 8 bytes of the code lines\n") << 1;
    QTest::newRow("assembly is no listing") << QStringList{"--disassemble", "-"} << QByteArray("mov r0, #1\n")
                                            << QByteArray("standard input:1: no code lines\n")
                                            << 1;
    QTest::newRow("missing file") << QStringList{"--disassemble", "nope.txt"} << QByteArray()
                                  << QByteArray("vendrel-cli: cannot read \"nope.txt\"") << 2;
}

void TestCliDisassemble::badListings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);

    const TCliResult result = Run(arguments, stdinBytes);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    QCOMPARE(result.out, QByteArray());
}

void TestCliDisassemble::severalFiles()
{
    const TCliResult result =
        Run({QStringLiteral("--disassemble"), QStringLiteral("ards.txt"), QStringLiteral("bad.txt"),
             QStringLiteral("-"), QStringLiteral("nitro.txt")},
            kNitro);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, "==> ards.txt <==\n" + Assembly(kArds) + "\n==> bad.txt <==\n\n==> standard input <==\n"
                             + Assembly(kNitro) + "\n==> nitro.txt <==\n" + Assembly(kNitro));
    QCOMPARE(result.err, QByteArray("bad.txt:4: not a code line: XXXXXXXX is a placeholder to fill in first\n"));
}

void TestCliDisassemble::helpNamesTheOption()
{
    const TCliResult result = Run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.contains("vendrel-cli --disassemble [--thumb] [FILE...]"));
    QVERIFY(result.out.contains("  --disassemble  "));
    QVERIFY(result.out.contains("  --thumb  "));
}

QTEST_GUILESS_MAIN(TestCliDisassemble)
#include "tst_clidisassemble.moc"
