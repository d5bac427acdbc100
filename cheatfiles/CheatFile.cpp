#include "cheatfiles/CheatFile.h"

#include "cheatfiles/CheatFormats.h"
#include "cheatfiles/CheatText.h"
#include "cheatfiles/RomHeader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool StartsWithWord(const QByteArray& line, const char* word)
{
    return line.toUpper().startsWith(word);
}

bool IsDctCodeLine(const QByteArray& line)
{
    return line.size() >= 5 && (line.startsWith("AR ") || line.startsWith("DS ") || line.startsWith("BS ")) &&
           (line.at(3) == '0' || line.at(3) == '1') && line.at(4) == ' ';
}

}  // namespace

QString CheatFormatName(TCheatFormat format)
{
    switch (format) {
    case TCheatFormat::Mch:
        return QStringLiteral("melonDS .mch");
    case TCheatFormat::CheatsXml:
        return QStringLiteral("cheats.xml");
    case TCheatFormat::UsrCheat:
        return QStringLiteral("usrcheat.dat");
    case TCheatFormat::Dct:
        return QStringLiteral("DeSmuME .dct");
    }
    return QString();
}

std::optional<TCheatFormat> DetectCheatFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("R4 CheatCode"))
        return TCheatFormat::UsrCheat;
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes.at(start))))
        ++start;
    const QByteArray opening = bytes.mid(start, 9);
    if (opening.startsWith("<?xml") || opening.startsWith("<codelist"))
        return TCheatFormat::CheatsXml;
    for (const TTextLine& line : SplitTextLines(bytes)) {
        const QByteArray text = bytes.mid(line.Begin, line.ContentEnd - line.Begin).trimmed();
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        if ((text.startsWith(';') && text.contains("DeSmuME")) || StartsWithWord(text, "NAME=") ||
            StartsWithWord(text, "SERIAL=") || IsDctCodeLine(text))
            return TCheatFormat::Dct;
        // The keyword and what must follow it, so that a label such as
        // "code_start:" in an assembly file is not taken for one.
        static const QRegularExpression mchLine(QStringLiteral("^(CAT[ \\t]|CODE[ \\t]+[-+]?[0-9]|ROOT$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (mchLine.match(QString::fromLatin1(text)).hasMatch())
            return TCheatFormat::Mch;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TCheatFormat> CheatFormatForFileName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("mch"))
        return TCheatFormat::Mch;
    if (suffix == QLatin1String("xml"))
        return TCheatFormat::CheatsXml;
    if (suffix == QLatin1String("dat"))
        return TCheatFormat::UsrCheat;
    if (suffix == QLatin1String("dct"))
        return TCheatFormat::Dct;
    return std::nullopt;
}

TCheatReadResult ReadCheatFile(const QByteArray& bytes, std::optional<TCheatFormat> emptyAs)
{
    std::optional<TCheatFormat> format = DetectCheatFormat(bytes);
    if (!format && bytes.trimmed().isEmpty())
        format = emptyAs;
    if (!format) {
        if (bytes.trimmed().isEmpty())
            return ReadError(QStringLiteral("the file is empty, so its format is not known"));
        return ReadError(QStringLiteral("not a cheat file: neither a melonDS .mch, a cheats.xml, a usrcheat.dat "
                                        "nor a DeSmuME .dct"));
    }
    switch (*format) {
    case TCheatFormat::Mch:
        return ReadMchFile(bytes);
    case TCheatFormat::CheatsXml:
        return ReadCheatsXmlFile(bytes.trimmed().isEmpty() ? NewCheatsXmlFile() : bytes);
    case TCheatFormat::UsrCheat:
        return ReadUsrCheatFile(bytes.isEmpty() ? NewUsrCheatFile() : bytes);
    case TCheatFormat::Dct:
        return ReadDctFile(bytes);
    }
    return ReadError(QStringLiteral("unknown format"));
}

TCheatGame ReadGameCodes(const TCheatFile& file, std::size_t game)
{
    if (file.Format == TCheatFormat::UsrCheat)
        return ReadUsrCheatGame(file, game);
    return file.Games.at(game);
}

std::optional<std::size_t> FindCheatGame(const TCheatFile& file, const QString& id, std::optional<std::uint32_t> crc)
{
    // A file of one game without an ID (.mch; a .dct without Serial=) holds it.
    if (file.Format == TCheatFormat::Mch || (file.Format == TCheatFormat::Dct && file.Games.front().Id.isEmpty()))
        return file.Games.empty() ? std::nullopt : std::optional<std::size_t>(0);
    for (std::size_t i = 0; i < file.Games.size(); ++i) {
        const TCheatGame& game = file.Games[i];
        if (game.Id.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        if (crc && game.Crc && *game.Crc != *crc)
            continue;
        return i;
    }
    return std::nullopt;
}

const TCheatCode* FindCode(const TCheatGame& game, const QString& folder, const QString& name)
{
    for (const TCheatCode& code : game.Codes)
        if (code.Folder == folder && code.Name == name)
            return &code;
    return nullptr;
}

const TCheatFolder* FindFolder(const TCheatGame& game, const QString& folder)
{
    for (const TCheatFolder& candidate : game.Folders)
        if (candidate.Name == folder)
            return &candidate;
    return nullptr;
}

QByteArray TCheatBytes::Joined() const
{
    qsizetype size = 0;
    for (const QByteArray& piece : Pieces)
        size += piece.size();
    QByteArray joined;
    joined.reserve(size);
    for (const QByteArray& piece : Pieces)
        joined.append(piece);
    return joined;
}

TCheatPutResult PutError(const QString& message)
{
    TCheatPutResult result;
    result.Error.Message = message;
    return result;
}

TCheatReadResult ReadError(const QString& message)
{
    TCheatReadResult result;
    result.Error.Message = message;
    return result;
}

TCheatPutResult PutCheatCode(const TCheatFile& file, const TCheatCodeRequest& request)
{
    if (request.Name.trimmed().isEmpty())
        return PutError(QStringLiteral("a code needs a name"));
    if (request.Name != request.Name.trimmed() || request.Folder != request.Folder.trimmed())
        return PutError(QStringLiteral("a name cannot begin or end with white space"));
    if (!IsOneLine(request.Name) || !IsOneLine(request.Folder) || !IsOneLine(request.Title))
        return PutError(QStringLiteral("a name must fit on one line"));
    if (request.Words.empty() || request.Words.size() % 2 != 0)
        return PutError(QStringLiteral("a code is an even number of words, at least two"));
    if (file.Format != TCheatFormat::Mch && !IsGameId(request.GameId))
        return PutError(QStringLiteral("a game ID is four characters, such as ABCE"));
    if (!request.Crc) {
        // Versions of one game share its ID; only the header CRC tells them apart.
        const auto sameId = std::count_if(file.Games.begin(), file.Games.end(), [&request](const TCheatGame& game) {
            return game.Id.compare(request.GameId, Qt::CaseInsensitive) == 0;
        });
        if (sameId > 1)
            return PutError(QStringLiteral("%1 games have the ID %2; give the ROM (its header CRC) to choose one")
                                .arg(sameId)
                                .arg(request.GameId));
    }
    switch (file.Format) {
    case TCheatFormat::Mch:
        return PutMchCode(file, request);
    case TCheatFormat::CheatsXml:
        return PutCheatsXmlCode(file, request);
    case TCheatFormat::UsrCheat:
        return PutUsrCheatCode(file, request);
    case TCheatFormat::Dct:
        return PutDctCode(file, request);
    }
    return PutError(QStringLiteral("unknown format"));
}
