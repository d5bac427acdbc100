/*
 * Runs whole compiles through TCompilePipeline, with real or replaced tools, and compares the
 * listing, the error lines, the messages and the files left behind with what is expected. A test
 * usually fills a TPlainWindowState with source text, hands it to a pipeline, lets RunCompile
 * press Compile and wait for the end, and then reads the results back from the state. The expected
 * listing mostly comes from RunToolsByHand, which makes the image without the pipeline, and
 * ListingOf, which formats it. The tests share one current directory holding planted user files,
 * and that directory is checked again after each of them. Environment variables, size limits and
 * mounts belong to the whole process, so a test that changes one puts it back before the next test
 * runs.
 */
#include "CompileFixture.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestToolResources.h"

#include "pipeline/CompilePipeline.h"
#include "pipeline/DosCommand.h"
#include "pipeline/PlainWindowState.h"
#include "pipeline/SourceWrapper.h"
#include "pipeline/ToolStaging.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

// Both enums travel through QTest::addColumn and QFETCH, which store the values in QVariants and
// so need them known as metatypes.
Q_DECLARE_METATYPE(TCodeStyle)
Q_DECLARE_METATYPE(TToolPlacement)

namespace {

// Code and data: two loaded sections, whose image only objcopy makes.
const QString kDataAfterTheCode = QStringLiteral("\n.data\n.word 0x11223344, 5\n.text");

const QString kWorkFileNames[] = {QStringLiteral("arm_as.exe"), QStringLiteral("arm_objcopy.exe"),
                                  QStringLiteral("src.s"), QStringLiteral("s.o"), QStringLiteral("s.bin")};

// A sink that runs a hook when Errors is emptied, which a compile does after
// staging the tools and before looking for them.
class THookedLineSink final : public TPlainLineSink {
public:
    // Left empty, the sink acts like a plain one. A hook that captures a pipeline by reference
    // must not be called once that pipeline is gone.
    std::function<void()> OnClear;
    void ClearLines() override
    {
        // The lines go first, so the hook already sees an empty Errors, and whatever it does to
        // the work directory happens before the pipeline looks for its tools.
        TPlainLineSink::ClearLines();
        if (OnClear)
            OnClear();
    }
};

// Gives out its own hooked sink for the error lines. Tests with this state set Sink.OnClear before
// the compile and read the lines from Sink afterwards.
class THookedWindowState final : public TPlainWindowState {
public:
    THookedLineSink Sink;
    TLineSink& ErrorLines() override { return Sink; }
};

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row. A new
// test has to be declared here among the slots, or it will not run.
class TestCompilePipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void listingMatchesToolsRunByHand_data();
    void listingMatchesToolsRunByHand();
    void errorGate_data();
    void errorGate();
    void syntaxErrorLeavesNoImage();
    void assemblerReadsTheWrappedSource_data();
    void assemblerReadsTheWrappedSource();
    void styleIsTakenWhenTheListingIsMade();
    void stagingFailures_data();
    void stagingFailures();
    void workDirectoryChangedAfterStaging_data();
    void workDirectoryChangedAfterStaging();
    void sourceCannotBeWrittenToTheEnd();
    void failedAssemblerStart();
    void workDirectoryCannotBeMade_data();
    void workDirectoryCannotBeMade();
    void workDirectoryIsPrivateAndGoesWithThePipeline();
    void twoPipelinesCompileSideBySide();
    void destroyingThePipelineStopsTheAssembler();

    void linkInPlaceOfTheWorkDirectoryIsNeverFollowed_data();
    void linkInPlaceOfTheWorkDirectoryIsNeverFollowed();
    void toolsAreMadeOnceInMemory();
    void toolsAreMadeOnlyForTheCompilesThatRunThem_data();
    void toolsAreMadeOnlyForTheCompilesThatRunThem();
    void objcopyRunsOnlyForTheImagesItAloneMakes_data();
    void objcopyRunsOnlyForTheImagesItAloneMakes();
    void assemblerMadeAhead_data();
    void assemblerMadeAhead();
    void temporaryFolderMountedNoexec_data();
    void temporaryFolderMountedNoexec();
    void objcopyStatusAndMessages_data();
    void objcopyStatusAndMessages();
    void imageOverTheLimitIsRefused_data();
    void imageOverTheLimitIsRefused();
    void imageOverTheLimitIsRefusedBeforeObjcopy_data();
    void imageOverTheLimitIsRefusedBeforeObjcopy();
    void stopEndsARunningCompile_data();
    void stopEndsARunningCompile();
    void stopWithoutACompileDoesNothing();
    void includeOfStandardInputEndsAtOnce();
    void lastImageListsInAnotherStyle();
    void relativeIncludesSearchTheGivenFolders_data();
    void relativeIncludesSearchTheGivenFolders();

private:
    // Checked after every test: the user's own files in the current directory,
    // byte for byte, and nothing added there.
    QTemporaryDir m_currentDir;
    // File name to bytes, filled once by initTestCase(). The keys double as the complete list of
    // names cleanup() allows in the directory, so a test that writes into the current directory
    // must remove its file before it returns.
    QMap<QString, QByteArray> m_userFiles;
};

