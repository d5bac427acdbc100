// vendrel-cli run as a real process: its streams, its exit statuses, and the
// current directory it must leave alone.

#include "CliProcess.h"
#include "CompileFixture.h"
#include "TestFiles.h"

#include "pipeline/SourceWrapper.h"
#include "vendrel_version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>

#include <unistd.h>

namespace {

// What stdout holds for a listing.
QByteArray Printed(const QString& listing, bool raw)
{
    QByteArray bytes = listing.toLatin1();
    if (raw)
        return bytes;
    return bytes.replace("\r\n", "\n").append('\n');
}

QByteArray ListingFor(const QString& input, TCodeStyle style, bool raw = false)
{
    const THandRun byHand = RunToolsByHand(WrapSource(input));
    return byHand.imageMade ? Printed(ListingOf(byHand.image, style), raw) : QByteArray("(no image)");
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void listsEachStyle_data();
    void listsEachStyle();
    void assemblerErrors_data();
    void assemblerErrors();
    void usageAndReadErrors_data();
    void usageAndReadErrors();
    void inputOverTheLimit_data();
    void inputOverTheLimit();
    void severalFiles_data();
    void severalFiles();
    void helpAndVersion();
    void librariesComeFromTheSystemOnly();
    void bytesReachTheAssembler_data();
    void bytesReachTheAssembler();
    void warningsBesideAListing();
    void writeErrors_data();
    void writeErrors();
    void shortWriteSaysWhy_data();
    void shortWriteSaysWhy();
    void fileNamesAsTheSystemGivesThem_data();
    void fileNamesAsTheSystemGivesThem();
    void failedCompileNamesTheFile();
    void qtLoadedOnlyWhenNeeded_data();
    void qtLoadedOnlyWhenNeeded();
    void withoutItsLibraryItSaysSo();

private:
    TCliResult Run(const QStringList& arguments, const QByteArray& input = {}, const TProcessSetUp& setUp = {});

    QTemporaryDir m_dir;  // the current directory of every run
    QMap<QString, QByteArray> m_userFiles;
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(VENDREL_CLI_PATH)).isExecutable());
    m_userFiles = {
        {QStringLiteral("src.s"), "@ mine\n"},
        {QStringLiteral("s.o"), "mine"},
        {QStringLiteral("s.bin"), "mine"},
        {QStringLiteral("arm_as.exe"), "#!/bin/sh\nexit 0\n"},
        {QStringLiteral("arm_objcopy.exe"), "#!/bin/sh\nexit 0\n"},
        {QStringLiteral("good.s"), "mov r0, #1\nbx lr\n"},
        {QStringLiteral("also good.s"), "ldr r0, =0x02000000\nstr r1, [r0]\nbx lr\n"},
        {QStringLiteral("bad.s"), "mov r0, r1\nmov r0\n"},
        {QStringLiteral("crlf.s"), "mov r0, #1\r\nbx lr\r\n"},
        {QStringLiteral("cr.s"), "mov r0, #1\rbx lr\r"},
        {QStringLiteral("latin1.s"), ".ascii \"\xe9\xe9\xe9\xe9\"\n"},
        {QStringLiteral("one byte.s"), ".ascii \"\xe9\""},
        {QStringLiteral("utf8.s"), ".ascii \"\xc3\xa9" "ab\"\r\n"},
        {QStringLiteral("bytes.s"), "@ \xff\xfe\x80\r.byte 0x12\n.ascii \"\x80\xa0\xff\"\r\n"},
        {QStringLiteral("warn.s"), "mov r0, #1\n.warning \"careful\"\nbx lr\n"},
    };
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY(WriteFile(m_dir.filePath(it.key()), it.value()));
}

void TestCli::cleanup()
{
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList(m_userFiles.keys()));
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY2(ReadAll(m_dir.filePath(it.key())) == it.value(), qPrintable(it.key()));
}

TCliResult TestCli::Run(const QStringList& arguments, const QByteArray& input, const TProcessSetUp& setUp)
{
    return RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), arguments, m_dir.path(), input, setUp);
}

