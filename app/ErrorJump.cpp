#include "app/ErrorJump.h"

#include <QString>

std::optional<int> InputLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount)
{
    static constexpr QStringView kPrefix = u"src.s:";
    if (!assemblerLine.startsWith(kPrefix))
        return std::nullopt;
    const QStringView rest = assemblerLine.mid(kPrefix.size());
    const qsizetype colon = rest.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QStringView digits = rest.left(colon);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int sourceLine = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int inputLine = sourceLine - kWrapperHeadLines;
    if (inputLine < 1 || inputLine > inputLineCount)
        return std::nullopt;
    return inputLine;
}
