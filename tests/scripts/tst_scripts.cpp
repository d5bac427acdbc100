// The scripts behind the README's two commands, run as real processes: which
// packages each set holds, and what run.sh and test.sh configure and build.
// There cmake, ctest and dpkg-query are stand-ins that write down how they
// were called; what run.sh configures is then handed to the real cmake.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

const QString kSourceDir = QStringLiteral(VENDREL_SOURCE_DIR);

struct TScriptRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

TScriptRun RunScript(const QString& script, const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     int timeout = 60000)
{
    TScriptRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("bash"), QStringList{QDir(kSourceDir).filePath(script)} + arguments);
    run.finished = process.waitForFinished(timeout) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList Lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

bool WriteExecutable(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
           && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Stand-ins for `programs` in a folder of `dir`, each writing its call as a
// line of the folder's calls.log: its name, then its arguments. dpkg-query
// also says that every package is installed. The environment returned puts
// them first on PATH; nothing when a stand-in could not be written.
std::optional<QProcessEnvironment> WithStubs(const QTemporaryDir& dir, const QStringList& programs)
{
    const QString stubs = dir.filePath(QStringLiteral("stubs"));
    if (!QDir().mkpath(stubs))
        return std::nullopt;
    for (const QString& program : programs) {
        QByteArray text = "#!/bin/sh\necho \"" + program.toLocal8Bit() + " $*\" >> \"$VENDREL_STUB_LOG\"\n";
        if (program == u"dpkg-query")
            text += "printf installed\n";
        if (!WriteExecutable(QDir(stubs).filePath(program), text))
            return std::nullopt;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), stubs + u':' + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("VENDREL_STUB_LOG"), dir.filePath(QStringLiteral("calls.log")));
    return environment;
}

// The arguments of each call to `program` that a stand-in wrote down.
QStringList StubCalls(const QTemporaryDir& dir, const QString& program)
{
    QFile file(dir.filePath(QStringLiteral("calls.log")));
    QStringList calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    const QString prefix = program + u' ';
    for (const QString& call : Lines(QString::fromLocal8Bit(file.readAll()))) {
        if (call.startsWith(prefix))
            calls << call.mid(prefix.size());
    }
    return calls;
}

// What building and running the window and vendrel-cli need, and what only
// the tests and benchmarks need.
const QStringList kRunPackages = {"qt6-base-dev",    "binutils-arm-none-eabi", "fonts-liberation", "libxcb1-dev",
                                  "qt6-wayland",     "libcapstone-dev",        "libelf-dev",       "libdw-dev",
                                  "libfontconfig-dev", "pkg-config",           "g++",              "cmake",
                                  "make"};
const QStringList kTestOnlyPackages = {"libbenchmark-dev", "xxd", "binutils-mingw-w64-i686", "xvfb", "xauth",
                                       "x11-utils", "clang", "libclang-rt-14-dev"};

}  // namespace

class TestScripts : public QObject {
    Q_OBJECT

private slots:
    void packageSets_data();
    void packageSets();
    void setupRejectsUnknownOption();
    void rejectsBadArguments_data();
    void rejectsBadArguments();
    void runBuildsOnlyThePrograms();
    void testBuildsTheProgramsAndSuitesOnly();
};

void TestScripts::packageSets_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("included");
    QTest::addColumn<QStringList>("excluded");

    QTest::newRow("run set") << QStringList{"--list", "--run"} << kRunPackages << kTestOnlyPackages;
    QTest::newRow("everything") << QStringList{"--list"} << kRunPackages + kTestOnlyPackages << QStringList{};
}

void TestScripts::packageSets()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, included);
    QFETCH(QStringList, excluded);

    const TScriptRun run = RunScript(QStringLiteral("scripts/setup.sh"), arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QStringList listed = Lines(run.out);
    for (const QString& package : included)
        QVERIFY2(listed.contains(package), qPrintable(package));
    for (const QString& package : excluded)
        QVERIFY2(!listed.contains(package), qPrintable(package));
    QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), listed.size());
}

void TestScripts::setupRejectsUnknownOption()
{
    const TScriptRun run = RunScript(QStringLiteral("scripts/setup.sh"), {QStringLiteral("--fast")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QStringLiteral("setup: unknown option '--fast' (--run, --list)\n"));
}

void TestScripts::rejectsBadArguments_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");

    const QString fuzz = QStringLiteral("scripts/fuzz.sh");
    const QString usage = QStringLiteral("usage: fuzz.sh NAME [SECONDS]\n");
    QTest::newRow("fuzz: no name") << fuzz << QStringList{} << usage;
    QTest::newRow("fuzz: too many arguments") << fuzz << QStringList{"armobject", "60", "more"} << usage;
    QTest::newRow("fuzz: unknown name") << fuzz << QStringList{"everything"}
                                        << QStringLiteral("fuzz: no corpus named 'everything' in tests/fuzz/corpus\n");
    QTest::newRow("fuzz: seconds not a number") << fuzz << QStringList{"armobject", "soon"}
                                                << QStringLiteral("fuzz: SECONDS must be a whole number, not 'soon'\n");
    const QString buildTimes = QStringLiteral("scripts/build-times.sh");
    QTest::newRow("build-times: unknown argument")
        << buildTimes << QStringList{"--fast"}
        << QStringLiteral("build-times: unknown argument '--fast' (--against REV)\n");
    QTest::newRow("build-times: no revision")
        << buildTimes << QStringList{"--against"} << QStringLiteral("build-times: --against needs a revision\n");
    QTest::newRow("build-times: not a revision")
        << buildTimes << QStringList{"--against", "no-such-revision"}
        << QStringLiteral("build-times: 'no-such-revision' is not a revision of this repository\n");
}

