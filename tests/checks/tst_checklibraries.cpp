// Capstone and libdw are opened when a check first needs them: a program
// that has run no check has loaded neither, a code without findings needs no
// line and so no libdw, and the findings of checks that load them late are
// the ones the checks always gave. A suite of its own, so that no other test
// has loaded them first.

#include "checks/CodeChecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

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

class TestCheckLibraries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void neitherIsLoadedBeforeTheFirstCheck();
    void aCodeWithoutFindingsLoadsTheDecoderAlone();
    void findingsOnTheirLinesOnceLibdwIsLoaded();

private:
    // Assembles `source` as a compile does (with line information) into s.o
    // and checks it; the ARM7 test runs the same assembler.
    std::vector<std::string> Check(const QByteArray& source);
    QString Run(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QString m_as;
};

void TestCheckLibraries::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_as = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    if (m_as.isEmpty())
        QSKIP("arm-none-eabi-as not found (scripts/setup.sh installs binutils-arm-none-eabi)");
}

QString TestCheckLibraries::Run(const QStringList& arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_as, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("(did not end)");
    return QString::fromLocal8Bit(process.readAll());
}

std::vector<std::string> TestCheckLibraries::Check(const QByteArray& source)
{
    QFile file(m_dir.filePath(QStringLiteral("src.s")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
        return {"(src.s not written)"};
    file.close();
    Run({QStringLiteral("-g"), QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});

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

void TestCheckLibraries::neitherIsLoadedBeforeTheFirstCheck()
{
    // The program's own libraries are mapped by now; these two are not.
    QVERIFY(Loaded("libQt6Core"));
    QVERIFY(!Loaded("libcapstone"));
    QVERIFY(!Loaded("libdw"));
}

void TestCheckLibraries::aCodeWithoutFindingsLoadsTheDecoderAlone()
{
    QCOMPARE(Check(".arm\nmov r0, r1\nbx lr\n"), std::vector<std::string>());
    QVERIFY(Loaded("libcapstone"));
    // No finding to put on a line: no line information read.
    QVERIFY(!Loaded("libdw"));
}

void TestCheckLibraries::findingsOnTheirLinesOnceLibdwIsLoaded()
{
    const std::vector<std::string> expected{
        "src.s:3: warning: not an ARM7 (ARMv4T) instruction, but every engine runs codes on the ARM7TDMI (for the "
        "ARM7TDMI the assembler says: selected processor does not support `blx r0' in ARM mode)",
        "src.s:3: warning: the code does not end in a return: after this instruction it runs on into whatever "
        "follows it; end it with bx lr, or pop {..., pc} after a push {..., lr}",
    };
    QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), expected);
    QVERIFY(Loaded("libdw"));
    // Loaded once, the next check gives the same.
    QCOMPARE(Check(".arm\nmov r0, r1\nblx r0\n"), expected);
}

QTEST_GUILESS_MAIN(TestCheckLibraries)
#include "tst_checklibraries.moc"