void TestCli::listsEachStyle_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QByteArray>("out");

    const QString good = QStringLiteral("mov r0, #1\nbx lr\n");
    const QList<QPair<const char*, TCodeStyle>> styles = {{"ards", csArdsStandard},
                                                          {"animal-crossing", csAnimalCrossing},
                                                          {"trainer-toolkit", csTrainerToolkit},
                                                          {"nitro-hax", csNitroHax}};
    for (const auto& [name, style] : styles) {
        QTest::addRow("%s, file", name) << QStringList{"--style", name, "good.s"} << QByteArray()
                                        << ListingFor(good, style);
        QTest::addRow("%s, raw", name) << QStringList{"--raw", QStringLiteral("--style=%1").arg(name), "good.s"}
                                       << QByteArray() << ListingFor(good, style, true);
    }
    QTest::newRow("no style: ARDS") << QStringList{"good.s"} << QByteArray() << ListingFor(good, csArdsStandard);
    QTest::newRow("standard input") << QStringList{"--style", "nitro-hax"} << QByteArray("mov r0, #1\nbx lr\n")
                                    << ListingFor(good, csNitroHax);
    QTest::newRow("- for standard input") << QStringList{"-"} << QByteArray("mov r0, #1\nbx lr\n")
                                          << ListingFor(good, csArdsStandard);
    QTest::newRow("CR LF line ends") << QStringList{"crlf.s"} << QByteArray() << ListingFor(good, csArdsStandard);
    QTest::newRow("lone CR line ends") << QStringList{"cr.s"} << QByteArray() << ListingFor(good, csArdsStandard);
    QTest::newRow("CR LF on standard input, raw")
        << QStringList{"--raw"} << QByteArray("mov r0, #1\r\nbx lr\r\n") << ListingFor(good, csArdsStandard, true);
    QTest::newRow("literal pool") << QStringList{"also good.s"} << QByteArray()
                                  << ListingFor(QStringLiteral("ldr r0, =0x02000000\nstr r1, [r0]\nbx lr\n"), csArdsStandard);
    QTest::newRow("empty input") << QStringList{} << QByteArray() << ListingFor(QString(), csArdsStandard);
}

void TestCli::listsEachStyle()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QByteArray, out);

    const TCliResult result = Run(arguments, stdinBytes);
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, 0);
}

void TestCli::assemblerErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("syntax error: no image, named in the file's terms")
        << QStringList{"bad.s"} << QByteArray()
        << QByteArray("bad.s: Assembler messages:\n"
                      "bad.s:2: Error: bad arguments to instruction -- `mov r0'\n"
                      "vendrel-cli: bad.s: the assembler reported errors; no listing\n");
    QTest::newRow("standard input is -")
        << QStringList{} << QByteArray("nop\nnop\nbogus\n")
        << QByteArray("-: Assembler messages:\n"
                      "-:3: Error: bad instruction `bogus '\n"
                      "vendrel-cli: -: the assembler reported errors; no listing\n");
    QTest::newRow("Error in a warning: the gate stops the listing")
        << QStringList{"-"} << QByteArray("nop\n.warning \"Error ahead\"\n")
        << QByteArray("-: Assembler messages:\n-:2: Warning: Error ahead\n"
                      "vendrel-cli: -: the assembler's messages contain \"Error\"; no listing\n");
    QTest::newRow("an error about the whole file names it")
        << QStringList{"-"} << QByteArray("nop\n.if 1\nnop\n")
        << QByteArray("-: Assembler messages:\n"
                      "-: Error: end of file inside conditional\n"
                      "-:2: Error: here is the start of the unterminated conditional\n"
                      "vendrel-cli: -: the assembler reported errors; no listing\n");
    QTest::newRow("raw changes nothing on standard error")
        << QStringList{"--raw", "bad.s"} << QByteArray()
        << QByteArray("bad.s: Assembler messages:\n"
                      "bad.s:2: Error: bad arguments to instruction -- `mov r0'\n"
                      "vendrel-cli: bad.s: the assembler reported errors; no listing\n");
}

