// vendrel-cli as a real process under hostile conditions: ended by signals,
// killed outright, started with standard input closed, under a file size
// limit, with a temporary folder mounted noexec. Nothing may be left behind:
// no work directory, no tool still running.

#include "ChildCatcher.h"
#include "CompileFixture.h"
#include "ProcessTable.h"
#include "TestFiles.h"

#include "pipeline/SourceWrapper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using processtable::ChildrenOf;
using processtable::IsGone;

class TestCliLifecycle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signalEndsCleanly_data();
    void signalEndsCleanly();
    void killedInstanceIsClearedByTheNextStart();
    void closedStandardInput();
    void fileSizeLimit();
    void temporaryFolderMountedNoexec();
    void relativeIncludes_data();
    void relativeIncludes();
    void maxSize_data();
    void maxSize();
    void limitThatEndedTheAssemblerIsNamed();
    void foreignFoldersAreLeftAlone_data();
    void foreignFoldersAreLeftAlone();
    void parallelRunsShareTheTemporaryFolder();

private:
    void Start(QProcess& cli, const QStringList& arguments, const std::function<void()>& inChild = {});
    QStringList WorkDirectories() const;
    QString WorkDirectoryWithSource() const;

    std::unique_ptr<QTemporaryDir> m_temp;  // TMPDIR of every run
    std::unique_ptr<QTemporaryDir> m_dir;   // the current directory of every run
};

void TestCliLifecycle::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid() && m_dir->isValid());
    QVERIFY(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("waits.s")), "nop\n.include \"fifo\"\n"));
    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("good.s")), "mov r0, #1\nbx lr\n"));
}

void TestCliLifecycle::cleanup()
{
    // The user's folder holds only what the test put there.
    QStringList expected{QStringLiteral("fifo"), QStringLiteral("good.s"), QStringLiteral("waits.s")};
    QStringList present = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : QStringList{"data.bin", "sub", "big.s"})
        present.removeAll(name);
    QCOMPARE(present, expected);
}

void TestCliLifecycle::Start(QProcess& cli, const QStringList& arguments, const std::function<void()>& inChild)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_temp->path());
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(m_dir->path());
    if (inChild)
        cli.setChildProcessModifier(inChild);
    cli.start(QStringLiteral(VENDREL_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted(10000));
}

QStringList TestCliLifecycle::WorkDirectories() const
{
    return QDir(m_temp->path()).entryList({QStringLiteral("vendrel-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

QString TestCliLifecycle::WorkDirectoryWithSource() const
{
    for (const QString& name : WorkDirectories()) {
        const QString source = QDir(m_temp->path()).filePath(name + QStringLiteral("/src.s"));
        if (QFileInfo::exists(source))
            return QFileInfo(source).absolutePath();
    }
    return {};
}

void TestCliLifecycle::signalEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("inTheChecks");  // else while the compile's assembler waits on an include
    for (const bool inTheChecks : {false, true}) {
        const char* stage = inTheChecks ? ", in the checks" : "";
        QTest::addRow("SIGTERM%s", stage) << int(SIGTERM) << inTheChecks;
        QTest::addRow("SIGHUP%s", stage) << int(SIGHUP) << inTheChecks;
        QTest::addRow("SIGINT%s", stage) << int(SIGINT) << inTheChecks;
        QTest::addRow("SIGPIPE%s", stage) << int(SIGPIPE) << inTheChecks;
    }
}

void TestCliLifecycle::signalEndsCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, inTheChecks);

    QProcess cli;
    QList<pid_t> tools;
    if (inTheChecks) {
        QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("big.s")), SourceWithALongArm7Test()));
        // At the lowest priority, with its tools, so that the watching thread
        // is not kept waiting behind them on a busy machine.
        // A run whose checks' assembler ended unseen is run again.
        for (int attempt = 0; attempt < 5 && tools.isEmpty(); ++attempt) {
            if (cli.state() != QProcess::NotRunning)
                QVERIFY(cli.waitForFinished(60000));
            Start(cli, {QStringLiteral("big.s")}, [] { [[maybe_unused]] const int niceness = ::nice(19); });
            const TChildCatcher catcher(cli.processId(), "-mcpu=arm7tdmi");
            QTRY_VERIFY_WITH_TIMEOUT(catcher.Caught() != 0 || cli.state() == QProcess::NotRunning, 60000);
            if (catcher.Caught() != 0)
                tools = {catcher.Caught()};
        }
        QVERIFY2(!tools.isEmpty(), "the checks' assembler was never seen running");
    } else {
        Start(cli, {QStringLiteral("waits.s")});
        // The assembler waits for the FIFO to be opened for writing.
        QTRY_VERIFY_WITH_TIMEOUT(!WorkDirectoryWithSource().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!ChildrenOf(cli.processId()).isEmpty(), 10000);
        tools = ChildrenOf(cli.processId());
    }

    QCOMPARE(::kill(static_cast<pid_t>(cli.processId()), signalNumber), 0);
    QVERIFY(cli.waitForFinished(10000));
    // The usual status for the signal.
    QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
    QCOMPARE(cli.exitCode(), signalNumber);
    QCOMPARE(WorkDirectories(), QStringList());
    for (const pid_t tool : tools)
        QTRY_VERIFY_WITH_TIMEOUT(IsGone(tool), 5000);
}

