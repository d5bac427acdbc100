// The private work directory: made 0700, recognised only while its name still
// leads to it, and the cleaner that takes what killed instances left.

#include "platform/WorkDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Paths as the system's bytes, and back.
std::string SystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool MakeFolder(const QString& path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

class TestWorkDirectory : public QObject {
    Q_OBJECT

private slots:
    void madePrivateAndRemovedWithItsFiles();
    void intactOnlyWhileTheNameLeadsHere_data();
    void intactOnlyWhileTheNameLeadsHere();
    void abandonedDirectories_data();
    void abandonedDirectories();
};

void TestWorkDirectory::madePrivateAndRemovedWithItsFiles()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    std::string error;
    auto work = TWorkDirectory::Create(SystemPath(parent.path()), error);
    QVERIFY2(work, error.c_str());
    const QString path = PathText(work->Path());
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("vendrel-")));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777U, 0700U);
    QVERIFY(work->IsIntact());

    for (const char* name : kWorkFileNames) {
        const int fd = work->Open(name, O_WRONLY | O_CREAT | O_TRUNC);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(work->IsRegularFile(name));
    }
    work.reset();
    QVERIFY(!QFileInfo::exists(path));

    QVERIFY(!TWorkDirectory::Create(SystemPath(parent.filePath(QStringLiteral("missing"))), error));
    QCOMPARE(QString::fromLocal8Bit(error), QStringLiteral("No such file or directory"));
}

void TestWorkDirectory::intactOnlyWhileTheNameLeadsHere_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << "";
    QTest::newRow("removed") << "remove";
    QTest::newRow("opened up to others") << "chmod";
    QTest::newRow("a link in its place") << "link";
    QTest::newRow("another private folder in its place") << "replace";
}

void TestWorkDirectory::intactOnlyWhileTheNameLeadsHere()
{
    QFETCH(QString, change);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString elsewhere = parent.filePath(QStringLiteral("elsewhere"));
    QVERIFY(MakeFolder(elsewhere, 0700));
    QVERIFY(WriteFile(elsewhere + QStringLiteral("/src.s"), "not ours"));
    std::string error;
    auto work = TWorkDirectory::Create(SystemPath(parent.path()), error);
    QVERIFY(work);
    const QString path = PathText(work->Path());
    const QByteArray encoded = QFile::encodeName(path);

    if (change == QLatin1String("remove") || change == QLatin1String("link") || change == QLatin1String("replace"))
        QCOMPARE(::rename(encoded.constData(), QFile::encodeName(parent.filePath(QStringLiteral("moved"))).constData()), 0);
    if (change == QLatin1String("chmod"))
        QCOMPARE(::chmod(encoded.constData(), 0755), 0);
    if (change == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, path));
    if (change == QLatin1String("replace"))
        QCOMPARE(::rename(QFile::encodeName(elsewhere).constData(), encoded.constData()), 0);

    QCOMPARE(work->IsIntact(), change.isEmpty());
    // Whatever took the name keeps its files when the object goes.
    work.reset();
    if (change == QLatin1String("link") || change == QLatin1String("replace")) {
        QFile file(path + QStringLiteral("/src.s"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not ours"));
    }
}

void TestWorkDirectory::abandonedDirectories_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left");  // what stays in it when it is not removed

    const QStringList userFiles{QStringLiteral("arm_as.exe"), QStringLiteral("notes.txt"), QStringLiteral("s.o"),
                                QStringLiteral("src.s")};
    QTest::newRow("left by a killed instance") << "killed" << true << QStringList();
    QTest::newRow("left by a killed instance, with a file of the user's in it")
        << "killed, user's file" << false << QStringList{QStringLiteral("notes.txt")};
    QTest::newRow("locked by a live instance") << "killed, locked" << false
                                               << QStringList{QStringLiteral("s.o"), QStringLiteral("src.s"),
                                                              QString::fromLatin1(kOwnerMarkName)};
    QTest::newRow("made here and alive") << "alive" << false << QStringList{QString::fromLatin1(kOwnerMarkName)};
    QTest::newRow("the user's vendrel-backup") << "vendrel-backup" << false << userFiles;
    QTest::newRow("the user's vendrel-notes1") << "vendrel-notes1" << false << userFiles;
    QTest::newRow("marked, but open to others") << "mode 0755" << false << userFiles + QStringList{QStringLiteral(".vendrel-owner")};
    QTest::newRow("another user's") << "other user" << false << userFiles + QStringList{QStringLiteral(".vendrel-owner")};
    QTest::newRow("a link named like one") << "link" << false << QStringList();
    QTest::newRow("another name") << "other name" << false << userFiles + QStringList{QStringLiteral(".vendrel-owner")};
    QTest::newRow("a file named like one") << "file" << false << QStringList();
}

