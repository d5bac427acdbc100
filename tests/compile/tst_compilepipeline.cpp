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

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>

Q_DECLARE_METATYPE(TCodeStyle)

namespace {

const QString kWorkFileNames[] = {QStringLiteral("arm_as.exe"), QStringLiteral("arm_objcopy.exe"),
                                  QStringLiteral("src.s"), QStringLiteral("s.o"), QStringLiteral("s.bin")};

// A sink that runs a hook when Errors is emptied, which a compile does after
// staging the tools and before looking for them.
class THookedLineSink final : public TPlainLineSink {
public:
    std::function<void()> OnClear;
    void ClearLines() override
    {
        TPlainLineSink::ClearLines();
        if (OnClear)
            OnClear();
    }
};

class THookedWindowState final : public TPlainWindowState {
public:
    THookedLineSink Sink;
    TLineSink& ErrorLines() override { return Sink; }
};

}  // namespace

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

private:
    // Checked after every test: the user's own files in the current directory,
    // byte for byte, and nothing added there.
    QTemporaryDir m_currentDir;
    QMap<QString, QByteArray> m_userFiles;
};

void TestCompilePipeline::initTestCase()
{
    QVERIFY(m_currentDir.isValid());
    const QString marker = m_currentDir.filePath(QStringLiteral("planted-tool-ran"));
    m_userFiles = {
        {QStringLiteral("src.s"), "@ the user's own source\nmov r7, r7\n"},
        {QStringLiteral("s.o"), QByteArray("user object\0bytes", 17)},
        {QStringLiteral("s.bin"), QByteArray("\x01\x02\x03\x04", 4)},
        // Would leave a mark if anything ran it.
        {QStringLiteral("arm_as.exe"), "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n"},
        {QStringLiteral("arm_objcopy.exe"), "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n"},
    };
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY(WriteFile(m_currentDir.filePath(it.key()), it.value(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir::setCurrent(m_currentDir.path()));
}

void TestCompilePipeline::cleanup()
{
    const QStringList present = QDir(m_currentDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(present, QStringList(m_userFiles.keys()));
    for (auto it = m_userFiles.cbegin(); it != m_userFiles.cend(); ++it)
        QVERIFY2(ReadAll(m_currentDir.filePath(it.key())) == it.value(), qPrintable(it.key()));
}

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
    };
    const QList<QPair<const char*, TCodeStyle>> styles = {{"ARDS", csArdsStandard},
                                                          {"Animal Crossing", csAnimalCrossing},
                                                          {"Trainer Toolkit", csTrainerToolkit},
                                                          {"Nitro Hax", csNitroHax}};
    for (const auto& [sourceName, source] : sources)
        for (const auto& [styleName, style] : styles)
            QTest::addRow("%s, %s", sourceName, styleName) << source << style;
}

void TestCompilePipeline::listingMatchesToolsRunByHand()
{
    QFETCH(QString, input);
    QFETCH(TCodeStyle, style);

    const THandRun byHand = RunToolsByHand(WrapSource(input));
    QVERIFY(byHand.ok && byHand.imageMade);

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetSelectedCodeStyle(style);
    state.SetOutputText(QStringLiteral("earlier listing"));
    state.Errors().ApplyLines({QStringLiteral("lines of the compile before")}, false);
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.OutputText(), ListingOf(byHand.image, style));
    QCOMPARE(state.Errors().Lines(), byHand.assemblerLines);
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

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

    const THandRun byHand = RunToolsByHand(WrapSource(input));
    QVERIFY(byHand.ok && byHand.imageMade);

    TPlainWindowState state;
    state.SetSourceText(input);
    state.SetOutputText(QStringLiteral("023FE074 012FFF11\r\nE0000000 00000000\r\n023FE074 E3520003"));
    TCompilePipeline pipeline(state);
    pipeline.SetCodeChecksEnabled(false);  // their lines have a suite of their own

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.Errors().LinesText().contains(QStringLiteral("Warning: ")));
    QCOMPARE(state.Errors().Lines(), byHand.assemblerLines);
    QCOMPARE(state.OutputText(), listed ? ListingOf(byHand.image, csArdsStandard) : QString());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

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
    QCOMPARE(state.OutputText(), QStringLiteral("text from before"));
    QCOMPARE(state.Errors().Lines(),
             (QStringList{QStringLiteral("src.s: Assembler messages:"),
                          QStringLiteral("src.s:8: Error: bad arguments to instruction -- `mov r0'")}));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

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
    QTest::newRow("disk full") << "" << "" << 256 * 1024 << "Stream write error" << false;
}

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
        QVERIFY(QDir(workDir).mkpath(blockedFile));
        QVERIFY(WriteFile(workDir + QLatin1Char('/') + blockedFile + QStringLiteral("/in the way"), "x"));
    }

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
    QCOMPARE(run.escaped, message.replace(QStringLiteral("%1"), workDir));
    QCOMPARE(state.Messages(), QStringList());
    QCOMPARE(state.Errors().Lines(), QStringList{QStringLiteral("kept line")});
    QCOMPARE(state.OutputText(), QStringLiteral("kept output"));
    QVERIFY(state.CompileEnabled());
    if (blockedFile != QLatin1String("arm_as.exe"))
        QCOMPARE(QFileInfo::exists(workDir + QStringLiteral("/arm_as.exe")), assemblerStaysStaged || fileSizeLimit > 0);
    if (assemblerStaysStaged)
        QVERIFY(ReadAll(workDir + QStringLiteral("/arm_as.exe")) == *TTestToolResources().Find(QStringLiteral("ARMas")));

    // The next compile replaces what was left and removes it again.
    if (!blockedFile.isEmpty())
        QVERIFY(QDir(workDir + QLatin1Char('/') + blockedFile).removeRecursively());
    pipeline.SetToolResources(nullptr);
    const TCompileRun again = RunCompile(pipeline, state);
    QVERIFY(again.ended);
    QCOMPARE(again.escaped, QString());
    QCOMPARE(state.OutputText(), listing);
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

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
    state.Sink.OnClear = [&] {
        const QDir work(pipeline.WorkDirectory());
        for (const QString& name : removed) {
            QFile::remove(work.filePath(QString(name).remove(QLatin1Char('/'))));
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(work.mkdir(name));
        }
    };

    const TCompileRun run = RunCompile(pipeline, state);
    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages(), QStringList{message});
    QCOMPARE(state.Sink.Lines(), QStringList());
    QCOMPARE(state.OutputText(), QStringLiteral("kept output"));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), left);
}