void TestCli::assemblerErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QByteArray, err);

    const TCliResult result = Run(arguments, stdinBytes);
    QVERIFY(result.finished);
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 1);
}

void TestCli::usageAndReadErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("errStart");

    QTest::newRow("missing file") << QStringList{"nope.s"}
                                  << QByteArray("vendrel-cli: cannot read \"nope.s\": No such file or directory\n");
    QTest::newRow("a folder") << QStringList{"--style", "ards", "."} << QByteArray("vendrel-cli: cannot read \".\": ");
    QTest::newRow("unknown option") << QStringList{"--fast", "good.s"}
                                    << QByteArray("vendrel-cli: unknown option '--fast'\nUsage: vendrel-cli [--style "
                                                  "ards|animal-crossing|trainer-toolkit|nitro-hax]\n");
    QTest::newRow("unknown style") << QStringList{"--style", "action-replay", "good.s"}
                                   << QByteArray("vendrel-cli: unknown code style 'action-replay'");
    QTest::newRow("style without value") << QStringList{"--style"}
                                         << QByteArray("vendrel-cli: option '--style' needs a value\n");
}

void TestCli::usageAndReadErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, errStart);

    const TCliResult result = Run(arguments);
    QVERIFY(result.finished);
    QVERIFY2(result.err.startsWith(errStart), result.err.constData());
    QVERIFY(result.err.endsWith('\n'));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 2);
}

void TestCli::inputOverTheLimit_data()
{
    QTest::addColumn<QStringList>("arguments");  // "BIG": a file of `bigSize` bytes
    QTest::addColumn<qint64>("bigSize");
    QTest::addColumn<bool>("zeroInput");         // standard input is /dev/zero, else empty
    QTest::addColumn<QByteArray>("err");         // the whole of standard error; empty: not checked
    QTest::addColumn<int>("exitCode");

    constexpr qint64 kLimit = qint64(16) * 1024 * 1024;
    const QByteArray tooLarge = "it is larger than the limit of 16 MiB\n";
    QTest::newRow("/dev/zero named") << QStringList{"/dev/zero"} << qint64(0) << false
                                     << "vendrel-cli: cannot read \"/dev/zero\": " + tooLarge << 2;
    QTest::newRow("/dev/zero as standard input") << QStringList{} << qint64(0) << true
                                                 << "vendrel-cli: cannot read standard input: " + tooLarge << 2;
    QTest::newRow("/dev/zero to disassemble, named") << QStringList{"--disassemble", "/dev/zero"} << qint64(0) << false
                                                     << "vendrel-cli: cannot read \"/dev/zero\": " + tooLarge << 2;
    QTest::newRow("/dev/zero to disassemble on standard input")
        << QStringList{"--disassemble"} << qint64(0) << true << "vendrel-cli: cannot read standard input: " + tooLarge
        << 2;
    QTest::newRow("a file one byte over") << QStringList{"BIG"} << kLimit + 1 << false
                                          << "vendrel-cli: cannot read \"BIG\": " + tooLarge << 2;
    // At the limit the text is read: blank lines are no listing.
    QTest::newRow("a file at the limit, to disassemble") << QStringList{"--disassemble", "BIG"} << kLimit << false
                                                         << QByteArray() << 1;
    // Compiled into a cheat file: refused the same way.
    QTest::newRow("/dev/zero into a cheat file")
        << QStringList{"/dev/zero", "--into", "codes.mch", "--game", "ABCE", "--name", "A"} << qint64(0) << false
        << "vendrel-cli: cannot read \"/dev/zero\": " + tooLarge << 1;
    // The file over the limit is passed over; the next one is listed.
    QTest::newRow("a file over, then a good one") << QStringList{"BIG", "good.s"} << kLimit + 1 << false
                                                  << "vendrel-cli: cannot read \"BIG\": " + tooLarge << 2;
}

