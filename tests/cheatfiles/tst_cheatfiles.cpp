// The four cheat-file formats: what the writers make, checked field by field
// against each format's definition; files as others write them read in full;
// every byte outside an edit kept; add, then replace; broken files refused and
// left as they were; the formats' limits; ROM headers; a 50 MB database.

#include "CheatFileFixtures.h"
#include "TestFiles.h"
#include "cheatfiles/CheatFile.h"
#include "cheatfiles/CheatFileStore.h"
#include "cheatfiles/RomHeader.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

Q_DECLARE_METATYPE(TCheatFormat)

namespace {

const std::vector<std::uint32_t> kMoonJump{0x023FE074, 0x012FFF11, 0xE0000000, 0x00000008};
const std::vector<std::uint32_t> kOtherWords{0x02000000, 0x000003E7};
constexpr std::uint32_t kTestCrc = 0x78FADD53;  // of RomHeader("VENDRELTEST", "VNDE")

// The test ROM's game carries its CRC; games of the fixtures are found by ID.
TCheatCodeRequest Request(const QString& folder, const QString& name, const std::vector<std::uint32_t>& words,
                          const QString& id = QStringLiteral("VNDE"))
{
    const std::optional<std::uint32_t> crc =
        id == QLatin1String("VNDE") ? std::optional<std::uint32_t>(kTestCrc) : std::nullopt;
    TCheatCodeRequest request;
    request.GameId = id;
    request.Crc = crc;
    request.Title = QStringLiteral("Vendrel Test");
    request.Folder = folder;
    request.Name = name;
    request.Words = words;
    return request;
}

TCheatFile Read(const QByteArray& bytes, std::optional<TCheatFormat> emptyAs = std::nullopt)
{
    TCheatReadResult read = ReadCheatFile(bytes, emptyAs);
    if (!read.File)
        qWarning("%s", qPrintable(read.Error.Message));
    return read.File ? *read.File : TCheatFile{};
}

QByteArray Put(const QByteArray& bytes, const TCheatCodeRequest& request, std::optional<TCheatFormat> emptyAs = {})
{
    const TCheatReadResult read = ReadCheatFile(bytes, emptyAs);
    if (!read.File) {
        qWarning("read: %s", qPrintable(read.Error.Message));
        return {};
    }
    const TCheatPutResult put = PutCheatCode(*read.File, request);
    if (!put.Bytes)
        qWarning("put: %s", qPrintable(put.Error.Message));
    return put.Bytes ? put.Bytes->Joined() : QByteArray();
}

std::uint32_t U32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Files as the emulators, loaders and databases write them.
const QByteArray kMchByHand = "# melonDS cheats\r\n"
                              "CAT Speed\r\n"
                              "DESC fast things\r\n"
                              "\r\n"
                              "CODE 0 Moon Jump\r\n"
                              "DESC hold L\r\n"
                              "94000130 FFFD0000\r\n"
                              "023fe074 012fff11\r\n"
                              "\r\n"
                              "ROOT\r\n"
                              "\r\n"
                              "CODE 1 Infinite HP\r\n"
                              "02000000 000003E7\r\n";

const QByteArray kXmlByHand = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<codelist>\n"
                              "  <name>Test database</name>\n"
                              "  <game>\n"
                              "    <name>Game One</name>\n"
                              "    <gameid>AAAE 12345678</gameid>\n"
                              "    <date>2020-01-01</date>\n"
                              "    <folder>\n"
                              "      <name>Speed</name>\n"
                              "      <note>pick one</note>\n"
                              "      <allowedon>1</allowedon>\n"
                              "      <cheat>\n"
                              "        <name>Moon Jump</name>\n"
                              "        <codes>94000130 FFFD0000 023FE074 012FFF11</codes>\n"
                              "      </cheat>\n"
                              "    </folder>\n"
                              "    <cheat>\n"
                              "      <name>Infinite HP &amp; MP</name>\n"
                              "      <note>from the manual</note>\n"
                              "      <codes>on 02000000 000003E7</codes>\n"
                              "    </cheat>\n"
                              "  </game>\n"
                              "  <game>\n"
                              "    <name>Game Two</name>\n"
                              "    <gameid>BBBP 9ABCDEF0</gameid>\n"
                              "  </game>\n"
                              "</codelist>\n";

const QByteArray kDctByHand = "; DeSmuME cheats file. VERSION 2.000\n"
                              "Name=GAME ONE\n"
                              "Serial=NTR-AAAE-USA\n"
                              "\n"
                              "; cheats list\n"
                              "AR 0 94000130FFFD0000,023FE074012FFF11 ;Moon Jump\n"
                              "DS 1 2000000000000063 ;Infinite HP\n"
                              "\n";

QByteArray DatByHand()
{
    return cheatfixtures::UsrCheatDatabase(3, 2, 4);
}

// Bytes of `original` that `changed` no longer holds: what lies between their
// common beginning and their common end.
qsizetype BytesNotKept(const QByteArray& original, const QByteArray& changed)
{
    qsizetype prefix = 0;
    while (prefix < original.size() && prefix < changed.size() && original[prefix] == changed[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < original.size() - prefix && suffix < changed.size() - prefix &&
           original[original.size() - 1 - suffix] == changed[changed.size() - 1 - suffix])
        ++suffix;
    return original.size() - prefix - suffix;
}

}  // namespace

class TestCheatFiles : public QObject {
    Q_OBJECT

private slots:
    void textWritersFollowTheDefinitions_data();
    void textWritersFollowTheDefinitions();
    void usrCheatWriterFollowsTheDefinition();
    void formatIsToldByContent_data();
    void formatIsToldByContent();
    void readsFilesAsOthersWriteThem_data();
    void readsFilesAsOthersWriteThem();
    void addingKeepsEveryOtherByte_data();
    void addingKeepsEveryOtherByte();
    void addThenReplace_data();
    void addThenReplace();
    void replacedMchCodeKeepsAllButItsWords_data();
    void replacedMchCodeKeepsAllButItsWords();
    void rewritingACodeUnchangedKeepsTheBytes_data();
    void rewritingACodeUnchangedKeepsTheBytes();
    void brokenFilesAreRefusedAndLeftUntouched_data();
    void brokenFilesAreRefusedAndLeftUntouched();
    void limitsAreRefusedWithTheLimitNamed_data();
    void limitsAreRefusedWithTheLimitNamed();
    void romHeader_data();
    void romHeader();
    void fiftyMegabyteDatabase_data();
    void fiftyMegabyteDatabase();
    void newFileTakesItsFormatFromItsName();

private:
    QTemporaryDir m_dir;
};

void TestCheatFiles::textWritersFollowTheDefinitions_data()
{
    QTest::addColumn<TCheatFormat>("format");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("mch: CAT heading, CODE 1, words as XXXXXXXX YYYYYYYY, blank lines")
        << TCheatFormat::Mch << QStringLiteral("Speed")
        << QByteArray("CAT 0 Speed\n\nCODE 1 Moon Jump\n023FE074 012FFF11\nE0000000 00000008\n\n");
    QTest::newRow("mch: a top-level code under ROOT")
        << TCheatFormat::Mch << QString()
        << QByteArray("ROOT\n\nCODE 1 Moon Jump\n023FE074 012FFF11\nE0000000 00000008\n\n");
    QTest::newRow("cheats.xml: game with ID and CRC, folder, all words on one line")
        << TCheatFormat::CheatsXml << QStringLiteral("Speed")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<codelist>\n\t<game>\n\t\t<name>Vendrel Test</name>\n"
                      "\t\t<gameid>VNDE 78FADD53</gameid>\n\t\t<folder>\n\t\t\t<name>Speed</name>\n\t\t\t<cheat>\n"
                      "\t\t\t\t<name>Moon Jump</name>\n\t\t\t\t<codes>023FE074 012FFF11 E0000000 00000008</codes>\n"
                      "\t\t\t</cheat>\n\t\t</folder>\n\t</game>\n</codelist>\n");
    QTest::newRow("dct: heading, Name, Serial, AR line with pairs and ;name")
        << TCheatFormat::Dct << QString()
        << QByteArray("; DeSmuME cheats file. VERSION 2.000\nName=Vendrel Test\nSerial=NTR-VNDE-USA\n\n; cheats list\n"
                      "AR 1 023FE074012FFF11,E000000000000008 ;Moon Jump\n\n");
}

