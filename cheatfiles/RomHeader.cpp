#include "cheatfiles/RomHeader.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[n] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

bool IsPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

std::uint32_t CheatHeaderCrc(const QByteArray& header)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : header)
        crc = kCrcTable[(crc ^ std::uint8_t(c)) & 0xFFu] ^ (crc >> 8);
    return crc;
}

TRomHeaderResult ReadRomHeader(const QByteArray& bytes)
{
    TRomHeaderResult result;
    if (bytes.size() < kRomHeaderSize) {
        result.Error = QStringLiteral("the ROM header is %1 bytes long; a DS ROM header has %2")
                           .arg(bytes.size())
                           .arg(kRomHeaderSize);
        return result;
    }
    const QByteArray id = bytes.mid(0x0C, 4);
    for (const char c : id) {
        if (!IsPrintableAscii(c)) {
            result.Error = QStringLiteral("the game code at offset 0x0C is not four printable characters");
            return result;
        }
    }
    QByteArray title = bytes.left(12);
    if (const qsizetype end = title.indexOf('\0'); end >= 0)
        title.truncate(end);
    TRomHeader header;
    header.Id = QString::fromLatin1(id);
    header.Title = QString::fromLatin1(title).trimmed();
    header.Crc = CheatHeaderCrc(bytes.left(kRomHeaderSize));
    result.Header = header;
    return result;
}

bool IsGameId(const QString& id)
{
    if (id.size() != 4)
        return false;
    for (const QChar c : id)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    return true;
}