void TestCli::inputOverTheLimit()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, bigSize);
    QFETCH(bool, zeroInput);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);

    QTemporaryDir bigDir;
    QVERIFY(bigDir.isValid());
    const QString big = bigDir.filePath(QStringLiteral("big.s"));
    if (bigSize > 0) {
        QVERIFY(WriteFile(big, QByteArray(bigSize, '\n')));
        arguments.replaceInStrings(QStringLiteral("BIG"), big);
        err.replace("BIG", QFile::encodeName(big));
    }
    const TCliResult result = Run(arguments, {}, [zeroInput](QProcess& cli) {
        if (zeroInput)
            cli.setStandardInputFile(QStringLiteral("/dev/zero"));
    });
    QVERIFY(result.finished);
    if (!err.isEmpty())
        QCOMPARE(result.err, err);
    else
        QVERIFY2(!result.err.contains("limit"), result.err.constData());
    QCOMPARE(result.exitCode, exitCode);
    if (arguments.contains(QStringLiteral("good.s")))
        QCOMPARE(result.out, "==> good.s <==\n" + ListingFor(QStringLiteral("mov r0, #1\nbx lr\n"), csArdsStandard));
    else
        QCOMPARE(result.out, QByteArray());
}

void TestCli::severalFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("exitCode");

    const QByteArray good = ListingFor(QStringLiteral("mov r0, #1\nbx lr\n"), csArdsStandard);
    const QByteArray alsoGood = ListingFor(QStringLiteral("ldr r0, =0x02000000\nstr r1, [r0]\nbx lr\n"), csArdsStandard);
    const QByteArray goodRaw = ListingFor(QStringLiteral("mov r0, #1\nbx lr\n"), csArdsStandard, true);

    QTest::newRow("two listings") << QStringList{"good.s", "also good.s"} << QByteArray()
                                  << "==> good.s <==\n" + good + "\n==> also good.s <==\n" + alsoGood << 0;
    QTest::newRow("standard input among files")
        << QStringList{"good.s", "-"} << QByteArray("mov r0, #1\nbx lr\n")
        << "==> good.s <==\n" + good + "\n==> standard input <==\n" + good << 0;
    QTest::newRow("an assembler error in between")
        << QStringList{"good.s", "bad.s", "also good.s"} << QByteArray()
        << "==> good.s <==\n" + good + "\n==> bad.s <==\n\n==> also good.s <==\n" + alsoGood << 1;
    QTest::newRow("an unreadable file: worst status")
        << QStringList{"bad.s", "nope.s", "good.s"} << QByteArray()
        << "==> bad.s <==\n\n==> good.s <==\n" + good << 2;
    QTest::newRow("raw listings") << QStringList{"--raw", "good.s", "good.s"} << QByteArray()
                                  << "==> good.s <==\n" + goodRaw + "\n\n==> good.s <==\n" + goodRaw << 0;
}

void TestCli::severalFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QByteArray, out);
    QFETCH(int, exitCode);

    const TCliResult result = Run(arguments, stdinBytes);
    QVERIFY(result.finished);
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.err.contains("bad.s:2: Error: bad arguments"), arguments.contains(QStringLiteral("bad.s")));
    QCOMPARE(result.err.contains("vendrel-cli: bad.s: the assembler reported errors; no listing\n"),
             arguments.contains(QStringLiteral("bad.s")));
    QVERIFY2(!result.err.contains("src.s"), result.err.constData());
    QCOMPARE(result.err.contains("vendrel-cli: cannot read \"nope.s\""), arguments.contains(QStringLiteral("nope.s")));
}

void TestCli::helpAndVersion()
{
    const TCliResult version = Run({QStringLiteral("--version")});
    QVERIFY(version.finished);
    QCOMPARE(version.out, QByteArray("vendrel-cli " VENDREL_DISPLAY_VERSION "\n"));
    QCOMPARE(version.err, QByteArray());
    QCOMPARE(version.exitCode, 0);

    const TCliResult help = Run({QStringLiteral("--help"), QStringLiteral("good.s")});
    QVERIFY(help.finished);
    QVERIFY(help.out.startsWith("Usage: vendrel-cli [--style ards|animal-crossing|trainer-toolkit|nitro-hax]\n"
                                "                   [--max-size BYTES] [--raw] [--strict] [FILE...]\n"
                                "       vendrel-cli --at ADDRESS [--cpu arm9|arm7] [--hook ADDRESS]\n"
                                "                   [--thumb-hook ADDRESS] [--defsym NAME=VALUE]... [FILE...]\n"
                                "       vendrel-cli --disassemble [--thumb] [FILE...]\n"));
    QVERIFY(help.out.contains("--raw"));
    QCOMPARE(help.err, QByteArray());
    QCOMPARE(help.exitCode, 0);
}