void TestCheatFiles::textWritersFollowTheDefinitions()
{
    QFETCH(TCheatFormat, format);
    QFETCH(QString, folder);
    QFETCH(QByteArray, expected);
    const QByteArray made = Put(QByteArray(), Request(folder, QStringLiteral("Moon Jump"), kMoonJump), format);
    QCOMPARE(made, expected);
    const TCheatFile file = Read(made);
    QCOMPARE(file.Format, format);
    const TCheatGame game = ReadGameCodes(file, 0);
    QCOMPARE(game.Codes.size(), std::size_t(1));
    QCOMPARE(game.Codes[0].Name, QStringLiteral("Moon Jump"));
    QCOMPARE(game.Codes[0].Folder, folder);
    QVERIFY(game.Codes[0].Words == kMoonJump);
}

void TestCheatFiles::usrCheatWriterFollowsTheDefinition()
{
    const QByteArray made =
        Put(QByteArray(), Request(QStringLiteral("Speed"), QStringLiteral("Moon Jump"), kMoonJump), TCheatFormat::UsrCheat);
    QVERIFY(!made.isEmpty());
    // Header: magic, header size, UTF-8 encoding mark, "on".
    QCOMPARE(made.left(12), QByteArray("R4 CheatCode"));
    QCOMPARE(U32At(made, 0x0C), 0x100u);
    QCOMPARE(made.mid(0x4C, 4), QByteArray("\x55\x73\x41\x59"));
    QCOMPARE(int(made.at(0x50)), 1);
    // Index: one entry (ID, CRC, offset as u64), then the zero entry that ends it.
    QCOMPARE(made.mid(0x100, 4), QByteArray("VNDE"));
    QCOMPARE(U32At(made, 0x104), kTestCrc);
    const qsizetype record = qsizetype(qFromLittleEndian<quint64>(made.constData() + 0x108));
    QCOMPARE(record, qsizetype(0x120));
    QCOMPARE(made.mid(0x110, 16), QByteArray(16, '\0'));
    // Record: title padded to 4, item count 2 (folder + code), master code 0, 1, 0...
    QCOMPARE(made.mid(record, 16), QByteArray("Vendrel Test\0\0\0\0", 16));
    qsizetype at = record + 16;
    QCOMPARE(U32At(made, at), 2u);
    QCOMPARE(U32At(made, at + 4), 0u);
    QCOMPARE(U32At(made, at + 8), 1u);
    QCOMPARE(made.mid(at + 12, 24), QByteArray(24, '\0'));
    at += 36;
    // Folder: bit 28 and one code; "Speed", empty note, padded to 4.
    QCOMPARE(U32At(made, at), 0x10000001u);
    QCOMPARE(made.mid(at + 4, 8), QByteArray("Speed\0\0\0", 8));
    at += 12;
    // Code: off (top byte 0), size in words to its end; name, note, padding; count; words.
    QCOMPARE(made.mid(at + 4, 12), QByteArray("Moon Jump\0\0\0", 12));
    QCOMPARE(U32At(made, at), std::uint32_t(12 / 4 + 1 + kMoonJump.size()));
    QCOMPARE(U32At(made, at + 16), std::uint32_t(kMoonJump.size()));
    for (std::size_t i = 0; i < kMoonJump.size(); ++i)
        QCOMPARE(U32At(made, at + 20 + qsizetype(i) * 4), kMoonJump[i]);
    QCOMPARE(made.size(), at + 20 + qsizetype(kMoonJump.size()) * 4);
}

