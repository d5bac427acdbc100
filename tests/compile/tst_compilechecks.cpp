// The code checks inside a whole compile: findings join Errors after the
// assembler's lines in its own form, the listing is made all the same, and a
// sound code's compile is exactly what it was without the checks.

#include "ChildCatcher.h"
#include "CompileFixture.h"
#include "FifoFeeder.h"
#include "TestFiles.h"

#include "pipeline/SourceWrapper.h"

#include <QScopeGuard>
#include <QTest>

#include <sys/resource.h>

Q_DECLARE_METATYPE(TCodeStyle)

class TestCompileChecks : public QObject {
    Q_OBJECT

private slots:
    void findingsJoinErrors_data();
    void findingsJoinErrors();
    void soundCodeKeepsItsListing_data();
    void soundCodeKeepsItsListing();
    void nitroHaxThumbHeader();
    void noChecksAfterAnAssemblerError();
    void checksSwitchedOff();
    void swappedWorkDirectoryIsNeverEntered();
    void includeFedOnceIsReadOnce();
    void dataInAnIncludedFileIsNamedByItsFile();
    void everyArm7FindingIsKept_data();
    void everyArm7FindingIsKept();
    void escStopsTheChecks();
};

void TestCompileChecks::findingsJoinErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("style");
    QTest::addColumn<QStringList>("assemblerLines");
    QTest::addColumn<QStringList>("findingStarts");

    QTest::newRow("branch to a game address")
        << "bl 0x02001000\nbx lr" << csArdsStandard << QStringList()
        << QStringList{QStringLiteral("src.s:7: warning: the branch to 0x02001000")};
    QTest::newRow("three findings in line order")
        << "ldr r0, =label\nblx r1\nlabel: mov r0, #1" << csTrainerToolkit << QStringList()
        << QStringList{QStringLiteral("src.s:7: warning: the word holds 0x00000008"),
                       QStringLiteral("src.s:8: warning: not an ARM7 (ARMv4T) instruction"),
                       QStringLiteral("src.s:9: warning: the code does not end in a return")};
    QTest::newRow("after the assembler's own warning")
        << ".warning \"careful\"\nmov r0, #1" << csNitroHax
        << QStringList{QStringLiteral("src.s: Assembler messages:"), QStringLiteral("src.s:7: Warning: careful")}
        << QStringList{QStringLiteral("src.s:8: warning: the code does not end in a return")};
}

void TestCompileChecks::findingsJoinErrors()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, style);
    QFETCH(QStringList, assemblerLines);
    QFETCH(QStringList, findingStarts);

    TPlainWindowState state;
    state.SetSourceText(source);
    state.SetSelectedCodeStyle(style);
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);

    const QStringList lines = state.Errors().Lines();
    QCOMPARE(lines.size(), assemblerLines.size() + findingStarts.size());
    QCOMPARE(lines.mid(0, assemblerLines.size()), assemblerLines);
    for (qsizetype i = 0; i < findingStarts.size(); ++i)
        QVERIFY2(lines[assemblerLines.size() + i].startsWith(findingStarts[i]), qPrintable(lines.join(u'\n')));
    QCOMPARE(pipeline.CodeCheckFindings(), findingStarts.size());

    // They advise; the listing is the one the tools make.
    const THandRun byHand = RunToolsByHand(WrapSource(source));
    QVERIFY(byHand.imageMade);
    QCOMPARE(state.OutputText(), ListingOf(byHand.image, style));
    QVERIFY(state.Messages().isEmpty());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompileChecks::soundCodeKeepsItsListing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TCodeStyle>("style");

    QTest::newRow("literal pool") << "ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr" << csArdsStandard;
    QTest::newRow("loop") << "mov r0, #10\n1: subs r0, r0, #1\nbne 1b\nbx lr" << csAnimalCrossing;
    QTest::newRow("push and pop") << "push {r4, lr}\nmov r4, #1\npop {r4, pc}" << csNitroHax;
    QTest::newRow("adr to data after the return") << "adr r0, d\nldrh r1, [r0]\nbx lr\nd: .word 5" << csTrainerToolkit;
    QTest::newRow("interworking into Thumb") << "add r0, pc, #1\nbx r0\n.thumb\nmov r1, #2\nbx lr" << csArdsStandard;
    QTest::newRow("long multiply, mov pc, lr") << "umull r0, r1, r2, r3\nmovne pc, lr\nmov pc, lr" << csNitroHax;
}

