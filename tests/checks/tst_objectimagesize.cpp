// The image size read from an object's section headers is the size of the
// image objcopy makes of it, and the image read here is the one objcopy makes
// wherever it is read here at all: assembled and converted by the real tools.

#include "checks/ObjectImageSize.h"
#include "pipeline/SourceWrapper.h"
#include "pipeline/ToolResources.h"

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

std::optional<QByteArray> ImageReadFromFile(const QString& path, std::uint64_t maxSize)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const std::optional<std::vector<std::uint8_t>> image = ReadBinaryImage(fd, maxSize);
    if (fd >= 0)
        ::close(fd);
    if (!image)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(image->data()), static_cast<qsizetype>(image->size()));
}

// src.s in `dir`: `source` between the lines a compile puts around it.
bool WriteSource(const QString& dir, const QByteArray& source)
{
    QFile file(dir + QStringLiteral("/src.s"));
    const QByteArray text = QByteArray(kSourceHead) + source + kSourceTail;
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The program's own tool image `name` as an executable file in `dir`.
QString WriteEmbeddedTool(const QString& name, const QString& dir)
{
    const std::optional<QByteArray> bytes = EmbeddedToolResources()->Find(name);
    QFile file(dir + QLatin1Char('/') + name);
    if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
        return QString();
    file.close();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QString();
    return file.fileName();
}

}  // namespace

class TestObjectImageSize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeOfTheImageObjcopyMakes_data();
    void sizeOfTheImageObjcopyMakes();
    void imageReadHereIsTheImageObjcopyMakes_data();
    void imageReadHereIsTheImageObjcopyMakes();
    void noObjectGivesNothing_data();
    void noObjectGivesNothing();

private:
    QString m_as;
    QString m_objcopy;
    QTemporaryDir m_embeddedTools;
    QString m_embeddedAs;
    QString m_embeddedObjcopy;
};

