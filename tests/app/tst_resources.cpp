// What Vendrel carries beside its code: the Windows resource script, compiled
// by the MinGW resource compiler and read back field by field, and the files
// that "cmake --install" lays out for Linux desktops.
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
#include <QtEndian>

#include <map>
#include <optional>
#include <vector>

namespace {

// One entry of a 32-bit .res file; type and name are an ordinal or a string.
struct TResource {
    int typeId = -1;
    QString typeName;
    int nameId = -1;
    QString name;
    quint16 language = 0;
    QByteArray data;
};

// Reads past the end give 0, so a truncated file ends the parse instead of
// reading beyond the buffer.
quint16 Word(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 Dword(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

qsizetype Align4(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// A zero-terminated UTF-16 string starting at `at`; `at` moves past the zero.
QString ReadString(const QByteArray& bytes, qsizetype& at)
{
    QString text;
    while (at + 1 < bytes.size()) {
        const quint16 unit = Word(bytes, at);
        at += 2;
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

void ReadId(const QByteArray& bytes, qsizetype& at, int& id, QString& name)
{
    if (Word(bytes, at) == 0xFFFF) {
        id = Word(bytes, at + 2);
        at += 4;
    } else {
        name = ReadString(bytes, at);
    }
}

std::vector<TResource> ParseRes(const QByteArray& bytes)
{
    std::vector<TResource> resources;
    qsizetype at = 0;
    while (at + 32 <= bytes.size()) {
        const quint32 dataSize = Dword(bytes, at);
        const quint32 headerSize = Dword(bytes, at + 4);
        TResource resource;
        qsizetype field = at + 8;
        ReadId(bytes, field, resource.typeId, resource.typeName);
        ReadId(bytes, field, resource.nameId, resource.name);
        field = Align4(field);
        resource.language = Word(bytes, field + 6);
        resource.data = bytes.mid(at + qsizetype(headerSize), qsizetype(dataSize));
        if (dataSize > 0)
            resources.push_back(resource);
        at = Align4(at + qsizetype(headerSize) + qsizetype(dataSize));
    }
    return resources;
}

// A node of a version block: key, value (text, or bytes for a binary value), children.
struct TVersionNode {
    QString key;
    bool isText = false;
    QString text;
    QByteArray binary;
    std::vector<TVersionNode> children;

    const TVersionNode* Child(const QString& childKey) const
    {
        for (const TVersionNode& child : children) {
            if (child.key == childKey)
                return &child;
        }
        return nullptr;
    }
};

TVersionNode ParseVersionNode(const QByteArray& bytes, qsizetype at)
{
    TVersionNode node;
    const qsizetype end = at + Word(bytes, at);
    const quint16 valueLength = Word(bytes, at + 2);
    node.isText = Word(bytes, at + 4) == 1;
    qsizetype field = at + 6;
    node.key = ReadString(bytes, field);
    field = Align4(field);
    if (node.isText) {
        // The length counts UTF-16 units, the terminating zero included.
        qsizetype textAt = field;
        node.text = ReadString(bytes, textAt);
        field += qsizetype(valueLength) * 2;
    } else {
        node.binary = bytes.mid(field, valueLength);
        field += valueLength;
    }
    field = Align4(field);
    while (field < end) {
        const quint16 childLength = Word(bytes, field);
        if (childLength == 0)
            break;
        node.children.push_back(ParseVersionNode(bytes, field));
        field = Align4(field + childLength);
    }
    return node;
}

const TResource* FindResource(const std::vector<TResource>& resources, int typeId, int nameId, const QString& name = {})
{
    for (const TResource& resource : resources) {
        if (resource.typeId == typeId && (name.isEmpty() ? resource.nameId == nameId : resource.name == name))
            return &resource;
    }
    return nullptr;
}

constexpr int kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;
constexpr quint16 kEnglishUs = 0x0409;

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

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void versionBlockFixedPart();
    void versionStrings_data();
    void versionStrings();
    void translation();
    void icon();
    void manifest();
    void installLayout_data();
    void installLayout();
    void installedCliRuns();
    void scalableIconIsTheSamePicture_data();
    void scalableIconIsTheSamePicture();
    void desktopEntry_data();
    void desktopEntry();

private:
    QTemporaryDir m_dir;
    std::vector<TResource> m_resources;
    TVersionNode m_version;
    QString m_prefix;
};

void TestResources::initTestCase()
{
    QVERIFY(m_dir.isValid());

    // The host's C preprocessor stands in for MinGW's gcc, which windres
    // would look for otherwise: the script needs no Windows headers.
    const QString res = m_dir.filePath(QStringLiteral("vendrel.res"));
    QProcess windres;
    windres.setProcessChannelMode(QProcess::MergedChannels);
    windres.start(QStringLiteral(VENDREL_WINDRES), {QStringLiteral("--preprocessor=" VENDREL_HOST_CPP), "-i",
                                                    QStringLiteral(VENDREL_RC_FILE), "-O", "res", "-o", res});
    QVERIFY2(windres.waitForFinished(30000), qPrintable(windres.errorString()));
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             windres.readAll().constData());
    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_resources = ParseRes(file.readAll());
    QCOMPARE(m_resources.size(), std::size_t(4));  // icon image, group icon, manifest, version block
    for (const TResource& resource : m_resources)
        QCOMPARE(resource.language, kEnglishUs);

    const TResource* version = FindResource(m_resources, kRtVersion, 1);
    QVERIFY(version);
    m_version = ParseVersionNode(version->data, 0);
    QCOMPARE(m_version.key, QStringLiteral("VS_VERSION_INFO"));

    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VENDREL_CMAKE),
                  {"--install", QStringLiteral(VENDREL_BINARY_DIR), "--prefix", m_prefix});
    QVERIFY2(install.waitForFinished(60000), qPrintable(install.errorString()));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TestResources::versionBlockFixedPart()
{
    const QByteArray& fixed = m_version.binary;
    QCOMPARE(fixed.size(), 52);
    QCOMPARE(Dword(fixed, 0), 0xFEEF04BDu);  // signature
    QCOMPARE(Dword(fixed, 8), 0x00010000u);  // file version 1.0
    QCOMPARE(Dword(fixed, 12), 0x00020000u); //              .2.0
    QCOMPARE(Dword(fixed, 16), 0x00010000u); // product version 1.0
    QCOMPARE(Dword(fixed, 20), 0x00020000u); //                 .2.0
    QCOMPARE(Dword(fixed, 24), 0x3Fu);       // flags mask
    QCOMPARE(Dword(fixed, 28), 0u);          // flags
    QCOMPARE(Dword(fixed, 32), 0x4u);        // VOS__WINDOWS32
    QCOMPARE(Dword(fixed, 36), 0x1u);        // VFT_APP
    QCOMPARE(Dword(fixed, 40), 0u);          // subtype
}

void TestResources::versionStrings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("FileDescription") << "FileDescription" << "Vendrel Application";
    QTest::newRow("FileVersion") << "FileVersion" << "1.0.2.0";
    QTest::newRow("InternalName") << "InternalName" << "Vendrel";
    QTest::newRow("LegalTrademarks") << "LegalTrademarks" << "";
    QTest::newRow("OriginalFilename") << "OriginalFilename" << "Vendrel.exe";
    QTest::newRow("ProductName") << "ProductName" << "Vendrel";
    QTest::newRow("ProductVersion") << "ProductVersion" << "1.02";
    QTest::newRow("CompanyName") << "CompanyName" << "The Vendrel developers";
    QTest::newRow("LegalCopyright") << "LegalCopyright" << "Copyright (C) The Vendrel developers";
    QTest::newRow("Comments") << "Comments" << "Turns ARM assembly into Nintendo DS cheat codes";
}

void TestResources::versionStrings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    const TVersionNode* strings = m_version.Child(QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    QCOMPARE(strings->children.size(), std::size_t(1));
    const TVersionNode* table = strings->Child(QStringLiteral("040904E4"));
    QVERIFY(table);
    QCOMPARE(table->children.size(), std::size_t(10));
    const TVersionNode* entry = table->Child(key);
    QVERIFY(entry);
    QVERIFY(entry->isText);
    QCOMPARE(entry->text, value);
}

void TestResources::translation()
{
    const TVersionNode* variables = m_version.Child(QStringLiteral("VarFileInfo"));
    QVERIFY(variables);
    const TVersionNode* translation = variables->Child(QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->binary.size(), 4);
    QCOMPARE(Word(translation->binary, 0), quint16(0x0409));
    QCOMPARE(Word(translation->binary, 2), quint16(1252));
}

void TestResources::icon()
{
    const TResource* group = FindResource(m_resources, kRtGroupIcon, -1, QStringLiteral("MAINICON"));
    QVERIFY(group);
    const QByteArray& dir = group->data;
    QCOMPARE(dir.size(), 6 + 14);
    QCOMPARE(Word(dir, 2), quint16(1));  // icon, not cursor
    QCOMPARE(Word(dir, 4), quint16(1));  // one image
    QCOMPARE(quint8(dir[6]), quint8(32));
    QCOMPARE(quint8(dir[7]), quint8(32));
    QCOMPARE(Word(dir, 12), quint16(32));  // bits per pixel
    const TResource* image = FindResource(m_resources, kRtIcon, Word(dir, 18));
    QVERIFY(image);
    QCOMPARE(quint32(image->data.size()), Dword(dir, 14));

    // The image is the one of resources/vendrel.ico, byte for byte.
    QFile ico(QStringLiteral(VENDREL_SOURCE_DIR "/resources/vendrel.ico"));
    QVERIFY(ico.open(QIODevice::ReadOnly));
    const QByteArray icoBytes = ico.readAll();
    QCOMPARE(Word(icoBytes, 4), quint16(1));
    QCOMPARE(icoBytes.mid(qsizetype(Dword(icoBytes, 18)), qsizetype(Dword(icoBytes, 14))), image->data);
}

void TestResources::manifest()
{
    const TResource* resource = FindResource(m_resources, kRtManifest, 1);
    QVERIFY(resource);
    QFile file(QStringLiteral(VENDREL_SOURCE_DIR "/resources/vendrel.manifest"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(resource->data, file.readAll());

    std::map<QString, QXmlStreamAttributes> elements;  // by assembly name or element name
    QXmlStreamReader xml(resource->data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const QString key = name == u"assemblyIdentity" ? xml.attributes().value(QLatin1String("name")).toString() : name;
        elements[key] = xml.attributes();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    const QXmlStreamAttributes own = elements[QStringLiteral("Vendrel.Vendrel")];
    QCOMPARE(own.value(QLatin1String("type")).toString(), QStringLiteral("win32"));
    QCOMPARE(own.value(QLatin1String("version")).toString(), QStringLiteral("" VENDREL_PROJECT_VERSION));
    QCOMPARE(own.value(QLatin1String("processorArchitecture")).toString(), QStringLiteral("*"));

    const QXmlStreamAttributes controls = elements[QStringLiteral("Microsoft.Windows.Common-Controls")];
    QCOMPARE(controls.value(QLatin1String("type")).toString(), QStringLiteral("win32"));
    QCOMPARE(controls.value(QLatin1String("version")).toString(), QStringLiteral("6.0.0.0"));
    QCOMPARE(controls.value(QLatin1String("processorArchitecture")).toString(), QStringLiteral("*"));
    QCOMPARE(controls.value(QLatin1String("language")).toString(), QStringLiteral("*"));
    QCOMPARE(controls.value(QLatin1String("publicKeyToken")).toString(), QStringLiteral("6595b64144ccf1df"));

    const QXmlStreamAttributes level = elements[QStringLiteral("requestedExecutionLevel")];
    QCOMPARE(level.value(QLatin1String("level")).toString(), QStringLiteral("asInvoker"));
    QCOMPARE(level.value(QLatin1String("uiAccess")).toString(), QStringLiteral("false"));
}

void TestResources::installLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");

    QTest::newRow("program") << "bin/vendrel" << true;
    QTest::newRow("command-line front end beside it") << "bin/vendrel-cli" << true;
    QTest::newRow("icon") << "share/icons/hicolor/32x32/apps/vendrel.png" << false;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/vendrel.svg" << false;
    QTest::newRow("desktop file") << "share/applications/vendrel.desktop" << false;
}

void TestResources::installLayout()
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

void TestResources::installedCliRuns()
{
    // Installed on its own, it still carries its tools.
    QProcess cli;
    cli.start(QDir(m_prefix).filePath(QStringLiteral("bin/vendrel-cli")), {QStringLiteral("--style"), QStringLiteral("nitro-hax")});
    QVERIFY2(cli.waitForStarted(10000), qPrintable(cli.errorString()));
    cli.write("mov r0, #1\n");
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{8} [0-9A-F]{8}\n)+$"))
                .match(QString::fromLatin1(cli.readAllStandardOutput()))
                .hasMatch());
}

void TestResources::scalableIconIsTheSamePicture_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("32 px, the window icon's size") << 32;
    QTest::newRow("256 px, a launcher's largest") << 256;
}

void TestResources::scalableIconIsTheSamePicture()
{
    QFETCH(int, size);

    // Drawn here from its squares, as any renderer would at this size, and
    // set against the window icon with every pixel blown up alike.
    QFile svg(QDir(m_prefix).filePath(QStringLiteral("share/icons/hicolor/scalable/apps/vendrel.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QImage drawn(size, size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    double scale = 0;
    int rects = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"svg") {
            QCOMPARE(attributes.value(QLatin1String("viewBox")).toString(), QStringLiteral("0 0 32 32"));
            QCOMPARE(attributes.value(QLatin1String("shape-rendering")).toString(), QStringLiteral("crispEdges"));
            scale = size / 32.0;
            painter.scale(scale, scale);
            continue;
        }
        QCOMPARE(xml.name().toString(), QStringLiteral("rect"));
        QVERIFY(scale > 0);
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
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(rects > 0);

    const QImage icon = QImage(QDir(m_prefix).filePath(QStringLiteral("share/icons/hicolor/32x32/apps/vendrel.png")))
                            .convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(drawn.size(), icon.size());
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            QVERIFY2(drawn.pixel(x, y) == icon.pixel(x, y), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }
}

void TestResources::desktopEntry_data()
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

void TestResources::desktopEntry()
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
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