void TestWorkDirectory::abandonedDirectories()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QFETCH(QStringList, left);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString target = parent.filePath(QStringLiteral("target"));
    QVERIFY(MakeFolder(target, 0700));
    QVERIFY(WriteFile(target + QStringLiteral("/src.s"), "the target's own"));

    QString path = parent.filePath(QStringLiteral("vendrel-Ab3dE9"));
    if (kind.startsWith(QLatin1String("vendrel-")))
        path = parent.filePath(kind);
    if (kind == QLatin1String("other name"))
        path = parent.filePath(QStringLiteral("vendrel-abc"));
    std::unique_ptr<TWorkDirectory> alive;
    int lockFd = -1;
    if (kind == QLatin1String("alive")) {
        std::string error;
        alive = TWorkDirectory::Create(SystemPath(parent.path()), error);
        QVERIFY(alive);
        path = PathText(alive->Path());
    } else if (kind.startsWith(QLatin1String("killed"))) {
        // An instance that made its directory and a few work files, and was
        // killed: no destructor ran, and its lock went with its process.
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::string error;
            auto work = TWorkDirectory::Create(SystemPath(parent.path()), error);
            for (const char* name : {"src.s", "s.o"})
                ::close(work->Open(name, O_WRONLY | O_CREAT));
            const QByteArray name = QByteArray::fromStdString(work->Path());
            [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], name.constData(), static_cast<std::size_t>(name.size()));
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        ::close(pipeFds[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(got > 0);
        path = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(got)));
        if (kind.contains(QLatin1String("user's file")))
            QVERIFY(WriteFile(path + QStringLiteral("/notes.txt"), "x"));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(WriteFile(path, "a file"));
    } else {
        QVERIFY(MakeFolder(path, kind == QLatin1String("mode 0755") ? 0755 : 0700));
        for (const QString& name : QStringList{"src.s", "s.o", "arm_as.exe", "notes.txt"})
            QVERIFY(WriteFile(path + u'/' + name, "the user's " + name.toLatin1()));
        // Marked like one of ours, but failing another test.
        if (!kind.startsWith(QLatin1String("vendrel-")))
            QVERIFY(WriteFile(path + u'/' + QString::fromLatin1(kOwnerMarkName), "the user's .vendrel-owner"));
    }
    if (kind == QLatin1String("other user")) {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    if (kind.contains(QLatin1String("locked"))) {
        lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lockFd >= 0);
        QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    }

    RemoveAbandonedWorkDirectories(SystemPath(parent.path()));

    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    if (!removed && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDir directory(path);
        left.sort();
        QCOMPARE(directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name), left);
        // The user's files keep every byte.
        for (const QString& name : left) {
            QFile file(directory.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (kind.startsWith(QLatin1String("vendrel-")))
                QCOMPARE(file.readAll(), "the user's " + name.toLatin1());
        }
    }
    QFile own(target + QStringLiteral("/src.s"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("the target's own"));
    if (lockFd >= 0)
        ::close(lockFd);
}

QTEST_GUILESS_MAIN(TestWorkDirectory)
#include "tst_workdirectory.moc"
