// vendrel-cli's quick path against its full front end: the command lines it
// takes, and for a table of sources, either the very bytes and exit status the
// full front end gives, or the run handed back untouched.

#include "cli/CliArguments.h"
#include "cli/CliRunner.h"
#include "quickcompile/QuickArguments.h"
#include "quickcompile/QuickCompile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<TQuickRequest> Recognise(const QStringList& arguments)
{
    std::vector<QByteArray> bytes{"vendrel-cli"};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    return RecogniseQuickCompile(static_cast<int>(argv.size()), argv.data());
}

struct TRunResult {
    int Status = -1;
    QByteArray Output;
    QByteArray Errors;
};

}  // namespace

class TestQuickCompile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLinesTaken_data();
    void commandLinesTaken();
    void compilesAsTheFullFrontEnd_data();
    void compilesAsTheFullFrontEnd();

private:
    void WriteUserFile(const QString& name, const QByteArray& bytes);
    TRunResult RunFullFrontEnd(const QStringList& arguments);

    QTemporaryDir m_dir;  // the current directory of every run
};

void TestQuickCompile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // The quick path never follows TMPDIR; the full one would go elsewhere.
    qunsetenv("TMPDIR");
}

void TestQuickCompile::WriteUserFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

TRunResult TestQuickCompile::RunFullFrontEnd(const QStringList& arguments)
{
    QBuffer input;
    input.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QBuffer errors;
    errors.open(QIODevice::WriteOnly);
    TRunResult result;
    result.Status = RunCli(ParseCliArguments(arguments), input, output, errors);
    result.Output = output.data();
    result.Errors = errors.data();
    return result;
}

void TestQuickCompile::commandLinesTaken_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("strict");

    const qint64 mib = 1024 * 1024;
    QTest::newRow("one file") << QStringList{"a.s"} << true << int(csArdsStandard) << mib << false << false;
    QTest::newRow("a style") << QStringList{"--style", "nitro-hax", "a.s"} << true << int(csNitroHax) << mib << false
                             << false;
    QTest::newRow("a style with =") << QStringList{"--style=trainer-toolkit", "a.s"} << true << int(csTrainerToolkit)
                                    << mib << false << false;
    QTest::newRow("every option") << QStringList{"--raw", "--strict", "--max-size", "64", "--style",
                                                 "animal-crossing", "dir/a.s"}
                                  << true << int(csAnimalCrossing) << qint64(64) << true << true;
    QTest::newRow("a size with =") << QStringList{"--max-size=0", "a.s"} << true << int(csArdsStandard) << qint64(0)
                                   << false << false;

    const auto left = [](const char* name, const QStringList& arguments) {
        QTest::newRow(name) << arguments << false << 0 << qint64(0) << false << false;
    };
    left("no file: standard input", {});
    left("standard input by name", {"-"});
    left("two files", {"a.s", "b.s"});
    left("an empty name", {""});
    left("an unknown style", {"--style", "ARDS", "a.s"});
    left("a style without its value", {"a.s", "--style"});
    left("a style given twice", {"--style", "ards", "--style", "ards", "a.s"});
    left("a switch given twice", {"--raw", "--raw", "a.s"});
    left("a size that is no number", {"--max-size", "0x10", "a.s"});
    left("a negative size", {"--max-size", "-1", "a.s"});
    left("a size of many digits", {"--max-size", "1234567890123456789", "a.s"});
    left("a switch with a value", {"--raw=yes", "a.s"});
    left("the end of the options", {"--", "a.s"});
    left("a placed code", {"--at", "0x02300000", "a.s"});
    left("disassembly", {"--disassemble", "a.s"});
    left("help", {"--help"});
    left("version", {"--version"});
    left("a short option", {"-h"});
    left("an unknown option", {"--fast", "a.s"});
}

void TestQuickCompile::commandLinesTaken()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, taken);

    const std::optional<TQuickRequest> request = Recognise(arguments);
    QCOMPARE(request.has_value(), taken);
    if (!taken)
        return;
    QFETCH(int, style);
    QFETCH(qint64, maxSize);
    QFETCH(bool, raw);
    QFETCH(bool, strict);
    QCOMPARE(int(request->Style), style);
    QCOMPARE(qint64(request->MaxSize), maxSize);
    QCOMPARE(request->Raw, raw);
    QCOMPARE(request->Strict, strict);
    QCOMPARE(QString::fromStdString(request->File), arguments.last());
    // Whatever the quick path takes, the full front end reads the same way.
    const TCliArguments parsed = ParseCliArguments(arguments);
    QVERIFY(parsed.Error.isEmpty());
    QCOMPARE(int(parsed.Style), style);
    QCOMPARE(parsed.MaxSize.value_or(1024 * 1024), maxSize);
    QCOMPARE(parsed.Raw, raw);
    QCOMPARE(parsed.Strict, strict);
}

