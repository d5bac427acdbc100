// What "cmake --install" lays out for Linux desktops: the programs, the icons,
// the desktop entry and the AppStream metainfo, in a fresh prefix of the
// test's own.
#include "app/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Installs the built project once into a temporary prefix and then examines the result from
// outside: files and their permissions, a run of the installed command-line program, the drawing
// of the icon, and the desktop and metainfo files. The rows of later tests read only that prefix,
// so they depend on initTestCase having succeeded. This helper reads one key from the main group
// of a desktop file; a file that cannot be opened and a key that is absent both return a null
// string.
QString DesktopEntryValue(const QString& file, const QString& key)
{
    QFile desktop(file);
    if (!desktop.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Set again at every group header, so a key of the same name in another group is ignored. The
    // equals sign belongs to the match: "Name" does not match "Name[de]=", and for "Icon=vendrel"
    // the value starts at index 4 + 1.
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
    void installedCliRuns_data();
    void installedCliRuns();
    void scalableIconIsTheSamePicture_data();
    void scalableIconIsTheSamePicture();
    void desktopEntry_data();
    void desktopEntry();
    void metainfoIsValidAndNamesTheEntry();

private:
    // Owns the directory on disk and removes it when the test object is destroyed, so nothing may
    // use m_prefix after that.
    QTemporaryDir m_dir;
    // A path below m_dir that does not exist until the install step creates it.
    QString m_prefix;
};

// Qt Test calls this once before the other tests and runs none of them if it fails, so they need
// not check that the installation is there.
void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    QProcess install;
    // Puts error output into the same channel, so that the readAll in the failure message shows it
    // as well.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VENDREL_CMAKE),
                  {"--install", QStringLiteral(VENDREL_BINARY_DIR), "--prefix", m_prefix});
    QVERIFY2(install.waitForFinished(60000), qPrintable(install.errorString()));
    // The exit code means something only after a normal exit, so that is tested first.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TestInstall::installLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");

    QTest::newRow("program") << "bin/vendrel" << true;
    QTest::newRow("command-line front end beside it") << "bin/vendrel-cli" << true;
    // The build supplies this path.
    QTest::newRow("its library on Qt") << QStringLiteral(VENDREL_CLI_LIBRARY) << false;
    QTest::newRow("icon") << "share/icons/hicolor/32x32/apps/vendrel.png" << false;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/vendrel.svg" << false;
    QTest::newRow("desktop file") << "share/applications/vendrel.desktop" << false;
    QTest::newRow("AppStream metainfo") << "share/metainfo/io.github.vendrel.Vendrel.metainfo.xml" << false;
}

void TestInstall::installLayout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);

    const QFileInfo installed(QDir(m_prefix).filePath(path));
    QVERIFY2(installed.isFile(), qPrintable(installed.filePath()));
    // Compared in both directions: a program without the execute permission fails, and so does a
    // data file that has it.
    QCOMPARE(installed.isExecutable(), executable);
    if (path.endsWith(u".png")) {
        const QImage image(installed.filePath());
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestInstall::installedCliRuns_data()
{
    QTest::addColumn<bool>("fromFile");
    // A file alone is compiled without Qt; standard input needs the library.
    QTest::newRow("a file") << true;
    QTest::newRow("standard input") << false;
}

void TestInstall::installedCliRuns()
{
    QFETCH(bool, fromFile);

    // Installed on its own, it still carries its tools.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString source = work.filePath(QStringLiteral("code.s"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mov r0, #1\nbx lr\n");
    // Closing writes the buffered text to disk before the other process opens the file.
    file.close();
    QProcess cli;
    QStringList arguments{QStringLiteral("--style"), QStringLiteral("nitro-hax")};
    if (fromFile)
        arguments << source;
    cli.start(QDir(m_prefix).filePath(QStringLiteral("bin/vendrel-cli")), arguments);
    QVERIFY2(cli.waitForStarted(10000), qPrintable(cli.errorString()));
    if (!fromFile)
        cli.write("mov r0, #1\nbx lr\n");
    // Ends the program's standard input. Without this, a program reading to the end of its input
    // would wait until the time limit below.
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // Checked before the exit code, so that a failure shows the program's own message and not just
    // a number.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QCOMPARE(cli.exitCode(), 0);
    // The whole output must consist of one or more lines of two eight-digit words in upper-case
    // hexadecimal, each ended by a line feed. Empty output or any extra text fails.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{8} [0-9A-F]{8}\n)+$"))
                .match(QString::fromLatin1(cli.readAllStandardOutput()))
                .hasMatch());
}