void TestCompilePipeline::sourceCannotBeWrittenToTheEnd()
{
    // Room for the larger tool, not for the source.
    const qint64 limit = TTestToolResources().Find(QStringLiteral("ARMas"))->size() + 4096;
    TPlainWindowState state;
    state.SetSourceText(QString(static_cast<qsizetype>(limit), QLatin1Char(' ')) + QStringLiteral("\nmov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Errors().ApplyLines({QStringLiteral("line of the compile before")}, false);
    TCompilePipeline pipeline(state);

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
    QCOMPARE(state.OutputText(), QStringLiteral("kept output"));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());
}

void TestCompilePipeline::failedAssemblerStart()
{
    TPlainWindowState state;
    state.SetSourceText(QStringLiteral("mov r0, r1"));
    state.SetOutputText(QStringLiteral("kept output"));
    state.Errors().ApplyLines({QStringLiteral("line of the compile before")}, false);
    TCompilePipeline pipeline(state);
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
    QCOMPARE(state.OutputText(), QStringLiteral("kept output"));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(WorkFilesLeft(pipeline), QStringList());

    // Compile works again once the tools are whole.
    pipeline.SetToolResources(nullptr);
    state.ClearMessages();
    QVERIFY(RunCompile(pipeline, state).ended);
    QCOMPARE(state.Messages(), QStringList());
    QVERIFY(state.OutputText().startsWith(QStringLiteral("023FE074 012FFF11\r\nE0000000 00000004\r\n")));
}

void TestCompilePipeline::workDirectoryCannotBeMade_data()
{
    QTest::addColumn<QString>("tempPath");  // %1: the current directory
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "%1/no such folder" << "The folder does not exist";
    QTest::newRow("a file, not a folder") << "%1/src.s" << "Not a directory";
}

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
    qputenv("TMPDIR", savedTemp);

    QVERIFY(run.ended);
    QCOMPARE(run.endings, 1);
    QCOMPARE(run.escaped, QString());
    QCOMPARE(state.Messages().size(), 1);
    QVERIFY2(state.Messages().first().startsWith(QStringLiteral("Cannot create a work directory in \"%1\". ").arg(tempPath)),
             qPrintable(state.Messages().first()));
    QVERIFY2(state.Messages().first().contains(reason), qPrintable(state.Messages().first()));
    QCOMPARE(state.Errors().Lines(), QStringList{QStringLiteral("kept line")});
    QCOMPARE(state.OutputText(), QStringLiteral("kept output"));
    QVERIFY(state.CompileEnabled());
    QCOMPARE(pipeline.WorkDirectory(), QString());
}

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
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(workDir).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 0777U, 0700U);

        // Later compiles use the same directory.
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(pipeline.WorkDirectory(), workDir);

        // Taken away from under the program: made anew.
        QVERIFY(QDir(workDir).removeRecursively());
        state.SetOutputText(QString());
        QVERIFY(RunCompile(pipeline, state).ended);
        QCOMPARE(state.Messages(), QStringList());
        QVERIFY(!state.OutputText().isEmpty());
        workDir = pipeline.WorkDirectory();
        QVERIFY(QFileInfo(workDir).isDir());
    }
    QVERIFY(!QFileInfo::exists(workDir));
}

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
    QTRY_VERIFY_WITH_TIMEOUT(first.CompileEnabled() && second.CompileEnabled(), 30000);

    QVERIFY(firstPipeline.WorkDirectory() != secondPipeline.WorkDirectory());
    QCOMPARE(first.OutputText(), ListingOf(RunToolsByHand(WrapSource(inputs[0])).image, csArdsStandard));
    QCOMPARE(second.OutputText(), ListingOf(RunToolsByHand(WrapSource(inputs[1])).image, csArdsStandard));
    QCOMPARE(first.Messages(), QStringList());
    QCOMPARE(second.Messages(), QStringList());
}

void TestCompilePipeline::destroyingThePipelineStopsTheAssembler()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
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
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(pidFile).endsWith('\n'), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state.Errors().Lines(), QStringList{QStringLiteral("assembling")}, 10000);
    const auto pid = static_cast<pid_t>(ReadAll(pidFile).trimmed().toInt());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), 0);
    const QString workDir = pipeline->WorkDirectory();
    QVERIFY(QFileInfo::exists(workDir + QStringLiteral("/src.s")));

    pipeline.reset();

    QVERIFY(!QFileInfo::exists(workDir));
    // Killed and reaped: the process id names no process any more.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH, 5000);
    // Nothing of the ended compile reaches the window afterwards.
    QTest::qWait(100);
    QVERIFY(!state.CompileEnabled());
    QCOMPARE(state.Messages(), QStringList());
}

QTEST_GUILESS_MAIN(TestCompilePipeline)
#include "tst_compilepipeline.moc"