// Files named like the libraries it loads, in the folder it is started from,
// are not libraries to it: a compile that loads them all (the checks open the
// disassembler's library) still lists the code, by the quick path and by the
// full front end (standard input), whose own library is no file of that
// folder either.
void TestCli::librariesComeFromTheSystemOnly()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"libQt6Core.so.6", "libcapstone.so.4", "libdw.so.1", "libelf.so.1", "libc.so.6",
                             "libvendrel-cli-full.so"})
        QVERIFY(WriteFile(folder.filePath(QString::fromLatin1(name)), "not a library\n"));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("good.s")), "mov r0, #1\nbx lr\n"));

    const QByteArray expected = Run({QStringLiteral("good.s")}).out;
    QVERIFY(!expected.isEmpty());
    for (const QStringList& arguments : {QStringList{QStringLiteral("good.s")}, QStringList{QStringLiteral("-")}}) {
        const TCliResult result = RunCliProcess(QStringLiteral(VENDREL_CLI_PATH), arguments, folder.path(),
                                                "mov r0, #1\nbx lr\n", {});
        QVERIFY(result.finished);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }
}

void TestCli::bytesReachTheAssembler_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("image");  // what the assembler must have been given to make

    QTest::newRow("a Latin-1 byte is one byte") << "one byte.s" << QByteArray("\xe9");
    QTest::newRow("Latin-1 bytes fill a code line") << "latin1.s" << QByteArray("\xe9\xe9\xe9\xe9");
    QTest::newRow("UTF-8 stays two bytes") << "utf8.s" << QByteArray("\xc3\xa9\x61\x62");
    QTest::newRow("high bytes in a comment and in data, mixed line ends")
        << "bytes.s" << QByteArray("\x12\x80\xa0\xff");
}

void TestCli::bytesReachTheAssembler()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, image);

    const TCliResult result = Run({file});
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, Printed(ListingOf(image, csArdsStandard), false));
    QCOMPARE(result.exitCode, 0);
}

void TestCli::warningsBesideAListing()
{
    const TCliResult result = Run({QStringLiteral("warn.s")});
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray("warn.s: Assembler messages:\nwarn.s:2: Warning: careful\n"));
    QCOMPARE(result.out, ListingFor(QStringLiteral("mov r0, #1\nbx lr\n"), csArdsStandard));
    QCOMPARE(result.exitCode, 0);
}

void TestCli::writeErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("closed");  // standard output closed, else /dev/full
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");

    const QByteArray full = "vendrel-cli: write error: No space left on device\n";
    QTest::newRow("a listing") << QStringList{"good.s"} << false << full << 2;
    QTest::newRow("a raw listing") << QStringList{"--raw", "good.s"} << false << full << 2;
    // The first title fails; nothing more is compiled.
    QTest::newRow("several files stop at the first failed write") << QStringList{"good.s", "bad.s"} << false << full << 2;
    QTest::newRow("help") << QStringList{"--help"} << false << full << 2;
    QTest::newRow("version") << QStringList{"--version"} << false << full << 2;
    QTest::newRow("standard output closed") << QStringList{"good.s"} << true
                                            << QByteArray("vendrel-cli: write error: Bad file descriptor\n") << 2;
    QTest::newRow("no listing, nothing written: the assembler's status")
        << QStringList{"bad.s"} << false
        << QByteArray("bad.s: Assembler messages:\n"
                      "bad.s:2: Error: bad arguments to instruction -- `mov r0'\n"
                      "vendrel-cli: bad.s: the assembler reported errors; no listing\n")
        << 1;
}