void TestCliLifecycle::killedInstanceIsClearedByTheNextStart()
{
    QProcess cli;
    Start(cli, {QStringLiteral("waits.s")});
    QTRY_VERIFY_WITH_TIMEOUT(!WorkDirectoryWithSource().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!ChildrenOf(cli.processId()).isEmpty(), 10000);
    const QList<pid_t> tools = ChildrenOf(cli.processId());

    cli.kill();
    QVERIFY(cli.waitForFinished(10000));
    // The tool dies with its parent; the directory stays until the next start.
    for (const pid_t tool : tools)
        QTRY_VERIFY_WITH_TIMEOUT(IsGone(tool), 5000);
    QCOMPARE(WorkDirectories().size(), 1);

    QProcess next;
    Start(next, {QStringLiteral("good.s")});
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(next.readAllStandardOutput(), QByteArray("023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n"));
    QCOMPARE(WorkDirectories(), QStringList());
}

void TestCliLifecycle::closedStandardInput()
{
    QProcess cli;
    Start(cli, {}, [] { ::close(STDIN_FILENO); });
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 2);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(errors.contains("cannot read standard input"), errors.constData());
    QCOMPARE(WorkDirectories(), QStringList());
}

// Smaller than either tool: the in-memory image cannot be written in whole.
void TestCliLifecycle::fileSizeLimit()
{
    QProcess cli;
    Start(cli, {QStringLiteral("good.s")}, [] {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QVERIFY(cli.waitForFinished(30000));
    // A message and a failure status, not death by SIGXFSZ.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(errors.contains("Stream write error"), errors.constData());
    QCOMPARE(WorkDirectories(), QStringList());
}

void TestCliLifecycle::temporaryFolderMountedNoexec()
{
    if (::geteuid() != 0)
        QSKIP("mounting a noexec tmpfs in a private mount namespace needs root");
    const QByteArray mountPoint = QFile::encodeName(m_temp->path());
    QProcess cli;
    // Only the child sees the mount; it goes with the child.
    Start(cli, {QStringLiteral("good.s")}, [mountPoint] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=16m") != 0)
            ::_exit(99);
    });
    QVERIFY(cli.waitForFinished(30000));
    if (cli.exitCode() == 99)
        QSKIP("no private mount namespace here (unshare refused)");
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n"));
}

void TestCliLifecycle::relativeIncludes_data()
{
    QTest::addColumn<QString>("file");         // the input, relative to the current directory; "-" for stdin
    QTest::addColumn<bool>("besideTheFile");  // data.bin lies beside the file too
    QTest::addColumn<QByteArray>("image");

    QTest::newRow("beside the file first") << "sub/code.s" << true << QByteArray("SUB!");
    QTest::newRow("then the current directory") << "sub/code.s" << false << QByteArray("CWD!");
    QTest::newRow("standard input: the current directory") << "-" << true << QByteArray("CWD!");
}

void TestCliLifecycle::relativeIncludes()
{
    QFETCH(QString, file);
    QFETCH(bool, besideTheFile);
    QFETCH(QByteArray, image);

    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(QStringLiteral("sub")));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("data.bin")), "CWD!"));
    const QByteArray source = ".incbin \"data.bin\"\n";
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("sub/code.s")), source));
    if (besideTheFile)
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("sub/data.bin")), "SUB!"));

    QProcess cli;
    Start(cli, {QStringLiteral("--style"), QStringLiteral("nitro-hax"), file});
    cli.write(source);
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), ListingOf(image, csNitroHax).toLatin1().replace("\r\n", "\n") + '\n');
    QFile::remove(dir.filePath(QStringLiteral("data.bin")));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
}