// Plants files with the names of the pipeline's own work files and tools in the directory the
// tests run from. A pipeline that resolved such a name against the current directory would
// overwrite one of them or run a planted script, and cleanup() would notice either.
void TestCompilePipeline::initTestCase()
{
    QVERIFY(m_currentDir.isValid());
    // The marker lies inside the watched directory on purpose: if a planted script runs, touch
    // adds an entry that is not a key of m_userFiles, and the name comparison in cleanup() fails.
    const QString marker = m_currentDir.filePath(QStringLiteral("planted-tool-ran"));
    // The explicit lengths matter. "user object\0bytes" is 11 characters, a zero byte and 5 more,
    // 17 in all; without the length QByteArray would stop at the zero byte.
    m_userFiles = {
        {QStringLiteral("src.s"), "@ the user's own source\nmov r7, r7\n"},
        {QStringLiteral("s.o"), QByteArray("user object\0bytes", 17)},
        {QStringLiteral("s.bin"), QByteArray("\x01\x02\x03\x04", 4)},
        // Would leave a mark if anything ran it.
        {QStringLiteral("arm_as.exe"), "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n"},
        {QStringLiteral("arm_objcopy.exe"), "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n"},
    };
    // The files are given the owner's execute bit, so that a planted tool could really start if
    // something picked it up; without it the marker would prove nothing.
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY(WriteFile(m_currentDir.filePath(it.key()), it.value(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir::setCurrent(m_currentDir.path()));
}

// Runs after each test function and after each row of a table. Names are compared before contents,
// so an added or missing file is reported as such and not as a difference in bytes.
void TestCompilePipeline::cleanup()
{
    // Hidden entries count too. entryList() sorts by name and QMap keeps its keys sorted, so for
    // these lower-case names the two lists can be compared directly.
    const QStringList present = QDir(m_currentDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(present, QStringList(m_userFiles.keys()));
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY2(ReadAll(m_currentDir.filePath(it.key())) == it.value(), qPrintable(it.key()));
}

// Crosses 8 sources with 4 styles into 32 rows. The sources differ in how their image comes about,
// the styles only in how the same image is written out.
void TestCompilePipeline::listingMatchesToolsRunByHand_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<TCodeStyle>("style");

    const QList<QPair<const char*, QString>> sources = {
        {"one instruction", QStringLiteral("mov r0, r1")},
        {"literal pool", QStringLiteral("ldr r0, =0x12345678\nldr r1, =0x023FE074\nstr r1, [r0]\nbx lr\n")},
        {"three words and a short one", QStringLiteral("mov r0, #1\nmov r1, #2\nadd r0, r0, r1\n.byte 0xAB")},
        {"empty input", QString()},
        {"lower-case error in a warning", QStringLiteral("nop\n.warning \"an error, in lower case\"")},
        // Made by objcopy.
        {"code and data", QStringLiteral("mov r0, #1\nbx lr") + kDataAfterTheCode},
        {"data longer than the code", QStringLiteral("bx lr") + kDataAfterTheCode},
        {"unwinding tables", QStringLiteral(".fnstart\nbx lr\n.fnend")},
    };
    const QList<QPair<const char*, TCodeStyle>> styles = {{"ARDS", csArdsStandard},
                                                          {"Animal Crossing", csAnimalCrossing},
                                                          {"Trainer Toolkit", csTrainerToolkit},
                                                          {"Nitro Hax", csNitroHax}};
    // Each row name joins both parts, as in "literal pool, ARDS", which makes a single combination
    // easy to run from the command line.
    for (const auto& [sourceName, source] : sources)
        for (const auto& [styleName, style] : styles)
            QTest::addRow("%s, %s", sourceName, styleName) << source << style;
}

// Takes the hand-run image as the reference and asks the pipeline for the same bytes in the row's
// style. The error lines must agree as well, so a warning has to reach Errors unchanged even when
// the compile succeeds.
void TestCompilePipeline::listingMatchesToolsRunByHand()
{
    QFETCH(QString, input);
    QFETCH(TCodeStyle, style);

    // Made first and checked on its own: if the tools fail here, the row stops at the reference
    // and is not blamed on the pipeline.
    const THandRun byHand = RunToolsByHand(WrapSource(input));
    QVERIFY(byHand.ok && byHand.imageMade);

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetSelectedCodeStyle(style);
    // Old text in Output and Errors shows that a compile replaces both. Left empty, a compile that
    // merely appended to them would pass.
    state.SetOutputText(QStringLiteral("earlier listing"));
    state.Errors().ApplyLines({QStringLiteral("lines of the compile before")}, false);
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    // escaped holds the text of a failure that left the pipeline by another way than Messages.
    // Checking both makes sure that a failure cannot go unnoticed through the one not looked at.
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.OutputText(), ListingOf(byHand.image, style));
    QCOMPARE(state.Errors().Lines(), byHand.assemblerLines);
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// The gate looks for "Error" with exactly this case, anywhere in the assembler's output and even
// inside a word: "symbolErrorCount" closes it, while "error here" and "ERROR here" let the listing
// through. All the sources assemble, as the marker comes only from a .warning text.
void TestCompilePipeline::errorGate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("listed");

    QTest::newRow("warning holding Error") << QStringLiteral("mov r0, r1\n.warning \"Error here\"") << false;
    QTest::newRow("Error inside a word") << QStringLiteral(".warning \"symbolErrorCount unused\"\nnop") << false;
    QTest::newRow("Errors") << QStringLiteral("nop\n.warning \"Errors: none\"") << false;
    QTest::newRow("lower-case error") << QStringLiteral("mov r0, r1\n.warning \"error here\"") << true;
    QTest::newRow("upper-case ERROR") << QStringLiteral("mov r0, r1\n.warning \"ERROR here\"") << true;
    QTest::newRow("warning only") << QStringLiteral("mov r0, r1\n.warning \"careful\"") << true;
}

void TestCompilePipeline::errorGate()
{
    QFETCH(QString, input);
    QFETCH(bool, listed);

    // Requires an image in the refused rows too. An empty Output can then only come from the gate
    // reading the messages, not from an assembler that failed.
    const THandRun byHand = RunToolsByHand(WrapSource(input));
    QVERIFY(byHand.ok && byHand.imageMade);

    TPlainWindowState state;
    state.SetSourceText(input);
    // Seeded with text shaped like a real listing, so that one left over from an earlier compile
    // would look believable and has to be seen to go.
    state.SetOutputText(QStringLiteral("023FE074 012FFF11\r\nE0000000 00000000\r\n023FE074 E3520003"));
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    // The gate closes silently: in the refused rows the only sign is the line in Errors and the
    // empty Output, with no message as there is after a failed tool.
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.Errors().LinesText().contains(QStringLiteral("Warning: ")));
    QCOMPARE(state.Errors().Lines(), byHand.assemblerLines);
    QCOMPARE(state.OutputText(), listed ? ListingOf(byHand.image, csArdsStandard) : QString());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// Covers an assembler that really fails. In contrast to the error gate, this gives a message as
// well as the lines in Errors.
void TestCompilePipeline::syntaxErrorLeavesNoImage()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1\nmov r0"));
    state.SetOutputText(QStringLiteral("text from before"));
    TCompilePipeline pipeline(state);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
    // No stale listing: Output is emptied, and Copy has nothing to copy.
    QCOMPARE(state.OutputText(), QString());
    QCOMPARE(state.Errors().Lines(),
             (QStringList{QStringLiteral("src.s: Assembler messages:"),
                          QStringLiteral("src.s:8: Error: bad arguments to instruction -- `mov r0'")}));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// The rows vary how the text ends, since the wrapper has to join its own lines to it either way,
// and one row holds accented letters, so the comparison also covers how the text is encoded in the
// file.
void TestCompilePipeline::assemblerReadsTheWrappedSource_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("no final line break") << QStringLiteral(".incbin \"src.s\"");
    QTest::newRow("final line break") << QStringLiteral(".incbin \"src.s\"\n");
    QTest::newRow("lines and a comment") << QStringLiteral("@ r\u00e9sum\u00e9\n\n.incbin \"src.s\"\n\n");
}

// The image of `.incbin "src.s"` is the file the assembler read, byte for byte.
void TestCompilePipeline::assemblerReadsTheWrappedSource()
{
    QFETCH(QString, input);

    // The expected listing is built straight from WrapSource(), with no hand run, because the
    // image is the source file itself.
    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetSelectedCodeStyle(csNitroHax);
    TCompilePipeline pipeline(state);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.OutputText(), ListingOf(WrapSource(input), csNitroHax));
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// The style is read when the image is turned into a listing and not when Compile is pressed, so a
// change made in between counts.
void TestCompilePipeline::styleIsTakenWhenTheListingIsMade()
{
    const QString input = QStringLiteral("mov r0, #1\nbx lr");
    const THandRun byHand = RunToolsByHand(WrapSource(input));
    QVERIFY(byHand.ok && byHand.imageMade);

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetSelectedCodeStyle(csArdsStandard);
    TCompilePipeline pipeline(state);
    // Picked while the assembler runs, after Compile was pressed.
    QObject::connect(&state, &TPlainWindowState::compileEnabledChanged, &state, [&](bool enabled) {
        if (!enabled)
            state.SetSelectedCodeStyle(csTrainerToolkit);
    });

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(state.OutputText(), ListingOf(byHand.image, csTrainerToolkit));
}

// Each row breaks the staging of the tools at another point. The assembler is staged before
// objcopy, so a failure over objcopy finds a whole arm_as.exe already in place, while one over the
// assembler leaves none or only a part of it.
void TestCompilePipeline::stagingFailures_data()
{
    QTest::addColumn<QString>("missingResource");
    QTest::addColumn<QString>("blockedFile");     // a non-empty directory takes the file's place
    QTest::addColumn<int>("fileSizeLimit");       // bytes; 0 for none
    QTest::addColumn<QString>("message");         // %1: the work directory
    QTest::addColumn<bool>("assemblerStaysStaged");

    QTest::newRow("ARMas not found") << "ARMas" << "" << 0 << "Resource ARMas not found" << false;
    QTest::newRow("ARMobjcopy not found") << "ARMobjcopy" << "" << 0 << "Resource ARMobjcopy not found" << true;
    QTest::newRow("arm_as.exe cannot be created")
        << "" << "arm_as.exe" << 0 << "Cannot create file \"%1/arm_as.exe\". Is a directory" << false;
    QTest::newRow("arm_objcopy.exe cannot be created")
        << "" << "arm_objcopy.exe" << 0 << "Cannot create file \"%1/arm_objcopy.exe\". Is a directory" << true;
    // The limit is 262144 bytes, so writing the assembler comes to a stop partway through, which
    // looks to the program like a disk that has filled up.
    QTest::newRow("disk full") << "" << "" << 256 * 1024 << "Stream write error" << false;
}

