// The scripts behind the README's two commands, run as real processes: which
// packages each set holds, and what run.sh configures and builds. For run.sh,
// cmake and dpkg-query are stand-ins that write down how they were called;
// what run.sh configures is then handed to the real cmake.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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
    const QString stubs = dir.filePath(QStringLiteral("stubs"));
    QVERIFY(QDir().mkpath(stubs));
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    // Each call on one line: the program's name, then its arguments.
    QVERIFY(WriteExecutable(QDir(stubs).filePath(QStringLiteral("cmake")),
                            "#!/bin/sh\necho \"cmake $*\" >> \"$VENDREL_STUB_LOG\"\n"));
    QVERIFY(WriteExecutable(QDir(stubs).filePath(QStringLiteral("dpkg-query")),
                            "#!/bin/sh\necho \"dpkg-query $*\" >> \"$VENDREL_STUB_LOG\"\nprintf installed\n"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), stubs + u':' + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("VENDREL_STUB_LOG"), log);
    environment.insert(QStringLiteral("VENDREL_RUN_BUILD_DIR"), dir.filePath(QStringLiteral("build-run")));
    // No display: run.sh stops after the build and says so.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));

    const TScriptRun run = RunScript(QStringLiteral("scripts/run.sh"), {}, environment);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("run: no display")), qPrintable(run.err));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList calls = Lines(QString::fromLocal8Bit(file.readAll()));

    // Only the run set is looked for.
    QStringList queried;
    for (const QString& call : calls) {
        if (call.startsWith(QStringLiteral("dpkg-query ")))
            queried << call.section(u' ', -1);
    }
    QCOMPARE(QSet<QString>(queried.cbegin(), queried.cend()),
             QSet<QString>(kRunPackages.cbegin(), kRunPackages.cend()));

    QStringList cmakeCalls;
    for (const QString& call : calls) {
        if (call.startsWith(QStringLiteral("cmake ")))
            cmakeCalls << call.mid(6);
    }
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

QTEST_GUILESS_MAIN(TestScripts)

#include "tst_scripts.moc"
