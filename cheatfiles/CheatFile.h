#pragma once

// The cheat files that engines, loaders and emulators read: melonDS's .mch,
// the cheats.xml of Nitro Hax, nds-bootstrap and TWiLight Menu++, the R4-style
// usrcheat.dat and DeSmuME's .dct. Uses QtCore (QByteArray, QString, and
// QXmlStreamReader/Writer for cheats.xml); no widgets.
//
// Data flow: bytes → ReadCheatFile (format told by content, every byte checked)
// → TCheatFile (games; a game's codes come from ReadGameCodes) → PutCheatCode
// (adds or replaces one code by splicing new bytes in, so that every other byte
// stays as it was) → new bytes → SaveCheatFile (atomic replace).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

enum class TCheatFormat { Mch, CheatsXml, UsrCheat, Dct };

// "melonDS .mch", "cheats.xml", "usrcheat.dat", "DeSmuME .dct".
QString CheatFormatName(TCheatFormat format);

struct TCheatCode {
    QString Name;
    QString Folder;  // empty at the game's top level
    QString Note;
    std::vector<std::uint32_t> Words;
    bool Enabled = false;
    int Line = 0;           // 1-based line of the entry in text formats
    qsizetype Begin = 0;    // the entry: bytes, or characters of the text for cheats.xml
    qsizetype End = 0;
    qsizetype Header = 0;   // usrcheat.dat: the entry's flag word
    // cheats.xml: the characters inside <codes>…</codes>, where a new code's
    // words go so that the rest of the entry (a leading on, always_on or master)
    // stays as the file had it; -1 without such an element.
    qsizetype CodesBegin = -1;
    qsizetype CodesEnd = -1;
};

struct TCheatFolder {
    QString Name;
    qsizetype InsertAt = 0;  // where a new code of this folder goes
    qsizetype Header = 0;    // usrcheat.dat: the folder's flag word (its code count)
    QString Indent;          // cheats.xml: the white space before the folder's codes
    bool IndentKnown = false;
};

struct TCheatGame {
    QString Id;                          // four characters; empty where the format has none (.mch)
    std::optional<std::uint32_t> Crc;    // the header CRC, where the format keys games by it
    QString Title;
    qsizetype Begin = 0;                 // usrcheat.dat: the game's record; cheats.xml: its element
    qsizetype End = 0;
    qsizetype IndexEntry = 0;            // usrcheat.dat: its entry in the index
    // Filled by ReadGameCodes, or at once for the text formats.
    std::vector<TCheatCode> Codes;
    std::vector<TCheatFolder> Folders;
    qsizetype TopInsertAt = -1;          // where a new top-level code goes; -1: a new section is needed
    QString TopIndent;                   // cheats.xml: the white space before the game's children
    bool TopIndentKnown = false;
    QString Indent;                      // cheats.xml: the white space before the game itself
};

struct TCheatFile {
    TCheatFormat Format = TCheatFormat::Mch;
    QByteArray Bytes;               // the file as read
    QString Text;                   // cheats.xml: the decoded text that the positions count in
    QByteArray LineBreak = "\n";    // text formats: the file's own line break
    std::vector<TCheatGame> Games;
    qsizetype NewGameAt = -1;       // where a new game goes (cheats.xml: characters of Text)
    QString NewGameIndent;          // cheats.xml: the white space before a game
    bool NewGameIndentKnown = false;
    QString IndentStep = QStringLiteral("\t");  // cheats.xml: one level of indentation
};

struct TCheatError {
    QString Message;  // names the line or the byte offset
};

struct TCheatReadResult {
    std::optional<TCheatFile> File;  // set exactly when Error is not
    TCheatError Error;
};

// Told by content: "R4 CheatCode" opens a usrcheat.dat, an XML declaration or
// <codelist> a cheats.xml, DeSmuME's heading or code lines a .dct, and CAT,
// CODE or ROOT lines a .mch. Nothing for an empty file or an unknown one.
std::optional<TCheatFormat> DetectCheatFormat(const QByteArray& bytes);

// The format a new (missing or empty) file gets from its name: .mch, .xml,
// .dat, .dct.
std::optional<TCheatFormat> CheatFormatForFileName(const QString& fileName);

// Reads and checks the whole file. `emptyAs` is the format of an empty file.
TCheatReadResult ReadCheatFile(const QByteArray& bytes, std::optional<TCheatFormat> emptyAs = std::nullopt);

// The codes and folders of one game, in file order. For the text formats they
// were read with the file; usrcheat.dat reads them from the game's record.
TCheatGame ReadGameCodes(const TCheatFile& file, std::size_t game);

// The game of the file with this ID (and CRC, where the format keys by it and
// one is given); files of one game (.mch, .dct) hold it whatever the ID.
std::optional<std::size_t> FindCheatGame(const TCheatFile& file, const QString& id,
                                         std::optional<std::uint32_t> crc = std::nullopt);

struct TCheatCodeRequest {
    QString GameId;                    // four characters
    std::optional<std::uint32_t> Crc;  // required for a new game of usrcheat.dat or cheats.xml
    QString Title;                     // for a new game
    QString Folder;                    // empty: the top level
    QString Name;
    std::vector<std::uint32_t> Words;  // an even number of words
};

// A new file, as pieces in file order: copies of what changed, and views of
// the unchanged runs of the old file's bytes (valid while that file lives), so
// that a 50 MB database is not copied in memory to change one code.
struct TCheatBytes {
    TCheatBytes() = default;
    // A whole file, as one piece.
    explicit TCheatBytes(QByteArray whole)
        : Pieces{std::move(whole)}
    {
    }
    std::vector<QByteArray> Pieces;
    int CheckedPiece = -1;  // the changed piece, read back before saving (usrcheat.dat, cheats.xml)
    QByteArray Joined() const;
};

struct TCheatPutResult {
    std::optional<TCheatBytes> Bytes;  // the whole new file
    TCheatError Error;
    bool Replaced = false;            // an existing code of that name was replaced
};

// Adds the code, or replaces the code of that name in that folder, making the
// game and the folder when they are missing. A code or name over a limit of
// the format is refused with the limit named.
TCheatPutResult PutCheatCode(const TCheatFile& file, const TCheatCodeRequest& request);