void TestCheatFiles::formatIsToldByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::newRow("usrcheat.dat") << DatByHand() << int(TCheatFormat::UsrCheat);
    QTest::newRow("cheats.xml") << kXmlByHand << int(TCheatFormat::CheatsXml);
    QTest::newRow("cheats.xml without a declaration") << QByteArray("\n<codelist></codelist>") << int(TCheatFormat::CheatsXml);
    QTest::newRow("dct") << kDctByHand << int(TCheatFormat::Dct);
    QTest::newRow("dct of code lines only") << QByteArray("AR 1 0200000000000001 ;x\n") << int(TCheatFormat::Dct);
    QTest::newRow("mch") << kMchByHand << int(TCheatFormat::Mch);
    QTest::newRow("mch starting with CAT") << QByteArray("CAT 0 A\n") << int(TCheatFormat::Mch);
    QTest::newRow("mch of the older CAT form, lower case") << QByteArray("cat Speed\n") << int(TCheatFormat::Mch);
    QTest::newRow("a listing is no cheat file") << QByteArray("023FE074 012FFF11\n") << -1;
    QTest::newRow("assembly whose first label starts with CODE") << QByteArray("code_start:\n  bx lr\n") << -1;
    QTest::newRow("assembly whose first label starts with cat") << QByteArray("catch: bx lr\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestCheatFiles::formatIsToldByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    const std::optional<TCheatFormat> detected = DetectCheatFormat(bytes);
    QCOMPARE(detected ? int(*detected) : -1, format);
}

void TestCheatFiles::readsFilesAsOthersWriteThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("crc");  // -1: none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("codes");  // folder/name/on-or-off/words
    QTest::newRow("mch: CRLF, comment, old CAT form, DESC, lower-case hex, ROOT")
        << kMchByHand << QString() << qint64(-1) << QString()
        << QStringList{QStringLiteral("Speed/Moon Jump/off/94000130 FFFD0000 023FE074 012FFF11"),
                       QStringLiteral("/Infinite HP/on/02000000 000003E7")};
    QTest::newRow("cheats.xml: two-space indent, note, allowedon, date, on, entity")
        << kXmlByHand << QStringLiteral("AAAE") << qint64(0x12345678) << QStringLiteral("Game One")
        << QStringList{QStringLiteral("Speed/Moon Jump/off/94000130 FFFD0000 023FE074 012FFF11"),
                       QStringLiteral("/Infinite HP & MP/on/02000000 000003E7")};
    QTest::newRow("dct without Serial: the one game, whatever the ID")
        << QByteArray("AR 1 0200000000000001 ;One\n") << QString() << qint64(-1) << QString()
        << QStringList{QStringLiteral("/One/on/02000000 00000001")};
    QTest::newRow("dct: AR and DS lines, Serial")
        << kDctByHand << QStringLiteral("AAAE") << qint64(-1) << QStringLiteral("GAME ONE")
        << QStringList{QStringLiteral("/Moon Jump/off/94000130 FFFD0000 023FE074 012FFF11"),
                       QStringLiteral("/Infinite HP/on/20000000 00000063")};
    QTest::newRow("usrcheat.dat laid out from the definition")
        << DatByHand() << QStringLiteral("AAAA") << qint64(0x10000000) << QStringLiteral("Game 0")
        << QStringList{QStringLiteral("Folder/Code 0/off/02000000 02000004 02000008 0200000C"),
                       QStringLiteral("Folder/Code 1/off/02000000 02000004 02000008 0200000C")};
}

