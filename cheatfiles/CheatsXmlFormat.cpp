// cheats.xml, as Nitro Hax, nds-bootstrap, TWiLight Menu++ and the community
// databases write it:
//   <codelist><name>…</name>
//     <game><name>title</name><gameid>ABCE 1A2B3C4D</gameid>
//       <folder><name>…</name><note>…</note><allowedon>1</allowedon><cheat>…</cheat></folder>
//       <cheat><name>…</name><note>…</note><codes>[on ]XXXXXXXX YYYYYYYY …</codes></cheat>
//     </game>
//   </codelist>
// Positions are characters of the decoded text, which is spliced and encoded
// back to UTF-8: valid UTF-8 comes back byte for byte.

#include "cheatfiles/CheatFormats.h"
#include "cheatfiles/CheatText.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <tuple>
#include <utility>

namespace {

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

// The byte offset of the first byte that is not valid UTF-8, or -1.
qsizetype FirstInvalidUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        const unsigned char lead = data[at];
        int follow = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            value = lead & 0x07u;
        } else {
            return at;
        }
        for (int i = 1; i <= follow; ++i) {
            if (at + i >= size || (data[at + i] & 0xC0u) != 0x80u)
                return at;
            value = (value << 6) | (data[at + i] & 0x3Fu);
        }
        if ((follow == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (follow == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return at;
        at += follow + 1;
    }
    return -1;
}

QString IndentBefore(const QString& text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && (text.at(start - 1) == QLatin1Char(' ') || text.at(start - 1) == QLatin1Char('\t')))
        --start;
    if (start > 0 && text.at(start - 1) != QLatin1Char('\n'))
        return QString();
    return text.mid(start, at - start);
}

QString Escaped(const QString& text)
{
    QString escaped;
    QXmlStreamWriter writer(&escaped);
    writer.writeCharacters(text);
    return escaped;
}

QString Element(const QString& name, const QString& text)
{
    return QStringLiteral("<%1>%2</%1>").arg(name, Escaped(text));
}

bool IsCodesKeyword(QStringView token)
{
    return token == QLatin1String("on") || token == QLatin1String("always_on") || token == QLatin1String("master");
}

QString WordsText(const std::vector<std::uint32_t>& words)
{
    QString text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::fromLatin1(HexWord(words[i]));
    }
    return text;
}

// Where the words of an existing <codes> element lie: after its white space
// and its leading keyword, up to its trailing white space.
std::pair<qsizetype, qsizetype> WordsSpan(const QString& text, const TCheatCode& code)
{
    auto skipSpace = [&text](qsizetype at, qsizetype end) {
        while (at < end && text.at(at).isSpace())
            ++at;
        return at;
    };
    qsizetype begin = skipSpace(code.CodesBegin, code.CodesEnd);
    qsizetype tokenEnd = begin;
    while (tokenEnd < code.CodesEnd && !text.at(tokenEnd).isSpace())
        ++tokenEnd;
    if (IsCodesKeyword(QStringView(text).mid(begin, tokenEnd - begin)))
        begin = skipSpace(tokenEnd, code.CodesEnd);
    qsizetype end = code.CodesEnd;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    return {begin, end};
}

QString CheatXml(const QString& name, const QString& note, bool enabled, const std::vector<std::uint32_t>& words,
                 const QString& indent, const QString& step, const QString& lineBreak)
{
    const QString codes = (enabled ? QStringLiteral("on ") : QString()) + WordsText(words);
    QString text = QStringLiteral("<cheat>") + lineBreak + indent + step + Element(QStringLiteral("name"), name);
    if (!note.isEmpty())
        text += lineBreak + indent + step + Element(QStringLiteral("note"), note);
    text += lineBreak + indent + step + QStringLiteral("<codes>") + codes + QStringLiteral("</codes>");
    return text + lineBreak + indent + QStringLiteral("</cheat>");
}

