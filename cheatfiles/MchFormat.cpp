// melonDS's .mch: one game per file (named after the ROM), lines of
//   CAT [0|1] folder     a folder; 1: only one of its codes may be on
//   ROOT                 codes outside any folder follow
//   CODE 0|1 name        a code, off or on
//   DESC text            a note for the code or folder before it
//   XXXXXXXX YYYYYYYY    the code's words
// '#' starts a comment; blank lines are free. See docs/cheat-files.md.

#include "cheatfiles/CheatFormats.h"
#include "cheatfiles/CheatText.h"

namespace {

// melonDS reads a line, its line break included, into 1024 bytes with the
// closing zero, and a name with %127[^\r\n].
constexpr qsizetype kMaxLine = 1023;
constexpr qsizetype kMaxName = 127;

bool KeywordAt(const QByteArray& bytes, qsizetype at, qsizetype end, const char* keyword)
{
    const qsizetype length = qsizetype(qstrlen(keyword));
    return end - at >= length && qstrnicmp(bytes.constData() + at, keyword, std::size_t(length)) == 0;
}

QString TextOf(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    return QString::fromUtf8(bytes.constData() + begin, end - begin);
}

// The trimmed rest of a line from `at`: a name.
QString RestOfLine(const QByteArray& bytes, qsizetype at, qsizetype end)
{
    at = SkipBlanks(bytes, at, end);
    while (end > at && IsBlank(bytes.at(end - 1)))
        --end;
    return TextOf(bytes, at, end);
}

QByteArray WordLines(const std::vector<std::uint32_t>& words, const QByteArray& lineBreak)
{
    QByteArray text;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2)
        text += HexWord(words[i]) + ' ' + HexWord(words[i + 1]) + lineBreak;
    return text;
}

// A new code, on.
QByteArray NewCodeText(const QString& name, const std::vector<std::uint32_t>& words, const QByteArray& lineBreak)
{
    return "CODE 1 " + name.toUtf8() + lineBreak + WordLines(words, lineBreak);
}

// `old`'s entry with new words: its CODE line (the on/off number as written),
// its notes, comments and blank lines stay as they are, and the new words take
// the place of the first of its word lines.
QByteArray EntryWithWords(const QByteArray& bytes, const TCheatCode& old, const std::vector<std::uint32_t>& words,
                          const QByteArray& lineBreak)
{
    const QByteArray entry = bytes.mid(old.Begin, old.End - old.Begin);
    const QByteArray newWords = WordLines(words, lineBreak);
    QByteArray text;
    bool placed = false;
    bool codeLine = true;
    for (const TTextLine& line : SplitTextLines(entry)) {
        const qsizetype at = SkipBlanks(entry, line.Begin, line.ContentEnd);
        const bool wordLine = !codeLine && at != line.ContentEnd && entry.at(at) != '#' &&
                              !KeywordAt(entry, at, line.ContentEnd, "DESC");
        codeLine = false;
        if (!wordLine) {
            text += entry.mid(line.Begin, line.End - line.Begin);
        } else if (!placed) {
            text += newWords;
            placed = true;
        }
    }
    if (!placed) {
        if (!text.endsWith('\n'))
            text += lineBreak;
        text += newWords;
    }
    // A last line without a line break keeps having none.
    if (old.End == bytes.size() && !bytes.endsWith('\n') && text.endsWith(lineBreak))
        text.chop(lineBreak.size());
    return text;
}

// Where text inserted at `at` must start with a line break: after a last line
// that has none.
QByteArray BreakBefore(const QByteArray& bytes, qsizetype at, const QByteArray& lineBreak)
{
    return at > 0 && at == bytes.size() && bytes.at(at - 1) != '\n' ? lineBreak : QByteArray();
}

}  // namespace