void TestCheatFiles::readsFilesAsOthersWriteThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, id);
    QFETCH(qint64, crc);
    QFETCH(QString, title);
    QFETCH(QStringList, codes);
    const TCheatFile file = Read(bytes);
    QVERIFY(!file.Games.empty());
    const TCheatGame game = ReadGameCodes(file, 0);
    QCOMPARE(game.Id, id);
    QCOMPARE(game.Crc ? qint64(*game.Crc) : qint64(-1), crc);
    QCOMPARE(game.Title, title);
    // A file of one game without an ID holds that game for any ID.
    if (id.isEmpty())
        QCOMPARE(FindCheatGame(file, QStringLiteral("ZZZZ")), std::optional<std::size_t>(0));
    QStringList found;
    for (const TCheatCode& code : game.Codes) {
        QStringList words;
        for (const std::uint32_t word : code.Words)
            words << QString::number(word, 16).toUpper().rightJustified(8, QLatin1Char('0'));
        found << QStringLiteral("%1/%2/%3/%4")
                     .arg(code.Folder, code.Name, code.Enabled ? QStringLiteral("on") : QStringLiteral("off"),
                          words.join(QLatin1Char(' ')));
    }
    QCOMPARE(found, codes);
}

void TestCheatFiles::addingKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder");
    QTest::newRow("mch: into an existing folder") << kMchByHand << QString() << QStringLiteral("Speed");
    QTest::newRow("mch: top level, after ROOT") << kMchByHand << QString() << QString();
    QTest::newRow("mch: a new folder") << kMchByHand << QString() << QStringLiteral("New");
    QTest::newRow("xml: into an existing folder") << kXmlByHand << QStringLiteral("AAAE") << QStringLiteral("Speed");
    QTest::newRow("xml: top level") << kXmlByHand << QStringLiteral("AAAE") << QString();
    QTest::newRow("xml: a new folder in a game without codes") << kXmlByHand << QStringLiteral("BBBP")
                                                               << QStringLiteral("New");
    QTest::newRow("xml: a new game") << kXmlByHand << QStringLiteral("VNDE") << QString();
    QTest::newRow("dct: after the last code") << kDctByHand << QStringLiteral("AAAE") << QString();
    QByteArray xmlWindows = kXmlByHand;
    xmlWindows.replace("\n", "\r\n");
    QTest::newRow("xml with a byte order mark and CRLF") << "\xEF\xBB\xBF" + xmlWindows << QStringLiteral("AAAE")
                                                       << QStringLiteral("Speed");
    QByteArray mchUnix = kMchByHand;
    mchUnix.replace("\r\n", "\n");
    mchUnix.chop(1);  // no line break after the last line
    QTest::newRow("mch: after a last line without a line break") << mchUnix << QString() << QString();
}

void TestCheatFiles::addingKeepsEveryOtherByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, id);
    QFETCH(QString, folder);
    const QByteArray changed = Put(bytes, Request(folder, QStringLiteral("Added"), kOtherWords, id));
    QVERIFY(changed.size() > bytes.size());
    QCOMPARE(BytesNotKept(bytes, changed), qsizetype(0));
    // The new lines end as the file's own do.
    if (bytes.contains("\r\n"))
        QCOMPARE(changed.count("\n"), changed.count("\r\n"));
    else
        QVERIFY(!changed.contains('\r'));
    const TCheatFile file = Read(changed);
    const std::optional<std::size_t> game = FindCheatGame(file, id);
    QVERIFY(game);
    const TCheatGame codes = ReadGameCodes(file, *game);
    bool found = false;
    for (const TCheatCode& code : codes.Codes)
        found = found || (code.Name == QLatin1String("Added") && code.Folder == folder && code.Words == kOtherWords);
    QVERIFY(found);
}