void TestCompileChecks::soundCodeKeepsItsListing()
{
    QFETCH(QString, source);
    QFETCH(TCodeStyle, style);

    TPlainWindowState state;
    state.SetSourceText(source);
    state.SetSelectedCodeStyle(style);
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);

    QCOMPARE(state.Errors().Lines(), QStringList());
    QCOMPARE(pipeline.CodeCheckFindings(), 0);
    const THandRun byHand = RunToolsByHand(WrapSource(source));
    QVERIFY(byHand.imageMade);
    QCOMPARE(state.OutputText(), ListingOf(byHand.image, style));
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompileChecks::nitroHaxThumbHeader()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral(".thumb\nmov r0, #1\nbx lr"));
    state.SetSelectedCodeStyle(csNitroHax);
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);
    // x = 1 of C200000x: the engine runs the code as Thumb.
    QCOMPARE(state.OutputText(), QStringLiteral("C2000001 00000004\r\n47702001 00000000"));
    QCOMPARE(state.Errors().Lines(), QStringList());

    // The same code for an engine that enters in ARM state: the usual header,
    // and a finding.
    state.SetSelectedCodeStyle(csArdsStandard);
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.OutputText(),
             QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\n47702001 00000000\r\n023FE074 E3520003"));
    QCOMPARE(state.Errors().Lines().size(), 1);
    QVERIFY(state.Errors().Lines()[0].startsWith(QStringLiteral("src.s:8: warning: the code starts in Thumb state")));
}

void TestCompileChecks::noChecksAfterAnAssemblerError()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("blx r0\nfoo r1"));
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Errors().Lines(),
             QStringList({QStringLiteral("src.s: Assembler messages:"), QStringLiteral("src.s:8: Error: bad instruction `foo r1'")}));
    QCOMPARE(pipeline.CodeCheckFindings(), 0);
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompileChecks::checksSwitchedOff()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("bl 0x02001000"));
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Errors().Lines(), QStringList());
    QCOMPARE(pipeline.CodeCheckFindings(), 0);
    QCOMPARE(state.OutputText(), QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\nEBFFFFFE 00000000\r\n023FE074 E3520003"));
}

void TestCompileChecks::swappedWorkDirectoryIsNeverEntered()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Another folder holding every name the compile and its checks use.
    const QString other = folder.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(other));
    const QStringList names{QStringLiteral("src.s"),  QStringLiteral("s.o"),     QStringLiteral("s.bin"),
                            QStringLiteral("arm7.o"), QStringLiteral("lines.o"), QStringLiteral("lines.lst")};
    for (const QString& name : names)
        QVERIFY(WriteFile(other + u'/' + name, "the other folder's " + name.toLatin1()));

    // The compile waits on the pipe until the directory has been swapped.
    TFifoFeeder part(folder.filePath(QStringLiteral("part.s")));
    QVERIFY(part.IsMade());
    TPlainWindowState state;
    // An instruction for the ARM7 test, a data word and no return: every
    // file of the checks is made and read.
    state.SetSourceText(QStringLiteral(".include \"%1\"\nclz r0, r1\n.word missing\nmov r0, #1")
                            .arg(folder.filePath(QStringLiteral("part.s"))));
    TCompilePipeline pipeline(state);
    pipeline.ConvertClick();
    QVERIFY(pipeline.IsCompiling());
    const QString work = pipeline.WorkDirectory();
    QVERIFY(QDir().rename(work, folder.filePath(QStringLiteral("moved"))));
    QVERIFY(QFile::link(other, work));
    // The link is the test's own: the pipeline removes only what it made.
    const auto removeLink = qScopeGuard([&work] { QFile::remove(work); });

    part.Feed("mov r2, #3\n", TFifoFeeder::EveryReader);
    QTRY_VERIFY_WITH_TIMEOUT(!pipeline.IsCompiling(), 60000);

    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
             names.size());
    for (const QString& name : names)
        QCOMPARE(ReadAll(other + u'/' + name), "the other folder's " + name.toLatin1());
    // The checks ran all the same, in the directory the compile made.
    QVERIFY2(state.Errors().LinesText().contains(QLatin1String("not an ARM7")),
             qPrintable(state.Errors().LinesText() + state.Messages().join(u'\n')));
    QVERIFY(!state.OutputText().isEmpty());
}

