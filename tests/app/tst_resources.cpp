// What the Windows build carries beside its code: the resource script,
// compiled by the MinGW resource compiler and read back field by field.
#include "app/Application.h"
#include "vendrel_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    void displayVersionFollowsTheFourPartVersion();

private:
    QTemporaryDir m_dir;
    std::vector<TResource> m_resources;
    TVersionNode m_version;
};

void TestResources::initTestCase()
{
    // CMake leaves "<name>-NOTFOUND" for a program it did not find.
    if (QByteArray(VENDREL_WINDRES).isEmpty() || QByteArray(VENDREL_WINDRES).endsWith("-NOTFOUND"))
        QSKIP("i686-w64-mingw32-windres was not found when the project was configured "
              "(Debian: binutils-mingw-w64-i686; scripts/setup.sh installs it)");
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
    QTest::newRow("FileVersion") << "FileVersion" << VENDREL_VERSION;
    QTest::newRow("InternalName") << "InternalName" << "Vendrel";
    QTest::newRow("LegalTrademarks") << "LegalTrademarks" << "";
    QTest::newRow("OriginalFilename") << "OriginalFilename" << "Vendrel.exe";
    QTest::newRow("ProductName") << "ProductName" << "Vendrel";
    QTest::newRow("ProductVersion") << "ProductVersion" << VENDREL_DISPLAY_VERSION;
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

void TestResources::displayVersionFollowsTheFourPartVersion()
{
    // Users read major.minor with the patch number as a further digit: 1.0.2.0 is "1.02".
    const QStringList parts = QStringLiteral(VENDREL_VERSION).split(u'.');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(QStringLiteral(VENDREL_DISPLAY_VERSION), parts[0] + u'.' + parts[1] + parts[2]);
}

void TestResources::manifest()
{
    const TResource* resource = FindResource(m_resources, kRtManifest, 1);
    QVERIFY(resource);
    QFile file(QStringLiteral(VENDREL_BINARY_DIR "/app/vendrel.manifest"));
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
    QCOMPARE(own.value(QLatin1String("version")).toString(), QStringLiteral(VENDREL_VERSION));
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

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