void TestCheatFiles::addThenReplace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("entry");  // what the file then holds of the code, where it says more than its words
    QTest::newRow("mch") << kMchByHand << QString() << QStringLiteral("Speed") << QByteArray();
    QTest::newRow("xml") << kXmlByHand << QStringLiteral("AAAE") << QStringLiteral("Speed") << QByteArray();
    QTest::newRow("dat") << DatByHand() << QStringLiteral("AAAB") << QStringLiteral("Folder") << QByteArray();
    QTest::newRow("dat, new folder") << DatByHand() << QStringLiteral("AAAA") << QStringLiteral("Mine") << QByteArray();
    QTest::newRow("dct") << kDctByHand << QStringLiteral("AAAE") << QString() << QByteArray();
    // A code of that name already in the file: only its words change.
    const auto xmlWith = [](const QByteArray& cheat) {
        QByteArray bytes = kXmlByHand;
        return bytes.insert(bytes.indexOf("  </game>"), cheat);
    };
    QTest::newRow("xml: a master code stays a master code")
        << xmlWith("    <cheat>\n      <name>Mine</name>\n      <codes>master 02000000 000003E7</codes>\n    </cheat>\n")
        << QStringLiteral("AAAE") << QString()
        << QByteArray("    <cheat>\n      <name>Mine</name>\n      <codes>master 023FE074 012FFF11 E0000000 00000008</codes>\n"
                      "    </cheat>\n");
    QTest::newRow("xml: always_on, a note after the words, an element of another writer")
        << xmlWith("    <cheat>\n      <name>Mine</name>\n      <codes>\n        always_on 02000000 000003E7\n      </codes>\n"
                   "      <note>last</note>\n      <date>2021-02-03</date>\n    </cheat>\n")
        << QStringLiteral("AAAE") << QString()
        << QByteArray("    <cheat>\n      <name>Mine</name>\n      <codes>\n        always_on 023FE074 012FFF11 E0000000 "
                      "00000008\n      </codes>\n      <note>last</note>\n      <date>2021-02-03</date>\n    </cheat>\n");
    QTest::newRow("xml: a master keyword with no words yet")
        << xmlWith("    <cheat><name>Mine</name><codes>master</codes></cheat>\n") << QStringLiteral("AAAE") << QString()
        << QByteArray("    <cheat><name>Mine</name><codes>master 023FE074 012FFF11 E0000000 00000008</codes></cheat>\n");
}

void TestCheatFiles::addThenReplace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, id);
    QFETCH(QString, folder);
    QFETCH(QByteArray, entry);
    const QByteArray added = Put(bytes, Request(folder, QStringLiteral("Mine"), kOtherWords, id));
    QVERIFY(!added.isEmpty());
    const QByteArray replaced = Put(added, Request(folder, QStringLiteral("Mine"), kMoonJump, id));
    QVERIFY(!replaced.isEmpty());
    const TCheatFile before = Read(bytes);
    const TCheatFile after = Read(replaced);
    QCOMPARE(after.Games.size(), before.Games.size());
    for (std::size_t g = 0; g < before.Games.size(); ++g) {
        const TCheatGame old = ReadGameCodes(before, g);
        const TCheatGame now = ReadGameCodes(after, g);
        const bool edited = g == FindCheatGame(before, id).value_or(99);
        std::vector<TCheatCode> oldOthers;
        std::optional<TCheatCode> oldMine;
        for (const TCheatCode& code : old.Codes) {
            if (code.Name == QLatin1String("Mine") && code.Folder == folder)
                oldMine = code;
            else
                oldOthers.push_back(code);
        }
        QCOMPARE(now.Codes.size(), old.Codes.size() + (edited && !oldMine ? 1 : 0));
        // Every other code as it was, in its order; the new one once, with the new words.
        std::vector<TCheatCode> others;
        int mine = 0;
        for (const TCheatCode& code : now.Codes) {
            if (code.Name == QLatin1String("Mine")) {
                ++mine;
                QVERIFY(code.Words == kMoonJump);
                QCOMPARE(code.Folder, folder);
                if (oldMine)
                    QCOMPARE(code.Enabled, oldMine->Enabled);
            } else {
                others.push_back(code);
            }
        }
        QCOMPARE(mine, edited ? 1 : 0);
        QCOMPARE(others.size(), oldOthers.size());
        for (std::size_t c = 0; c < oldOthers.size(); ++c) {
            QCOMPARE(others[c].Name, oldOthers[c].Name);
            QCOMPARE(others[c].Folder, oldOthers[c].Folder);
            QVERIFY(others[c].Words == oldOthers[c].Words);
            QCOMPARE(others[c].Enabled, oldOthers[c].Enabled);
        }
    }
    if (!entry.isEmpty()) {
        // Every byte but the words' as it was.
        QByteArray expected = bytes;
        const qsizetype at = bytes.indexOf(entry.left(entry.indexOf("<codes>")));
        QVERIFY(at >= 0);
        const qsizetype oldEnd = bytes.indexOf("</cheat>", at) + qsizetype(strlen("</cheat>\n"));
        expected.replace(at, oldEnd - at, entry);
        QCOMPARE(replaced, expected);
    }
}