void TestCompileChecks::includeFedOnceIsReadOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TFifoFeeder part(folder.filePath(QStringLiteral("part.s")));
    QVERIFY(part.IsMade());
    part.Feed("mov r2, #3\n", TFifoFeeder::Once);

    TPlainWindowState state;
    // Every check that once assembled the source again: the ARM7 test (clz),
    // a data word's line and the line of the last instruction.
    state.SetSourceText(QStringLiteral(".include \"%1\"\nclz r0, r1\n.word missing\nmov r0, #1")
                            .arg(folder.filePath(QStringLiteral("part.s"))));
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state, 60000).ended);

    QCOMPARE(part.Fed(), 1);
    const QStringList lines = state.Errors().Lines();
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QStringLiteral("src.s: warning: `missing' is not defined")), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines[1].startsWith(QStringLiteral("src.s:8: warning: not an ARM7")), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines[2].startsWith(QStringLiteral("src.s:10: warning: the code does not end in a return")),
             qPrintable(lines.join(u'\n')));
    QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\n")));
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// Its line would need the listing, and the listing reads every included file
// again: the finding names the file without a line.
void TestCompileChecks::dataInAnIncludedFileIsNamedByItsFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString included = folder.filePath(QStringLiteral("parts.s"));
    QVERIFY(WriteFile(included, "mov r3, #7\n.word elsewhere\n"));
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral(".include \"%1\"\nbx lr").arg(included));
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state).ended);
    const QStringList lines = state.Errors().Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(included + QStringLiteral(": warning: `elsewhere' is not defined")), qPrintable(lines[0]));
}

void TestCompileChecks::everyArm7FindingIsKept_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("instructions");  // each one the ARM7TDMI lacks
    QTest::addColumn<bool>("cut");          // more distinct ones than the assembler's kept messages hold

    QString same;
    for (int i = 0; i < 20000; ++i)
        same += QStringLiteral("clz r0, r1\n");
    QTest::newRow("20,000 of one") << same + QStringLiteral("bx lr") << 20000 << false;

    QString distinct;
    int count = 0;
    for (int d = 0; d < 13; ++d)
        for (int m = 0; m < 13; ++m)
            for (int s = 0; s < 13; ++s)
                for (int n = 0; n < 13; ++n, ++count)
                    distinct += QStringLiteral("smlabb r%1, r%2, r%3, r%4\n").arg(d).arg(m).arg(s).arg(n);
    QTest::newRow("28,561 distinct") << distinct + QStringLiteral("bx lr") << count << true;
}

void TestCompileChecks::everyArm7FindingIsKept()
{
    QFETCH(QString, source);
    QFETCH(int, instructions);
    QFETCH(bool, cut);

    TPlainWindowState state;
    state.SetSourceText(source);
    TCompilePipeline pipeline(state);
    QVERIFY(RunCompile(pipeline, state, 120000).ended);

    const QStringList lines = state.Errors().Lines();
    const qsizetype arm7 = lines.filter(QStringLiteral(": warning: not an ARM7")).size();
    const bool saysCut = !lines.isEmpty() && lines[0].startsWith(QStringLiteral("src.s: warning: the assembler for the ARM7TDMI said more"));
    QCOMPARE(saysCut, cut);
    if (cut)
        QVERIFY(arm7 > 0 && arm7 < instructions);
    else
        QCOMPARE(arm7, instructions);
    QCOMPARE(pipeline.CodeCheckFindings(), lines.size());
}

void TestCompileChecks::escStopsTheChecks()
{
    TPlainWindowState state;
    state.SetSourceText(QString::fromLatin1(SourceWithALongArm7Test()));
    TCompilePipeline pipeline(state);
    // The checks' assembler for the ARM7TDMI is held until Esc. The tools
    // run at the lowest priority, so that the watching thread is not kept
    // waiting behind them on a busy machine.
    const TChildCatcher catcher(QCoreApplication::applicationPid(), "-mcpu=arm7tdmi");
    const int niceness = ::getpriority(PRIO_PROCESS, 0);
    ::setpriority(PRIO_PROCESS, 0, 19);
    bool stopped = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (catcher.Caught() != 0 && !stopped)
            stopped = pipeline.StopCompile();
    });
    press.start(10);
    // A compile whose checks' assembler ended unseen is run again.
    bool ended = false;
    for (int attempt = 0; attempt < 5 && catcher.Caught() == 0; ++attempt)
        ended = RunCompile(pipeline, state, 60000).ended;
    ::setpriority(PRIO_PROCESS, 0, niceness);
    QVERIFY(ended);

    QVERIFY(catcher.Caught() != 0);
    QVERIFY(stopped);
    QCOMPARE(state.Errors().Lines(), QStringList{TCompilePipeline::kStoppedLine});
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(!pipeline.IsCompiling());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
    // Killed, not left stopped.
    QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(catcher.Caught())));
}

QTEST_GUILESS_MAIN(TestCompileChecks)
#include "tst_compilechecks.moc"
