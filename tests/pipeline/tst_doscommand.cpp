#include "pipeline/DosCommand.h"

#include "ChildProgram.h"
#include "RecordingSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

using childprogram::Err;
using childprogram::Exists;
using childprogram::Out;
using childprogram::PidFrom;

namespace {

// What OnTerminated saw each time it was called.
struct TTerminations {
    int Count = 0;
    QObject* LastSender = nullptr;
    bool OffUiThread = false;
    bool RunningInside = false;
    QStringList LinesAtCall;
};

}  // namespace

class TestDosCommand : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outputBecomesLines_data();
    void outputBecomesLines();
    void partialLineShowsBeforeTheRestArrives();
    void emptyCommandLineDoesNothing_data();
    void emptyCommandLineDoesNothing();
    void failedStartThrows_data();
    void failedStartThrows();
    void programForms_data();
    void programForms();
    void standardInputIsTheNullDevice();
    void exitCodeOfTheRun_data();
    void exitCodeOfTheRun();
    void childSetupEntersTheDirectoryByDescriptor();
    void timeLimitEndsCaptureButNotProgram_data();
    void timeLimitEndsCaptureButNotProgram();
    void programOutlivingTimeLimitIsDrainedAndReaped();
    void stoppingKillsProgram_data();
    void stoppingKillsProgram();
    void newStartDoesNotContinueOldPartialLine();
    void handlerMayRestartOrDestroy_data();
    void handlerMayRestartOrDestroy();
    void sinkMayStopOrDestroy_data();
    void sinkMayStopOrDestroy();
    void linesAreDroppedWithoutTarget();
    void floodOfLinesKeepsEventLoopResponsive();

private:
    // A capture in the work directory, reporting into m_sink and m_ends.
    std::unique_ptr<TDosCommand> MakeCapture(const QString& commandLine);
    // Waits for the first OnTerminated; its lines are then in m_ends.
    bool WaitForEnd(int timeoutMs = 10000);
    // Runs one more capture of its own to its end. Whatever an earlier run
    // still had queued has been dispatched by then, so what has not arrived
    // does not come.
    bool RunAnotherCaptureToItsEnd();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRecordingSink> m_sink;
    TTerminations m_ends;
};

void TestDosCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(childprogram::Stage(m_dir->path(), QStringLiteral("child")));
    m_sink = std::make_unique<TRecordingSink>();
    m_ends = TTerminations();
}

void TestDosCommand::cleanup()
{
    QVERIFY2(m_sink->Violations.isEmpty(), qPrintable(m_sink->Violations.join(QLatin1String("; "))));
    QVERIFY(!m_ends.OffUiThread);
    m_dir.reset();
}

std::unique_ptr<TDosCommand> TestDosCommand::MakeCapture(const QString& commandLine)
{
    auto capture = std::make_unique<TDosCommand>();
    capture->CommandLine = commandLine;
    capture->WorkingDirectory = m_dir->path();
    capture->OutputLines = m_sink.get();
    capture->OnTerminated = [this, raw = capture.get()](QObject* sender) {
        ++m_ends.Count;
        m_ends.LastSender = sender;
        m_ends.OffUiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        m_ends.RunningInside |= raw->IsRunning();
        m_ends.LinesAtCall = m_sink->Lines;
    };
    return capture;
}

bool TestDosCommand::WaitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_ends.Count > 0; }, timeoutMs);
}

bool TestDosCommand::RunAnotherCaptureToItsEnd()
{
    TRecordingSink sink;
    TDosCommand other;
    other.CommandLine = QStringLiteral("child ") + Out("other\n");
    other.WorkingDirectory = m_dir->path();
    other.OutputLines = &sink;
    bool ended = false;
    other.OnTerminated = [&ended](QObject*) { ended = true; };
    other.Execute();
    return QTest::qWaitFor([&ended] { return ended; }, 10000) && sink.Lines == QStringList{"other"};
}

