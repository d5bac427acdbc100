// The tools run under resource limits: a source that would make the assembler
// grow, write or compute without end is ended by them, and Errors says which
// limit it was. Small caps stand in for the real ones, which take long to reach.

#include "CompileFixture.h"

#include <QTest>

Q_DECLARE_METATYPE(TToolLimits)

class TestToolLimits : public QObject {
    Q_OBJECT

private slots:
    void limitEndsTheCompile_data();
    void limitEndsTheCompile();
    void fileSizeLimitMakesRoomForTheImage();
};

void TestToolLimits::limitEndsTheCompile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TToolLimits>("limits");
    QTest::addColumn<QString>("named");  // the last line of Errors

    TToolLimits memory;
    memory.AddressSpaceBytes = 128ull * 1024 * 1024;
    QTest::newRow("memory: an include of /dev/zero")
        << ".include \"/dev/zero\"" << memory << "The assembler ran out of the 128 MiB of memory it may use.";

    TToolLimits fileSize;
    fileSize.FileSizeBytes = 1;  // raised to the room a 1 MiB image needs
    QTest::newRow("file size: 64 MiB of .space") << ".space 0x4000000" << fileSize
                                                 << "The assembler was ended by its limit of 3 MiB on the size of a file.";

    TToolLimits cpu;
    cpu.CpuSeconds = 1;
    QTest::newRow("CPU time: nested repeats") << ".rept 100000\n.rept 100000\n.endr\n.endr" << cpu
                                              << "The assembler was ended by its limit of 1 s of CPU time.";
}

void TestToolLimits::limitEndsTheCompile()
{
    QFETCH(QString, source);
    QFETCH(TToolLimits, limits);
    QFETCH(QString, named);

    TPlainWindowState state;
    state.SetSourceText(source);
    TCompilePipeline pipeline(state);
    pipeline.SetToolLimits(limits);
    QVERIFY(RunCompile(pipeline, state, 120000).ended);

    const QStringList lines = state.Errors().Lines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), named);
    QCOMPARE(state.OutputText(), QString());
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestToolLimits::fileSizeLimitMakesRoomForTheImage()
{
    TPlainWindowState state;
    TCompilePipeline pipeline(state);
    TToolLimits limits;
    limits.FileSizeBytes = 1024 * 1024;
    pipeline.SetToolLimits(limits);
    pipeline.SetImageSizeLimit(8 * 1024 * 1024);
    QCOMPARE(pipeline.ToolLimits().FileSizeBytes, 17ull * 1024 * 1024);
    // A code at the image limit still compiles.
    state.SetSourceText(QStringLiteral(".space 0x800000"));
    QVERIFY(RunCompile(pipeline, state, 120000).ended);
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\n")));
}

QTEST_GUILESS_MAIN(TestToolLimits)
#include "tst_toollimits.moc"