// Refused before anything is cloned, configured or built.
void TestScripts::rejectsBadArguments()
{
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);

    const TScriptRun run = RunScript(script, arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, err);
}

void TestScripts::runBuildsOnlyThePrograms()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<QProcessEnvironment> stubbed = WithStubs(dir, {"cmake", "dpkg-query"});
    QVERIFY(stubbed);
    QProcessEnvironment environment = *stubbed;
    environment.insert(QStringLiteral("VENDREL_RUN_BUILD_DIR"), dir.filePath(QStringLiteral("build-run")));
    // No display: run.sh stops after the build and says so.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));

    const TScriptRun run = RunScript(QStringLiteral("scripts/run.sh"), {}, environment);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("run: no display")), qPrintable(run.err));

    // Only the run set is looked for.
    QStringList queried;
    for (const QString& call : StubCalls(dir, QStringLiteral("dpkg-query")))
        queried << call.section(u' ', -1);
    QCOMPARE(QSet<QString>(queried.cbegin(), queried.cend()),
             QSet<QString>(kRunPackages.cbegin(), kRunPackages.cend()));

    const QStringList cmakeCalls = StubCalls(dir, QStringLiteral("cmake"));
    QCOMPARE(cmakeCalls.size(), 2);
    const QStringList configure = cmakeCalls[0].split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(configure.contains(QStringLiteral("-DVENDREL_BUILD_TESTS=OFF")), qPrintable(cmakeCalls[0]));
    QVERIFY2(configure.contains(QStringLiteral("-DVENDREL_BUILD_BENCHMARKS=OFF")), qPrintable(cmakeCalls[0]));
    const QRegularExpressionMatch build =
        QRegularExpression(QStringLiteral("^--build \\S+ --parallel \\d+ --target (.*)$")).match(cmakeCalls[1]);
    QVERIFY2(build.hasMatch(), qPrintable(cmakeCalls[1]));
    QCOMPARE(build.captured(1).split(u' '), (QStringList{"vendrel", "vendrel-cli"}));

    // The real cmake, configured as run.sh does it, knows the two programs
    // and not one test or benchmark.
    QStringList realConfigure;
    for (qsizetype i = 0; i < configure.size(); ++i) {
        if (configure[i] == u"-S" || configure[i] == u"-B")
            ++i;
        else
            realConfigure << configure[i];
    }
    const QString buildDir = dir.filePath(QStringLiteral("configured"));
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(VENDREL_CMAKE), QStringList{"-S", kSourceDir, "-B", buildDir} + realConfigure);
    QVERIFY(cmake.waitForFinished(300000));
    QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, cmake.readAll().constData());
    cmake.start(QStringLiteral(VENDREL_CMAKE), {"--build", buildDir, "--target", "help"});
    QVERIFY(cmake.waitForFinished(60000));
    const QStringList targets = Lines(QString::fromLocal8Bit(cmake.readAll()));
    QVERIFY(targets.contains(QStringLiteral("... vendrel")));
    QVERIFY(targets.contains(QStringLiteral("... vendrel-cli")));
    for (const QString& target : targets) {
        QVERIFY2(!target.startsWith(QStringLiteral("... tst_")), qPrintable(target));
        QVERIFY2(!target.startsWith(QStringLiteral("... bench_")), qPrintable(target));
    }
}

// test.sh builds the programs and the suites, not the benchmarks that no test
// runs, and runs the suites of that same build, passing its own arguments on
// to the configure step.
void TestScripts::testBuildsTheProgramsAndSuitesOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<QProcessEnvironment> stubbed = WithStubs(dir, {"cmake", "ctest", "dpkg-query"});
    QVERIFY(stubbed);
    QProcessEnvironment environment = *stubbed;
    const QString buildDir = dir.filePath(QStringLiteral("build-test"));
    environment.insert(QStringLiteral("VENDREL_BUILD_DIR"), buildDir);

    const TScriptRun run = RunScript(QStringLiteral("scripts/test.sh"), {"-DVENDREL_WARNINGS_AS_ERRORS=ON"}, environment);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QStringList cmakeCalls = StubCalls(dir, QStringLiteral("cmake"));
    QCOMPARE(cmakeCalls.size(), 2);
    const QStringList configure = cmakeCalls[0].split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(configure.contains(QStringLiteral("-DVENDREL_BUILD_TESTS=ON")), qPrintable(cmakeCalls[0]));
    QVERIFY2(configure.contains(QStringLiteral("-DVENDREL_BUILD_BENCHMARKS=OFF")), qPrintable(cmakeCalls[0]));
    QVERIFY2(!configure.contains(QStringLiteral("-DVENDREL_BUILD_BENCHMARKS=ON")), qPrintable(cmakeCalls[0]));
    QVERIFY2(configure.contains(QStringLiteral("-DVENDREL_WARNINGS_AS_ERRORS=ON")), qPrintable(cmakeCalls[0]));
    QCOMPARE(configure.at(configure.indexOf(QStringLiteral("-B")) + 1), buildDir);
    // The whole configured build, no single target.
    QVERIFY2(QRegularExpression(QStringLiteral("^--build \\S+ --parallel \\d+$")).match(cmakeCalls[1]).hasMatch(),
             qPrintable(cmakeCalls[1]));
    QVERIFY2(cmakeCalls[1].split(u' ').at(1) == buildDir, qPrintable(cmakeCalls[1]));

    const QStringList ctestCalls = StubCalls(dir, QStringLiteral("ctest"));
    QCOMPARE(ctestCalls.size(), 1);
    const QStringList ctest = ctestCalls[0].split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(ctest.at(ctest.indexOf(QStringLiteral("--test-dir")) + 1), buildDir);
}

QTEST_GUILESS_MAIN(TestScripts)

#include "tst_scripts.moc"