void TestCliLifecycle::maxSize_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");  // a part of standard error

    QTest::newRow("1 MiB by default") << QStringList{} << ".space 0x100000" << 0 << QByteArray();
    QTest::newRow("over 1 MiB by default") << QStringList{} << ".space 0x100004" << 1
                                           << QByteArray("The assembled code is 1048580 bytes long, more than the limit of 1048576 bytes");
    QTest::newRow("lowered") << QStringList{"--max-size", "1000"} << ".space 2000" << 1
                             << QByteArray("The assembled code is 2000 bytes long, more than the limit of 1000 bytes");
    QTest::newRow("raised") << QStringList{"--max-size=4194304"} << ".space 0x200000" << 0 << QByteArray();
    QTest::newRow("not a number") << QStringList{"--max-size", "1k"} << "nop" << 2 << QByteArray("invalid size '1k'");
}

void TestCliLifecycle::maxSize()
{
    QFETCH(QStringList, options);
    QFETCH(QString, source);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("big.s")), source.toLatin1()));
    QProcess cli;
    Start(cli, options + QStringList{QStringLiteral("big.s")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    const QByteArray errors = cli.readAllStandardError();
    if (message.isEmpty()) {
        QCOMPARE(errors, QByteArray());
        QVERIFY(cli.readAllStandardOutput().startsWith("023FE074 012FFF11\n"));
    } else {
        QVERIFY2(errors.contains(message), errors.constData());
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    }
    QFile::remove(m_dir->filePath(QStringLiteral("big.s")));
    QCOMPARE(WorkDirectories(), QStringList());
}

// The assembler reading without end: its memory limit ends it, and the
// command says so.
void TestCliLifecycle::limitThatEndedTheAssemblerIsNamed()
{
    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("big.s")), ".include \"/dev/zero\"\n"));
    QProcess cli;
    Start(cli, {QStringLiteral("big.s")});
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(errors.contains("The assembler ran out of the 1024 MiB of memory it may use."), errors.constData());
    QCOMPARE(WorkDirectories(), QStringList());
}

void TestCliLifecycle::foreignFoldersAreLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::newRow("vendrel-backup") << "vendrel-backup" << 0700;
    QTest::newRow("vendrel-notes1") << "vendrel-notes1" << 0700;
    QTest::newRow("named like a work directory") << "vendrel-Q7xK2p" << 0700;
}

void TestCliLifecycle::foreignFoldersAreLeftAlone()
{
    QFETCH(QString, name);
    QFETCH(int, mode);

    // The user's own folder in the temporary folder, holding names the
    // compile also uses.
    const QString folder = m_temp->filePath(name);
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode)), 0);
    const QStringList files{QStringLiteral("notes.txt"), QStringLiteral("s.o"), QStringLiteral("src.s")};
    for (const QString& file : files)
        QVERIFY(WriteFile(folder + u'/' + file, "the user's " + file.toLatin1()));

    for (int run = 0; run < 2; ++run) {
        QProcess cli;
        Start(cli, {QStringLiteral("good.s")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
    }
    QCOMPARE(WorkDirectories(), QStringList{name});
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), files);
    for (const QString& file : files)
        QCOMPARE(ReadAll(folder + u'/' + file), "the user's " + file.toLatin1());
    QVERIFY(QDir(folder).removeRecursively());
}

// As make -j runs them: many at once, one temporary folder.
void TestCliLifecycle::parallelRunsShareTheTemporaryFolder()
{
    constexpr int kRuns = 400;
    constexpr int kAtOnce = 8;
    const QByteArray listing("023FE074 012FFF11\nE0000000 00000008\nE3A00001 E12FFF1E\n023FE074 E3520003\n");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_temp->path());
    int started = 0;
    int ended = 0;
    QStringList faults;
    std::vector<std::unique_ptr<QProcess>> running;
    QEventLoop loop;
    std::function<void()> startNext = [&]() {
        if (started == kRuns)
            return;
        ++started;
        auto cli = std::make_unique<QProcess>();
        QProcess* process = cli.get();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_dir->path());
        QObject::connect(process, &QProcess::finished, &loop, [&, process](int exitCode, QProcess::ExitStatus status) {
            const QByteArray output = process->readAllStandardOutput();
            if (status != QProcess::NormalExit || exitCode != 0 || output != listing)
                faults << QStringLiteral("exit %1: %2 %3")
                              .arg(exitCode)
                              .arg(QString::fromLocal8Bit(output), QString::fromLocal8Bit(process->readAllStandardError()));
            if (++ended == kRuns)
                loop.quit();
            else
                startNext();
        });
        process->start(QStringLiteral(VENDREL_CLI_PATH), {QStringLiteral("good.s")});
        running.push_back(std::move(cli));
    };
    for (int i = 0; i < kAtOnce; ++i)
        startNext();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();

    QCOMPARE(ended, kRuns);
    QCOMPARE(faults, QStringList());
    QCOMPARE(WorkDirectories(), QStringList());
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCliLifecycle)
#include "tst_clilifecycle.moc"