QString FolderXml(const QString& folder, const QString& cheatName, const std::vector<std::uint32_t>& words,
                  const QString& indent, const QString& step, const QString& lineBreak)
{
    return QStringLiteral("<folder>") + lineBreak + indent + step + Element(QStringLiteral("name"), folder) +
           lineBreak + indent + step + CheatXml(cheatName, QString(), false, words, indent + step, step, lineBreak) +
           lineBreak + indent + QStringLiteral("</folder>");
}

// "ABCE 1A2B3C4D": the ID, then the CRC in hex (absent in some hand-made files).
bool ParseGameId(const QString& text, TCheatGame& game)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 4)
        return false;
    game.Id = trimmed.left(4);
    const QString crc = trimmed.mid(4).trimmed();
    if (crc.isEmpty())
        return true;
    bool ok = false;
    const uint value = crc.toUInt(&ok, 16);
    if (!ok || crc.size() > 8)
        return false;
    game.Crc = value;
    return true;
}

// "[on |always_on |master ]XXXXXXXX YYYYYYYY …"
bool ParseCodes(const QString& text, TCheatCode& code)
{
    qsizetype at = 0;
    for (qsizetype i = 0;; ++i) {
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        if (at == text.size())
            break;
        const qsizetype begin = at;
        while (at < text.size() && !text.at(at).isSpace())
            ++at;
        const QStringView token = QStringView(text).mid(begin, at - begin);
        if (i == 0 && IsCodesKeyword(token)) {
            code.Enabled = token != QLatin1String("master");
            continue;
        }
        bool ok = false;
        const uint word = token.toUInt(&ok, 16);
        if (!ok || token.size() > 8)
            return false;
        code.Words.push_back(word);
    }
    return true;
}

}  // namespace