void TestQuickCompile::compilesAsTheFullFrontEnd_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("quick");

    const QByteArray twoLines = "mov r0, #1\nbx lr\n";
    QTest::newRow("two lines") << "a.s" << twoLines << QStringList{} << true;
    QTest::newRow("raw") << "a.s" << twoLines << QStringList{"--raw"} << true;
    QTest::newRow("strict, nothing found") << "a.s" << twoLines << QStringList{"--strict"} << true;
    for (const char* style : {"ards", "animal-crossing", "trainer-toolkit", "nitro-hax"})
        QTest::newRow(qPrintable(QStringLiteral("style %1").arg(style)))
            << "a.s" << QByteArray("ldr r0, =0x02000000\nstr r1, [r0]\nbx lr\n") << QStringList{"--style", style}
            << true;
    QTest::newRow("Thumb entry for Nitro Hax")
        << "a.s" << QByteArray(".thumb\nmov r0, #1\nbx lr\n") << QStringList{"--style", "nitro-hax"} << true;
    QTest::newRow("CR LF line ends") << "a.s" << QByteArray("mov r0, #1\r\nbx lr\r\n") << QStringList{} << true;
    QTest::newRow("CR line ends") << "a.s" << QByteArray("mov r0, #1\rbx lr\r") << QStringList{} << true;
    QTest::newRow("no final line end") << "a.s" << QByteArray("bx lr") << QStringList{} << true;
    QTest::newRow("Latin-1 bytes") << "a.s" << QByteArray("@ \xe9t\xe9\n.ascii \"\xe9\xff\"\n.balign 4\nbx lr\n")
                                   << QStringList{} << true;
    QTest::newRow("an empty file") << "a.s" << QByteArray() << QStringList{} << true;
    QTest::newRow("a size at the limit") << "a.s" << twoLines << QStringList{"--max-size", "8"} << true;
    QTest::newRow("an include beside the file, in a folder")
        << "sub/a.s" << QByteArray(".include \"part.s\"\nbx lr\n") << QStringList{} << true;
    QTest::newRow("a placement comment that is none")
        << "a.s" << QByteArray("@ vendrel is great\nbx lr\n") << QStringList{} << true;

    QTest::newRow("an assembler error") << "a.s" << QByteArray("mov r0\n") << QStringList{} << false;
    QTest::newRow("an assembler warning") << "a.s" << QByteArray(".warning \"look\"\nbx lr\n") << QStringList{}
                                          << false;
    QTest::newRow("a placed code") << "a.s" << QByteArray("@ vendrel: at 0x02300000\nbx lr\n") << QStringList{}
                                   << false;
    QTest::newRow("a symbol set at the top") << "a.s" << QByteArray("@ vendrel: defsym answer=42\nbx lr\n")
                                             << QStringList{} << false;
    QTest::newRow("a wrong setting") << "a.s" << QByteArray("@ vendrel: at nowhere\nbx lr\n") << QStringList{}
                                     << false;
    QTest::newRow("two sections: objcopy's image")
        << "a.s" << QByteArray(".data\n.word 1\n.text\nbx lr\n") << QStringList{} << false;
    QTest::newRow("over the size limit") << "a.s" << twoLines << QStringList{"--max-size", "4"} << false;
    QTest::newRow("a finding of the checks") << "a.s" << QByteArray(".thumb\nmov r0, #1\nbx lr\n") << QStringList{}
                                             << false;
    QTest::newRow("a finding under --strict")
        << "a.s" << QByteArray(".thumb\nmov r0, #1\nbx lr\n") << QStringList{"--strict"} << false;
    QTest::newRow("an instruction the checks assemble for the ARM7")
        << "a.s" << QByteArray("clz r0, r1\nbx lr\n") << QStringList{} << false;
    QTest::newRow("a file that is not there") << "missing.s" << QByteArray() << QStringList{} << false;
    QTest::newRow("a folder") << "folder" << QByteArray() << QStringList{} << false;
    QTest::newRow("a path to clean") << "sub/../a.s" << twoLines << QStringList{} << false;
}

void TestQuickCompile::compilesAsTheFullFrontEnd()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(bool, quick);

    if (file == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkpath(file));
    } else if (file != QLatin1String("missing.s")) {
        WriteUserFile(file.contains(QLatin1String("..")) ? QStringLiteral("a.s") : file, source);
        WriteUserFile(QStringLiteral("sub/part.s"), "mov r0, #2\n");
    }
    const QStringList arguments = options + QStringList{file};
    const std::optional<TQuickRequest> request = Recognise(arguments);
    QVERIFY(request);

    QTemporaryFile output;
    QVERIFY(output.open());
    const std::optional<int> status = RunQuickCompile(*request, output.handle());
    output.seek(0);
    const QByteArray printed = output.readAll();
    if (!quick) {
        QVERIFY(!status);
        QCOMPARE(printed, QByteArray());
        return;
    }
    const TRunResult full = RunFullFrontEnd(arguments);
    QVERIFY2(status, full.Errors.constData());
    QCOMPARE(full.Errors, QByteArray());
    QCOMPARE(*status, full.Status);
    QCOMPARE(printed, full.Output);
    QVERIFY(!printed.isEmpty());
}

QTEST_GUILESS_MAIN(TestQuickCompile)
#include "tst_quickcompile.moc"