void TestCheatFiles::replacedMchCodeKeepsAllButItsWords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("an on number other than 1, a note, comments between the words")
        << QByteArray("ROOT\n\nCODE 2 Mine\nDESC hold L\n# first half\n02000000 000003E7\n# second half\n"
                      "02000004 00000001\n\nCODE 0 Other\n02000008 00000002\n")
        << QByteArray("ROOT\n\nCODE 2 Mine\nDESC hold L\n# first half\n023FE074 012FFF11\nE0000000 00000008\n"
                      "# second half\n\nCODE 0 Other\n02000008 00000002\n");
    QTest::newRow("a note after the words")
        << QByteArray("ROOT\nCODE 1 Mine\n02000000 000003E7\nDESC after\n")
        << QByteArray("ROOT\nCODE 1 Mine\n023FE074 012FFF11\nE0000000 00000008\nDESC after\n");
    QTest::newRow("blanks as written, lower-case words, CRLF")
        << QByteArray("ROOT\r\n  CODE  1   Mine\r\n\t02000000 000003e7\r\n")
        << QByteArray("ROOT\r\n  CODE  1   Mine\r\n023FE074 012FFF11\r\nE0000000 00000008\r\n");
    QTest::newRow("the last line without a line break")
        << QByteArray("ROOT\nCODE 0 Mine\n02000000 000003E7")
        << QByteArray("ROOT\nCODE 0 Mine\n023FE074 012FFF11\nE0000000 00000008");
    QTest::newRow("no words yet, a note as the last line without a line break")
        << QByteArray("ROOT\nCODE 1 Mine\nDESC empty") << QByteArray("ROOT\nCODE 1 Mine\nDESC empty\n023FE074 012FFF11\nE0000000 00000008");
}

void TestCheatFiles::replacedMchCodeKeepsAllButItsWords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    const TCheatCodeRequest request = Request(QString(), QStringLiteral("Mine"), kMoonJump);
    const TCheatPutResult put = PutCheatCode(Read(bytes), request);
    QVERIFY(put.Replaced);
    QVERIFY(put.Bytes);
    QCOMPARE(put.Bytes->Joined(), expected);
    const TCheatFile after = Read(expected);
    QCOMPARE(after.Games.size(), std::size_t(1));
    QCOMPARE(after.Games.front().Codes.front().Name, QStringLiteral("Mine"));
    QVERIFY(after.Games.front().Codes.front().Words == kMoonJump);
}

void TestCheatFiles::rewritingACodeUnchangedKeepsTheBytes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("folder");
    QTest::newRow("mch") << int(TCheatFormat::Mch) << QStringLiteral("Speed");
    QTest::newRow("xml") << int(TCheatFormat::CheatsXml) << QStringLiteral("Speed");
    QTest::newRow("dat") << int(TCheatFormat::UsrCheat) << QStringLiteral("Speed");
    QTest::newRow("dct") << int(TCheatFormat::Dct) << QString();
}

void TestCheatFiles::rewritingACodeUnchangedKeepsTheBytes()
{
    QFETCH(int, format);
    QFETCH(QString, folder);
    QByteArray bytes = Put(QByteArray(), Request(folder, QStringLiteral("First"), kMoonJump), TCheatFormat(format));
    bytes = Put(bytes, Request(folder, QStringLiteral("Second"), kOtherWords));
    QVERIFY(!bytes.isEmpty());
    const TCheatPutResult again = PutCheatCode(Read(bytes), Request(folder, QStringLiteral("First"), kMoonJump));
    QVERIFY(again.Replaced);
    QCOMPARE(again.Bytes->Joined(), bytes);
    // Read, then saved unchanged: the same bytes on disk.
    const QString path = m_dir.filePath(QStringLiteral("roundtrip"));
    QVERIFY(WriteFile(path, bytes));
    const TCheatFileLoad load = LoadCheatFile(path);
    QVERIFY2(load.File, qPrintable(load.Error));
    QVERIFY(SaveCheatFile(path, TCheatBytes(load.File->Bytes)).isEmpty());
    QCOMPARE(ReadAll(path), bytes);
}