void TestDosCommand::outputBecomesLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");

    const QByteArray nul(1, '\0');
    QTest::newRow("last line needs no line break") << QStringList{Out("a\r\nb")} << QStringList{"a", "b"};
    QTest::newRow("lone CR ends a line") << QStringList{Out("x\r\r\ny")} << QStringList{"x", "", "y"};
    QTest::newRow("NUL left out") << QStringList{Out("a" + nul + "b\r\n" + nul)} << QStringList{"ab"};
    QTest::newRow("empty lines") << QStringList{Out("\n\r\n\r")} << QStringList{"", "", ""};
    QTest::newRow("stdout and stderr interleaved as written")
        << QStringList{Out("o1\n"), Err("e1\n"), Out("o2\r\n"), Err("e2"), Out("o3")}
        << QStringList{"o1", "e1", "o2", "e2o3"};
    QTest::newRow("CR and LF written apart are one line end")
        << QStringList{Out("a\r"), QStringLiteral("sleep:150"), Out("\nb\n")} << QStringList{"a", "b"};
    QTest::newRow("a line written in two parts")
        << QStringList{Out("ab"), QStringLiteral("sleep:150"), Out("c\r\n")} << QStringList{"abc"};
    QTest::newRow("8-bit text in the local encoding")
        << QStringList{Out("\xC3\xA9t\xC3\xA9\n")} << QStringList{QString::fromLocal8Bit("\xC3\xA9t\xC3\xA9")};
    QTest::newRow("no output") << QStringList{} << QStringList{};
    QTest::newRow("failure exit code") << QStringList{Out("x\n"), QStringLiteral("exit:5")} << QStringList{"x"};
    QTest::newRow("killed by a signal") << QStringList{Out("x"), QStringLiteral("abort")} << QStringList{"x"};
}

void TestDosCommand::outputBecomesLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    auto capture = MakeCapture((QStringList{"child"} + arguments).join(QLatin1Char(' ')));
    capture->Execute();
    QVERIFY(capture->IsRunning());
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, lines);  // every line was in place when OnTerminated ran
    QCOMPARE(m_ends.LastSender, capture.get());
    QVERIFY(!m_ends.RunningInside);
    QVERIFY(!capture->IsRunning());
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(m_ends.Count, 1);
    QCOMPARE(m_sink->Lines, lines);
    QCOMPARE(m_sink->Clears, 0);
}

void TestDosCommand::partialLineShowsBeforeTheRestArrives()
{
    const QString go = m_dir->filePath(QStringLiteral("go"));
    auto capture = MakeCapture(QStringList{"child", Out("first\nab"), "waitfile:" + go, Out("c\r\nde")}.join(' '));
    capture->Execute();
    QTRY_COMPARE(m_sink->Lines, (QStringList{"first", "ab"}));
    QVERIFY(capture->IsRunning());
    QCOMPARE(m_ends.Count, 0);

    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, (QStringList{"first", "abc", "de"}));
}

void TestDosCommand::emptyCommandLineDoesNothing_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("tab") << QStringLiteral("\t");
}

void TestDosCommand::emptyCommandLineDoesNothing()
{
    QFETCH(QString, commandLine);
    auto capture = MakeCapture(commandLine);
    capture->Execute();
    QVERIFY(!capture->IsRunning());
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(m_ends.Count, 0);
    QCOMPARE(m_sink->Applies, 0);
    QCOMPARE(m_sink->Clears, 0);
}

void TestDosCommand::failedStartThrows_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("workingDirectory");  // relative to the work directory
    QTest::addColumn<QString>("currentDirectoryHolds");

    QTest::newRow("missing program") << "nothere -o s.o src.s" << "." << QString();
    QTest::newRow("file without execute permission") << "plain a b" << "." << QString();
    QTest::newRow("directory") << "subdir" << "." << QString();
    QTest::newRow("only on PATH") << "sh -c true" << "." << QString();
    QTest::newRow("only in the current directory") << "elsewhere x" << "." << "elsewhere";
    QTest::newRow("working directory missing") << "child out:78" << "gone" << QString();
}

