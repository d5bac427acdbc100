// The checks' library opened ahead on a thread of its own: a check made
// while it opens waits for it or opens it itself, and gives the findings it
// always gave. A suite of its own, so that nothing has opened the library
// before.

#include "checks/CodeChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace {

// Whether a library whose file name starts with `name` is mapped into this process.
bool Loaded(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains('/' + name))
            return true;
    return false;
}

}  // namespace

class TestChecksAhead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checksBesideTheOpeningAhead();
    void openingAheadOnceOpen();

private:
    // Assembles `source` as a compile does (with line information) into s.o
    // and checks it; the ARM7 test runs the same assembler.
    std::vector<std::string> Check(const QByteArray& source);
    bool Assemble(const QByteArray& source);
    // Checks the s.o assembled last.
    std::vector<std::string> CheckAssembled();
    QString Run(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QString m_as;
};

void TestChecksAhead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_as = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    if (m_as.isEmpty())
        QSKIP("arm-none-eabi-as not found (scripts/setup.sh installs binutils-arm-none-eabi)");
}

QString TestChecksAhead::Run(const QStringList& arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_as, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("(did not end)");
    return QString::fromLocal8Bit(process.readAll());
}

bool TestChecksAhead::Assemble(const QByteArray& source)
{
    QFile file(m_dir.filePath(QStringLiteral("src.s")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
        return false;
    file.close();
    QFile::remove(m_dir.filePath(QStringLiteral("s.o")));
    Run({QStringLiteral("-g"), QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});
    return QFileInfo::exists(m_dir.filePath(QStringLiteral("s.o")));
}

std::vector<std::string> TestChecksAhead::Check(const QByteArray& source)
{
    if (!Assemble(source))
        return {"(not assembled)"};
    return CheckAssembled();
}

std::vector<std::string> TestChecksAhead::CheckAssembled()
{
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const TWorkFileOpener open = [folder](const std::string& name) {
        const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ::close(directory);
        return fd;
    };
    const TArm7Assembly arm7 = [this](const std::string& arm7Source) {
        TArm7Messages messages;
        QFile written(m_dir.filePath(QString::fromLatin1(kArm7SourceName)));
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return messages;
        written.write(arm7Source.c_str());
        written.close();
        const QString said = Run({QStringLiteral("-mcpu=arm7tdmi"), QStringLiteral("-o"), QStringLiteral("arm7.o"),
                                  QString::fromLatin1(kArm7SourceName)});
        for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts))
            messages.Lines.push_back(line.toStdString());
        return messages;
    };
    const TLineInfoAssembly lineInfo = [](bool) { return std::optional<TLineInfoFiles>(TLineInfoFiles{"s.o", ""}); };

    std::vector<std::string> lines;
    for (const TCodeFinding& finding : CheckCode(open, "s.o", csArdsStandard, "src.s", arm7, lineInfo, 1 << 20).Findings)
        lines.push_back(FindingLine(finding));
    return lines;
}

const std::vector<std::string> kFindings{
    "src.s:3: warning: not an ARM7 (ARMv4T) instruction, but every engine runs codes on the ARM7TDMI (for the "
    "ARM7TDMI the assembler says: selected processor does not support `blx r0' in ARM mode)",
    "src.s:3: warning: the code does not end in a return: after this instruction it runs on into whatever "
    "follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}",
};

void TestChecksAhead::checksBesideTheOpeningAhead()
{
    QVERIFY(Assemble(".arm\nmov r0, r1\nblx r0\n"));
    QVERIFY(!Loaded("libcapstone"));
    {
        const std::jthread ahead(PrepareCodeChecks);
        // At once, while the library may still be opening.
        QCOMPARE(CheckAssembled(), kFindings);
        QVERIFY(Loaded("libcapstone"));
    }
    QVERIFY(Loaded("libcapstone"));
    QCOMPARE(Check(".arm\nmov r0, r1\nbx lr\n"), std::vector<std::string>());
}

void TestChecksAhead::openingAheadOnceOpen()
{
    // Opened already: nothing more to do, beside checks or on their own thread.
    for (int round = 0; round < 3; ++round) {
        const std::jthread ahead(PrepareCodeChecks);
        QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), kFindings);
    }
    PrepareCodeChecks();
    QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), kFindings);
}

QTEST_GUILESS_MAIN(TestChecksAhead)
#include "tst_checksahead.moc"