// Goes through three compiles on one pipeline: a good one that makes the work directory, one that
// fails in staging, and a good one that must recover. Staging fails before Errors is emptied,
// which is why the old line survives while the old listing does not.
void TestCompilePipeline::stagingFailures()
{
    QFETCH(QString, missingResource);
    QFETCH(QString, blockedFile);
    QFETCH(int, fileSizeLimit);
    QFETCH(QString, message);
    QFETCH(bool, assemblerStaysStaged);

    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own
    // Only tools staged as files can meet a blocked name in the work directory; tools held in
    // memory would never touch it.
    pipeline.SetToolPlacement(TToolPlacement::WorkDirectory);
    // A first compile makes the work directory.
    QVERIFY(RunCompile(pipeline, state).ended);
    const QString listing = state.OutputText();
    QVERIFY(!listing.isEmpty());
    const QString workDir = pipeline.WorkDirectory();

    state.Errors().ApplyLines({QStringLiteral("kept line")}, false);
    state.SetOutputText(QStringLiteral("kept output"));
    auto resources = std::make_shared<TTestToolResources>();
    if (!missingResource.isEmpty())
        resources->Remove(missingResource);
    pipeline.SetToolResources(resources);
    if (!blockedFile.isEmpty()) {
        // The folder gets a file inside so that it cannot be cleared away by a plain remove or
        // rmdir. Creating the tool at that name then fails with "Is a directory".
        QVERIFY(QDir(workDir).mkpath(blockedFile));
        QVERIFY(WriteFile(workDir + QLatin1Char('/') + blockedFile + QStringLiteral("/in the way"), "x"));
    }

    // Declared outside the block, so that the result outlives the size limit. The limit applies to
    // the whole process and has to be lifted before the test itself or the last compile writes
    // files again.
    TCompileRun run;
    {
        std::unique_ptr<TFileSizeLimit> limit;
        if (fileSizeLimit > 0) {
            limit = std::make_unique<TFileSizeLimit>(static_cast<rlim_t>(fileSizeLimit));
            QVERIFY(limit->IsActive());
        }
        run = RunCompile(pipeline, state);
    }
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    // The failure arrives in escaped and Messages stays empty, the reverse of a failure after
    // staging. The work directory's name is random, so the row writes %1 and it is filled in here.
    QCOMPARE(run.escaped, message.replace(QStringLiteral("%1"), workDir));
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.Errors().Lines(), QStringList{QStringLiteral("kept line")});
    // A compile that makes no listing leaves no earlier listing to copy.
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(state.CompileEnabled());
    // In the size-limit row the file exists although the assembler does not count as staged: the
    // part written before the limit is still there. The row that blocks arm_as.exe is left out,
    // because there the name belongs to the planted folder.
    if (blockedFile != QLatin1String("arm_as.exe"))
        QCOMPARE(QFileInfo::exists(workDir + QStringLiteral("/arm_as.exe")), assemblerStaysStaged || fileSizeLimit > 0);
    if (assemblerStaysStaged)
        QVERIFY(ReadAll(workDir + QStringLiteral("/arm_as.exe")) == *TTestToolResources().Find(QStringLiteral("ARMas")));

    // The next compile replaces what was left and removes it again.
    if (!blockedFile.isEmpty())
        QVERIFY(QDir(workDir + QLatin1Char('/') + blockedFile).removeRecursively());
    // A null pointer takes the pipeline back to its built-in tools. The listing must then equal
    // that of the first compile, which shows that the leftovers of the failed staging were
    // replaced and not run.
    pipeline.SetToolResources(nullptr);
    const TCompileRun again = RunCompile(pipeline, state);
    QVERIFY(again.ended);
    QCOMPARE(again.escaped, QString());
    QCOMPARE(state.OutputText(), listing);
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// A name ending in a slash means that the file is removed and a folder put in its place. The left
// column lists what remains afterwards: a tool missing at the check ends the compile with the
// other tool still in the directory, while a failure past the check clears the tools.
void TestCompilePipeline::workDirectoryChangedAfterStaging_data()
{
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("assembler gone") << QStringList{"arm_as.exe"} << "Could not find arm-eabi-as.exe"
                                    << QStringList{"arm_objcopy.exe"};
    QTest::newRow("objcopy gone") << QStringList{"arm_objcopy.exe"} << "Could not find arm-eabi-objcopy.exe"
                                  << QStringList{"arm_as.exe"};
    QTest::newRow("both gone: the assembler is named") << QStringList{"arm_as.exe", "arm_objcopy.exe"}
                                                       << "Could not find arm-eabi-as.exe" << QStringList{};
    QTest::newRow("a directory is not a file") << QStringList{"arm_as.exe/"} << "Could not find arm-eabi-as.exe"
                                               << QStringList{"arm_as.exe", "arm_objcopy.exe"};
    // Past the checks: the failure handler removes the tools.
    QTest::newRow("src.s cannot be created") << QStringList{"src.s/"} << "An error has occured"
                                             << QStringList{"src.s"};
}

// Changes the work directory in the short time between staging and the check for the tools, which
// cannot be reached from outside except through the hook on Errors.
void TestCompilePipeline::workDirectoryChangedAfterStaging()
{
    QFETCH(QStringList, removed);
    QFETCH(QString, message);
    QFETCH(QStringList, left);

    THookedWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Sink.ApplyLines({QStringLiteral("line of the compile before")}, false);
    TCompilePipeline pipeline(state);
    pipeline.SetToolPlacement(TToolPlacement::WorkDirectory);
    // The hook looks up the work directory when it runs, since the directory does not exist yet
    // when the hook is set: the pipeline makes it during the first compile.
    state.Sink.OnClear = [&] {
        const QDir work(pipeline.WorkDirectory());
        for (const QString& name : removed) {
            // Works on a copy of the name, because QString::remove changes the string it is called
            // on and the slash is still needed below.
            QFile::remove(work.filePath(QString(name).remove(QLatin1Char('/'))));
            // A failed check in here returns from the hook only. Qt Test still records the
            // failure, but the compile goes on to its end.
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(work.mkdir(name));
        }
    };

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList{message});
    // Empty, unlike after a failed staging, because Errors was cleared before the tools were found
    // missing.
    QCOMPARE(state.Sink.Lines(), QStringList());
    // A compile that makes no listing leaves no earlier listing to copy.
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), left);
    // The folders planted here are the test's to take away: removal at exit
    // takes only the files the program made.
    for (const QString& name : removed)
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(pipeline.WorkDirectory()).rmdir(name.chopped(1)));
}

// Lets the tools be made and makes writing src.s fail. The failure falls after Errors is emptied
// and gives the general message, with nothing escaping.
void TestCompilePipeline::sourceCannotBeWrittenToTheEnd()
{
    // Room for the larger tool, not for the source.
    const qint64 limit = TTestToolResources().Find(QStringLiteral("ARMas"))->size() + 4096;
    TPlainWindowState state;
    // The spaces alone are as long as the limit, so src.s is bound to go over it whatever the
    // wrapper adds. They are harmless to the assembler, which leaves the size as the sole cause of
    // the failure.
    state.SetSourceText(QString(static_cast<qsizetype>(limit), QLatin1Char(' ')) + QStringLiteral("\nmov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Errors().ApplyLines({QStringLiteral("line of the compile before")}, false);
    TCompilePipeline pipeline(state);

    // The limit is confined to the block and the result kept outside it, so the checks below run
    // with normal file sizes again.
    TCompileRun run;
    {
        const TFileSizeLimit fileSizeLimit(static_cast<rlim_t>(limit));
        QVERIFY(fileSizeLimit.IsActive());
        run = RunCompile(pipeline, state);
    }
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
    QCOMPARE(state.Errors().Lines(), QStringList());
    // A compile that makes no listing leaves no earlier listing to copy.
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// An assembler that cannot be started at all, as opposed to one that runs and fails. Beside the
// usual failure, the pipeline gives up on running tools from memory for the rest of its life.
void TestCompilePipeline::failedAssemblerStart()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Errors().ApplyLines({QStringLiteral("line of the compile before")}, false);
    TCompilePipeline pipeline(state);
    // The replacement carries an ELF mark and then plain text, 21 bytes with the zero byte
    // counted. Its first literal is split after \x7f because a hex escape takes in as many hex
    // digits as follow, and the E of ELF is one.
    auto resources = std::make_shared<TTestToolResources>();
    // Neither a program the system can load nor a script.
    resources->Replace(QStringLiteral("ARMas"), QByteArray("\x7f" "ELF\x01\x01\x01\0not a program", 21));
    pipeline.SetToolResources(resources);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
    QCOMPARE(state.Errors().Lines(), QStringList());
    // A compile that makes no listing leaves no earlier listing to copy.
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());

    // Tools that cannot be started from memory are staged as files from then on.
    QCOMPARE(pipeline.ToolPlacement(), TToolPlacement::WorkDirectory);

    // Compile works again once the tools are whole.
    pipeline.SetToolResources(nullptr);
    // Messages collect over compiles, so the one from the failed start has to go before the next
    // check for an empty list means anything.
    state.ClearMessages();
    // This compile runs with the placement already switched to files. Its single instruction is 4
    // bytes long, which is the 00000004 in the listing's second line.
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\n")));
}

// The second row points at src.s among the planted user files. A path through a plain file fails
// for another reason than a missing folder, and the message has to carry that reason.
void TestCompilePipeline::workDirectoryCannotBeMade_data()
{
    QTest::addColumn<QString>("tempPath");  // %1: the current directory
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "%1/no such folder" << "The folder does not exist";
    QTest::newRow("a file, not a folder") << "%1/src.s" << "Not a directory";
}

// The failure comes before staging and before Errors is emptied, so the old error line stays. It
// goes to Messages, with nothing escaping, and names both the folder and the system's reason.
void TestCompilePipeline::workDirectoryCannotBeMade()
{
    QFETCH(QString, tempPath);
    QFETCH(QString, reason);
    tempPath.replace(QStringLiteral("%1"), m_currentDir.path());

    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tempPath));
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Errors().ApplyLines({QStringLiteral("kept line")}, false);
    TCompilePipeline pipeline(state);
    const TCompileRun run = RunCompile(pipeline, state);
    // Put back before the first check. A failed QVERIFY returns from the test at once and would
    // otherwise leave the bad folder in force for the tests after it.
    qputenv("TMPDIR", savedTemp);

    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages().size(), 1);
    QVERIFY2(state.Messages().first().startsWith(QStringLiteral("Cannot create a work directory in \"%1\". ").arg(tempPath)),
             qPrintable(state.Messages().first()));
    QVERIFY2(state.Messages().first().contains(reason), qPrintable(state.Messages().first()));
    QCOMPARE(state.Errors().Lines(), QStringList{QStringLiteral("kept line")});
    // A compile that makes no listing leaves no earlier listing to copy.
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(state.CompileEnabled());
    // After the failure the pipeline reports no directory, just as it does before its first
    // compile, so a later reader cannot take a folder that was never made for a real one.
    QCOMPARE(pipeline.WorkDirectory(), QString());
}