void TestDosCommand::failedStartThrows()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, workingDirectory);
    QFETCH(QString, currentDirectoryHolds);

    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("subdir")));

    QTemporaryDir current;
    const QString previousCurrent = QDir::currentPath();
    if (!currentDirectoryHolds.isEmpty()) {
        QVERIFY(childprogram::Stage(current.path(), currentDirectoryHolds));
        QVERIFY(QDir::setCurrent(current.path()));
    }
    auto capture = MakeCapture(commandLine);
    if (workingDirectory == QLatin1String("gone"))
        capture->CommandLine = m_dir->filePath(QStringLiteral("child")) + QStringLiteral(" out:78");
    capture->WorkingDirectory = QDir(m_dir->path()).filePath(workingDirectory);

    QString message;
    try {
        capture->Execute();
    } catch (const TCreateProcessError& error) {
        message = QString::fromLocal8Bit(error.what());
    }
    QDir::setCurrent(previousCurrent);
    QCOMPARE(message, capture->CommandLine + QStringLiteral(" doesn't exist."));
    QVERIFY(!capture->IsRunning());
    QCOMPARE(m_ends.Count, 0);
    QCOMPARE(m_sink->Applies, 0);

    // Nothing of the failed start is left in the way of the next one, and
    // the failed start never reports an end of its own.
    capture->CommandLine = QStringLiteral("child out:6f6b");
    capture->WorkingDirectory = m_dir->path();
    capture->Execute();
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, QStringList{"ok"});
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(m_ends.Count, 1);
    QCOMPARE(m_sink->Lines, QStringList{"ok"});
}

void TestDosCommand::programForms_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("bare name, taken from the working directory") << "child";
    QTest::newRow("absolute path") << QStringLiteral(SCRIPTED_CHILD);
    QTest::newRow("relative path, from the working directory") << "sub/child2";
    QTest::newRow("quoted path with a blank") << "\"with blank/child3\"";
}

void TestDosCommand::programForms()
{
    QFETCH(QString, program);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("with blank")));
    QVERIFY(childprogram::Stage(m_dir->filePath(QStringLiteral("sub")), QStringLiteral("child2")));
    QVERIFY(childprogram::Stage(m_dir->filePath(QStringLiteral("with blank")), QStringLiteral("child3")));

    auto capture = MakeCapture(program + QStringLiteral(" cwd ") + Out("two words"));
    QVERIFY(QDir::currentPath() != m_dir->path());
    capture->Execute();
    const QString canonical = QDir(m_dir->path()).canonicalPath();
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, (QStringList{"cwd:" + canonical, "two words"}));
}

void TestDosCommand::standardInputIsTheNullDevice()
{
    // A program that reads its input (an `.include` of standard input) sees
    // the end of it at once instead of waiting for input that never comes.
    // The child reports "stdin:timeout" when nothing, not even the end, came.
    auto capture = MakeCapture(QStringLiteral("child stdin:5000"));
    capture->Execute();
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, QStringList{"stdin:eof"});
}

void TestDosCommand::exitCodeOfTheRun_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("exitCode");  // -1: none, a signal ended it
    QTest::newRow("success") << "exit:0" << 0;
    QTest::newRow("failure") << "out:610a exit:9" << 9;
    QTest::newRow("killed by a signal") << "abort" << -1;
}

void TestDosCommand::exitCodeOfTheRun()
{
    QFETCH(QString, arguments);
    QFETCH(int, exitCode);
    auto capture = MakeCapture(QStringLiteral("child ") + arguments);
    QCOMPARE(capture->ExitCode(), std::optional<int>());
    capture->Execute();
    QVERIFY(WaitForEnd());
    QCOMPARE(capture->ExitCode(), exitCode < 0 ? std::optional<int>() : std::optional<int>(exitCode));
}

