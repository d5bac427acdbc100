// The window ended by SIGTERM, SIGHUP or SIGINT in the middle of a compile
// (while its assembler waits on an include, or in the code checks' own
// assembler run): the tool is killed, the work directory removed, and the
// status is the signal's. Closing the window mid-compile ends every tool too.

#include "ChildCatcher.h"

#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using processtable::ChildrenOf;
using processtable::IsGone;

class TestWindowSignals : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data();
    void endsCleanly();
    void closingEndsEveryTool_data();
    void closingEndsEveryTool();
};

namespace {

// Enough for the ARM7 test that its assembler is seen, and held, while it
// runs: a file in `folder`, for the window to read ("@path").
QString CheckedAtLength(const QString& folder)
{
    const QByteArray source = SourceWithALongArm7Test();
    const QString path = QDir(folder).filePath(QStringLiteral("code.s"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
        return QString();
    return u'@' + path;
}

// The window compiling `source`, with TMPDIR `temp` and the current directory `scratch`.
void StartWindow(QProcess& window, const QString& source, const QString& temp, const QString& scratch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    window.setWorkingDirectory(scratch);
    // At the lowest priority, with its tools, so that a watching thread of
    // the test is not kept waiting behind them on a busy machine.
    window.setChildProcessModifier([] { [[maybe_unused]] const int niceness = ::nice(19); });
    window.start(QStringLiteral(VENDREL_WINDOW_HELPER), {source});
}

// Starts the window and holds its tool whose arguments hold `mark` (see
// TChildCatcher); a window whose compile ended before the tool was seen is
// started again. The held tool, or 0.
pid_t StartAndHold(QProcess& window, const QString& source, const QString& temp, const QString& scratch,
                   const QByteArray& mark)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished(60000);
        }
        StartWindow(window, source, temp, scratch);
        if (!window.waitForStarted(10000))
            return 0;
        const TChildCatcher catcher(window.processId(), mark);
        QByteArray said;
        [[maybe_unused]] const bool seen = QTest::qWaitFor(
            [&] { return catcher.Caught() != 0 || (said += window.readAllStandardOutput()).contains("ended"); }, 60000);
        if (catcher.Caught() != 0)
            return catcher.Caught();
    }
    return 0;
}

QStringList WorkDirectories(const QString& temp)
{
    return QDir(temp).entryList({QStringLiteral("vendrel-*")}, QDir::AllEntries | QDir::System);
}

}  // namespace

void TestWindowSignals::endsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("inTheChecks");
    for (const bool inTheChecks : {false, true}) {
        const char* stage = inTheChecks ? ", in the checks" : "";
        QTest::addRow("SIGTERM%s", stage) << int(SIGTERM) << inTheChecks;
        QTest::addRow("SIGHUP%s", stage) << int(SIGHUP) << inTheChecks;
        QTest::addRow("SIGINT%s", stage) << int(SIGINT) << inTheChecks;
    }
}

void TestWindowSignals::endsCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, inTheChecks);

    QTemporaryDir temp;
    QTemporaryDir scratch;
    QVERIFY(temp.isValid() && scratch.isValid());
    const QString fifo = scratch.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcess window;
    QList<pid_t> tools;
    if (inTheChecks) {
        tools = {StartAndHold(window, CheckedAtLength(temp.path()), temp.path(), scratch.path(), "-mcpu=arm7tdmi")};
        QVERIFY2(tools.first() != 0, "the checks' assembler was never seen running");
    } else {
        StartWindow(window, QStringLiteral("nop\n.include \"%1\"").arg(fifo), temp.path(), scratch.path());
        QVERIFY(window.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += window.readAllStandardOutput()).contains("compiling"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!ChildrenOf(window.processId()).isEmpty(), 10000);
        tools = ChildrenOf(window.processId());
    }
    QCOMPARE(WorkDirectories(temp.path()).size(), 1);

    QCOMPARE(::kill(static_cast<pid_t>(window.processId()), signalNumber), 0);
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(window.exitStatus(), QProcess::CrashExit);
    QCOMPARE(window.exitCode(), signalNumber);
    QCOMPARE(WorkDirectories(temp.path()), QStringList());
    for (const pid_t tool : tools)
        QTRY_VERIFY_WITH_TIMEOUT(IsGone(tool), 5000);
    // The user's folder is as it was.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("pipe")});
}

void TestWindowSignals::closingEndsEveryTool_data()
{
    QTest::addColumn<bool>("inTheChecks");
    QTest::newRow("while the assembler waits on an include") << false;
    QTest::newRow("in the checks") << true;
}

void TestWindowSignals::closingEndsEveryTool()
{
    QFETCH(bool, inTheChecks);

    QTemporaryDir temp;
    QTemporaryDir scratch;
    QVERIFY(temp.isValid() && scratch.isValid());
    const QString fifo = scratch.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcess window;
    const pid_t tool = StartAndHold(window,
                                    inTheChecks ? CheckedAtLength(temp.path()) : QStringLiteral("nop\n.include \"%1\"").arg(fifo),
                                    temp.path(), scratch.path(), inTheChecks ? "-mcpu=arm7tdmi" : "src.s");
    QVERIFY2(tool != 0, "the tool was never seen running");

    window.write("close\n");
    QVERIFY(window.waitForFinished(30000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(IsGone(tool), 5000);
    QCOMPARE(WorkDirectories(temp.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestWindowSignals)
#include "tst_windowsignals.moc"