void TestCheatFiles::brokenFilesAreRefusedAndLeftUntouched_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray dat = DatByHand();
    QByteArray badOffset = dat;
    qToLittleEndian<quint64>(quint64(dat.size() + 64), badOffset.data() + 0x100 + 16 + 8);
    QByteArray badSize = dat;
    // The first code's size word of the first game: its record, title (8), count and master (36), folder (4 + 8).
    const qsizetype firstCode = qsizetype(qFromLittleEndian<quint64>(dat.constData() + 0x108)) + 8 + 36 + 12;
    qToLittleEndian<quint32>(3, badSize.data() + firstCode);
    QTest::newRow("mch: a line that is no code line")
        << QStringLiteral("a.mch") << QByteArray("CAT Speed\nCODE 1 Jump\n94000130 FFFD0000\nnot a line\n")
        << QStringLiteral("line 4");
    QTest::newRow("mch: a code before any CAT or ROOT")
        << QStringLiteral("b.mch") << QByteArray("CODE 1 Jump\n94000130 FFFD0000\n") << QStringLiteral("line 1");
    QTest::newRow("mch: a line longer than melonDS reads")
        << QStringLiteral("c.mch") << QByteArray("ROOT\nCODE 1 " + QByteArray(1100, 'x') + "\n")
        << QStringLiteral("line 2");
    QTest::newRow("xml: cut short") << QStringLiteral("a.xml")
                                    << QByteArray("<codelist>\n<game>\n<name>x</name>\n") << QStringLiteral("line 4");
    QTest::newRow("xml: a gameid without an ID")
        << QStringLiteral("b.xml") << QByteArray("<codelist>\n<game>\n<gameid>AB</gameid>\n</game>\n</codelist>\n")
        << QStringLiteral("line 3");
    QTest::newRow("xml: not UTF-8") << QStringLiteral("c.xml")
                                    << QByteArray("<codelist><name>\xE9t\xE9</name></codelist>")
                                    << QStringLiteral("byte offset 16");
    QTest::newRow("dat: cut short") << QStringLiteral("a.dat") << dat.left(dat.size() - 3)
                                    << QStringLiteral("byte offset");
    QTest::newRow("dat: a record past the end") << QStringLiteral("b.dat") << badOffset
                                                << QStringLiteral("byte offset 272 (0x110)");
    QTest::newRow("dat: a size word that does not match its code")
        << QStringLiteral("c.dat") << badSize << QStringLiteral("byte offset %1").arg(firstCode);
    QTest::newRow("dct: a code of half a pair") << QStringLiteral("a.dct") << QByteArray("AR 1 0200000000 ;short\n")
                                                << QStringLiteral("line 1");
    QTest::newRow("dct: an unknown line") << QStringLiteral("b.dct")
                                          << QByteArray("Serial=NTR-AAAE-USA\nhello\n") << QStringLiteral("line 2");
}

void TestCheatFiles::brokenFilesAreRefusedAndLeftUntouched()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(name);
    QVERIFY(WriteFile(path, bytes));
    const TCheatFileUpdate update =
        PutCodeIntoCheatFile(path, Request(QString(), QStringLiteral("Mine"), kMoonJump, QStringLiteral("AAAE")));
    QVERIFY2(update.Error.contains(error), qPrintable(update.Error));
    QVERIFY(update.Error.contains(path));
    QCOMPARE(ReadAll(path), bytes);
}

void TestCheatFiles::limitsAreRefusedWithTheLimitNamed_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("error");
    QTest::newRow("mch: a name over 127 bytes") << int(TCheatFormat::Mch) << QString() << QString(128, QLatin1Char('n'))
                                                << 2 << QStringLiteral("127 bytes");
    QTest::newRow("mch: a folder over 127 bytes")
        << int(TCheatFormat::Mch) << QString(130, QLatin1Char('f')) << QStringLiteral("x") << 2
        << QStringLiteral("127 bytes");
    QTest::newRow("dct: 1025 code lines") << int(TCheatFormat::Dct) << QString() << QStringLiteral("x") << 2050
                                          << QStringLiteral("at most 1024");
    QTest::newRow("dct: a name over 1023 bytes")
        << int(TCheatFormat::Dct) << QString() << QString(1024, QLatin1Char('n')) << 2 << QStringLiteral("1023 bytes");
    QTest::newRow("dct: folders") << int(TCheatFormat::Dct) << QStringLiteral("Speed") << QStringLiteral("x") << 2
                                  << QStringLiteral("no folders");
    QTest::newRow("xml: two versions of a game and no CRC")
        << int(TCheatFormat::CheatsXml) << QString() << QStringLiteral("x") << 2 << QStringLiteral("2 games have the ID VNDE");
    QTest::newRow("any: an odd number of words") << int(TCheatFormat::CheatsXml) << QString() << QStringLiteral("x")
                                                 << 3 << QStringLiteral("even number of words");
}

void TestCheatFiles::limitsAreRefusedWithTheLimitNamed()
{
    QFETCH(int, format);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(int, words);
    QFETCH(QString, error);
    QByteArray bytes;
    if (error.contains(QLatin1String("games have the ID")))
        bytes = "<codelist>\n<game><gameid>VNDE 00000001</gameid></game>\n<game><gameid>VNDE 00000002</gameid></game>\n"
                "</codelist>\n";
    const TCheatFile file = Read(bytes, TCheatFormat(format));
    TCheatCodeRequest request = Request(folder, name, std::vector<std::uint32_t>(std::size_t(words), 0x02000000u));
    request.Crc.reset();
    const TCheatPutResult put = PutCheatCode(file, request);
    QVERIFY(!put.Bytes);
    QVERIFY2(put.Error.Message.contains(error), qPrintable(put.Error.Message));
}

void TestCheatFiles::romHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("crc");
    QTest::addColumn<QString>("error");
    // The CRCs: zlib's CRC-32 of the 512 bytes, inverted.
    QTest::newRow("header only") << cheatfixtures::RomHeader("VENDRELTEST", "VNDE") << QStringLiteral("VNDE")
                                 << QStringLiteral("VENDRELTEST") << qint64(kTestCrc) << QString();
    QTest::newRow("only the first 512 bytes count")
        << cheatfixtures::RomHeader("VENDRELTEST", "VNDE") + QByteArray(1000, '\x55') << QStringLiteral("VNDE")
        << QStringLiteral("VENDRELTEST") << qint64(kTestCrc) << QString();
    QTest::newRow("short") << QByteArray(100, 'A') << QString() << QString() << qint64(0) << QStringLiteral("512");
    QTest::newRow("no game code") << QByteArray(512, '\0') << QString() << QString() << qint64(0)
                                  << QStringLiteral("0x0C");
}