// The working directory by path is only where the child starts; the
// descriptor decides where the program runs, even after the path has gone.
void TestDosCommand::childSetupEntersTheDirectoryByDescriptor()
{
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const int fd = ::open(QFile::encodeName(target.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const QString moved = target.path() + QStringLiteral(" moved");
    QVERIFY(QDir().rename(target.path(), moved));
    auto capture = MakeCapture(QStringLiteral("child cwd"));
    capture->Child.WorkingDirectoryFd = fd;
    capture->Execute();
    QVERIFY(WaitForEnd());
    ::close(fd);
    QCOMPARE(m_ends.LinesAtCall, QStringList{"cwd:" + QDir(moved).canonicalPath()});
    QVERIFY(QDir(moved).removeRecursively());
}

// The child's own steps are the clock: what it writes before a limit passes
// is captured, the capture has ended before its marker step, and what it
// writes after that never arrives. The steps keep a third of a second or
// more from each limit.
void TestDosCommand::timeLimitEndsCaptureButNotProgram_data()
{
    QTest::addColumn<int>("afterBeginning");
    QTest::addColumn<int>("afterLastOutput");
    QTest::addColumn<QStringList>("steps");  // after "pid"; "after" and "release" name files
    QTest::addColumn<QStringList>("lines");  // after the pid line
    QTest::addColumn<bool>("programExitsItself");  // otherwise the capture is destroyed

    // The limit passes at about 1000 ms; the marker comes at about 1500 ms.
    QTest::newRow("one second after the start")
        << 1 << 0 << QStringList{Out("a\n"), "sleep:300", Out("b"), "sleep:1200", "touch:after", "waitfile:release",
                                 Out("late\n")}
        << QStringList{"a", "b"} << false;
    // Line ends at about 0, 600 and 1200 ms keep the capture open past the
    // first second; the limit passes at about 2200 ms.
    QTest::newRow("line ends keep it open")
        << 0 << 1
        << QStringList{Out("a\n"), "sleep:600", Out("b\n"), "sleep:600", Out("c\n"), "sleep:1500", "touch:after",
                       "waitfile:release", Out("late\n")}
        << QStringList{"a", "b", "c"} << true;
    // The line end at 0 ms counts, the partial "x" at about 650 ms does not:
    // the limit passes at about 1000 ms, before the marker at about 1350 ms
    // (counted from "x" it would pass at about 1650 ms).
    QTest::newRow("a partial line is no line end")
        << 0 << 1
        << QStringList{Out("a\n"), "sleep:650", Out("x"), "sleep:700", "touch:after", "waitfile:release",
                       Out("late\n")}
        << QStringList{"a", "x"} << true;
}

void TestDosCommand::timeLimitEndsCaptureButNotProgram()
{
    QFETCH(int, afterBeginning);
    QFETCH(int, afterLastOutput);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    QFETCH(bool, programExitsItself);

    const QString after = m_dir->filePath(QStringLiteral("after"));
    const QString release = m_dir->filePath(QStringLiteral("release"));
    for (QString& step : steps) {
        if (step == QLatin1String("touch:after"))
            step = QStringLiteral("touch:") + after;
        else if (step == QLatin1String("waitfile:release"))
            step = QStringLiteral("waitfile:") + release;
    }
    auto capture = MakeCapture((QStringList{"child", "pid"} + steps).join(' '));
    capture->MaxTimeAfterBeginning = afterBeginning;
    capture->MaxTimeAfterLastOutput = afterLastOutput;
    bool markerBeforeEnd = false;
    const auto report = capture->OnTerminated;
    capture->OnTerminated = [&, report](QObject* sender) {
        markerBeforeEnd = QFile::exists(after);
        report(sender);
    };
    capture->Execute();
    QVERIFY(WaitForEnd());
    const QStringList seen = m_ends.LinesAtCall;
    QVERIFY(!seen.isEmpty());
    const pid_t pid = PidFrom(seen.first());
    QCOMPARE(seen.mid(1), lines);
    QVERIFY2(!markerBeforeEnd, "the capture ends before the program reaches its marker step");
    QVERIFY(!capture->IsRunning());
    QVERIFY2(Exists(pid), "the program keeps running after the capture has ended");

    if (programExitsItself) {
        // It writes once more and exits; by the time it has been reaped, all
        // it wrote has been read, and none of it was applied.
        const int applies = m_sink->Applies;
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        QTRY_VERIFY_WITH_TIMEOUT(!Exists(pid), 10000);
        QCOMPARE(m_sink->Applies, applies);
        QCOMPARE(m_sink->Lines, seen);
        QCOMPARE(m_ends.Count, 1);
    } else {
        capture.reset();
        QVERIFY2(!Exists(pid), "destroying the capture kills and reaps the program");
        QVERIFY(RunAnotherCaptureToItsEnd());
        QCOMPARE(m_sink->Lines, seen);
        QCOMPARE(m_ends.Count, 1);
    }
}

void TestDosCommand::programOutlivingTimeLimitIsDrainedAndReaped()
{
    // After the limit the program writes far more than a pipe holds; it must
    // neither block nor die of a closed pipe, and it is reaped when it exits.
    const QString done = m_dir->filePath(QStringLiteral("done"));
    auto capture = MakeCapture(
        QStringList{"child", "pid", Out("a\n"), "sleep:1300", "lines:30000", "touch:" + done}.join(' '));
    capture->MaxTimeAfterBeginning = 1;
    capture->Execute();
    QVERIFY(WaitForEnd());
    const QStringList seen = m_ends.LinesAtCall;
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1), QStringLiteral("a"));
    const pid_t pid = PidFrom(seen.first());
    QVERIFY(Exists(pid));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000);
    QTRY_VERIFY(!Exists(pid));
    QCOMPARE(m_sink->Lines, seen);
    QCOMPARE(m_ends.Count, 1);
}

