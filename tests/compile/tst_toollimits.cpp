// The tools run under resource limits: a source that would make the assembler
// grow, write or compute without end is ended by them, and Errors says which
// limit it was. Small caps stand in for the real ones, which take long to reach.

#include "CompileFixture.h"

#include "pipeline/LimitMessages.h"

#include <QTest>

#include <csignal>

Q_DECLARE_METATYPE(TToolLimits)

class TestToolLimits : public QObject {
    Q_OBJECT

private slots:
    void limitIsNamedFromHowTheToolEnded_data();
    void limitIsNamedFromHowTheToolEnded();
    void limitEndsTheCompile_data();
    void limitEndsTheCompile();
    void fileSizeLimitMakesRoomForTheImage();
};

void TestToolLimits::limitIsNamedFromHowTheToolEnded_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<TToolLimits>("limits");
    QTest::addColumn<int>("signal");  // 0: the tool exited
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("named");

    const TToolLimits standard;
    TToolLimits none;
    none.AddressSpaceBytes = 0;
    none.FileSizeBytes = 0;
    none.CpuSeconds = 0;
    TToolLimits odd;
    odd.FileSizeBytes = 1536 * 1024;
    odd.AddressSpaceBytes = 100 * 1000 * 1000;

    QTest::newRow("CPU time") << "The assembler" << standard << SIGXCPU << ""
                              << "The assembler was ended by its limit of 120 s of CPU time";
    QTest::newRow("file size") << "objcopy" << standard << SIGXFSZ << ""
                               << "objcopy was ended by its limit of 512 MiB on the size of a file";
    QTest::newRow("file size, part of a MiB") << "objcopy" << odd << SIGXFSZ << ""
                                              << "objcopy was ended by its limit of 1.5 MiB on the size of a file";
    QTest::newRow("out of memory, said on exit")
        << "The assembler" << standard << 0 << "Assembler messages:\nFatal error: out of memory allocating 4096 bytes"
        << "The assembler ran out of the 1024 MiB of memory it may use";
    QTest::newRow("memory exhausted, with a signal")
        << "The linker" << odd << SIGSEGV << "ld: memory exhausted"
        << "The linker ran out of the 95.3674 MiB of memory it may use";
    QTest::newRow("the signal of a limit comes first")
        << "The assembler" << standard << SIGXCPU << "out of memory"
        << "The assembler was ended by its limit of 120 s of CPU time";
    QTest::newRow("killed by another signal") << "The assembler" << standard << SIGKILL << "" << "";
    QTest::newRow("an ordinary error") << "The assembler" << standard << 0 << "src.s:1: Error: bad instruction" << "";
    QTest::newRow("no limits set") << "The assembler" << none << SIGXCPU << "out of memory" << "";
    QTest::newRow("no limit set, file size") << "objcopy" << none << SIGXFSZ << "" << "";
}

// The rule itself, for every tool and ending: a limit is named only when it
// was set and the ending is its own.
void TestToolLimits::limitIsNamedFromHowTheToolEnded()
{
    QFETCH(QString, tool);
    QFETCH(TToolLimits, limits);
    QFETCH(int, signal);
    QFETCH(QString, printed);
    QFETCH(QString, named);

    const std::optional<int> ending = signal == 0 ? std::nullopt : std::optional<int>(signal);
    QCOMPARE(LimitThatEnded(tool, limits, ending, printed), named);
}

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
