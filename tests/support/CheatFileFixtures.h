#pragma once

// Cheat files laid out byte by byte from the formats' definitions (see
// docs/cheat-files.md), independent of Vendrel's writers: large databases for
// the size tests and the benchmark, and ROM headers.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace cheatfixtures {

inline void AppendU32(QByteArray& bytes, std::uint32_t value)
{
    char word[4];
    qToLittleEndian<quint32>(value, word);
    bytes.append(word, 4);
}

inline void AppendString(QByteArray& bytes, const QByteArray& text)
{
    bytes.append(text);
    bytes.append('\0');
}

inline void PadTo4(QByteArray& bytes, qsizetype recordBegin)
{
    while ((bytes.size() - recordBegin) % 4 != 0)
        bytes.append('\0');
}

inline QByteArray GameId(int game)
{
    // Four upper-case letters, distinct for the first 26^4 games.
    QByteArray id(4, 'A');
    for (int i = 3; i >= 0; --i) {
        id[i] = char('A' + game % 26);
        game /= 26;
    }
    return id;
}

// A usrcheat.dat of `games` games, each with one folder of `codesPerGame`
// codes of `wordsPerCode` words, named "Code N"; about `targetBytes` when
// games is chosen from it.
inline QByteArray UsrCheatDatabase(int games, int codesPerGame, int wordsPerCode)
{
    QByteArray header(0x100, '\0');
    header.replace(0, 12, "R4 CheatCode");
    qToLittleEndian<quint32>(0x100, header.data() + 0x0C);
    header.replace(0x10, 13, "Vendrel tests");
    header.replace(0x4C, 4, "\x55\x73\x41\x59");
    header[0x50] = 1;
    QByteArray records;
    QByteArray index;
    const qsizetype recordsStart = 0x100 + qsizetype(games + 1) * 16;
    for (int game = 0; game < games; ++game) {
        const qsizetype begin = records.size();
        index.append(GameId(game));
        AppendU32(index, 0x10000000u + std::uint32_t(game));
        char offset[8];
        qToLittleEndian<quint64>(quint64(recordsStart + begin), offset);
        index.append(offset, 8);
        AppendString(records, "Game " + QByteArray::number(game));
        PadTo4(records, begin);
        AppendU32(records, std::uint32_t(codesPerGame + 1));
        AppendU32(records, 0);
        AppendU32(records, 1);
        for (int i = 0; i < 6; ++i)
            AppendU32(records, 0);
        AppendU32(records, 0x10000000u | std::uint32_t(codesPerGame));
        AppendString(records, "Folder");
        AppendString(records, "");
        PadTo4(records, begin);
        for (int code = 0; code < codesPerGame; ++code) {
            const qsizetype itemBegin = records.size();
            records.append(4, '\0');
            AppendString(records, "Code " + QByteArray::number(code));
            AppendString(records, "");
            PadTo4(records, begin);
            const std::uint32_t stringWords = std::uint32_t(records.size() - itemBegin - 4) / 4;
            qToLittleEndian<quint32>(stringWords + 1 + std::uint32_t(wordsPerCode), records.data() + itemBegin);
            AppendU32(records, std::uint32_t(wordsPerCode));
            for (int word = 0; word < wordsPerCode; ++word)
                AppendU32(records, 0x02000000u + std::uint32_t(word * 4));
        }
    }
    index.append(16, '\0');
    return header + index + records;
}

// A cheats.xml of `games` games, each with one folder of `codesPerGame` codes
// of `wordsPerCode` words, named "Code N", as the community databases lay it
// out; game N has the ID GameId(N) and the CRC 0x10000000 + N.
inline QByteArray CheatsXmlDatabase(int games, int codesPerGame, int wordsPerCode)
{
    QByteArray words;
    for (int word = 0; word < wordsPerCode; ++word)
        words += (word > 0 ? " " : "") + QByteArray::number(0x02000000u + std::uint32_t(word * 4), 16).toUpper();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<codelist>\n\t<name>Vendrel tests</name>\n";
    for (int game = 0; game < games; ++game) {
        xml += "\t<game>\n\t\t<name>Game " + QByteArray::number(game) + "</name>\n\t\t<gameid>" + GameId(game) + ' ' +
               QByteArray::number(0x10000000u + std::uint32_t(game), 16).toUpper() +
               "</gameid>\n\t\t<folder>\n\t\t\t<name>Folder</name>\n";
        for (int code = 0; code < codesPerGame; ++code)
            xml += "\t\t\t<cheat>\n\t\t\t\t<name>Code " + QByteArray::number(code) + "</name>\n\t\t\t\t<codes>" + words +
                   "</codes>\n\t\t\t</cheat>\n";
        xml += "\t\t</folder>\n\t</game>\n";
    }
    return xml + "</codelist>\n";
}

// A DS ROM header: title, game code, and zeros elsewhere.
inline QByteArray RomHeader(const QByteArray& title, const QByteArray& id)
{
    QByteArray header(512, '\0');
    header.replace(0, title.size(), title);
    header.replace(0x0C, 4, id);
    return header;
}

}  // namespace cheatfixtures
