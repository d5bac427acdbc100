// usrcheat.dat, the R4-style database (little-endian throughout):
//   0x000  "R4 CheatCode", then u32 0x100 (the header size)
//   0x010  the database name, 59 bytes, zero-padded
//   0x04C  the text encoding: D5 53 41 59 GBK, F5 53 41 59 Big5,
//          75 53 41 59 Shift JIS, 55 73 41 59 UTF-8
//   0x050  1: the database is on
//   0x100  the index: 16-byte entries (game ID[4], CRC u32, record offset u64),
//          ended by one whose offset is 0
// A game's record runs to the next entry's offset (the last one to the end of
// the file): its title, zero-ended and padded to 4 bytes; u32 item count (low
// 28 bits); eight master-code words; then the items. An item starts with a flag
// word: bit 28 marks a folder (0x11 in the top byte: only one of its codes may
// be on) whose low 24 bits count the codes that follow it; a code's top byte is
// 1 when it is on and its low 24 bits are the number of words to its end. Then
// name and note, each zero-ended, padded to 4 bytes; a code then has a u32 word
// count and its words. See docs/cheat-files.md.

#include "cheatfiles/CheatFormats.h"
#include "cheatfiles/CheatText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

namespace {

const QByteArray kMagic = "R4 CheatCode";
constexpr qsizetype kHeaderSize = 0x100;
constexpr qsizetype kIndexEntrySize = 16;
constexpr qsizetype kEncodingAt = 0x4C;
constexpr std::uint32_t kFolderFlag = 0x10000000u;
constexpr std::uint32_t kSizeMask = 0x00FFFFFFu;
constexpr std::uint32_t kCountMask = 0x0FFFFFFFu;
// Some readers take the item count as 16 bits with flags above it.
constexpr std::uint32_t kMaxItems = 0xFFFFu;

std::uint32_t U32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

std::uint64_t U64(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

void PutU32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

void PutU64(QByteArray& bytes, qsizetype at, std::uint64_t value)
{
    qToLittleEndian<quint64>(value, bytes.data() + at);
}

QByteArray U32Bytes(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    PutU32(bytes, 0, value);
    return bytes;
}

const char* EncodingName(const QByteArray& bytes)
{
    const QByteArray magic = bytes.mid(kEncodingAt, 4);
    if (magic == "\xD5\x53\x41\x59")
        return "GBK";
    if (magic == "\xF5\x53\x41\x59")
        return "Big5";
    if (magic == "\x75\x53\x41\x59")
        return "Shift_JIS";
    return "UTF-8";
}

QString Decoded(const QByteArray& bytes, qsizetype at, qsizetype length)
{
    const char* name = EncodingName(bytes);
    if (qstrcmp(name, "UTF-8") != 0) {
        QStringDecoder decoder(name);
        if (decoder.isValid())
            return decoder.decode(QByteArrayView(bytes.constData() + at, length));
        return QString::fromLatin1(bytes.constData() + at, length);
    }
    return QString::fromUtf8(bytes.constData() + at, length);
}

std::optional<QByteArray> Encoded(const QByteArray& file, const QString& text)
{
    QStringEncoder encoder(EncodingName(file));
    if (!encoder.isValid()) {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return std::nullopt;
        return text.toLatin1();
    }
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

QString OffsetError(qsizetype at, const QString& what)
{
    return QStringLiteral("byte offset %1 (0x%2): %3").arg(at).arg(QString::number(at, 16).toUpper(), what);
}

// Reads one game's record; with `game` set, fills its codes and folders.
class TRecordReader {
public:
    TRecordReader(const QByteArray& bytes, qsizetype begin, qsizetype end)
        : m_bytes(bytes), m_begin(begin), m_end(end)
    {
    }

    // Nothing, or what is wrong.
    std::optional<QString> Read(TCheatGame* game)
    {
        const qsizetype titleEnd = String(m_begin);
        if (titleEnd < 0)
            return OffsetError(m_begin, QStringLiteral("the game's title runs past its record"));
        if (game)
            game->Title = Decoded(m_bytes, m_begin, titleEnd - m_begin);
        qsizetype at = Aligned(titleEnd + 1);
        if (at + 36 > m_end)
            return OffsetError(at, QStringLiteral("the game's record ends inside its item count and master code"));
        const std::uint32_t items = U32(m_bytes, at) & kCountMask;
        at += 36;
        std::uint32_t item = 0;
        while (item < items) {
            if (at + 4 > m_end)
                return OffsetError(at, QStringLiteral("the game's record ends before its item %1 of %2")
                                           .arg(item + 1)
                                           .arg(items));
            const std::uint32_t flags = U32(m_bytes, at);
            std::uint32_t inFolder = 1;
            QString folderName;
            if (flags & kFolderFlag) {
                qsizetype nameEnd = 0;
                qsizetype noteEnd = 0;
                if (!Strings(at + 4, nameEnd, noteEnd))
                    return OffsetError(at, QStringLiteral("a folder's name or note runs past the game's record"));
                folderName = Decoded(m_bytes, at + 4, nameEnd - at - 4);
                inFolder = flags & kSizeMask;
                if (game) {
                    TCheatFolder folder;
                    folder.Name = folderName;
                    folder.Header = at;
                    folder.InsertAt = Aligned(noteEnd + 1);
                    game->Folders.push_back(folder);
                }
                at = Aligned(noteEnd + 1);
                ++item;
            }
            for (std::uint32_t i = 0; i < inFolder; ++i) {
                if (item >= items)
                    return OffsetError(at, QStringLiteral("a folder holds more codes than the game's item count"));
                if (at + 4 > m_end)
                    return OffsetError(at, QStringLiteral("the game's record ends before a code"));
                const std::uint32_t codeFlags = U32(m_bytes, at);
                if (codeFlags & kFolderFlag)
                    return OffsetError(at, QStringLiteral("a folder inside a folder"));
                qsizetype nameEnd = 0;
                qsizetype noteEnd = 0;
                if (!Strings(at + 4, nameEnd, noteEnd))
                    return OffsetError(at, QStringLiteral("a code's name or note runs past the game's record"));
                const qsizetype countAt = Aligned(noteEnd + 1);
                if (countAt + 4 > m_end)
                    return OffsetError(at, QStringLiteral("a code's word count runs past the game's record"));
                const std::uint32_t words = U32(m_bytes, countAt);
                const qsizetype codeEnd = countAt + 4 + qsizetype(words) * 4;
                if (codeEnd > m_end)
                    return OffsetError(countAt, QStringLiteral("the code's %1 words run past the game's record").arg(words));
                if (at + (qsizetype(codeFlags & kSizeMask) + 1) * 4 != codeEnd)
                    return OffsetError(at, QStringLiteral("the code's size word does not match its content"));
                if (game) {
                    TCheatCode code;
                    code.Name = Decoded(m_bytes, at + 4, nameEnd - at - 4);
                    code.Note = Decoded(m_bytes, nameEnd + 1, noteEnd - nameEnd - 1);
                    code.Folder = folderName;
                    code.Enabled = (codeFlags >> 24) != 0;
                    code.Begin = at;
                    code.End = codeEnd;
                    code.Header = at;
                    code.Words.resize(words);
                    for (std::uint32_t w = 0; w < words; ++w)
                        code.Words[w] = U32(m_bytes, countAt + 4 + qsizetype(w) * 4);
                    game->Codes.push_back(std::move(code));
                    if (flags & kFolderFlag)
                        game->Folders.back().InsertAt = codeEnd;
                }
                at = codeEnd;
                ++item;
            }
        }
        if (game)
            game->TopInsertAt = at;
        return std::nullopt;
    }

private:
    qsizetype Aligned(qsizetype at) const
    {
        return m_begin + ((at - m_begin + 3) & ~qsizetype(3));
    }

    // The position of the zero that ends the string at `at`, or -1.
    qsizetype String(qsizetype at) const
    {
        if (at >= m_end)
            return -1;
        const void* zero = std::memchr(m_bytes.constData() + at, 0, std::size_t(m_end - at));
        return zero ? static_cast<const char*>(zero) - m_bytes.constData() : -1;
    }

    bool Strings(qsizetype at, qsizetype& nameEnd, qsizetype& noteEnd) const
    {
        nameEnd = String(at);
        noteEnd = nameEnd < 0 ? -1 : String(nameEnd + 1);
        return noteEnd >= 0;
    }

    const QByteArray& m_bytes;
    qsizetype m_begin;
    qsizetype m_end;
};

qsizetype CountWordAt(const QByteArray& bytes, qsizetype recordBegin)
{
    const qsizetype titleEnd = bytes.indexOf('\0', recordBegin);
    return recordBegin + ((titleEnd + 1 - recordBegin + 3) & ~qsizetype(3));
}

QByteArray Padded(QByteArray strings)
{
    while (strings.size() % 4 != 0)
        strings.append('\0');
    return strings;
}

std::optional<QByteArray> CodeItem(const QByteArray& file, std::uint32_t topByte, const QString& name,
                                   const QString& note, const std::vector<std::uint32_t>& words, QString& error)
{
    const std::optional<QByteArray> encodedName = Encoded(file, name);
    const std::optional<QByteArray> encodedNote = Encoded(file, note);
    if (!encodedName || !encodedNote) {
        error = QStringLiteral("the name \"%1\" cannot be written in the file's encoding (%2)")
                    .arg(name, QString::fromLatin1(EncodingName(file)));
        return std::nullopt;
    }
    const QByteArray strings = Padded(*encodedName + '\0' + *encodedNote + '\0');
    const std::uint64_t size = std::uint64_t(strings.size() / 4) + 1 + words.size();
    if (size > kSizeMask) {
        error = QStringLiteral("the code is %1 words long; a usrcheat.dat entry holds at most %2 words")
                    .arg(words.size())
                    .arg(kSizeMask - 1 - std::uint64_t(strings.size() / 4));
        return std::nullopt;
    }
    QByteArray item = U32Bytes((topByte << 24) | std::uint32_t(size)) + strings + U32Bytes(std::uint32_t(words.size()));
    const qsizetype wordsAt = item.size();
    item.resize(wordsAt + qsizetype(words.size()) * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        PutU32(item, wordsAt + qsizetype(i) * 4, words[i]);
    return item;
}

std::optional<QByteArray> FolderItem(const QByteArray& file, const QString& name, QString& error)
{
    const std::optional<QByteArray> encoded = Encoded(file, name);
    if (!encoded) {
        error = QStringLiteral("the folder name \"%1\" cannot be written in the file's encoding (%2)")
                    .arg(name, QString::fromLatin1(EncodingName(file)));
        return std::nullopt;
    }
    return U32Bytes(kFolderFlag | 1u) + Padded(*encoded + '\0' + '\0');
}

}  // namespace

TCheatReadResult ReadUsrCheatFile(const QByteArray& bytes)
{
    if (!bytes.startsWith(kMagic))
        return ReadError(OffsetError(0, QStringLiteral("no \"R4 CheatCode\" at the start")));
    if (bytes.size() < kHeaderSize + kIndexEntrySize)
        return ReadError(OffsetError(bytes.size(), QStringLiteral("the file ends inside its header or index")));
    TCheatFile file;
    file.Format = TCheatFormat::UsrCheat;
    file.Bytes = bytes;
    qsizetype at = kHeaderSize;
    std::vector<qsizetype> entries;
    for (;; at += kIndexEntrySize) {
        if (at + kIndexEntrySize > bytes.size())
            return ReadError(OffsetError(at, QStringLiteral("the index runs to the end of the file without its end")));
        if (U64(bytes, at + 8) == 0)
            break;
        entries.push_back(at);
    }
    file.NewGameAt = at;
    const qsizetype indexEnd = at + kIndexEntrySize;
    // A record runs to the next one: the offsets must climb within the file.
    std::uint64_t previous = std::uint64_t(indexEnd);
    for (const qsizetype entry : entries) {
        const std::uint64_t begin = U64(bytes, entry + 8);
        if (begin < previous || begin > std::uint64_t(bytes.size()))
            return ReadError(OffsetError(entry, QStringLiteral("the game's record offset %1 is outside the file "
                                                               "or before the previous game's")
                                                    .arg(begin)));
        previous = begin;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t begin = U64(bytes, entries[i] + 8);
        const std::uint64_t end = i + 1 < entries.size() ? U64(bytes, entries[i + 1] + 8) : std::uint64_t(bytes.size());
        TCheatGame game;
        game.Id = QString::fromLatin1(bytes.constData() + entries[i], 4);
        game.Crc = U32(bytes, entries[i] + 4);
        game.IndexEntry = entries[i];
        game.Begin = qsizetype(begin);
        game.End = qsizetype(end);
        TRecordReader reader(bytes, game.Begin, game.End);
        if (const std::optional<QString> error = reader.Read(nullptr))
            return ReadError(*error);
        const qsizetype titleEnd = bytes.indexOf('\0', game.Begin);
        game.Title = Decoded(bytes, game.Begin, titleEnd - game.Begin);
        file.Games.push_back(std::move(game));
    }
    TCheatReadResult result;
    result.File = std::move(file);
    return result;
}

TCheatGame ReadUsrCheatGame(const TCheatFile& file, std::size_t index)
{
    TCheatGame game = file.Games.at(index);
    TRecordReader reader(file.Bytes, game.Begin, game.End);
    reader.Read(&game);
    return game;
}

namespace {

// A run of the old file, without a copy.
QByteArray View(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    return QByteArray::fromRawData(bytes.constData() + begin, end - begin);
}

// The index with every record offset after `after` moved by `delta`.
QByteArray MovedIndex(const TCheatFile& file, qsizetype after, qsizetype delta)
{
    const qsizetype indexBegin = kHeaderSize;
    QByteArray index = file.Bytes.mid(indexBegin, file.NewGameAt + kIndexEntrySize - indexBegin);
    if (delta != 0)
        for (const TCheatGame& game : file.Games)
            if (game.Begin > after)
                PutU64(index, game.IndexEntry - indexBegin + 8, std::uint64_t(game.Begin + delta));
    return index;
}

}  // namespace

TCheatPutResult PutUsrCheatCode(const TCheatFile& file, const TCheatCodeRequest& request)
{
    const QByteArray& bytes = file.Bytes;
    const qsizetype indexEnd = file.NewGameAt + kIndexEntrySize;
    QString error;
    const std::optional<std::size_t> found = FindCheatGame(file, request.GameId, request.Crc);
    TCheatPutResult result;
    TCheatBytes out;
    if (!found) {
        if (!request.Crc)
            return PutError(QStringLiteral("usrcheat.dat keys a game by its ID and header CRC: %1 is not in the file, "
                                           "so give its ROM (or CRC) to add it")
                                .arg(request.GameId));
        const QString title = request.Title.isEmpty() ? request.GameId : request.Title;
        const std::optional<QByteArray> encodedTitle = Encoded(bytes, title);
        if (!encodedTitle)
            return PutError(QStringLiteral("the title \"%1\" cannot be written in the file's encoding").arg(title));
        QByteArray items;
        std::uint32_t count = 1;
        if (!request.Folder.isEmpty()) {
            const std::optional<QByteArray> folder = FolderItem(bytes, request.Folder, error);
            if (!folder)
                return PutError(error);
            items += *folder;
            ++count;
        }
        const std::optional<QByteArray> code = CodeItem(bytes, 0, request.Name, QString(), request.Words, error);
        if (!code)
            return PutError(error);
        items += *code;
        const QByteArray record = Padded(*encodedTitle + '\0') + U32Bytes(count) + U32Bytes(0) + U32Bytes(1) +
                                  QByteArray(24, '\0') + items;
        // The new entry ends the index; every record moves up by its 16 bytes,
        // and the new record goes at the end, on a 4-byte boundary.
        QByteArray index = MovedIndex(file, -1, kIndexEntrySize);
        const qsizetype padding = (4 - (bytes.size() + kIndexEntrySize) % 4) % 4;
        const qsizetype recordAt = bytes.size() + kIndexEntrySize + padding;
        index.insert(index.size() - kIndexEntrySize, request.GameId.toLatin1() + U32Bytes(*request.Crc) +
                                                         QByteArray(8, '\0'));
        PutU64(index, index.size() - 2 * kIndexEntrySize + 8, std::uint64_t(recordAt));
        out.Pieces = {View(bytes, 0, kHeaderSize), index, View(bytes, indexEnd, bytes.size()), QByteArray(padding, '\0'),
                      record};
        out.CheckedPiece = 4;
        result.Bytes = out;
        return result;
    }
    const TCheatGame game = ReadUsrCheatGame(file, *found);
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray replacement;
    std::uint32_t newItems = 0;
    qsizetype folderHeader = -1;
    if (const TCheatCode* old = FindCode(game, request.Folder, request.Name)) {
        const std::optional<QByteArray> code =
            CodeItem(bytes, U32(bytes, old->Header) >> 24, request.Name, old->Note, request.Words, error);
        if (!code)
            return PutError(error);
        begin = old->Begin;
        end = old->End;
        replacement = *code;
        result.Replaced = true;
    } else {
        const std::optional<QByteArray> code = CodeItem(bytes, 0, request.Name, QString(), request.Words, error);
        if (!code)
            return PutError(error);
        const TCheatFolder* folder = request.Folder.isEmpty() ? nullptr : FindFolder(game, request.Folder);
        if (folder) {
            if ((U32(bytes, folder->Header) & kSizeMask) == kSizeMask)
                return PutError(QStringLiteral("the folder holds the most codes a usrcheat.dat folder can (%1)")
                                    .arg(kSizeMask));
            begin = end = folder->InsertAt;
            folderHeader = folder->Header;
            replacement = *code;
            newItems = 1;
        } else {
            begin = end = game.TopInsertAt;
            if (!request.Folder.isEmpty()) {
                const std::optional<QByteArray> newFolder = FolderItem(bytes, request.Folder, error);
                if (!newFolder)
                    return PutError(error);
                replacement = *newFolder;
                newItems = 1;
            }
            replacement += *code;
            newItems += 1;
        }
    }
    const qsizetype countAt = CountWordAt(bytes, game.Begin);
    const std::uint32_t countWord = U32(bytes, countAt);
    if ((countWord & kCountMask) + newItems > kMaxItems)
        return PutError(QStringLiteral("the game holds the most entries a usrcheat.dat game can (%1)").arg(kMaxItems));
    // The game's record, changed; the rest of the file as it was, but for the
    // index's offsets of the records after it.
    QByteArray record = bytes.mid(game.Begin, begin - game.Begin) + replacement + bytes.mid(end, game.End - end);
    PutU32(record, countAt - game.Begin, countWord + newItems);
    if (folderHeader >= 0)
        PutU32(record, folderHeader - game.Begin, U32(bytes, folderHeader) + 1);
    const qsizetype delta = replacement.size() - (end - begin);
    out.Pieces = {View(bytes, 0, kHeaderSize), MovedIndex(file, game.Begin, delta), View(bytes, indexEnd, game.Begin),
                  record, View(bytes, game.End, bytes.size())};
    out.CheckedPiece = 3;
    result.Bytes = out;
    return result;
}

std::optional<QString> CheckUsrCheatRecord(const QByteArray& record)
{
    TRecordReader reader(record, 0, record.size());
    return reader.Read(nullptr);
}

QByteArray NewUsrCheatFile()
{
    QByteArray bytes(kHeaderSize + kIndexEntrySize, '\0');
    bytes.replace(0, kMagic.size(), kMagic);
    PutU32(bytes, 0x0C, std::uint32_t(kHeaderSize));
    bytes.replace(kEncodingAt, 4, "\x55\x73\x41\x59");
    bytes[0x50] = 1;
    return bytes;
}
