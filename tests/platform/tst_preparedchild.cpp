// The child set-up on its own, with a plain fork and no QProcess: the program
// runs from its descriptor under the name Argv[0], in the work directory
// entered by its descriptor, under the limits; a directory that cannot be
// entered ends the child; without a program descriptor Enter returns.

#include "platform/ChildSetup.h"
#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What Enter's caller does when Enter returns.
constexpr int kEnterReturned = 42;

struct TChildRun {
    QByteArray Output;  // standard output
    int ExitCode = -1;  // -1: ended by a signal
};

// Forks, enters `setup` in the child with standard output to a pipe, and
// waits for the child to end. When Enter returns, the child makes the file
// `markWhenReturned` (relative: where it is then) and ends.
TChildRun RunChild(const TChildSetup& setup, const char* markWhenReturned = nullptr)
{
    TChildRun run;
    const TPreparedChild prepared(setup);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        prepared.Enter();
        if (markWhenReturned != nullptr)
            ::close(::open(markWhenReturned, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ::_exit(kEnterReturned);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    long long got = 0;
    while ((got = ReadSome(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.Output.append(buffer, static_cast<qsizetype>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.ExitCode = WEXITSTATUS(status);
    return run;
}

int OpenDirectory(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenProgram(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

// The line of /proc/self/limits for `name` ("Max cpu time"), its spaces
// squeezed.
QString LimitLine(const QByteArray& limits, const QString& name)
{
    for (const QByteArray& line : limits.split('\n')) {
        if (line.startsWith(name.toLatin1()))
            return QString::fromLatin1(line).simplified();
    }
    return QString();
}

}  // namespace

class TestPreparedChild : public QObject {
    Q_OBJECT

private slots:
    void programRunsFromItsDescriptorInTheWorkDirectory();
    void programIsNamedByTheFirstArgument();
    void scriptKeepsItsDescriptorForTheInterpreter();
    void limitsApply_data();
    void limitsApply();
    void directoryThatCannotBeEnteredEndsTheChild();
    void withoutProgramDescriptorEnterReturns();
};

void TestPreparedChild::programRunsFromItsDescriptorInTheWorkDirectory()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const TFileDescriptor directory(OpenDirectory(work.path()));
    const TFileDescriptor program(OpenProgram(QStringLiteral("/bin/pwd")));
    QVERIFY(directory.IsValid() && program.IsValid());

    TChildSetup setup;
    setup.WorkingDirectoryFd = directory.Get();
    setup.ExecutableFd = program.Get();
    setup.Argv = {"pwd"};
    const TChildRun run = RunChild(setup);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QFile::encodeName(QDir(work.path()).canonicalPath()) + '\n');
}

void TestPreparedChild::programIsNamedByTheFirstArgument()
{
    const TFileDescriptor program(OpenProgram(QStringLiteral("/bin/cat")));
    QVERIFY(program.IsValid());

    TChildSetup setup;
    setup.ExecutableFd = program.Get();
    setup.Argv = {"arm_as.exe", "/proc/self/cmdline", "/dev/null"};
    const TChildRun run = RunChild(setup);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QByteArray("arm_as.exe\0/proc/self/cmdline\0/dev/null\0", 40));
}

void TestPreparedChild::scriptKeepsItsDescriptorForTheInterpreter()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(QStringLiteral("script"));
    const QByteArray script("#!/bin/cat\nread by its interpreter through its descriptor\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
    }
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
    const TFileDescriptor program(OpenProgram(path));
    QVERIFY(program.IsValid());

    TChildSetup setup;
    setup.ExecutableFd = program.Get();
    setup.Argv = {"script"};
    const TChildRun run = RunChild(setup);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, script);
}

void TestPreparedChild::limitsApply_data()
{
    QTest::addColumn<quint64>("addressSpace");
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<quint64>("cpuSeconds");

    QTest::newRow("all three") << quint64(256) * 1024 * 1024 << quint64(3) * 1024 * 1024 << quint64(7);
    QTest::newRow("0 leaves a limit as it is") << quint64(0) << quint64(5) * 1024 * 1024 << quint64(0);
}

void TestPreparedChild::limitsApply()
{
    QFETCH(quint64, addressSpace);
    QFETCH(quint64, fileSize);
    QFETCH(quint64, cpuSeconds);

    QFile own(QStringLiteral("/proc/self/limits"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    const QByteArray ownLimits = own.readAll();
    const TFileDescriptor program(OpenProgram(QStringLiteral("/bin/cat")));
    QVERIFY(program.IsValid());

    TChildSetup setup;
    setup.ExecutableFd = program.Get();
    setup.Argv = {"cat", "/proc/self/limits"};
    setup.Limits = TToolLimits{addressSpace, fileSize, cpuSeconds};
    const TChildRun run = RunChild(setup);
    QCOMPARE(run.ExitCode, 0);

    const auto expected = [&](const QString& name, quint64 soft, quint64 hard, const char* unit) {
        if (soft == 0)
            return LimitLine(ownLimits, name);
        return QStringLiteral("%1 %2 %3 %4").arg(name).arg(soft).arg(hard).arg(QLatin1String(unit));
    };
    const QString addressSpaceName = QStringLiteral("Max address space");
    const QString fileSizeName = QStringLiteral("Max file size");
    const QString cpuName = QStringLiteral("Max cpu time");
    QCOMPARE(LimitLine(run.Output, addressSpaceName), expected(addressSpaceName, addressSpace, addressSpace, "bytes"));
    QCOMPARE(LimitLine(run.Output, fileSizeName), expected(fileSizeName, fileSize, fileSize, "bytes"));
    // The hard limit a second later kills a tool that ignores SIGXCPU.
    QCOMPARE(LimitLine(run.Output, cpuName), expected(cpuName, cpuSeconds, cpuSeconds + 1, "seconds"));
}

void TestPreparedChild::directoryThatCannotBeEnteredEndsTheChild()
{
    // A file where the directory should be: fchdir fails, nothing runs.
    const TFileDescriptor notADirectory(OpenProgram(QStringLiteral("/bin/cat")));
    const TFileDescriptor program(OpenProgram(QStringLiteral("/bin/pwd")));
    QVERIFY(notADirectory.IsValid() && program.IsValid());

    TChildSetup setup;
    setup.WorkingDirectoryFd = notADirectory.Get();
    setup.ExecutableFd = program.Get();
    setup.Argv = {"pwd"};
    const TChildRun run = RunChild(setup);
    QCOMPARE(run.ExitCode, 127);
    QCOMPARE(run.Output, QByteArray());
}

void TestPreparedChild::withoutProgramDescriptorEnterReturns()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const TFileDescriptor directory(OpenDirectory(work.path()));
    QVERIFY(directory.IsValid());

    TChildSetup setup;
    setup.WorkingDirectoryFd = directory.Get();
    setup.Argv = {"pwd"};
    const TChildRun run = RunChild(setup, "entered");
    QCOMPARE(run.ExitCode, kEnterReturned);
    QCOMPARE(run.Output, QByteArray());
    // The caller then runs the program by its path, from the work directory.
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("entered"))));
}

QTEST_GUILESS_MAIN(TestPreparedChild)
#include "tst_preparedchild.moc"