void TestObjectImageSize::initTestCase()
{
    m_as = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    m_objcopy = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objcopy"));
    QVERIFY2(!m_as.isEmpty() && !m_objcopy.isEmpty(), "binutils-arm-none-eabi is needed");
    QVERIFY(m_embeddedTools.isValid());
    m_embeddedAs = WriteEmbeddedTool(QStringLiteral("ARMas"), m_embeddedTools.path());
    m_embeddedObjcopy = WriteEmbeddedTool(QStringLiteral("ARMobjcopy"), m_embeddedTools.path());
    QVERIFY(!m_embeddedAs.isEmpty() && !m_embeddedObjcopy.isEmpty());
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
    QVERIFY(WriteSource(dir.path(), source));
    QCOMPARE(RunTool(m_as, {QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")}, dir.path()), 0);
    QCOMPARE(RunTool(m_objcopy, {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("s.o"), QStringLiteral("s.bin")},
                     dir.path()),
             0);

    const std::optional<std::uint64_t> read = ImageSizeOfFile(dir.filePath(QStringLiteral("s.o")));
    QVERIFY(read);
    QCOMPARE(*read, size);
    QCOMPARE(*read, quint64(QFileInfo(dir.filePath(QStringLiteral("s.bin"))).size()));
}

void TestObjectImageSize::imageReadHereIsTheImageObjcopyMakes_data()
{
    QTest::addColumn<QByteArray>("source");        // the user's text
    QTest::addColumn<QStringList>("options");      // the assembler's, beside -o
    QTest::addColumn<quint64>("maxSize");
    QTest::addColumn<bool>("readHere");            // else objcopy must be asked

    const QStringList none;
    const quint64 any = 64 << 20;
    QTest::newRow("empty") << QByteArray("") << none << any << true;
    QTest::newRow("two instructions") << QByteArray("mov r0, r1\r\nbx lr") << none << any << true;
    // The relocations stay out of the image, as objcopy leaves them out.
    QTest::newRow("calls and a pool naming other symbols")
        << QByteArray("bl elsewhere\r\nldr r0, =elsewhere\r\nldr r1, =_start\r\nbx lr") << none << any << true;
    QTest::newRow(".space") << QByteArray(".space 17") << none << any << true;
    QTest::newRow(".fill") << QByteArray(".fill 5, 3, 0x123456") << none << any << true;
    QTest::newRow(".org and a word") << QByteArray("bx lr\r\n.org 0x20\r\n.word 1") << none << any << true;
    QTest::newRow(".org alone") << QByteArray(".org 8") << none << any << true;
    QTest::newRow(".balign") << QByteArray("bx lr\r\n.balign 16") << none << any << true;
    QTest::newRow("a big .space") << QByteArray(".space 0x300000\r\nbx lr") << none << any << true;
    QTest::newRow("Thumb code") << QByteArray(".thumb\r\nbx lr") << none << any << true;
    QTest::newRow("odd size") << QByteArray(".byte 1, 2, 3") << none << any << true;
    QTest::newRow("subsections") << QByteArray("bx lr\r\n.text 1\r\n.word 5\r\n.text 0\r\nnop") << none << any
                                 << true;
    QTest::newRow(".bss beside the code") << QByteArray("bx lr\r\n.bss\r\n.space 100\r\n.text") << none << any << true;
    QTest::newRow(".bss alone: empty") << QByteArray(".bss\r\n.space 100\r\n.text") << none << any << true;
    QTest::newRow("a zeroed section of its own alone: empty")
        << QByteArray(".section .zeroed, \"aw\", %nobits\r\n.space 8\r\n.text") << none << any << true;
    QTest::newRow(".data alone") << QByteArray(".data\r\n.word 1, 2\r\n.text") << none << any << true;
    QTest::newRow("a section of its own alone") << QByteArray(".section .tables, \"a\"\r\n.word 5\r\n.text") << none
                                                << any << true;
    QTest::newRow("a section that is not loaded")
        << QByteArray("bx lr\r\n.section .notes\r\n.space 40\r\n.text") << none << any << true;
    QTest::newRow("an ident string") << QByteArray(".ident \"mine\"\r\nbx lr") << none << any << true;
    QTest::newRow("line information and the files read")
        << QByteArray("mov r0, r1\r\nbx lr") << QStringList{"-g", "--MD", "s.d"} << any << true;
    QTest::newRow("for the ARM9") << QByteArray("mov r0, r1\r\nbx lr") << QStringList{"-mcpu=arm946e-s"} << any << true;
    QTest::newRow("an image of the largest size") << QByteArray(".space 16") << none << quint64(16) << true;

    // objcopy is asked.
    QTest::newRow("longer than the largest size") << QByteArray(".space 17") << none << quint64(16) << false;
    QTest::newRow(".data beside the code") << QByteArray("bx lr\r\n.data\r\n.word 1, 2, 3, 4\r\n.text") << none
                                           << any << false;
    QTest::newRow(".data after the code, .previous")
        << QByteArray(".data\r\n.word 3\r\n.previous\r\nbx lr") << none << any << false;
    QTest::newRow("a section of its own beside the code")
        << QByteArray("bx lr\r\n.section .tables, \"a\"\r\n.space 40\r\n.text") << none << any << false;
    QTest::newRow("unwinding tables") << QByteArray(".fnstart\r\nbx lr\r\n.fnend") << none << any << false;
    QTest::newRow("a note section alone") << QByteArray(".section .note.mine, \"a\", %note\r\n.word 1\r\n.text")
                                          << none << any << false;
    QTest::newRow("an init_array section alone")
        << QByteArray(".section .init_array, \"aw\", %init_array\r\n.word 0\r\n.text") << none << any << false;
    QTest::newRow("big-endian") << QByteArray("mov r0, r1") << QStringList{"-EB"} << any << false;
}

void TestObjectImageSize::imageReadHereIsTheImageObjcopyMakes()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(quint64, maxSize);
    QFETCH(bool, readHere);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteSource(dir.path(), source));
    const QStringList output{QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")};
    QCOMPARE(RunTool(m_embeddedAs, options + output, dir.path()), 0);
    QProcess objcopy;
    objcopy.setWorkingDirectory(dir.path());
    objcopy.start(m_embeddedObjcopy,
                  {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("s.o"), QStringLiteral("s.bin")});
    QVERIFY(objcopy.waitForFinished(60000));
    QCOMPARE(objcopy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(objcopy.exitCode(), 0);
    QFile made(dir.filePath(QStringLiteral("s.bin")));
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray objcopyImage = made.readAll();

    const std::optional<QByteArray> read = ImageReadFromFile(dir.filePath(QStringLiteral("s.o")), maxSize);
    QCOMPARE(read.has_value(), readHere);
    if (readHere) {
        QCOMPARE(read->size(), objcopyImage.size());
        QVERIFY(*read == objcopyImage);
        // objcopy would have said nothing: no line of it is lost.
        QCOMPARE(objcopy.readAllStandardError(), QByteArray());
        QCOMPARE(objcopy.readAllStandardOutput(), QByteArray());
    }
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
    QVERIFY(!ImageReadFromFile(path, 1 << 20));
    QVERIFY(!ImageReadFromFile(dir.filePath(QStringLiteral("missing.o")), 1 << 20));
}

QTEST_GUILESS_MAIN(TestObjectImageSize)
#include "tst_objectimagesize.moc"