void TestCheatFiles::romHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(qint64, crc);
    QFETCH(QString, error);
    const TRomHeaderResult header = ReadRomHeader(bytes);
    if (!error.isEmpty()) {
        QVERIFY(!header.Header);
        QVERIFY2(header.Error.contains(error), qPrintable(header.Error));
        return;
    }
    QVERIFY(header.Header);
    QCOMPARE(header.Header->Id, id);
    QCOMPARE(header.Header->Title, title);
    QCOMPARE(qint64(header.Header->Crc), crc);
    QCOMPARE(CheatHeaderCrc(QByteArray(512, '\0')), 0x4D558A87u);
}

void TestCheatFiles::fiftyMegabyteDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("games");
    // About 50 MB each: 20,000 games of 50 codes of 8 words in binary,
    // 11,000 games of 40 codes of 6 words in XML.
    QTest::newRow("usrcheat.dat") << QStringLiteral("usrcheat.dat") << 20000;
    QTest::newRow("cheats.xml") << QStringLiteral("cheats.xml") << 11000;
}

void TestCheatFiles::fiftyMegabyteDatabase()
{
    QFETCH(QString, name);
    QFETCH(int, games);
    const bool dat = name.endsWith(QLatin1String(".dat"));
    const int codes = dat ? 50 : 40;
    const int words = dat ? 8 : 6;
    const QByteArray database = dat ? cheatfixtures::UsrCheatDatabase(games, codes, words)
                                    : cheatfixtures::CheatsXmlDatabase(games, codes, words);
    QVERIFY2(database.size() > 50'000'000, qPrintable(QString::number(database.size())));
    const QString path = m_dir.filePath(name);
    QVERIFY(WriteFile(path, database));
    const QString id = QString::fromLatin1(cheatfixtures::GameId(games / 2));
    TCheatFileUpdate update = PutCodeIntoCheatFile(path, Request(QStringLiteral("Folder"), QStringLiteral("Code 7"), kMoonJump, id));
    QVERIFY2(update.Error.isEmpty(), qPrintable(update.Error));
    QVERIFY(update.Replaced);
    update = PutCodeIntoCheatFile(path, Request(QStringLiteral("Mine"), QStringLiteral("Added"), kOtherWords));
    QVERIFY2(update.Error.isEmpty(), qPrintable(update.Error));
    const TCheatFileLoad load = LoadCheatFile(path);
    QVERIFY2(load.File, qPrintable(load.Error));
    QCOMPARE(load.File->Games.size(), std::size_t(games + 1));
    const TCheatGame changed = ReadGameCodes(*load.File, *FindCheatGame(*load.File, id));
    QCOMPARE(changed.Codes.size(), std::size_t(codes));
    QVERIFY(changed.Codes[7].Words == kMoonJump);
    QCOMPARE(changed.Codes[8].Words.size(), std::size_t(words));
    // A game after the changed one, found through the moved index, is as it was.
    const TCheatGame later = ReadGameCodes(*load.File, std::size_t(games - 1));
    QCOMPARE(later.Title, QStringLiteral("Game %1").arg(games - 1));
    QCOMPARE(later.Codes.size(), std::size_t(codes));
    QCOMPARE(later.Codes.back().Words.back(), 0x02000000u + std::uint32_t((words - 1) * 4));
    const TCheatGame added = ReadGameCodes(*load.File, std::size_t(games));
    QCOMPARE(added.Id, QStringLiteral("VNDE"));
    QCOMPARE(added.Codes.size(), std::size_t(1));
    QFile::remove(path);
}

void TestCheatFiles::newFileTakesItsFormatFromItsName()
{
    for (const char* name : {"new.mch", "new.xml", "new.dat", "new.dct"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        const TCheatFileUpdate update = PutCodeIntoCheatFile(path, Request(QString(), QStringLiteral("Mine"), kMoonJump));
        QVERIFY2(update.Error.isEmpty(), qPrintable(update.Error));
        QVERIFY(update.NewFile);
        const std::optional<TCheatFormat> format = DetectCheatFormat(ReadAll(path));
        QVERIFY(format);
        QCOMPARE(*format, *CheatFormatForFileName(path));
    }
    const TCheatFileUpdate unnamed =
        PutCodeIntoCheatFile(m_dir.filePath(QStringLiteral("cheats.txt")), Request(QString(), QStringLiteral("M"), kMoonJump));
    QVERIFY(unnamed.Error.contains(QLatin1String(".mch, .xml, .dat or .dct")));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("cheats.txt"))));
}

QTEST_GUILESS_MAIN(TestCheatFiles)
#include "tst_cheatfiles.moc"
