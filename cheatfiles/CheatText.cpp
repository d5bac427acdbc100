#include "cheatfiles/CheatText.h"

std::vector<TTextLine> SplitTextLines(const QByteArray& bytes)
{
    std::vector<TTextLine> lines;
    qsizetype at = 0;
    int number = 1;
    while (at < bytes.size()) {
        TTextLine line;
        line.Begin = at;
        line.Number = number++;
        qsizetype newline = bytes.indexOf('\n', at);
        if (newline < 0) {
            line.ContentEnd = line.End = bytes.size();
        } else {
            line.End = newline + 1;
            line.ContentEnd = newline > at && bytes.at(newline - 1) == '\r' ? newline - 1 : newline;
        }
        lines.push_back(line);
        at = line.End;
    }
    return lines;
}

QByteArray FileLineBreak(const QByteArray& bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes.at(newline - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

bool ReadHexWord(const QByteArray& bytes, qsizetype& at, qsizetype end, std::uint32_t& word)
{
    word = 0;
    qsizetype digits = 0;
    while (at < end) {
        const char c = bytes.at(at);
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        if (value < 0)
            break;
        if (++digits > 8)
            return false;
        word = (word << 4) | std::uint32_t(value);
        ++at;
    }
    return digits > 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

qsizetype SkipBlanks(const QByteArray& bytes, qsizetype at, qsizetype end)
{
    while (at < end && IsBlank(bytes.at(at)))
        ++at;
    return at;
}

QByteArray HexWord(std::uint32_t word)
{
    return QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
}

bool IsOneLine(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

QByteArray Spliced(const QByteArray& bytes, qsizetype begin, qsizetype end, const QByteArray& replacement)
{
    QByteArray result;
    result.reserve(bytes.size() - (end - begin) + replacement.size());
    result.append(bytes.constData(), begin);
    result.append(replacement);
    result.append(bytes.constData() + end, bytes.size() - end);
    return result;
}

QString LineError(int line, const QString& what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}
