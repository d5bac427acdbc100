// The descriptor helpers the compile reads and writes its work files through:
// the size of a regular file only, duplicates that no child inherits, whole
// writes and reads to the end.

#include "platform/FileDescriptor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFileDescriptor : public QObject {
    Q_OBJECT

private slots:
    void regularFileSize_data();
    void regularFileSize();
    void duplicateIsClosedOnExec();
    void ownerClosesOnce();
    void writesWholeAndReadsToTheEnd_data();
    void writesWholeAndReadsToTheEnd();
    void failedWritesAndReads();
};

void TestFileDescriptor::regularFileSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qlonglong>("expected");  // -1: no size

    QTest::newRow("empty file") << "file:0" << 0LL;
    QTest::newRow("file with bytes") << "file:5" << 5LL;
    QTest::newRow("file of a mebibyte") << "file:1048576" << 1048576LL;
    QTest::newRow("directory") << "directory" << -1LL;
    QTest::newRow("named pipe") << "fifo" << -1LL;
    QTest::newRow("closed descriptor") << "closed" << -1LL;
}

void TestFileDescriptor::regularFileSize()
{
    QFETCH(QString, kind);
    QFETCH(qlonglong, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("item")));
    TFileDescriptor fd;
    if (kind.startsWith(QLatin1String("file:"))) {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(kind.mid(5).toInt(), 'x')), kind.mid(5).toLongLong());
        file.close();
        fd.Reset(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    } else if (kind == QLatin1String("directory")) {
        fd.Reset(::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        fd.Reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    } else {
        const int closed = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(closed >= 0);
        ::close(closed);
        // Asked of the bare number, never held by a TFileDescriptor that
        // would close it a second time: it may be someone else's now.
        QVERIFY(!RegularFileSize(closed).has_value());
        return;
    }
    QVERIFY(fd.IsValid());

    const std::optional<long long> size = RegularFileSize(fd.Get());
    QCOMPARE(size.has_value(), expected >= 0);
    if (size)
        QCOMPARE(*size, expected);
}

void TestFileDescriptor::duplicateIsClosedOnExec()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("file")));
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("abc"), 3);
    file.close();

    // The original is inherited; its duplicate must not be.
    const TFileDescriptor original(::open(path.constData(), O_RDONLY));
    QVERIFY(original.IsValid());
    QCOMPARE(::fcntl(original.Get(), F_GETFD) & FD_CLOEXEC, 0);

    const TFileDescriptor duplicate(DuplicateDescriptor(original.Get()));
    QVERIFY(duplicate.IsValid());
    QVERIFY(duplicate.Get() != original.Get());
    QCOMPARE(::fcntl(duplicate.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    struct stat first {};
    struct stat second {};
    QCOMPARE(::fstat(original.Get(), &first), 0);
    QCOMPARE(::fstat(duplicate.Get(), &second), 0);
    QCOMPARE(second.st_ino, first.st_ino);
    QCOMPARE(second.st_dev, first.st_dev);

    QCOMPARE(DuplicateDescriptor(-1), -1);
}

void TestFileDescriptor::ownerClosesOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int number = -1;
    {
        TFileDescriptor first(::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_CLOEXEC));
        number = first.Get();
        QVERIFY(number >= 0);
        TFileDescriptor second(std::move(first));
        QVERIFY(!first.IsValid());
        QCOMPARE(second.Get(), number);
        QVERIFY(::fcntl(number, F_GETFD) != -1);
    }
    QCOMPARE(::fcntl(number, F_GETFD), -1);
}

void TestFileDescriptor::writesWholeAndReadsToTheEnd_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("readChunk");

    QTest::newRow("nothing") << 0 << 16;
    QTest::newRow("less than a chunk") << 5 << 16;
    QTest::newRow("exactly one chunk") << 16 << 16;
    QTest::newRow("many chunks and a rest") << 100003 << 4096;
}

void TestFileDescriptor::writesWholeAndReadsToTheEnd()
{
    QFETCH(int, size);
    QFETCH(int, readChunk);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("file")));
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    {
        const TFileDescriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        QVERIFY(fd.IsValid());
        QVERIFY(WriteWhole(fd.Get(), bytes.constData(), static_cast<std::size_t>(bytes.size())));
        QCOMPARE(RegularFileSize(fd.Get()), std::optional<long long>(size));
    }
    const TFileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(fd.IsValid());
    QByteArray read;
    QByteArray buffer(readChunk, '\0');
    for (;;) {
        const long long got = ReadSome(fd.Get(), buffer.data(), static_cast<std::size_t>(buffer.size()));
        QVERIFY(got >= 0);
        QVERIFY(got <= readChunk);
        if (got == 0)
            break;
        read.append(buffer.constData(), static_cast<qsizetype>(got));
    }
    QCOMPARE(read, bytes);
}

void TestFileDescriptor::failedWritesAndReads()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("file")));
    const TFileDescriptor readOnly(::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
    QVERIFY(readOnly.IsValid());
    QVERIFY(!WriteWhole(readOnly.Get(), "abc", 3));
    // Nothing to write is written in whole, even where writing would fail.
    QVERIFY(WriteWhole(readOnly.Get(), "", 0));

    const TFileDescriptor writeOnly(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    QVERIFY(writeOnly.IsValid());
    char buffer[4];
    QCOMPARE(ReadSome(writeOnly.Get(), buffer, sizeof buffer), -1LL);
    QCOMPARE(ReadSome(-1, buffer, sizeof buffer), -1LL);
}

QTEST_GUILESS_MAIN(TestFileDescriptor)
#include "tst_filedescriptor.moc"