void TestDosCommand::stoppingKillsProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("finalLines");  // after the pid line
    QTest::addColumn<int>("terminations");
    QTest::newRow("Stop") << "stop" << QStringList{} << 0;
    QTest::newRow("destroy") << "destroy" << QStringList{} << 0;
    QTest::newRow("start again") << "restart" << QStringList{"new"} << 1;
}

void TestDosCommand::stoppingKillsProgram()
{
    QFETCH(QString, how);
    QFETCH(QStringList, finalLines);
    QFETCH(int, terminations);

    auto capture = MakeCapture(QStringLiteral("child pid sleep:30000"));
    capture->Execute();
    QTRY_COMPARE(m_sink->Lines.size(), 1);
    const pid_t pid = PidFrom(m_sink->Lines.first());
    QVERIFY(Exists(pid));

    if (how == QLatin1String("stop")) {
        capture->Stop();
        QVERIFY(!capture->IsRunning());
    } else if (how == QLatin1String("destroy")) {
        capture.reset();
    } else {
        capture->CommandLine = QStringLiteral("child out:6e6577");
        capture->Execute();
    }
    QVERIFY2(!Exists(pid), "the program is killed and reaped at once");
    if (terminations > 0)
        QVERIFY(WaitForEnd());
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(m_ends.Count, terminations);
    QCOMPARE(m_sink->Lines.mid(1), finalLines);
}

void TestDosCommand::newStartDoesNotContinueOldPartialLine()
{
    auto capture = MakeCapture(QStringLiteral("child out:6162 sleep:30000"));
    capture->Execute();
    QTRY_COMPARE(m_sink->Lines, QStringList{"ab"});
    capture->Stop();
    capture->CommandLine = QStringLiteral("child out:63640d0a");
    capture->Execute();
    QVERIFY(WaitForEnd());
    QCOMPARE(m_ends.LinesAtCall, (QStringList{"ab", "cd"}));
}

void TestDosCommand::handlerMayRestartOrDestroy_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("restart from the handler") << false;
    QTest::newRow("destroy from the handler") << true;
}

