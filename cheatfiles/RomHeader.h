#pragma once

// What the cheat files take from a DS ROM: the game ID (the four-character
// game code at 0x0C), the title (the twelve characters at 0x00) and the header
// CRC that usrcheat.dat and cheats.xml key games by: CRC-32 (reflected,
// polynomial 0xEDB88320, started at 0xFFFFFFFF) of the first 512 bytes,
// without the final inversion.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

inline constexpr qsizetype kRomHeaderSize = 512;

struct TRomHeader {
    QString Id;
    QString Title;
    std::uint32_t Crc = 0;
};

struct TRomHeaderResult {
    std::optional<TRomHeader> Header;
    QString Error;
};

// The CRC the cheat databases key a game by, over `header` (its first 512 bytes).
std::uint32_t CheatHeaderCrc(const QByteArray& header);

// `bytes` are the start of a ROM file: at least its 512-byte header.
TRomHeaderResult ReadRomHeader(const QByteArray& bytes);

// A game ID is four printable ASCII characters.
bool IsGameId(const QString& id);
