// The one start path of the tools: RunToolAndWait and TDosCommand give the
// same typed end for the same program, and take the arguments as a list,
// blanks and quotes and all.

#include "ChildProgram.h"
#include "RecordingSink.h"

#include "pipeline/DosCommand.h"
#include "pipeline/RunAndWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

Q_DECLARE_METATYPE(TToolEnd)

class TestToolStart : public QObject {
    Q_OBJECT

private slots:
    void typedEnd_data();
    void typedEnd();
    void argumentsStayAList();
    void stoppedOnRequest();
};

void TestToolStart::typedEnd_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TToolEnd>("end");

    const QString child = QStringLiteral(SCRIPTED_CHILD);
    QTest::newRow("exited 0") << child << QStringList{} << TToolEnd{TToolEndKind::Exited, 0};
    QTest::newRow("exited 3") << child << QStringList{"exit:3"} << TToolEnd{TToolEndKind::Exited, 3};
    QTest::newRow("crashed") << child << QStringList{"abort"} << TToolEnd{TToolEndKind::Crashed, SIGABRT};
    QTest::newRow("not started") << QStringLiteral("/nonexistent/tool") << QStringList{}
                                 << TToolEnd{TToolEndKind::NotStarted, 0};
}

void TestToolStart::typedEnd()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(TToolEnd, end);

    QCOMPARE(RunToolAndWait({program, arguments}, QString()), end);

    TDosCommand capture;
    capture.Program = program;
    capture.Arguments = arguments;
    if (end.Kind == TToolEndKind::NotStarted) {
        QVERIFY_THROWS_EXCEPTION(TCreateProcessError, capture.Execute());
        return;
    }
    bool ended = false;
    capture.OnTerminated = [&](QObject*) { ended = true; };
    capture.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QCOMPARE(capture.End(), end);
}

void TestToolStart::argumentsStayAList()
{
    // Blanks and double quotes that a command line would split or take away.
    const QByteArray bytes = "two words \"quoted\"\n";
    const QStringList arguments{childprogram::Out(bytes)};
    TRecordingSink ranAndWaited;
    TRunOptions options;
    options.OutputLines = &ranAndWaited;
    QCOMPARE(RunToolAndWait({QStringLiteral(SCRIPTED_CHILD), arguments}, QString(), options), (TToolEnd{TToolEndKind::Exited, 0}));
    QCOMPARE(ranAndWaited.Lines, QStringList{QString::fromLatin1(bytes.chopped(1))});

    TRecordingSink captured;
    TDosCommand capture;
    capture.Program = QStringLiteral(SCRIPTED_CHILD);
    capture.Arguments = arguments;
    capture.OutputLines = &captured;
    bool ended = false;
    capture.OnTerminated = [&](QObject*) { ended = true; };
    capture.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QCOMPARE(captured.Lines, QStringList{QString::fromLatin1(bytes.chopped(1))});
}

void TestToolStart::stoppedOnRequest()
{
    const bool stop = true;
    TRunOptions options;
    options.StopRequested = &stop;
    QCOMPARE(RunToolAndWait({QStringLiteral(SCRIPTED_CHILD), {QStringLiteral("waitfile:/nonexistent/never")}}, QString(), options),
             (TToolEnd{TToolEndKind::Stopped, 0}));

    TDosCommand capture;
    capture.Program = QStringLiteral(SCRIPTED_CHILD);
    capture.Arguments = {QStringLiteral("waitfile:/nonexistent/never")};
    capture.Execute();
    QVERIFY(capture.IsRunning());
    capture.Stop();
    QCOMPARE(capture.End(), (TToolEnd{TToolEndKind::Stopped, 0}));
}

QTEST_GUILESS_MAIN(TestToolStart)
#include "tst_toolstart.moc"
