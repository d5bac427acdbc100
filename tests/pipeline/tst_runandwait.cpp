#include "pipeline/CommandLine.h"
#include "pipeline/RunAndWait.h"

#include "ChildProgram.h"
#include "RecordingSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

using childprogram::Exists;
using childprogram::PidFrom;

class TestRunAndWait : public QObject {
    Q_OBJECT

private slots:
    void init();

    void returnsExitCode_data();
    void returnsExitCode();
    void dispatchesQueuedEventsBeforeReturning_data();
    void dispatchesQueuedEventsBeforeReturning();
    void dispatchesEventsWhileProgramRuns();
    void runsInWorkingDirectory_data();
    void runsInWorkingDirectory();
    void failedStartReturnsNotStarted_data();
    void failedStartReturnsNotStarted();
    void standardInputIsEmpty();
    void messagesGoToTheSink_data();
    void messagesGoToTheSink();
    void stopRequestKillsTheProgram();
    void joinedCommandLineSplitsBack_data();
    void joinedCommandLineSplitsBack();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRunAndWait::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(childprogram::Stage(m_dir->path(), QStringLiteral("child")));
}

void TestRunAndWait::returnsExitCode_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<quint32>("exitCode");
    QTest::newRow("success") << "exit:0" << 0u;
    QTest::newRow("failure") << "exit:7" << 7u;
    QTest::newRow("largest") << "exit:255" << 255u;
    QTest::newRow("much output, thrown away") << "lines:100000 err:6f6f7073 exit:3" << 3u;
    QTest::newRow("killed by SIGABRT") << "abort" << quint32(128 + SIGABRT);
}

void TestRunAndWait::returnsExitCode()
{
    QFETCH(QString, arguments);
    QFETCH(quint32, exitCode);
    QCOMPARE(RunAndWait(QStringLiteral("child ") + arguments, SW_HIDE, m_dir->path()), exitCode);
}

void TestRunAndWait::dispatchesQueuedEventsBeforeReturning_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<quint32>("exitCode");
    QTest::newRow("program that ends at once") << "child" << 0u;
    QTest::newRow("program that runs 1.5 s") << "child sleep:1500 exit:4" << 4u;
    QTest::newRow("program that cannot start") << "nothere" << RunAndWaitNotStarted;
}

void TestRunAndWait::dispatchesQueuedEventsBeforeReturning()
{
    QFETCH(QString, commandLine);
    QFETCH(quint32, exitCode);
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    QCOMPARE(RunAndWait(commandLine, SW_HIDE, m_dir->path()), exitCode);
    QVERIFY(fired);
}

// The program waits for a file that only an event dispatched during the wait
// creates, so it can end only if events are dispatched while it runs. (How
// soon the call returns after the program's end is measured in
// bench/bench_capture.)
void TestRunAndWait::dispatchesEventsWhileProgramRuns()
{
    const QString go = m_dir->filePath(QStringLiteral("go"));
    const QString done = m_dir->filePath(QStringLiteral("done"));
    bool programRanAtDispatch = false;
    bool goMade = false;
    QTimer::singleShot(0, this, [&] {
        programRanAtDispatch = !QFile::exists(done);
        goMade = QFile(go).open(QIODevice::WriteOnly);
    });
    // The child ends with exit code 95 when "go" never comes.
    QCOMPARE(RunAndWait(QStringLiteral("child waitfile:%1 touch:%2").arg(go, done), SW_HIDE, m_dir->path()), 0u);
    QVERIFY(goMade);
    QVERIFY2(programRanAtDispatch, "events are dispatched while the program still runs");
    QVERIFY(QFile::exists(done));
}

void TestRunAndWait::runsInWorkingDirectory_data()
{
    QTest::addColumn<bool>("absolutePath");
    QTest::newRow("bare name") << false;
    QTest::newRow("absolute path") << true;
}

void TestRunAndWait::runsInWorkingDirectory()
{
    QFETCH(bool, absolutePath);
    QTemporaryDir current;
    const QString previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    const QString program = absolutePath ? QStringLiteral(SCRIPTED_CHILD) : QStringLiteral("child");
    const quint32 code = RunAndWait(program + QStringLiteral(" touch:marker"), SW_HIDE, m_dir->path());
    QDir::setCurrent(previousCurrent);
    QCOMPARE(code, 0u);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("marker"))));
    QVERIFY(!QFile::exists(QDir(current.path()).filePath(QStringLiteral("marker"))));
}

