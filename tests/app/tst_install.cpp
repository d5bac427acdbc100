// What "cmake --install" lays out for Linux desktops: the programs, the icon
// and the desktop entry, in a fresh prefix of the test's own.
#include "app/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString DesktopEntryValue(const QString& file, const QString& key)
{
    QFile desktop(file);
    if (!desktop.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]";
        else if (inEntry && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return QString();
}

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installLayout_data();
    void installLayout();
    void desktopEntry_data();
    void desktopEntry();

private:
    QTemporaryDir m_dir;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VENDREL_CMAKE),
                  {"--install", QStringLiteral(VENDREL_BINARY_DIR), "--prefix", m_prefix});
    QVERIFY2(install.waitForFinished(60000), qPrintable(install.errorString()));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TestInstall::installLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");

    QTest::newRow("program") << "bin/vendrel" << true;
    QTest::newRow("icon") << "share/icons/hicolor/32x32/apps/vendrel.png" << false;
    QTest::newRow("desktop file") << "share/applications/vendrel.desktop" << false;
}

void TestInstall::installLayout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);

    const QFileInfo installed(QDir(m_prefix).filePath(path));
    QVERIFY2(installed.isFile(), qPrintable(installed.filePath()));
    QCOMPARE(installed.isExecutable(), executable);
    if (path.endsWith(u".png")) {
        const QImage image(installed.filePath());
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("Type") << "Type" << "Application";
    QTest::newRow("Name") << "Name" << QString::fromLatin1(kApplicationTitle);
    QTest::newRow("Exec: the installed program") << "Exec" << "vendrel";
    QTest::newRow("Icon: the installed icon") << "Icon" << "vendrel";
    QTest::newRow("Terminal") << "Terminal" << "false";
    // The X11 class of the window is the application name.
    QTest::newRow("StartupWMClass") << "StartupWMClass" << QString::fromLatin1(kApplicationTitle);
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    // Desktops find the entry by the name the program announces.
    const QString file =
        QDir(m_prefix).filePath(QStringLiteral("share/applications/") + QGuiApplication::desktopFileName() + ".desktop");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(DesktopEntryValue(file, key), value);
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