// Follows the work directory through its life: absent until the first compile, shared by later
// ones, made anew when it vanishes, and removed together with the pipeline.
void TestCompilePipeline::workDirectoryIsPrivateAndGoesWithThePipeline()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    QString workDir;
    {
        TCompilePipeline pipeline(state);
        QCOMPARE(pipeline.WorkDirectory(), QString());
        QVERIFY(RunCompile(pipeline, state).ended);
        workDir = pipeline.WorkDirectory();
        QVERIFY(!workDir.isEmpty());
        QCOMPARE(QFileInfo(workDir).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // Asks the system directly for the mode. The mask keeps the nine permission bits, and 0700
        // leaves group and others without access.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(workDir).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 0777U, 0700U);

        // Later compiles use the same directory.
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(pipeline.WorkDirectory(), workDir);

        // Taken away from under the program: made anew.
        QVERIFY(QDir(workDir).removeRecursively());
        // Emptied so that the non-empty Output below can only come from the compile that had to
        // make its directory again.
        state.SetOutputText(QString());
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.Messages(), QStringList());
        QVERIFY(!state.OutputText().isEmpty());
        // Read again, because the new directory need not bear the old name, and the check after
        // the block has to look at the one in use last.
        workDir = pipeline.WorkDirectory();
        QVERIFY(QFileInfo(workDir).isDir());
    }
    QVERIFY(!QFileInfo::exists(workDir));
}

// Both compiles are under way before the event loop turns, so their work files exist at the same
// time. With a shared directory one src.s would overwrite the other; the inputs differ in length,
// one word against three, to make a mix-up visible.
void TestCompilePipeline::twoPipelinesCompileSideBySide()
{
    const QString inputs[] = {QStringLiteral("mov r0, #1"), QStringLiteral("mov r0, #2\nmov r1, #3\nmov r2, #4")};
    TPlainWindowState first;
    TPlainWindowState second;
    first.SetSourceText(inputs[0]);
    second.SetSourceText(inputs[1]);
    TCompilePipeline firstPipeline(first);
    TCompilePipeline secondPipeline(second);

    QSignalSpy firstEnded(&first, &TPlainWindowState::compileEnabledChanged);
    QSignalSpy secondEnded(&second, &TPlainWindowState::compileEnabledChanged);
    firstPipeline.ConvertClick();
    secondPipeline.ConvertClick();
    // The wait is meaningful because ConvertClick() disables Compile before it returns; both being
    // enabled again means that both compiles have ended.
    QTRY_VERIFY_WITH_TIMEOUT(first.CompileEnabled() && second.CompileEnabled(), 30000);

    QVERIFY(firstPipeline.WorkDirectory() != secondPipeline.WorkDirectory());
    QCOMPARE(first.OutputText(), ListingOf(RunToolsByHand(WrapSource(inputs[0])).image, csArdsStandard));
    QCOMPARE(second.OutputText(), ListingOf(RunToolsByHand(WrapSource(inputs[1])).image, csArdsStandard));
    QCOMPARE(first.Messages(), QStringList());
    QCOMPARE(second.Messages(), QStringList());
}

// Destroys the pipeline in the middle of a compile and checks that the process, the work directory
// and any pending notices go with it.
void TestCompilePipeline::destroyingThePipelineStopsTheAssembler()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The pid file lies outside the work directory, since it must still be readable when the
    // pipeline has removed that directory.
    const QString pidFile = scratch.filePath(QStringLiteral("pid"));
    auto resources = std::make_shared<TTestToolResources>();
    // An assembler that never ends by itself.
    resources->Replace(QStringLiteral("ARMas"),
                       "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\necho assembling\nexec sleep 60\n");

    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    auto pipeline = std::make_unique<TCompilePipeline>(state);
    pipeline->SetToolResources(resources);
    pipeline->ConvertClick();
    QVERIFY(!state.CompileEnabled());
    // Waits for the line break and not merely for the file, so a half-written number is never
    // read. The script uses exec, so sleep keeps the process id that the shell wrote.
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(pidFile).endsWith('\n'), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state.Errors().Lines(), QStringList{QStringLiteral("assembling")}, 10000);
    const auto pid = static_cast<pid_t>(ReadAll(pidFile).trimmed().toInt());
    QVERIFY(pid > 0);
    // Signal 0 is not delivered; the call only tells whether the process exists. Without this
    // check, a process that had ended by itself would pass for one that was stopped.
    QCOMPARE(::kill(pid, 0), 0);
    const QString workDir = pipeline->WorkDirectory();
    QVERIFY(QFileInfo::exists(workDir + QStringLiteral("/src.s")));

    pipeline.reset();

    QVERIFY(!QFileInfo::exists(workDir));
    // Killed and reaped: the process id names no process any more.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH, 5000);
    // Nothing of the ended compile reaches the window afterwards: by the end
    // of another whole compile, whatever it still had queued would have come.
    TPlainWindowState otherState;
    otherState.SetSourceText(QStringLiteral("mov r0, #1"));
    TCompilePipeline other(otherState);
    QVERIFY(RunCompile(other, otherState).ended);
    // Compile stays disabled because the destroyed pipeline never reports an end. Had a queued
    // notice still come through, it would have enabled the button or added a message.
    QVERIFY(!state.CompileEnabled());
    QCOMPARE(state.Messages(), QStringList());
}


namespace {

// The entries of a folder, with the bytes of each file.
QMap<QString, QByteArray> Contents(const QString& path)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(path);
    // The System filter brings in broken links and special files, which entryList() leaves out by
    // default, so that any odd entry added to the folder shows up in the comparison.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        contents.insert(name, ReadAll(dir.filePath(name)));
    return contents;
}

// How many of this process's descriptors are in-memory files named `name`.
int InMemoryFilesNamed(const QString& name)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The links of in-memory files point at names that do not exist in the file system, so QDir
    // counts them as broken and lists them only with the System filter. The descriptor that reads
    // the folder is listed too but is closed by the time of readlink, which then fails and is
    // passed over.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        // readlink() writes no closing zero byte, so the returned length bounds the text. A longer
        // target is cut at 255 bytes, which does no harm, as only its start is compared.
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        // Such a link reads "/memfd:arm_as.exe (deleted)". The space after the name is part of the
        // match, so a longer name that merely begins the same way is not counted.
        if (length > 0 && QByteArray(target, length).startsWith("/memfd:" + name.toLatin1() + " "))
            ++count;
    }
    return count;
}

}  // namespace