void TestDosCommand::handlerMayRestartOrDestroy()
{
    QFETCH(bool, destroy);
    auto capture = MakeCapture(QStringLiteral("child out:6f6e65"));
    int calls = 0;
    capture->OnTerminated = [&](QObject* sender) {
        QCOMPARE(sender, capture.get());
        ++calls;
        if (destroy) {
            capture.reset();
        } else if (calls == 1) {
            capture->CommandLine = QStringLiteral("child out:74776f");
            capture->Execute();
        }
    };
    capture->Execute();
    QTRY_COMPARE(calls, destroy ? 1 : 2);
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(calls, destroy ? 1 : 2);
    QCOMPARE(capture == nullptr, destroy);
    QCOMPARE(m_sink->Lines, destroy ? QStringList{"one"} : (QStringList{"one", "two"}));
}

void TestDosCommand::sinkMayStopOrDestroy_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("sink stops the capture") << false;
    QTest::newRow("sink destroys the capture") << true;
}

void TestDosCommand::sinkMayStopOrDestroy()
{
    QFETCH(bool, destroy);
    auto capture = MakeCapture(QStringLiteral("child pid lines:5000 sleep:30000"));
    pid_t pid = 0;
    m_sink->AfterApply = [&] {
        if (pid != 0 || m_sink->Lines.isEmpty())
            return;
        pid = PidFrom(m_sink->Lines.first());
        if (destroy)
            capture.reset();
        else
            capture->Stop();
    };
    capture->Execute();
    QTRY_VERIFY(pid != 0);
    QVERIFY(!Exists(pid));
    const int applies = m_sink->Applies;
    QVERIFY(RunAnotherCaptureToItsEnd());
    QCOMPARE(m_sink->Applies, applies);
    QCOMPARE(m_ends.Count, 0);
    QCOMPARE(capture == nullptr, destroy);
}

void TestDosCommand::linesAreDroppedWithoutTarget()
{
    auto capture = MakeCapture(QStringLiteral("child out:610a62"));
    capture->OutputLines = nullptr;
    capture->Execute();
    QVERIFY(WaitForEnd());
    QCOMPARE(m_sink->Applies, 0);
}

// The event loop gets its turns while a flood is delivered: an event posted
// while one batch is applied is dispatched long before the last batch. (How
// long the window waits at most is measured in bench/bench_capture.)
void TestDosCommand::floodOfLinesKeepsEventLoopResponsive()
{
    constexpr int kLines = 100000;
    int turns = 0;
    qsizetype linesAtFirstTurn = -1;
    bool turnPosted = false;
    m_sink->AfterApply = [&] {
        if (turnPosted)
            return;
        turnPosted = true;
        QMetaObject::invokeMethod(
            this,
            [&] {
                turnPosted = false;
                if (m_ends.Count > 0)
                    return;
                ++turns;
                if (linesAtFirstTurn < 0)
                    linesAtFirstTurn = m_sink->Lines.size();
            },
            Qt::QueuedConnection);
    };

    auto capture = MakeCapture(QStringLiteral("child lines:%1").arg(kLines));
    capture->Execute();
    QVERIFY(WaitForEnd(60000));
    const QStringList lines = m_ends.LinesAtCall;
    m_sink->AfterApply = nullptr;

    QCOMPARE(lines.size(), kLines);
    for (int i = 0; i < kLines; ++i) {
        if (lines.at(i) != QStringLiteral("line %1").arg(i, 6, 10, QLatin1Char('0')))
            QFAIL(qPrintable(QStringLiteral("line %1 is \"%2\"").arg(i).arg(lines.at(i))));
    }
    QVERIFY2(m_sink->LargestBatch < kLines / 10, qPrintable(QString::number(m_sink->LargestBatch)));
    QVERIFY2(turns >= 10, qPrintable(QString::number(turns)));
    QVERIFY2(linesAtFirstTurn >= 0 && linesAtFirstTurn < kLines / 10, qPrintable(QString::number(linesAtFirstTurn)));
}

QTEST_GUILESS_MAIN(TestDosCommand)
#include "tst_doscommand.moc"