void TestCli::writeErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, closed);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);

    const TCliResult result = Run(arguments, {}, [closed](QProcess& cli) {
        if (closed)
            cli.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    });
    QVERIFY(result.finished);
    QCOMPARE(result.err, err);
    QCOMPARE(result.exitCode, exitCode);
}

void TestCli::shortWriteSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("limit");  // the largest file the run may write

    // A compile's tools are files too: the limit lets them be, and the
    // listing of a 1 MiB code (2.3 MB of text) pass it.
    const QByteArray oneMiB = ".space 0x100000\n";
    QTest::newRow("a listing") << QStringList{} << oneMiB << qint64(2200000);
    QTest::newRow("a raw listing") << QStringList{"--raw"} << oneMiB << qint64(2200000);
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << qint64(20);
    QTest::newRow("a disassembly") << QStringList{"--disassemble"}
                                   << QByteArray("E3A00001 E12FFF1E\nE3A01002 E12FFF1E\nE3A02003 E12FFF1E\n")
                                   << qint64(20);
}

// Standard output takes part of a write, then no more (a file size limit met
// part way): the message says why, as the system tells it.
void TestCli::shortWriteSaysWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(qint64, limit);

    QTemporaryDir outDir;
    QVERIFY(outDir.isValid());
    const QString outFile = outDir.filePath(QStringLiteral("out"));
    const TCliResult result = Run(arguments, input, [&outFile, limit](QProcess& cli) {
        cli.setStandardOutputFile(outFile);
        cli.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lowered{};
            ::getrlimit(RLIMIT_FSIZE, &lowered);
            lowered.rlim_cur = static_cast<rlim_t>(limit);
            ::setrlimit(RLIMIT_FSIZE, &lowered);
        });
    });
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray("vendrel-cli: write error: File too large\n"));
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(QFileInfo(outFile).size(), limit);
}

void TestCli::fileNamesAsTheSystemGivesThem_data()
{
    QTest::addColumn<QByteArrayList>("arguments");  // bytes, not text
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<bool>("succeeds");

    const QByteArray listing = ListingFor(QStringLiteral("mov r0, #1\nbx lr\n"), csArdsStandard);
    QTest::newRow("a Latin-1 name") << QByteArrayList{"caf\xe9.s"} << listing << QByteArray() << true;
    QTest::newRow("a UTF-8 name") << QByteArrayList{"caf\xc3\xa9.s"} << listing << QByteArray() << true;
    QTest::newRow("a Latin-1 name in a title")
        << QByteArrayList{"caf\xe9.s", "caf\xc3\xa9.s"}
        << "==> caf\xe9.s <==\n" + listing + "\n==> caf\xc3\xa9.s <==\n" + listing << QByteArray() << true;
    QTest::newRow("a missing Latin-1 name") << QByteArrayList{"nope\xe9.s"} << QByteArray()
                                            << QByteArray("vendrel-cli: cannot read \"nope\xe9.s\": No such file or directory\n")
                                            << false;
    QTest::newRow("a Latin-1 name with an assembler error")
        << QByteArrayList{"b\xe4" "d.s"} << QByteArray()
        << QByteArray("b\xe4" "d.s: Assembler messages:\nb\xe4" "d.s:1: Error: bad arguments to instruction -- `mov r0'\n"
                      "vendrel-cli: b\xe4" "d.s: the assembler reported errors; no listing\n")
        << false;
}

// QProcess would take the arguments as text; xargs -0 hands vendrel-cli the
// bytes read from its input as they are.
void TestCli::fileNamesAsTheSystemGivesThem()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(bool, succeeds);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray directory = QFile::encodeName(dir.path()) + '/';
    // Made and removed by their bytes: QFile and QTemporaryDir take names as text.
    const QList<std::pair<QByteArray, QByteArray>> files{{"caf\xe9.s", "mov r0, #1\nbx lr\n"},
                                                         {"caf\xc3\xa9.s", "mov r0, #1\nbx lr\n"},
                                                         {"b\xe4" "d.s", "mov r0\n"}};
    const auto removeFiles = qScopeGuard([&] {
        for (const auto& file : files)
            ::unlink((directory + file.first).constData());
    });
    for (const auto& [name, text] : files) {
        const int fd = ::open((directory + name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), std::size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }

    const TCliResult result = RunCliProcess(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral(VENDREL_CLI_PATH)},
                                            dir.path(), arguments.join('\0'));
    QVERIFY(result.finished);
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
    // xargs passes 0 on and makes 123 of a failure.
    QCOMPARE(result.exitCode, succeeds ? 0 : 123);
}