TCheatReadResult ReadMchFile(const QByteArray& bytes)
{
    TCheatFile file;
    file.Format = TCheatFormat::Mch;
    file.Bytes = bytes;
    file.LineBreak = FileLineBreak(bytes);
    TCheatGame game;
    bool inSection = false;          // after a CAT or ROOT line
    int folder = -1;                 // index in game.Folders; -1 at the top level
    enum { kNone, kFolder, kCode } last = kNone;
    for (const TTextLine& line : SplitTextLines(bytes)) {
        if (line.End - line.Begin > kMaxLine)
            return ReadError(LineError(line.Number, QStringLiteral("longer than the %1 bytes melonDS reads")
                                                        .arg(kMaxLine)));
        const qsizetype at = SkipBlanks(bytes, line.Begin, line.ContentEnd);
        const qsizetype end = line.ContentEnd;
        if (at == end || bytes.at(at) == '#')
            continue;
        auto extendSection = [&](qsizetype to) {
            if (folder >= 0)
                game.Folders[std::size_t(folder)].InsertAt = to;
            else
                game.TopInsertAt = to;
        };
        if (KeywordAt(bytes, at, end, "ROOT")) {
            inSection = true;
            folder = -1;
            last = kNone;
            game.TopInsertAt = line.End;
        } else if (KeywordAt(bytes, at, end, "CAT")) {
            if (end - at < 4 || !IsBlank(bytes.at(at + 3)) || bytes.mid(at, 3) != "CAT")
                return ReadError(LineError(line.Number, QStringLiteral("malformed CAT line")));
            qsizetype nameAt = at + 4;
            // "CAT 0 name" or "CAT 1 name"; a bare "CAT name" is the older form.
            if (end - at > 5 && bytes.at(at + 3) == ' ' && (bytes.at(at + 4) == '0' || bytes.at(at + 4) == '1') &&
                bytes.at(at + 5) == ' ')
                nameAt = at + 6;
            TCheatFolder newFolder;
            newFolder.Name = RestOfLine(bytes, nameAt, end);
            newFolder.InsertAt = line.End;
            if (newFolder.Name.isEmpty())
                return ReadError(LineError(line.Number, QStringLiteral("a CAT line without a name")));
            game.Folders.push_back(newFolder);
            folder = int(game.Folders.size()) - 1;
            inSection = true;
            last = kFolder;
        } else if (KeywordAt(bytes, at, end, "CODE")) {
            if (bytes.mid(at, 4) != "CODE")
                return ReadError(LineError(line.Number, QStringLiteral("malformed CODE line")));
            if (!inSection)
                return ReadError(LineError(line.Number, QStringLiteral("a CODE line before any CAT or ROOT line")));
            qsizetype p = SkipBlanks(bytes, at + 4, end);
            if (p < end && (bytes.at(p) == '-' || bytes.at(p) == '+'))
                ++p;
            const qsizetype digits = p;
            bool enabled = false;
            while (p < end && bytes.at(p) >= '0' && bytes.at(p) <= '9')
                enabled = enabled || bytes.at(p++) != '0';
            TCheatCode code;
            code.Name = RestOfLine(bytes, p, end);
            if (p == digits || code.Name.isEmpty() || (p < end && !IsBlank(bytes.at(p))))
                return ReadError(LineError(line.Number, QStringLiteral("malformed CODE line (CODE 0|1 name)")));
            code.Enabled = enabled;
            code.Line = line.Number;
            code.Begin = line.Begin;
            code.End = line.End;
            if (folder >= 0)
                code.Folder = game.Folders[std::size_t(folder)].Name;
            game.Codes.push_back(code);
            extendSection(line.End);
            last = kCode;
        } else if (KeywordAt(bytes, at, end, "DESC")) {
            const QString note = RestOfLine(bytes, at + 4, end);
            if (last == kCode) {
                game.Codes.back().Note = note;
                game.Codes.back().End = line.End;
                extendSection(line.End);
            } else if (last == kFolder) {
                game.Folders.back().InsertAt = line.End;
            } else {
                return ReadError(LineError(line.Number, QStringLiteral("a DESC line that belongs to nothing")));
            }
        } else {
            qsizetype p = at;
            std::uint32_t first = 0;
            std::uint32_t second = 0;
            if (!ReadHexWord(bytes, p, end, first) || p == end || !IsBlank(bytes.at(p)) ||
                !ReadHexWord(bytes, p = SkipBlanks(bytes, p, end), end, second) || SkipBlanks(bytes, p, end) != end)
                return ReadError(LineError(line.Number, QStringLiteral("not a code line (XXXXXXXX YYYYYYYY)")));
            if (last != kCode)
                return ReadError(LineError(line.Number, QStringLiteral("a code line outside any CODE")));
            game.Codes.back().Words.push_back(first);
            game.Codes.back().Words.push_back(second);
            game.Codes.back().End = line.End;
            extendSection(line.End);
        }
    }
    file.Games.push_back(game);
    TCheatReadResult result;
    result.File = std::move(file);
    return result;
}

TCheatPutResult PutMchCode(const TCheatFile& file, const TCheatCodeRequest& request)
{
    for (const QString& name : {request.Name, request.Folder}) {
        if (name.toUtf8().size() > kMaxName)
            return PutError(QStringLiteral("the name \"%1\" is longer than the %2 bytes melonDS reads")
                                .arg(name)
                                .arg(kMaxName));
    }
    if (request.Name.startsWith(QLatin1Char('#')) || request.Folder.startsWith(QLatin1Char('#')))
        return PutError(QStringLiteral("a name cannot begin with #, which starts a comment in a .mch file"));
    const QByteArray& bytes = file.Bytes;
    const QByteArray& lineBreak = file.LineBreak;
    const TCheatGame& game = file.Games.front();
    TCheatPutResult result;
    if (const TCheatCode* old = FindCode(game, request.Folder, request.Name)) {
        result.Bytes =
            TCheatBytes(Spliced(bytes, old->Begin, old->End, EntryWithWords(bytes, *old, request.Words, lineBreak)));
        result.Replaced = true;
        return result;
    }
    const QByteArray code = NewCodeText(request.Name, request.Words, lineBreak);
    qsizetype at = -1;
    QByteArray text;
    if (request.Folder.isEmpty() && game.TopInsertAt >= 0) {
        at = game.TopInsertAt;
        text = BreakBefore(bytes, at, lineBreak) + lineBreak + code;
    } else if (const TCheatFolder* folder = FindFolder(game, request.Folder); folder && !request.Folder.isEmpty()) {
        at = folder->InsertAt;
        text = BreakBefore(bytes, at, lineBreak) + lineBreak + code;
    } else {
        // A new section at the end, after a blank line, in melonDS's own layout:
        // the heading, a blank line, the code, a blank line.
        at = bytes.size();
        text = BreakBefore(bytes, at, lineBreak);
        const QByteArray ending = bytes + text;
        if (!ending.trimmed().isEmpty() && !ending.endsWith(lineBreak + lineBreak))
            text += lineBreak;
        text += request.Folder.isEmpty() ? QByteArray("ROOT") : "CAT 0 " + request.Folder.toUtf8();
        text += lineBreak + lineBreak + code + lineBreak;
    }
    result.Bytes = TCheatBytes(Spliced(bytes, at, at, text));
    return result;
}
