#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestToolResources.h"

#include "pipeline/ToolResources.h"
#include "pipeline/ToolStaging.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray InstalledTool(const QString& program)
{
    const QString path = QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QByteArray() : ReadAll(path);
}

unsigned ModeBits(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777U;
}

QString StagingMessage(const TToolResources& resources, const QString& name, const QString& path)
{
    try {
        StageTool(resources, name, path);
    } catch (const TStagingError& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QStringLiteral("(no error)");
}

}  // namespace

class TestToolStaging : public QObject {
    Q_OBJECT

private slots:
    void embeddedImagesAreTheInstalledTools_data();
    void embeddedImagesAreTheInstalledTools();
    void unknownNamesFindNothing_data();
    void unknownNamesFindNothing();
    void stagedToolIsTheImageAndRuns_data();
    void stagedToolIsTheImageAndRuns();
    void namesOfNoToolFindNothing_data();
    void namesOfNoToolFindNothing();
    void failures_data();
    void failures();
    void shortWriteIsAStreamWriteError();
};

void TestToolStaging::embeddedImagesAreTheInstalledTools_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");
    QTest::newRow("ARMas") << QStringLiteral("ARMas") << QStringLiteral("arm-none-eabi-as");
    QTest::newRow("armas") << QStringLiteral("armas") << QStringLiteral("arm-none-eabi-as");
    QTest::newRow("ARMAS") << QStringLiteral("ARMAS") << QStringLiteral("arm-none-eabi-as");
    QTest::newRow("ARMobjcopy") << QStringLiteral("ARMobjcopy") << QStringLiteral("arm-none-eabi-objcopy");
    QTest::newRow("armObjCopy") << QStringLiteral("armObjCopy") << QStringLiteral("arm-none-eabi-objcopy");
    QTest::newRow("ARMld") << QStringLiteral("ARMld") << QStringLiteral("arm-none-eabi-ld");
}

void TestToolStaging::embeddedImagesAreTheInstalledTools()
{
    QFETCH(QString, name);
    QFETCH(QString, program);
    const QByteArray installed = InstalledTool(program);
    QVERIFY2(installed.size() > 100000, qPrintable(program + QStringLiteral(" not found on PATH")));
    const std::optional<QByteArray> image = EmbeddedToolResources()->Find(name);
    QVERIFY(image.has_value());
    QCOMPARE(image->size(), installed.size());
    QVERIFY(*image == installed);
}

void TestToolStaging::unknownNamesFindNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("another tool") << QStringLiteral("ARMgcc");
    QTest::newRow("staged file name") << QStringLiteral("arm_as.exe");
    QTest::newRow("name with a suffix") << QStringLiteral("ARMas2");
    QTest::newRow("path") << QStringLiteral("tools/ARMas");
}

void TestToolStaging::unknownNamesFindNothing()
{
    QFETCH(QString, name);
    QVERIFY(!EmbeddedToolResources()->Find(name).has_value());
}

void TestToolStaging::stagedToolIsTheImageAndRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("oldContent");  // a file already there; empty: none
    QTest::addColumn<int>("oldMode");

    const QString as = QStringLiteral("arm-none-eabi-as");
    const QString objcopy = QStringLiteral("arm-none-eabi-objcopy");
    QTest::newRow("as, new file") << "ARMas" << "arm_as.exe" << as << QByteArray() << 0;
    QTest::newRow("objcopy, new file") << "ARMobjcopy" << "arm_objcopy.exe" << objcopy << QByteArray() << 0;
    QTest::newRow("replaces a longer read-only file")
        << "ARMobjcopy" << "arm_objcopy.exe" << objcopy << QByteArray(3 * 1024 * 1024, 'x') << 0444;
    QTest::newRow("replaces a short world-writable file")
        << "ARMas" << "arm_as.exe" << as << QByteArray("#!/bin/sh\n") << 0777;
}

void TestToolStaging::stagedToolIsTheImageAndRuns()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QFETCH(QString, program);
    QFETCH(QByteArray, oldContent);
    QFETCH(int, oldMode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (!oldContent.isEmpty()) {
        QVERIFY(WriteFile(path, oldContent));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(oldMode)), 0);
    }

    StageTool(*EmbeddedToolResources(), name, path);

    QVERIFY(ReadAll(path) == InstalledTool(program));
    QCOMPARE(ModeBits(path), 0700U);

    QProcess tool;
    tool.start(path, {QStringLiteral("--version")});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(tool.readAllStandardOutput().startsWith("GNU "));
}

void TestToolStaging::namesOfNoToolFindNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("the folder itself") << QStringLiteral(".");
    QTest::newRow("the folder above") << QStringLiteral("..");
    QTest::newRow("a path through the folder above") << QStringLiteral("../tools/ARMas");
    QTest::newRow("a path from the root") << QStringLiteral("/tools/ARMas");
    QTest::newRow("a trailing slash") << QStringLiteral("ARMas/");
    QTest::newRow("a longer name") << QStringLiteral("ARMas2");
    QTest::newRow("a shorter name") << QStringLiteral("ARMa");
}

// Only the stored names, in any case, are tool images: nothing that resolves
// to a folder or to an image through a path.
void TestToolStaging::namesOfNoToolFindNothing()
{
    QFETCH(QString, name);
    QVERIFY(!EmbeddedToolResources()->Find(name).has_value());
}

void TestToolStaging::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");  // relative to a fresh directory
    QTest::addColumn<QString>("obstacle");  // "dir": a non-empty directory stands at the path
    QTest::addColumn<QString>("message");   // %1: the file's full path

    QTest::newRow("resource taken away")
        << "ARMobjcopy" << "arm_objcopy.exe" << "" << "Resource ARMobjcopy not found";
    QTest::newRow("resource asked for in another case")
        << "ArmObjcopy" << "arm_objcopy.exe" << "" << "Resource ArmObjcopy not found";
    QTest::newRow("a directory stands in the way")
        << "ARMas" << "arm_as.exe" << "dir" << "Cannot create file \"%1\". Is a directory";
    QTest::newRow("folder missing")
        << "ARMas" << "gone/arm_as.exe" << "" << "Cannot create file \"%1\". No such file or directory";
}

void TestToolStaging::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QFETCH(QString, obstacle);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (obstacle == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(WriteFile(path + QStringLiteral("/keep"), "k"));
    }
    TTestToolResources resources;
    resources.Remove(QStringLiteral("ARMobjcopy"));

    QCOMPARE(StagingMessage(resources, name, path), message.replace(QStringLiteral("%1"), path));
    if (obstacle.isEmpty())
        QVERIFY(!QFileInfo::exists(path));
}

void TestToolStaging::shortWriteIsAStreamWriteError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("arm_as.exe"));
    constexpr rlim_t limit = 64 * 1024;
    QString message;
    {
        const TFileSizeLimit fileSizeLimit(limit);
        QVERIFY(fileSizeLimit.IsActive());
        message = StagingMessage(*EmbeddedToolResources(), QStringLiteral("ARMas"), path);
    }
    QCOMPARE(message, QStringLiteral("Stream write error"));
    // What fitted stays; the next staging replaces it.
    QCOMPARE(QFileInfo(path).size(), qint64(limit));
    StageTool(*EmbeddedToolResources(), QStringLiteral("ARMas"), path);
    QVERIFY(ReadAll(path) == InstalledTool(QStringLiteral("arm-none-eabi-as")));
}

QTEST_GUILESS_MAIN(TestToolStaging)
#include "tst_toolstaging.moc"