TCheatReadResult ReadCheatsXmlFile(const QByteArray& bytes)
{
    const qsizetype invalid = FirstInvalidUtf8(bytes);
    if (invalid >= 0)
        return ReadError(QStringLiteral("byte offset %1: not valid UTF-8, which cheats.xml is").arg(invalid));
    TCheatFile file;
    file.Format = TCheatFormat::CheatsXml;
    file.Bytes = bytes;
    const qsizetype bom = bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    file.Text = QString::fromUtf8(bytes.constData() + bom, bytes.size() - bom);
    file.LineBreak = FileLineBreak(bytes);
    const QString& text = file.Text;

    QXmlStreamReader reader(text);
    QStringList stack;
    bool stepKnown = false;
    auto fail = [&reader](const QString& message) {
        return ReadError(QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(message));
    };
    // After a child of a game or a folder: new children go after it.
    auto childEnded = [&file, &stack](qsizetype at) {
        // A child of <codelist> itself (a <date> before the first game) has
        // no game to move on.
        if (stack.isEmpty() || file.Games.empty())
            return;
        TCheatGame& game = file.Games.back();
        if (stack.back() == QLatin1String("game"))
            game.TopInsertAt = at;
        else if (stack.back() == QLatin1String("folder"))
            game.Folders.back().InsertAt = at;
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype here = reader.characterOffset();
        // The reader has read past the '<' of a tag by the time it reports the
        // text before it, so a start tag's position is found from its end.
        const qsizetype tagBegin = token == QXmlStreamReader::StartElement
                                       ? std::max<qsizetype>(text.lastIndexOf(QLatin1Char('<'), here - 1), 0)
                                       : here;
        if (token == QXmlStreamReader::StartDocument) {
            const QString encoding = reader.documentEncoding().toString();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("the file declares the encoding %1; cheats.xml is UTF-8").arg(encoding));
        } else if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            const QString parent = stack.isEmpty() ? QString() : stack.back();
            bool consumed = false;
            if (stack.isEmpty()) {
                if (name != QLatin1String("codelist"))
                    return fail(QStringLiteral("the document is <%1>, not <codelist>").arg(name));
                file.NewGameAt = here;
            } else if (parent == QLatin1String("codelist") && name == QLatin1String("game")) {
                TCheatGame game;
                game.Begin = tagBegin;
                game.Indent = IndentBefore(text, tagBegin);
                game.TopInsertAt = here;
                if (file.Games.empty()) {
                    file.NewGameIndent = game.Indent;
                    file.NewGameIndentKnown = true;
                }
                file.Games.push_back(game);
            } else if (parent == QLatin1String("game") || parent == QLatin1String("folder")) {
                TCheatGame& game = file.Games.back();
                if (parent == QLatin1String("game") && !game.TopIndentKnown) {
                    game.TopIndent = IndentBefore(text, tagBegin);
                    game.TopIndentKnown = true;
                    if (!stepKnown && game.TopIndent.startsWith(game.Indent) && game.TopIndent.size() > game.Indent.size()) {
                        file.IndentStep = game.TopIndent.mid(game.Indent.size());
                        stepKnown = true;
                    }
                }
                if (name == QLatin1String("cheat")) {
                    TCheatCode code;
                    code.Begin = tagBegin;
                    code.Line = int(reader.lineNumber());
                    if (parent == QLatin1String("folder")) {
                        TCheatFolder& folder = game.Folders.back();
                        code.Folder = folder.Name;
                        if (!folder.IndentKnown)
                            folder.Indent = IndentBefore(text, tagBegin);
                        folder.IndentKnown = true;
                    }
                    game.Codes.push_back(code);
                } else if (name == QLatin1String("folder") && parent == QLatin1String("game")) {
                    TCheatFolder folder;
                    folder.InsertAt = here;
                    folder.Header = tagBegin;  // where <folder> starts: its own indent stands before
                    game.Folders.push_back(folder);
                } else if (name == QLatin1String("name")) {
                    const QString value = reader.readElementText();
                    if (parent == QLatin1String("game"))
                        game.Title = value;
                    else
                        game.Folders.back().Name = value;
                    consumed = true;
                } else if (name == QLatin1String("gameid") && parent == QLatin1String("game")) {
                    if (!ParseGameId(reader.readElementText(), game))
                        return fail(QStringLiteral("a <gameid> is four characters and a CRC in hex (ABCE 1A2B3C4D)"));
                    consumed = true;
                } else {
                    reader.skipCurrentElement();
                    consumed = true;
                }
            } else if (parent == QLatin1String("cheat")) {
                TCheatCode& code = file.Games.back().Codes.back();
                if (name == QLatin1String("name")) {
                    code.Name = reader.readElementText();
                } else if (name == QLatin1String("note")) {
                    code.Note = reader.readElementText();
                } else if (name == QLatin1String("codes")) {
                    const bool selfClosing = QStringView(text).left(here).endsWith(QLatin1String("/>"));
                    if (!ParseCodes(reader.readElementText(), code))
                        return fail(QStringLiteral("<codes> holds something that is not a word in hex"));
                    if (!selfClosing && !reader.hasError()) {
                        code.CodesBegin = here;
                        code.CodesEnd = text.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1);
                    }
                } else {
                    reader.skipCurrentElement();
                }
                consumed = true;
            } else {
                reader.skipCurrentElement();
                consumed = true;
            }
            if (consumed) {
                if (reader.hasError())
                    break;
                childEnded(reader.characterOffset());
                if (parent == QLatin1String("codelist"))
                    file.NewGameAt = reader.characterOffset();
            } else {
                stack.append(name);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QString name = stack.takeLast();
            if (name == QLatin1String("cheat")) {
                TCheatGame& game = file.Games.back();
                game.Codes.back().End = here;
                if (stack.back() == QLatin1String("folder"))
                    game.Folders.back().InsertAt = here;
                else
                    game.TopInsertAt = here;
            } else if (name == QLatin1String("folder")) {
                file.Games.back().TopInsertAt = here;
            } else if (name == QLatin1String("game")) {
                file.Games.back().End = here;
                file.NewGameAt = here;
            }
        }
    }
    if (reader.hasError())
        return fail(reader.errorString());
    if (file.NewGameAt < 0)
        return ReadError(QStringLiteral("line 1: no <codelist> element"));
    if (!file.NewGameIndentKnown)
        file.NewGameIndent = file.IndentStep;
    for (TCheatGame& game : file.Games) {
        if (!game.TopIndentKnown)
            game.TopIndent = game.Indent + file.IndentStep;
        for (TCheatFolder& folder : game.Folders)
            if (!folder.IndentKnown)
                folder.Indent = IndentBefore(text, folder.Header) + file.IndentStep;
        for (TCheatCode& code : game.Codes)
            if (code.Name.isEmpty())
                return ReadError(QStringLiteral("line %1: a <cheat> without a <name>").arg(code.Line));
    }
    TCheatReadResult result;
    result.File = std::move(file);
    return result;
}