void TestInstall::scalableIconIsTheSamePicture_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("32 px, the window icon's size") << 32;
    QTest::newRow("256 px, a launcher's largest") << 256;
}

void TestInstall::scalableIconIsTheSamePicture()
{
    QFETCH(int, size);

    // Drawn here from its squares, as any renderer would at this size, and
    // set against the window icon with every pixel blown up alike.
    QFile svg(QDir(m_prefix).filePath(QStringLiteral("share/icons/hicolor/scalable/apps/vendrel.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QImage drawn(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so pixels that no square covers have to be cleared
    // before drawing.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    bool scaled = false;
    int rects = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"svg") {
            QCOMPARE(attributes.value(QLatin1String("viewBox")).toString(), QStringLiteral("0 0 32 32"));
            QCOMPARE(attributes.value(QLatin1String("shape-rendering")).toString(), QStringLiteral("crispEdges"));
            // The drawing is 32 units wide, so at size 256 the factor is 8 and a unit square
            // covers 8 by 8 pixels.
            painter.scale(size / 32.0, size / 32.0);
            scaled = true;
            continue;
        }
        QCOMPARE(xml.name().toString(), QStringLiteral("rect"));
        // A square met before the svg element would be drawn without the scale.
        QVERIFY(scaled);
        QColor colour(attributes.value(QLatin1String("fill")).toString());
        QVERIFY(colour.isValid());
        if (attributes.hasAttribute(QLatin1String("fill-opacity")))
            colour.setAlphaF(attributes.value(QLatin1String("fill-opacity")).toFloat());
        painter.fillRect(QRectF(attributes.value(QLatin1String("x")).toDouble(),
                                attributes.value(QLatin1String("y")).toDouble(),
                                attributes.value(QLatin1String("width")).toDouble(),
                                attributes.value(QLatin1String("height")).toDouble()),
                         colour);
        ++rects;
    }
    painter.end();
    // The loop also ends when the reader meets an error, so a broken file has to be told apart
    // from one read to its end.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(rects > 0);

    // Fast transformation repeats pixels without blending them, which keeps edges hard. At size
    // 256 each icon pixel becomes an 8 by 8 block, just like a unit square of the drawing.
    const QImage icon = QImage(QDir(m_prefix).filePath(QStringLiteral("share/icons/hicolor/32x32/apps/vendrel.png")))
                            .convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // An icon that could not be loaded has size 0 by 0 and fails here, before any pixel is read.
    QCOMPARE(drawn.size(), icon.size());
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            QVERIFY2(drawn.pixel(x, y) == icon.pixel(x, y), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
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
    // DesktopEntryValue does not tell a missing file from a missing key, so the file is checked on
    // its own.
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(DesktopEntryValue(file, key), value);
}

void TestInstall::metainfoIsValidAndNamesTheEntry()
{
    const QString file = QDir(m_prefix).filePath(QStringLiteral("share/metainfo/io.github.vendrel.Vendrel.metainfo.xml"));
    QFile metainfo(file);
    QVERIFY2(metainfo.open(QIODevice::ReadOnly), qPrintable(file));
    QXmlStreamReader xml(&metainfo);
    QString id;
    QString launchable;
    QStringList binaries;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // readElementText moves the reader past the end of the element. It raises an error on a
        // child element, which the hasError check after the loop reports.
        if (xml.name() == u"id")
            id = xml.readElementText();
        else if (xml.name() == u"launchable")
            launchable = xml.readElementText();
        else if (xml.name() == u"binary")
            binaries << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, QStringLiteral("io.github.vendrel.Vendrel"));
    QCOMPARE(launchable, QGuiApplication::desktopFileName() + ".desktop");
    QVERIFY(QFileInfo::exists(QDir(m_prefix).filePath(QStringLiteral("share/applications/") + launchable)));
    // The order counts as well as the names.
    QCOMPARE(binaries, (QStringList{"vendrel", "vendrel-cli"}));

    // Placed after the checks that need no tool, so those have run even where the rest is skipped.
    if (QStringLiteral(VENDREL_APPSTREAMCLI).isEmpty())
        QSKIP("appstreamcli is not installed (scripts/setup.sh installs it)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral(VENDREL_APPSTREAMCLI), {"validate", "--no-net", file});
    QVERIFY2(validate.waitForFinished(60000), qPrintable(validate.errorString()));
    // readAll empties the channel, so the output is kept before the message needs it.
    const QByteArray said = validate.readAll();
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0, said.constData());
}

int main(int argc, char** argv)
{
    // Built before the tests run, because they ask QGuiApplication for the desktop file name.
    TApplication app(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
