// The window ended by SIGTERM or SIGHUP in the middle of a compile: the tool
// is killed, the work directory removed, and the status is the signal's.

#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using processtable::ChildrenOf;
using processtable::IsGone;

class TestWindowSignals : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data();
    void endsCleanly();
};

void TestWindowSignals::endsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestWindowSignals::endsCleanly()
{
    QFETCH(int, signalNumber);

    QTemporaryDir temp;
    QTemporaryDir scratch;
    QVERIFY(temp.isValid() && scratch.isValid());
    const QString fifo = scratch.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    window.setWorkingDirectory(scratch.path());
    window.start(QStringLiteral(VENDREL_WINDOW_HELPER), {QStringLiteral("nop\n.include \"%1\"").arg(fifo)});
    QVERIFY(window.waitForStarted(10000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += window.readAllStandardOutput()).contains("compiling"), 10000);
    const auto workDirectories = [&temp] {
        return QDir(temp.path()).entryList({QStringLiteral("vendrel-*")}, QDir::AllEntries | QDir::System);
    };
    QTRY_COMPARE_WITH_TIMEOUT(workDirectories().size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!ChildrenOf(window.processId()).isEmpty(), 10000);
    const QList<pid_t> tools = ChildrenOf(window.processId());

    QCOMPARE(::kill(static_cast<pid_t>(window.processId()), signalNumber), 0);
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(window.exitStatus(), QProcess::CrashExit);
    QCOMPARE(window.exitCode(), signalNumber);
    QCOMPARE(workDirectories(), QStringList());
    for (const pid_t tool : tools)
        QTRY_VERIFY_WITH_TIMEOUT(IsGone(tool), 5000);
    // The user's folder is as it was.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("pipe")});
}

QTEST_GUILESS_MAIN(TestWindowSignals)
#include "tst_windowsignals.moc"