// Both rows put something at the old name that a check of the path alone would accept: a link that
// leads to a folder, or a real folder of the same owner and mode.
void TestCompilePipeline::linkInPlaceOfTheWorkDirectoryIsNeverFollowed_data()
{
    QTest::addColumn<bool>("asLink");  // else: another folder of the same user, mode 0700
    QTest::newRow("a link to the victim's folder") << true;
    QTest::newRow("another private folder") << false;
}

// The work directory is taken away between two compiles and something else
// put at its name: the next compile must neither run nor write nor delete
// anything there, nor may the removal at exit.
void TestCompilePipeline::linkInPlaceOfTheWorkDirectoryIsNeverFollowed()
{
    QFETCH(bool, asLink);

    QTemporaryDir victimParent;
    QVERIFY(victimParent.isValid());
    const QString victim = victimParent.filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(victim));
    // Given the same access as a real work directory, so its permissions cannot be what gives it
    // away.
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Outside the folder under test, so a planted tool that ran is reported separately and does
    // not merely change the folder's contents.
    const QString marker = victimParent.filePath(QStringLiteral("planted-tool-ran"));
    const QMap<QString, QByteArray> planted = {
        {QStringLiteral("letter.txt"), "the victim's own words\n"},
        {QStringLiteral("src.s"), "@ the victim's source\n"},
        {QStringLiteral("s.o"), "victim object"},
        {QStringLiteral("s.bin"), "victim image"},
        {QStringLiteral("arm_as.exe"), "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n"},
        {QStringLiteral("arm_objcopy.exe"), "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n"},
    };
    for (auto it = planted.cbegin(); it != planted.cend(); ++it)
        QVERIFY(WriteFile(QDir(victim).filePath(it.key()), it.value(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const QString input = QStringLiteral("mov r0, #1\nbx lr");
    const QString expected = ListingOf(RunToolsByHand(WrapSource(input)).image, csArdsStandard);
    // A temporary folder of the test's own: an unlocked private folder under
    // a work directory's name would be fair game for another program's start.
    QTemporaryDir tempRoot;
    QVERIFY(tempRoot.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
    // Restores the folder on each way out, including a check that fails halfway and returns early.
    const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", savedTemp); });
    TPlainWindowState state;
    state.SetSourceText(input);
    QString workDir;
    QString secondWorkDir;
    {
        TCompilePipeline pipeline(state);
        QVERIFY(RunCompile(pipeline, state).ended);
        workDir = pipeline.WorkDirectory();
        QVERIFY(QDir(workDir).removeRecursively());
        if (asLink) {
            QVERIFY(QFile::link(victim, workDir));
        } else {
            // A rename works only within one file system. Both folders come from QTemporaryDir
            // under the temporary folder in force at that moment, as the tree with the work
            // directories is made before TMPDIR is changed.
            QVERIFY(::rename(QFile::encodeName(victim).constData(), QFile::encodeName(workDir).constData()) == 0);
        }
        // After the rename the planted files are found under the work directory's name; with a
        // link they have stayed where they were.
        const QString victimNow = asLink ? victim : workDir;

        state.SetOutputText(QString());
        const TCompileRun run = RunCompile(pipeline, state);
        QVERIFY(run.ended);
        QCOMPARE(state.Messages(), QStringList());
        QCOMPARE(state.OutputText(), expected);
        secondWorkDir = pipeline.WorkDirectory();
        // The pipeline has to give up the old name altogether and compile in a new directory. The
        // correct listing above shows that it did so without disturbing the user.
        QVERIFY(secondWorkDir != workDir);
        QCOMPARE(Contents(victimNow), planted);
        QVERIFY(!QFileInfo::exists(marker));
    }
    const QString victimNow = asLink ? victim : workDir;
    // Checked a second time because the pipeline has now been destroyed, and its removal of work
    // directories must also have passed by the folder it did not make.
    QCOMPARE(Contents(victimNow), planted);
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(!QFileInfo::exists(secondWorkDir));
    // The order matters. remove() takes off a link without touching its target and fails on a real
    // folder, which the next line then clears; called first, removeRecursively() would go through
    // the link and empty the folder behind it.
    QFile::remove(workDir);
    QDir(workDir).removeRecursively();
}

// Three compiles on one pipeline: the first needs only the assembler, the next two need objcopy as
// well. The descriptor counts show that an image is made at first use and then kept.
void TestCompilePipeline::toolsAreMadeOnceInMemory()
{
    THookedWindowState state;
    TCompilePipeline pipeline(state);
    QCOMPARE(pipeline.ToolPlacement(), TToolPlacement::InMemory);
    QStringList seenAtStart;
    // Errors is emptied once the tools are ready and before src.s is written.
    state.Sink.OnClear = [&] { seenAtStart = QDir(pipeline.WorkDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };

    // The first compile's image is read without objcopy; the later ones need it.
    for (int round = 0; round < 3; ++round) {
        state.SetSourceText(QStringLiteral("mov r0, r1") + (round == 0 ? QString() : kDataAfterTheCode));
        // A marker value that no folder listing gives. If the hook did not run, the comparison
        // with an empty list would fail and not pass by accident.
        seenAtStart = QStringList{QStringLiteral("(not looked at)")};
        const TCompileRun run = RunCompile(pipeline, state);
        QVERIFY(run.ended);
        QCOMPARE(state.Messages(), QStringList());
        QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\n")));
        QCOMPARE(seenAtStart, QStringList());
        QCOMPARE(WorkFilesLeft(pipeline), QStringList());
        // Expected counts are 0, 1 and 1 over the three rounds; a 2 in the last one would mean
        // that objcopy was made again.
        QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_objcopy.exe")), round == 0 ? 0 : 1);
    }
    QCOMPARE(pipeline.ToolPlacement(), TToolPlacement::InMemory);
    // One sealed image of each tool, made by the first compile that runs it and reused.
    QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_as.exe")), 1);
    QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_objcopy.exe")), 1);
}

// The rows also show when each tool is made ready. After a failed assembly objcopy is absent,
// since it is made only once its need is known, while the linker is already there, because a
// placed code is recognised before the assembler runs.
void TestCompilePipeline::toolsAreMadeOnlyForTheCompilesThatRunThem_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QStringList>("made");  // the tools in memory once the compile has ended

    QTest::newRow("an engine's code in one section: the assembler alone")
        << "mov r0, r1\nbx lr" << true << QStringList{"arm_as.exe"};
    QTest::newRow("an engine's code with data: the assembler and objcopy")
        << "mov r0, r1\nbx lr" + kDataAfterTheCode << true << QStringList{"arm_as.exe", "arm_objcopy.exe"};
    QTest::newRow("an engine's code that does not assemble: the assembler alone")
        << "mov r0, r99" + kDataAfterTheCode << false << QStringList{"arm_as.exe"};
    QTest::newRow("a placed code: the linker, no objcopy")
        << "@ vendrel: at 0x02300000\nmov r0, #1\nbx lr" << true << QStringList{"arm_as.exe", "arm_ld.exe"};
    QTest::newRow("a placed code that does not assemble")
        << "@ vendrel: at 0x02300000\nmov r0, r99" << false << QStringList{"arm_as.exe", "arm_ld.exe"};
}

// Counts the tools in memory after one compile, then lets the same pipeline run a source that
// needs objcopy and counts again. Scripts of the same names at the front of PATH would betray a
// tool started by name.
void TestCompilePipeline::toolsAreMadeOnlyForTheCompilesThatRunThem()
{
    QFETCH(QString, source);
    QFETCH(bool, listed);
    QFETCH(QStringList, made);

    // Tools of the same names on PATH would leave a mark if anything ran them.
    QTemporaryDir pathDir;
    QVERIFY(pathDir.isValid());
    const QString marker = pathDir.filePath(QStringLiteral("tool-from-path-ran"));
    for (const char* name : {"arm-none-eabi-as", "arm-none-eabi-objcopy", "arm-none-eabi-ld", "as", "objcopy", "ld",
                             "arm_as.exe", "arm_objcopy.exe", "arm_ld.exe"})
        QVERIFY(WriteFile(pathDir.filePath(QString::fromLatin1(name)), "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray savedPath = qgetenv("PATH");
    // The planted folder goes first, so it would win any search by name, and the old value stays
    // behind it, so the scripts' own commands can still be found.
    qputenv("PATH", QFile::encodeName(pathDir.path()) + ':' + savedPath);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

    TPlainWindowState state;
    state.SetSourceText(source);
    {
        TCompilePipeline pipeline(state);
        const TCompileRun run = RunCompile(pipeline, state);
        QVERIFY(run.ended);
        QCOMPARE(run.escaped, QString());
        QCOMPARE(!state.OutputText().isEmpty(), listed);
        QCOMPARE(pipeline.ToolPlacement(), TToolPlacement::InMemory);
        for (const QString& tool : {QStringLiteral("arm_as.exe"), QStringLiteral("arm_objcopy.exe"), QStringLiteral("arm_ld.exe")})
            QVERIFY2(InMemoryFilesNamed(tool) == (made.contains(tool) ? 1 : 0), qPrintable(tool));
        QCOMPARE(WorkFilesLeft(pipeline), QStringList());

        // A tool made by a later compile is made once, like the others.
        if (!made.contains(QStringLiteral("arm_objcopy.exe"))) {
            state.SetSourceText(QStringLiteral("mov r0, r1\nbx lr") + kDataAfterTheCode);
            for (int round = 0; round < 2; ++round) {
                QVERIFY(RunCompile(pipeline, state).ended);
                QCOMPARE(state.OutputText().isEmpty(), false);
            }
            QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_objcopy.exe")), 1);
            QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_as.exe")), 1);
        }
    }
    QVERIFY(!QFileInfo::exists(marker));
    // The pipeline's block has ended, so its descriptors must be closed. A tool still counted here
    // would add up over the tests and upset the counts in the later ones.
    for (const QString& tool : {QStringLiteral("arm_as.exe"), QStringLiteral("arm_objcopy.exe"), QStringLiteral("arm_ld.exe")})
        QCOMPARE(InMemoryFilesNamed(tool), 0);
}

// The line runs between an image that is one section's bytes and one that combines several. Zeroed
// data takes no room in the object and so does not count as a second section, whereas a table
// section or the index that .fnstart adds does.
void TestCompilePipeline::objcopyRunsOnlyForTheImagesItAloneMakes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("objcopyRuns");

    QTest::newRow("code") << "mov r0, r1\nbx lr" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow(".space") << ".space 40" << false;
    QTest::newRow("zeroed data beside the code") << "bx lr\n.bss\n.space 64\n.text" << false;
    QTest::newRow("data alone") << ".data\n.word 7\n.text" << false;
    QTest::newRow("code and data") << "mov r0, r1\nbx lr" + kDataAfterTheCode << true;
    QTest::newRow("a section of its own beside the code") << "bx lr\n.section .tables, \"a\"\n.word 1\n.text" << true;
    QTest::newRow("unwinding tables") << ".fnstart\nbx lr\n.fnend" << true;
}

// objcopy's place is taken by one that says so and makes an image of its
// own: the listing tells which of the two made the image.
void TestCompilePipeline::objcopyRunsOnlyForTheImagesItAloneMakes()
{
    QFETCH(QString, source);
    QFETCH(bool, objcopyRuns);

    // Used as the expected image in the rows without objcopy, so bytes taken straight from the
    // object have to equal what the real tools produce.
    const THandRun byHand = RunToolsByHand(WrapSource(source));
    QVERIFY(byHand.ok && byHand.imageMade);
    auto resources = std::make_shared<TTestToolResources>();
    // The fourth argument is the output file. The 8 bytes written are plainly not code, so the
    // listing shows whose image was used, and the echoed line shows the run in Errors.
    resources->Replace(QStringLiteral("ARMobjcopy"), "#!/bin/sh\nprintf 'ABCDEFGH' > \"$4\"\necho 'objcopy ran'\n");

    TPlainWindowState state;
    state.SetSourceText(source);
    TCompilePipeline pipeline(state);
    pipeline.SetToolResources(resources);
    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.Errors().LinesText().contains(QStringLiteral("objcopy ran")), objcopyRuns);
    QCOMPARE(state.OutputText(), ListingOf(objcopyRuns ? QByteArray("ABCDEFGH") : byHand.image, csArdsStandard));
    QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_objcopy.exe")), objcopyRuns ? 1 : 0);
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompilePipeline::assemblerMadeAhead_data()
{
    QTest::addColumn<bool>("compiled");
    QTest::addColumn<bool>("ownImages");  // the pipeline is given images of the test's own

    QTest::newRow("taken by the first compile") << true << false;
    QTest::newRow("not taken by a pipeline with images of its own") << true << true;
    QTest::newRow("never taken: dropped") << false << false;
}

// An assembler image made while the program starts is the one the first
// compile runs, from memory; one never taken goes with its holder.
void TestCompilePipeline::assemblerMadeAhead()
{
    // The holder of the image made ahead encloses the pipeline, so the counts inside the block see
    // both their descriptors and the count after it sees neither.
    QFETCH(bool, compiled);
    QFETCH(bool, ownImages);

    const QString input = QStringLiteral("mov r0, #1\nbx lr");
    const QString expected = ListingOf(RunToolsByHand(WrapSource(input)).image, csArdsStandard);
    TPlainWindowState state;
    state.SetSourceText(input);
    {
        const TAssemblerImageAhead ahead;
        if (compiled) {
            TCompilePipeline pipeline(state);
            if (ownImages) {
                // A copy of the built-in assembler under the same name: what
                // runs is made from these images, not taken from ahead.
                pipeline.SetToolResources(std::make_shared<TTestToolResources>());
            }
            const TCompileRun run = RunCompile(pipeline, state);
            QVERIFY(run.ended);
            QCOMPARE(run.escaped, QString());
            QCOMPARE(state.Messages(), QStringList());
            QCOMPARE(state.OutputText(), expected);
            QCOMPARE(pipeline.ToolPlacement(), TToolPlacement::InMemory);
            // The image made ahead is the one in use, or, with images of the
            // test's own, one more was made for them.
            QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_as.exe")), ownImages ? 2 : 1);
        }
    }
    QCOMPARE(InMemoryFilesNamed(QStringLiteral("arm_as.exe")), 0);
}

// The second row is the control: it has to fail, as otherwise success with tools in memory would
// say nothing about the mount.
void TestCompilePipeline::temporaryFolderMountedNoexec_data()
{
    QTest::addColumn<TToolPlacement>("placement");
    QTest::addColumn<bool>("listed");
    QTest::newRow("tools in memory") << TToolPlacement::InMemory << true;
    // The mount is in force: tools staged as files cannot run from it.
    QTest::newRow("tools staged as files") << TToolPlacement::WorkDirectory << false;
}

void TestCompilePipeline::temporaryFolderMountedNoexec()
{
    QFETCH(TToolPlacement, placement);
    QFETCH(bool, listed);

    if (::geteuid() != 0)
        QSKIP("mounting a noexec tmpfs in a private mount namespace needs root");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    // Only this process sees the mount, and it goes with the process.
    static const bool unshared = ::unshare(CLONE_NEWNS) == 0
                                 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!unshared)
        QSKIP("no private mount namespace here (unshare refused)");
    const QByteArray target = QFile::encodeName(mountPoint.path());
    QVERIFY2(::mount("tmpfs", target.constData(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=16m,mode=1777") == 0,
             std::strerror(errno));

    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", target);
    TCompileRun run;
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, #1"));
    QString workDir;
    {
        TCompilePipeline pipeline(state);
        pipeline.SetToolPlacement(placement);
        run = RunCompile(pipeline, state);
        // Read while the pipeline lives, so the checks can confirm that the work directory really
        // lay on the noexec mount.
        workDir = pipeline.WorkDirectory();
    }
    // The variable and the mount are both undone ahead of the checks, which may return early.
    // MNT_DETACH takes the mount out of sight even if something still holds it open.
    qputenv("TMPDIR", savedTemp);
    ::umount2(target.constData(), MNT_DETACH);

    QVERIFY(run.ended);
    QVERIFY(workDir.startsWith(mountPoint.path()));
    if (listed) {
        QCOMPARE(state.Messages(), QStringList());
        QCOMPARE(state.OutputText(), QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\nE3A00001 00000000\r\n023FE074 E3520003"));
    } else {
        QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
        QCOMPARE(state.OutputText(), QString());
    }
}

// The exit status decides and not the presence of an image or of messages. Two rows leave 4 bytes
// of image and still fail, by exit 1 and by a signal, while the last prints a message, exits 0 and
// is listed.
void TestCompilePipeline::objcopyStatusAndMessages_data()
{
    QTest::addColumn<QByteArray>("assembler"); // empty: the real one
    QTest::addColumn<QByteArray>("objcopy");   // empty: the real one; scripts get $3 = s.o, $4 = s.bin
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("lastLine");     // the last line of Errors

    // The real objcopy, under the name it is run as.
    QTest::newRow("objcopy refuses the object")
        << QByteArray("#!/bin/sh\necho 'src.s: Assembler messages:'\necho 'not an object' > s.o\n") << QByteArray()
        << false << "arm_objcopy.exe: s.o: file format not recognized";
    QTest::newRow("exits 1 after writing part of an image")
        << QByteArray()
        << QByteArray("#!/bin/sh\nprintf 'ABCD' > \"$4\"\necho \"objcopy: $4: No space left on device\" >&2\nexit 1\n")
        << false << "objcopy: s.bin: No space left on device";
    QTest::newRow("killed while writing the image")
        << QByteArray() << QByteArray("#!/bin/sh\nprintf 'ABCD' > \"$4\"\necho cut short\nkill -9 $$\n") << false
        << "cut short";
    QTest::newRow("exit 0 with a message: listed")
        << QByteArray() << QByteArray("#!/bin/sh\nprintf '\\001\\002\\003\\004' > \"$4\"\necho \"objcopy: a note\"\n")
        << true << "objcopy: a note";
}

void TestCompilePipeline::objcopyStatusAndMessages()
{
    QFETCH(QByteArray, assembler);
    QFETCH(QByteArray, objcopy);
    QFETCH(bool, listed);
    QFETCH(QString, lastLine);

    TPlainWindowState state;
    // The data section makes objcopy necessary. The warning makes the real assembler print its
    // heading, so the first line of Errors is the same in all rows; the replaced assembler prints
    // that heading itself.
    state.SetSourceText(QStringLiteral("mov r0, #1\n.warning \"careful\"") + kDataAfterTheCode);
    state.SetOutputText(QStringLiteral("earlier listing"));
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own
    auto resources = std::make_shared<TTestToolResources>();
    if (!assembler.isEmpty())
        resources->Replace(QStringLiteral("ARMas"), assembler);
    if (!objcopy.isEmpty())
        resources->Replace(QStringLiteral("ARMobjcopy"), objcopy);
    pipeline.SetToolResources(resources);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(state.Errors().Lines().first(), QStringLiteral("src.s: Assembler messages:"));
    // objcopy's output comes after the assembler's in the same list, including what it writes to
    // standard error, so its last line is the last of all.
    QCOMPARE(state.Errors().Lines().last(), lastLine);
    if (listed) {
        QCOMPARE(state.Messages(), QStringList());
        QCOMPARE(state.OutputText(), ListingOf(QByteArray("\x01\x02\x03\x04"), csArdsStandard));
    } else {
        QCOMPARE(state.Messages(), QStringList{QStringLiteral("An error has occured")});
        QCOMPARE(state.OutputText(), QString());
    }
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// The limit itself is still allowed: 0x100000 is 1048576 bytes and passes, one byte more is
// refused. The 16-byte rows also show that the wrapper adds nothing to the image, since 16 bytes
// of input just fit.
void TestCompilePipeline::imageOverTheLimitIsRefused_data()
{
    QTest::addColumn<qint64>("limit");  // 0: the default
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");  // empty: listed

    QTest::newRow("1 MiB exactly") << qint64(0) << ".space 0x100000" << "";
    QTest::newRow("one byte over 1 MiB") << qint64(0) << ".space 0x100001"
                                         << "The assembled code is 1048577 bytes long, more than the limit of 1048576 bytes";
    QTest::newRow("a lowered limit") << qint64(16) << ".space 17" << "The assembled code is 17 bytes long, more than the limit of 16 bytes";
    QTest::newRow("a lowered limit, met") << qint64(16) << ".space 16" << "";
    QTest::newRow("a raised limit") << qint64(4 << 20) << ".space 0x200000" << "";
}

// A refused image must leave nothing to be had later: Output is empty and ListingInStyle() gives
// nothing, although the code did assemble. The reason goes to Messages and not to Errors.
void TestCompilePipeline::imageOverTheLimitIsRefused()
{
    QFETCH(qint64, limit);
    QFETCH(QString, input);
    QFETCH(QString, message);

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetOutputText(QStringLiteral("earlier listing"));
    TCompilePipeline pipeline(state);
    if (limit > 0)
        pipeline.SetImageSizeLimit(limit);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(state.Errors().Lines(), QStringList());
    if (message.isEmpty()) {
        QCOMPARE(state.Messages(), QStringList());
        QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\n")));
        QVERIFY(pipeline.ListingInStyle(csNitroHax).has_value());
    } else {
        QCOMPARE(state.Messages(), QStringList{message});
        QCOMPARE(state.OutputText(), QString());
        QVERIFY(!pipeline.ListingInStyle(csNitroHax).has_value());
    }
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompilePipeline::imageOverTheLimitIsRefusedBeforeObjcopy_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("objcopyRuns");
    QTest::addColumn<QStringList>("messages");

    // Builds the message for a given size under the fixed limit of 16 that the test sets.
    const auto over = [](int bytes) {
        return QStringList{QStringLiteral("The assembled code is %1 bytes long, more than the limit of 16 bytes").arg(bytes)};
    };
    QTest::newRow("code over the limit") << ".space 17" << false << over(17);
    // Reported as 20 bytes and not 24: in an unlinked object both sections start at address 0, so
    // they overlap in the image, whose length is that of the longer one, 5 words of data against 4
    // bytes of code.
    QTest::newRow("data over the limit") << "bx lr\n.data\n.word 1, 2, 3, 4, 5\n.text" << false << over(20);
    // Nine Thumb instructions of 2 bytes each make 18, two over the limit.
    QTest::newRow("Thumb code over the limit") << ".thumb\n.rept 9\nnop\n.endr" << false << over(18);
    // The error marker alone decides; the size is not told then.
    QTest::newRow("over the limit, messages with the error marker") << ".space 17\n.warning \"Error\"" << false
                                                                    << QStringList();
    // Within the limit the stand-in objcopy runs and fails, as a failed objcopy does.
    QTest::newRow("within the limit") << "bx lr\n.data\n.word 1, 2, 3\n.text" << true
                                      << QStringList{QStringLiteral("An error has occured")};
}

// The image's size comes from the object; objcopy, which would write the
// whole image out first, is never started for an image over the limit.
void TestCompilePipeline::imageOverTheLimitIsRefusedBeforeObjcopy()
{
    QFETCH(QString, input);
    QFETCH(bool, objcopyRuns);
    QFETCH(QStringList, messages);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString ranFile = scratch.filePath(QStringLiteral("objcopy-ran"));
    auto resources = std::make_shared<TTestToolResources>();
    // The script leaves a file as proof that it ran and then fails, so the row within the limit
    // ends in the message of a failed tool and not in a listing.
    resources->Replace(QStringLiteral("ARMobjcopy"), "#!/bin/sh\n: > '" + QFile::encodeName(ranFile) + "'\nexit 1\n");

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetOutputText(QStringLiteral("earlier listing"));
    TCompilePipeline pipeline(state);
    pipeline.SetToolResources(resources);
    pipeline.SetImageSizeLimit(16);

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(QFileInfo::exists(ranFile), objcopyRuns);
    QCOMPARE(state.Messages(), messages);
    QCOMPARE(state.OutputText(), QString());
    QVERIFY(!pipeline.ListingInStyle(csArdsStandard).has_value());
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

// Covers a stop in either stage: the assembler blocks when it opens a FIFO nobody writes to, and
// the replaced objcopy sleeps.
void TestCompilePipeline::stopEndsARunningCompile_data()
{
    QTest::addColumn<bool>("inObjcopy");  // else: the assembler waits on a FIFO it includes
    QTest::newRow("assembler reading a FIFO") << false;
    QTest::newRow("objcopy that never ends") << true;
}

// Stops a compile that would not end by itself and checks that it ends just once, without a
// message or a listing, and that the tool's process is gone.
void TestCompilePipeline::stopEndsARunningCompile()
{
    QFETCH(bool, inObjcopy);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString fifo = scratch.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString pidFile = scratch.filePath(QStringLiteral("pid"));

    TPlainWindowState state;
    state.SetOutputText(QStringLiteral("earlier listing"));
    TCompilePipeline pipeline(state);
    if (inObjcopy) {
        // The warning gives Errors its lines before the wait begins, so the test can check that a
        // stop keeps them and adds its own line at the end.
        state.SetSourceText(QStringLiteral("nop\n.warning \"on the way\"") + kDataAfterTheCode);
        auto resources = std::make_shared<TTestToolResources>();
        resources->Replace(QStringLiteral("ARMobjcopy"),
                           "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 60\n");
        pipeline.SetToolResources(resources);
    } else {
        state.SetSourceText(QStringLiteral("nop\n.warning \"on the way\"\n.include \"%1\"").arg(fifo));
    }

    bool stopped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &state, [&] {
        // Ready means that the tool is known to be waiting: the pid file is complete, or Errors
        // shows the heading and the warning that precede the include. An earlier stop might hit
        // the compile before the stage under test.
        const bool ready = inObjcopy ? ReadAll(pidFile).endsWith('\n') : state.Errors().Lines().size() >= 2;
        // Once a stop has been accepted, the later ticks do nothing; a refused one is tried again
        // 50 ms later.
        if (ready && !stopped)
            stopped = pipeline.StopCompile();
    });
    poll.start(50);
    const TCompileRun run = RunCompile(pipeline, state, 20000);
    poll.stop();

    QVERIFY(run.ended);
    QVERIFY(stopped);
    QCOMPARE(run.endings, 1);
    // The stop line comes last, behind the lines the tools had already printed.
    QCOMPARE(state.Errors().Lines().last(), TCompilePipeline::kStoppedLine);
    QVERIFY(state.Errors().LinesText().contains(QStringLiteral("Warning: on the way")));
    QCOMPARE(state.OutputText(), QString());
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.CompileEnabled());
    QVERIFY(!pipeline.IsCompiling());
    QVERIFY(!pipeline.DosCommand1().IsRunning());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
    if (inObjcopy) {
        const auto pid = static_cast<pid_t>(ReadAll(pidFile).trimmed().toInt());
        QVERIFY(pid > 0);
        // Waits a while, since a killed process still answers to signal 0 until it has been
        // reaped.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH, 5000);
    }

    // The next compile runs as usual.
    state.SetSourceText(QStringLiteral("mov r0, #1"));
    pipeline.SetToolResources(nullptr);
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\n")));
}

// Asks for a stop before the first compile and after a finished one. Both are refused, and the
// second must not disturb the listing, the lines or the image kept from that compile.
void TestCompilePipeline::stopWithoutACompileDoesNothing()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, #1"));
    TCompilePipeline pipeline(state);
    QVERIFY(!pipeline.StopCompile());
    QVERIFY(RunCompile(pipeline, state).ended);
    const QString listing = state.OutputText();
    const QStringList lines = state.Errors().Lines();
    // Attached after the compile has ended, so that its own changes of state are not counted and
    // any signal here comes from the refused stop.
    QSignalSpy enabled(&state, &TPlainWindowState::compileEnabledChanged);
    QVERIFY(!pipeline.StopCompile());
    QCOMPARE(state.OutputText(), listing);
    QCOMPARE(state.Errors().Lines(), lines);
    QCOMPARE(enabled.count(), 0);
    QVERIFY(pipeline.ListingInStyle(csArdsStandard).has_value());
}

// Standard input of the tools is the null device: an include of it is empty.
void TestCompilePipeline::includeOfStandardInputEndsAtOnce()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, #1\n.include \"/dev/stdin\""));
    TCompilePipeline pipeline(state);
    // The time allowed is short on purpose: an assembler that inherited the test's own input could
    // wait there for text that never comes, and run.ended would then be false.
    const TCompileRun run = RunCompile(pipeline, state, 10000);
    QVERIFY(run.ended);
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.OutputText(),
             QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\nE3A00001 00000000\r\n023FE074 E3520003"));
}

// The pipeline keeps the image of its last good compile, so another style needs no new run. The
// image is unavailable before the first compile, during one, and after one that ends without a
// listing.
void TestCompilePipeline::lastImageListsInAnotherStyle()
{
    const QString input = QStringLiteral("ldr r0, =0x02000000\nbx lr");
    const QByteArray image = RunToolsByHand(WrapSource(input)).image;
    TPlainWindowState state;
    state.SetSourceText(input);
    TCompilePipeline pipeline(state);
    QVERIFY(!pipeline.ListingInStyle(csNitroHax).has_value());

    QVERIFY(RunCompile(pipeline, state).ended);
    for (const TCodeStyle style : {csArdsStandard, csAnimalCrossing, csTrainerToolkit, csNitroHax})
        QCOMPARE(pipeline.ListingInStyle(style), std::optional<QString>(ListingOf(image, style)));

    // While a compile runs, and after one that makes no listing: nothing.
    state.SetSourceText(QStringLiteral("mov r0"));
    bool askedWhileRunning = false;
    std::optional<QString> whileRunning;
    QObject::connect(&state, &TPlainWindowState::compileEnabledChanged, &state, [&](bool enabledNow) {
        // Asks just once, when Compile is disabled, while the compile is under way. The flag also
        // proves below that the question was asked at all, since an unset answer looks the same as
        // a refused one.
        if (!enabledNow && !askedWhileRunning) {
            askedWhileRunning = true;
            whileRunning = pipeline.ListingInStyle(csNitroHax);
        }
    });
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(askedWhileRunning);
    QVERIFY(!whileRunning.has_value());
    QVERIFY(!pipeline.ListingInStyle(csNitroHax).has_value());

    // The error gate makes no listing either.
    state.SetSourceText(QStringLiteral("nop\n.warning \"Error\""));
    QVERIFY(RunCompile(pipeline, state).ended);
    QVERIFY(!pipeline.ListingInStyle(csNitroHax).has_value());
}

// An empty image in the last row means that the wrapped source itself is expected, as the include
// names the pipeline's own work file.
void TestCompilePipeline::relativeIncludesSearchTheGivenFolders_data()
{
    QTest::addColumn<QStringList>("folders");   // "first", "second": folders made by the test
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("image");

    // Both folders hold a data.bin, "FIRS" in the first and "SECO" in the second, so the image
    // shows which was searched first.
    QTest::newRow("found in the first folder") << QStringList{"first", "second"} << ".incbin \"data.bin\""
                                               << QByteArray("FIRS");
    QTest::newRow("only in the second folder") << QStringList{"first", "second"} << ".incbin \"only2.bin\""
                                               << QByteArray("TWO!");
    // The included file holds .word 0x44332211, which the little-endian target stores as the bytes
    // 11 22 33 44.
    QTest::newRow("an include, in the second folder")
        << QStringList{"first", "second"} << ".include \"words.inc\"" << QByteArray("\x11\x22\x33\x44", 4);
    // The current directory holds the user's s.bin (01 02 03 04).
    QTest::newRow("none given: the current directory") << QStringList{} << ".incbin \"s.bin\""
                                                       << QByteArray("\x01\x02\x03\x04", 4);
    // The work directory's own src.s comes before any folder.
    QTest::newRow("src.s is the work file") << QStringList{"first"} << ".incbin \"src.s\"" << QByteArray();
}

void TestCompilePipeline::relativeIncludesSearchTheGivenFolders()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, input);
    QFETCH(QByteArray, image);

    // The folder's name has spaces in it, so an include path that was split at spaces on its way
    // to the assembler would not be found.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/include folders XXXXXX"));
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(QStringLiteral("first")) && root.mkpath(QStringLiteral("second")));
    QVERIFY(WriteFile(root.filePath(QStringLiteral("first/data.bin")), "FIRS"));
    QVERIFY(WriteFile(root.filePath(QStringLiteral("second/data.bin")), "SECO"));
    QVERIFY(WriteFile(root.filePath(QStringLiteral("second/only2.bin")), "TWO!"));
    QVERIFY(WriteFile(root.filePath(QStringLiteral("second/words.inc")), ".word 0x44332211\n"));

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetSelectedCodeStyle(csNitroHax);
    TCompilePipeline pipeline(state);
    // The folders are passed as full paths in the order of the row, because that order is the
    // order of the search.
    QStringList paths;
    for (const QString& folder : folders)
        paths << root.filePath(folder);
    pipeline.SetIncludeDirectories(paths);

    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.OutputText(), ListingOf(image.isEmpty() ? WrapSource(input) : image, csNitroHax));
}

// Sets up an application without a window system, which is enough for the event loop that the tool
// processes and timers need. The moc output has to be included below because the class with
// Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestCompilePipeline)
#include "tst_compilepipeline.moc"