void TestRunAndWait::failedStartReturnsNotStarted_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("currentDirectoryHolds");
    QTest::newRow("missing program") << "arm_objcopy.exe -O binary s.o s.bin" << QString();
    QTest::newRow("file without execute permission") << "plain" << QString();
    QTest::newRow("only on PATH") << "true" << QString();
    QTest::newRow("only in the current directory") << "elsewhere" << "elsewhere";
    QTest::newRow("empty command line") << "" << QString();
}

void TestRunAndWait::failedStartReturnsNotStarted()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, currentDirectoryHolds);
    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    QTemporaryDir current;
    const QString previousCurrent = QDir::currentPath();
    if (!currentDirectoryHolds.isEmpty()) {
        QVERIFY(childprogram::Stage(current.path(), currentDirectoryHolds));
        QVERIFY(QDir::setCurrent(current.path()));
    }
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    const quint32 code = RunAndWait(commandLine, SW_HIDE, m_dir->path());
    QDir::setCurrent(previousCurrent);
    QCOMPARE(code, RunAndWaitNotStarted);
    QVERIFY(fired);
}

void TestRunAndWait::standardInputIsEmpty()
{
    // A program that reads its input sees the end of it at once instead of
    // waiting for input that never comes; the child says "stdin:timeout" when
    // nothing, not even the end, came.
    TRecordingSink sink;
    TRunOptions options;
    options.OutputLines = &sink;
    QCOMPARE(RunAndWait(QStringLiteral("child stdin:5000"), SW_HIDE, m_dir->path(), options), 0u);
    QCOMPARE(sink.Lines, QStringList{"stdin:eof"});
}


void TestRunAndWait::messagesGoToTheSink_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<quint32>("exitCode");
    // "a\r\nb" then "c" on standard error, merged in order.
    QTest::newRow("both streams, in order") << "out:610d0a62 sleep:50 err:0a63 exit:1" << QStringList{"a", "b", "c"} << 1u;
    QTest::newRow("nothing printed") << "exit:0" << QStringList{} << 0u;
}

void TestRunAndWait::messagesGoToTheSink()
{
    QFETCH(QString, arguments);
    QFETCH(QStringList, lines);
    QFETCH(quint32, exitCode);
    TRecordingSink sink;
    TRunOptions options;
    options.OutputLines = &sink;
    QCOMPARE(RunAndWait(QStringLiteral("child ") + arguments, SW_HIDE, m_dir->path(), options), exitCode);
    QCOMPARE(sink.Lines, lines);
    QCOMPARE(sink.Violations, QStringList());
}

void TestRunAndWait::stopRequestKillsTheProgram()
{
    // The request comes once the program has started its long wait; it is
    // killed there and never reaches its last step.
    const QString started = m_dir->filePath(QStringLiteral("started"));
    const QString finished = m_dir->filePath(QStringLiteral("finished"));
    bool stop = false;
    TRecordingSink sink;
    TRunOptions options;
    options.StopRequested = &stop;
    options.OutputLines = &sink;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { stop = QFile::exists(started); });
    watch.start(10);
    QCOMPARE(RunAndWait(QStringLiteral("child pid touch:%1 sleep:30000 touch:%2").arg(started, finished), SW_HIDE,
                        m_dir->path(), options),
             RunAndWaitNotStarted);
    QVERIFY(stop);
    QVERIFY(!QFile::exists(finished));
    QVERIFY(!sink.Lines.isEmpty());
    const pid_t pid = PidFrom(sink.Lines.first());
    QVERIFY(pid > 0);
    QVERIFY2(!Exists(pid), "killed and reaped before the call returns");
}

void TestRunAndWait::joinedCommandLineSplitsBack_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << "/bin/tool" << QStringList{"-o", "s.o", "src.s"};
    QTest::newRow("blanks") << "/my tools/as" << QStringList{"-I", "/home/me/My Codes", "a  b"};
    QTest::newRow("double quotes") << "/t\"q" << QStringList{"\"lead", "trail\"", "in\"side", "\"\"\"", "\""};
    QTest::newRow("tabs and line breaks") << "/t" << QStringList{"a\tb", "c\nd"};
}

void TestRunAndWait::joinedCommandLineSplitsBack()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const TProgramCall call = ResolveCommandLine(JoinCommandLine(program, arguments), QStringLiteral("/"));
    QCOMPARE(call.Program, program);
    QCOMPARE(call.Arguments, arguments);
}

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"
