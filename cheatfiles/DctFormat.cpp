// DeSmuME's .dct: one game per file (named after the ROM):
//   ; DeSmuME cheats file. VERSION 2.000
//   Name=title
//   Serial=NTR-ABCE-USA
//
//   ; cheats list
//   AR 1 XXXXXXXXYYYYYYYY,XXXXXXXXYYYYYYYY ;name
// A code line is its type (AR Action Replay, DS DeSmuME's own, BS
// CodeBreaker), 0 or 1 for off or on, the words as pairs of eight hex digits
// and, after the first ';', its name. ';' starts a comment line. There are no
// folders. See docs/cheat-files.md.

#include "cheatfiles/CheatFormats.h"
#include "cheatfiles/CheatText.h"

#include <QStringList>

namespace {

// DeSmuME keeps 1024 code lines and a 1024-byte description with its zero.
constexpr std::size_t kMaxCodeLines = 1024;
constexpr qsizetype kMaxDescription = 1023;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QString IdOfSerial(const QString& serial)
{
    const QStringList parts = serial.split(QLatin1Char('-'));
    if (parts.size() >= 2 && parts.at(1).size() == 4)
        return parts.at(1);
    return serial.size() == 4 ? serial : QString();
}

QString RegionOf(const QString& id)
{
    switch (id.at(3).toLatin1()) {
    case 'E':
        return QStringLiteral("USA");
    case 'P':
        return QStringLiteral("EUR");
    case 'J':
        return QStringLiteral("JPN");
    case 'K':
        return QStringLiteral("KOR");
    default:
        return QStringLiteral("INT");
    }
}

QByteArray CodeLine(bool enabled, const std::vector<std::uint32_t>& words, const QString& name)
{
    QByteArray line = enabled ? "AR 1 " : "AR 0 ";
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        if (i > 0)
            line += ',';
        line += HexWord(words[i]) + HexWord(words[i + 1]);
    }
    return line + " ;" + name.toUtf8();
}

}  // namespace

TCheatReadResult ReadDctFile(const QByteArray& bytes)
{
    TCheatFile file;
    file.Format = TCheatFormat::Dct;
    file.Bytes = bytes;
    file.LineBreak = FileLineBreak(bytes);
    TCheatGame game;
    game.TopInsertAt = -1;
    qsizetype afterLast = bytes.size();
    for (const TTextLine& line : SplitTextLines(bytes)) {
        qsizetype end = line.ContentEnd;
        while (end > line.Begin && QChar::isSpace(uchar(bytes.at(end - 1))))
            --end;
        const QByteArray text = bytes.mid(line.Begin, end - line.Begin);
        if (text.isEmpty() || text.startsWith(';'))
            continue;
        const QByteArray upper = text.toUpper();
        if (upper.startsWith("NAME=")) {
            game.Title = QString::fromUtf8(text.mid(5));
            continue;
        }
        if (upper.startsWith("SERIAL=")) {
            game.Id = IdOfSerial(QString::fromLatin1(text.mid(7)).trimmed());
            continue;
        }
        if (!(text.startsWith("AR") || text.startsWith("DS") || text.startsWith("BS")) || text.size() < 5)
            return ReadError(LineError(line.Number, QStringLiteral("not a DeSmuME cheat line (AR 0|1 codes ;name)")));
        const qsizetype semicolon = text.indexOf(';');
        const QByteArray codes = text.mid(5, semicolon < 0 ? -1 : semicolon - 5);
        QByteArray digits;
        for (const char c : codes)
            if (IsHex(c))
                digits += c;
        if (digits.isEmpty() || digits.size() % 16 != 0)
            return ReadError(LineError(line.Number, QStringLiteral("the codes are not pairs of eight hex digits")));
        TCheatCode code;
        for (qsizetype i = 0; i < digits.size(); i += 8)
            code.Words.push_back(digits.mid(i, 8).toUInt(nullptr, 16));
        if (code.Words.size() / 2 > kMaxCodeLines)
            return ReadError(LineError(line.Number, QStringLiteral("more than the %1 code lines DeSmuME reads")
                                                        .arg(kMaxCodeLines)));
        code.Enabled = text.at(3) != '0';
        if (semicolon >= 0)
            code.Name = QString::fromUtf8(text.mid(semicolon + 1));
        code.Line = line.Number;
        code.Begin = line.Begin;
        code.End = line.ContentEnd;
        game.Codes.push_back(code);
        afterLast = line.End;
        game.TopInsertAt = line.End;
    }
    if (game.TopInsertAt < 0)
        game.TopInsertAt = afterLast;
    file.Games.push_back(game);
    TCheatReadResult result;
    result.File = std::move(file);
    return result;
}

TCheatPutResult PutDctCode(const TCheatFile& file, const TCheatCodeRequest& request)
{
    const TCheatGame& game = file.Games.front();
    if (!game.Id.isEmpty() && game.Id.compare(request.GameId, Qt::CaseInsensitive) != 0)
        return PutError(QStringLiteral("the file holds the codes of game %1, not %2").arg(game.Id, request.GameId));
    if (!request.Folder.isEmpty())
        return PutError(QStringLiteral("a DeSmuME .dct file has no folders"));
    if (request.Words.size() / 2 > kMaxCodeLines)
        return PutError(QStringLiteral("the code has %1 lines; DeSmuME reads at most %2")
                            .arg(request.Words.size() / 2)
                            .arg(kMaxCodeLines));
    if (request.Name.toUtf8().size() > kMaxDescription)
        return PutError(QStringLiteral("the name is longer than the %1 bytes DeSmuME reads").arg(kMaxDescription));
    const QByteArray& bytes = file.Bytes;
    const QByteArray& lineBreak = file.LineBreak;
    TCheatPutResult result;
    if (const TCheatCode* old = FindCode(game, QString(), request.Name)) {
        const QByteArray line = CodeLine(old->Enabled, request.Words, request.Name);
        result.Bytes = TCheatBytes(Spliced(bytes, old->Begin, old->End, line));
        result.Replaced = true;
        return result;
    }
    const QByteArray line = CodeLine(true, request.Words, request.Name) + lineBreak;
    if (bytes.trimmed().isEmpty()) {
        const QString title = request.Title.isEmpty() ? request.GameId : request.Title;
        const QByteArray serial = "NTR-" + request.GameId.toLatin1() + '-' + RegionOf(request.GameId).toLatin1();
        result.Bytes = TCheatBytes("; DeSmuME cheats file. VERSION 2.000" + lineBreak + "Name=" + title.toUtf8() +
                                   lineBreak + "Serial=" + serial + lineBreak + lineBreak + "; cheats list" + lineBreak +
                                   line + lineBreak);
        return result;
    }
    const qsizetype at = game.TopInsertAt;
    const QByteArray breakBefore = at == bytes.size() && !bytes.endsWith('\n') ? lineBreak : QByteArray();
    result.Bytes = TCheatBytes(Spliced(bytes, at, at, breakBefore + line));
    return result;
}