TCheatPutResult PutCheatsXmlCode(const TCheatFile& file, const TCheatCodeRequest& request)
{
    const QString& text = file.Text;
    const QString lineBreak = QString::fromLatin1(file.LineBreak);
    const QString& step = file.IndentStep;
    qsizetype begin = 0;
    qsizetype end = 0;
    QString replacement;
    bool replaced = false;
    const std::optional<std::size_t> found = FindCheatGame(file, request.GameId, request.Crc);
    if (!found) {
        if (!request.Crc)
            return PutError(QStringLiteral("cheats.xml keys a game by its ID and header CRC: %1 is not in the file, "
                                           "so give its ROM (or CRC) to add it")
                                .arg(request.GameId));
        const QString& indent = file.NewGameIndent;
        const QString inner = indent + step;
        const QString gameId = request.GameId + QLatin1Char(' ') + QString::fromLatin1(HexWord(*request.Crc));
        const QString title = request.Title.isEmpty() ? request.GameId : request.Title;
        replacement = lineBreak + indent + QStringLiteral("<game>") + lineBreak + inner +
                      Element(QStringLiteral("name"), title) + lineBreak + inner +
                      Element(QStringLiteral("gameid"), gameId) + lineBreak + inner +
                      (request.Folder.isEmpty()
                           ? CheatXml(request.Name, QString(), false, request.Words, inner, step, lineBreak)
                           : FolderXml(request.Folder, request.Name, request.Words, inner, step, lineBreak)) +
                      lineBreak + indent + QStringLiteral("</game>");
        begin = end = file.NewGameAt;
    } else {
        const TCheatGame& game = file.Games[*found];
        if (const TCheatCode* old = FindCode(game, request.Folder, request.Name)) {
            if (old->CodesBegin >= 0) {
                // Only the words: what else the file says of the code stays.
                std::tie(begin, end) = WordsSpan(text, *old);
                replacement = WordsText(request.Words);
                if (begin > old->CodesBegin && !text.at(begin - 1).isSpace())
                    replacement.prepend(QLatin1Char(' '));  // after a keyword that stood alone
            } else {
                begin = old->Begin;
                end = old->End;
                replacement = CheatXml(request.Name, old->Note, old->Enabled, request.Words, IndentBefore(text, begin),
                                       step, lineBreak);
            }
            replaced = true;
        } else if (const TCheatFolder* folder = FindFolder(game, request.Folder); folder && !request.Folder.isEmpty()) {
            begin = end = folder->InsertAt;
            replacement = lineBreak + folder->Indent +
                          CheatXml(request.Name, QString(), false, request.Words, folder->Indent, step, lineBreak);
        } else {
            begin = end = game.TopInsertAt;
            replacement = lineBreak + game.TopIndent +
                          (request.Folder.isEmpty()
                               ? CheatXml(request.Name, QString(), false, request.Words, game.TopIndent, step, lineBreak)
                               : FolderXml(request.Folder, request.Name, request.Words, game.TopIndent, step, lineBreak));
        }
    }
    TCheatBytes out;
    out.Pieces = {(file.Bytes.startsWith(kByteOrderMark) ? kByteOrderMark : QByteArray()) +
                      QStringView(text).left(begin).toUtf8(),
                  replacement.toUtf8(), QStringView(text).mid(end).toUtf8()};
    out.CheckedPiece = 1;
    TCheatPutResult result;
    result.Bytes = out;
    result.Replaced = replaced;
    return result;
}

std::optional<QString> CheckCheatsXmlFragment(const QByteArray& fragment)
{
    QXmlStreamReader reader("<codelist>" + fragment + "</codelist>");
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return reader.errorString();
    return std::nullopt;
}

QByteArray NewCheatsXmlFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<codelist>\n</codelist>\n";
}
