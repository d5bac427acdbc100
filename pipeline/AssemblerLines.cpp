#include "pipeline/AssemblerLines.h"

#include <limits>

namespace {

constexpr QStringView kSourceName = u"src.s";
constexpr QStringView kWholeFile = u": ";  // "src.s: Assembler messages:", "src.s: Error: end of file ..."

// The position of the colon after "src.s:N" and the user's line, for a line
// that names one of the user's lines.
struct TNamedLine {
    qsizetype colon = 0;
    int userLine = 0;
};

std::optional<TNamedLine> ParseNamedLine(QStringView line, int inputLineCount)
{
    if (!line.startsWith(kSourceName) || line.size() <= kSourceName.size() || line[kSourceName.size()] != u':')
        return std::nullopt;
    const qsizetype digitsStart = kSourceName.size() + 1;
    const qsizetype colon = line.indexOf(u':', digitsStart);
    if (colon <= digitsStart)
        return std::nullopt;
    const QStringView digits = line.mid(digitsStart, colon - digitsStart);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int sourceLine = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int userLine = sourceLine - kWrapperHeadLines;
    if (userLine < 1 || userLine > inputLineCount)
        return std::nullopt;
    return TNamedLine{colon, userLine};
}

}  // namespace

std::optional<int> UserLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount)
{
    const std::optional<TNamedLine> named = ParseNamedLine(assemblerLine, inputLineCount);
    return named ? std::optional<int>(named->userLine) : std::nullopt;
}

QString AssemblerLineInUserTerms(const QString& assemblerLine, const QString& fileName, int inputLineCount)
{
    const QStringView line(assemblerLine);
    if (const std::optional<TNamedLine> named = ParseNamedLine(line, inputLineCount))
        return fileName + u':' + QString::number(named->userLine) + line.mid(named->colon).toString();
    if (line.startsWith(kSourceName) && line.mid(kSourceName.size()).startsWith(kWholeFile))
        return fileName + line.mid(kSourceName.size()).toString();
    return assemblerLine;
}

int LineCountOf(QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    return breaks >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(breaks) + 1;
}
