// The image size read from an object's section headers is the size of the
// image objcopy makes of it: assembled and converted by the real tools.

#include "checks/ObjectImageSize.h"
#include "pipeline/SourceWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

int RunTool(const QString& program, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

std::optional<std::uint64_t> ImageSizeOfFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const std::optional<std::uint64_t> size = BinaryImageSize(fd);
    if (fd >= 0)
        ::close(fd);
    return size;
}

}  // namespace

class TestObjectImageSize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeOfTheImageObjcopyMakes_data();
    void sizeOfTheImageObjcopyMakes();
    void noObjectGivesNothing_data();
    void noObjectGivesNothing();

private:
    QString m_as;
    QString m_objcopy;
};

void TestObjectImageSize::initTestCase()
{
    m_as = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    m_objcopy = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objcopy"));
    QVERIFY2(!m_as.isEmpty() && !m_objcopy.isEmpty(), "binutils-arm-none-eabi is needed");
}

void TestObjectImageSize::sizeOfTheImageObjcopyMakes_data()
{
    QTest::addColumn<QByteArray>("source");  // the user's text
    QTest::addColumn<quint64>("size");

    QTest::newRow("empty") << QByteArray("") << quint64(0);
    QTest::newRow("two instructions") << QByteArray("mov r0, #1\r\nbx lr") << quint64(8);
    QTest::newRow("literal pool") << QByteArray("ldr r0, =0x12345678\r\nbx lr") << quint64(12);
    QTest::newRow(".space") << QByteArray(".space 17") << quint64(17);
    QTest::newRow(".org and a word") << QByteArray("bx lr\r\n.org 0x20\r\n.word 1") << quint64(0x24);
    QTest::newRow("Thumb code") << QByteArray(".thumb\r\nbx lr") << quint64(2);
    QTest::newRow("odd size") << QByteArray(".byte 1, 2, 3") << quint64(3);
    QTest::newRow(".bss takes no room") << QByteArray("bx lr\r\n.bss\r\n.space 100\r\n.text") << quint64(4);
    // Every section of an object starts at 0: objcopy lays them over each other.
    QTest::newRow(".data longer than the code") << QByteArray("bx lr\r\n.data\r\n.word 1, 2, 3, 4\r\n.text")
                                                << quint64(16);
    QTest::newRow("a section of its own") << QByteArray("bx lr\r\n.section .tables, \"a\"\r\n.space 40\r\n.text")
                                          << quint64(40);
    QTest::newRow("a section that is not loaded") << QByteArray("bx lr\r\n.section .notes\r\n.space 40\r\n.text")
                                                  << quint64(4);
}

void TestObjectImageSize::sizeOfTheImageObjcopyMakes()
{
    QFETCH(QByteArray, source);
    QFETCH(quint64, size);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("src.s")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kSourceHead) + source + kSourceTail);
    file.close();
    QCOMPARE(RunTool(m_as, {QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")}, dir.path()), 0);
    QCOMPARE(RunTool(m_objcopy, {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("s.o"), QStringLiteral("s.bin")},
                     dir.path()),
             0);

    const std::optional<std::uint64_t> read = ImageSizeOfFile(dir.filePath(QStringLiteral("s.o")));
    QVERIFY(read);
    QCOMPARE(*read, size);
    QCOMPARE(*read, quint64(QFileInfo(dir.filePath(QStringLiteral("s.bin"))).size()));
}

void TestObjectImageSize::noObjectGivesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("not an object\n");
    QTest::newRow("ELF magic only") << QByteArray("\x7f" "ELF");
    QTest::newRow("ELF header cut short") << QByteArray("\x7f" "ELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x01\0\x28\0", 20);
}

void TestObjectImageSize::noObjectGivesNothing()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.o"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(!ImageSizeOfFile(path));
    QVERIFY(!ImageSizeOfFile(dir.filePath(QStringLiteral("missing.o"))));
}

QTEST_GUILESS_MAIN(TestObjectImageSize)
#include "tst_objectimagesize.moc"