void TestCli::failedCompileNamesTheFile()
{
    // A compile that cannot even begin still says which file it was about.
    const TCliResult result = Run({QStringLiteral("good.s")}, {}, [](QProcess& cli) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent/vendrel-test"));
        cli.setProcessEnvironment(environment);
    });
    QVERIFY(result.finished);
    QVERIFY2(result.err.startsWith("vendrel-cli: good.s: "), result.err.constData());
    QVERIFY2(result.err.endsWith('\n') && result.err.count('\n') == 1, result.err.constData());
    QVERIFY2(!result.err.contains("An error has occured"), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 1);
}

void TestCli::qtLoadedOnlyWhenNeeded_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("qtLoaded");

    QTest::newRow("a plain compile") << QStringList{"good.s"} << 0 << false;
    QTest::newRow("a plain compile, every option")
        << QStringList{"--style", "nitro-hax", "--raw", "--strict", "--max-size", "64", "also good.s"} << 0 << false;
    QTest::newRow("a compile with a warning") << QStringList{"warn.s"} << 0 << true;
    QTest::newRow("a failed compile") << QStringList{"bad.s"} << 1 << true;
    QTest::newRow("two files") << QStringList{"good.s", "also good.s"} << 0 << true;
    QTest::newRow("help") << QStringList{"--help"} << 0 << true;
    QTest::newRow("a wrong option") << QStringList{"--fast"} << 2 << true;
}

// The dynamic loader's own record (glibc's LD_DEBUG) of the libraries the
// program loaded: QtCore only for the runs the full front end makes, and the
// system's C++ runtime, where the program has its own, only with Qt.
void TestCli::qtLoadedOnlyWhenNeeded()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, qtLoaded);

    QTemporaryDir record;
    QVERIFY(record.isValid());
    const TCliResult result = Run(arguments, {}, [&record](QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), record.filePath(QStringLiteral("loader")));
        process.setProcessEnvironment(environment);
    });
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.out.isEmpty() || !result.err.isEmpty());

    // One record per process: the program's own, and each tool's.
    QByteArray loaded;
    const QStringList records = QDir(record.path()).entryList(QDir::Files);
    QVERIFY(!records.isEmpty());
    for (const QString& name : records) {
        QFile file(record.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        loaded += file.readAll();
    }
    QVERIFY(loaded.contains("libc.so"));
    QCOMPARE(loaded.contains("libQt6Core"), qtLoaded);
#ifdef VENDREL_CLI_OWN_CXX_RUNTIME
    QCOMPARE(loaded.contains("libstdc++"), qtLoaded);
#else
    QVERIFY(loaded.contains("libstdc++"));
#endif
}

// The program copied somewhere without its full front end's library: a plain
// compile still works; a run that needs the library says which file it could
// not load, and fails.
void TestCli::withoutItsLibraryItSaysSo()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("vendrel-cli"));
    QVERIFY(QFile::copy(QStringLiteral(VENDREL_CLI_PATH), program));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("good.s")), "mov r0, #1\nbx lr\n"));

    const TCliResult plain = RunCliProcess(program, {QStringLiteral("good.s")}, folder.path(), {}, {});
    QVERIFY(plain.finished);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.out, Run({QStringLiteral("good.s")}).out);

    const TCliResult help = RunCliProcess(program, {QStringLiteral("--help")}, folder.path(), {}, {});
    QVERIFY(help.finished);
    QCOMPARE(help.exitCode, 2);
    QCOMPARE(help.out, QByteArray());
    QVERIFY2(help.err.startsWith("vendrel-cli: cannot load " + QFile::encodeName(folder.path()) + "/"),
             help.err.constData());
    QVERIFY(help.err.contains("libvendrel-cli-full.so"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
