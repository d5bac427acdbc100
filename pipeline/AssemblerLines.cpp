#include "pipeline/AssemblerLines.h"

#include <limits>

namespace {

// The user's line that a message about a line of src.s names, and where the
// place "src.s:N" ends in the line.
struct TNamedLine {
    qsizetype placeEnd = 0;
    int userLine = 0;
};

std::optional<TNamedLine> ParseNamedLine(const QByteArray& line, int inputLineCount)
{
    const std::optional<TAssemblerMessage> message = ReadAssemblerMessage(line);
    if (!message)
        return std::nullopt;
    const std::optional<int> userLine = UserLineOf(*message, inputLineCount);
    if (!userLine)
        return std::nullopt;
    return TNamedLine{qsizetype(message->PlaceEnd), *userLine};
}

}  // namespace

std::optional<int> UserLineOf(const TAssemblerMessage& message, int inputLineCount)
{
    if (!NamesLineOf(message, kAssemblerSourceName))
        return std::nullopt;
    const int userLine = *message.Line - kWrapperHeadLines;
    if (userLine < 1 || userLine > inputLineCount)
        return std::nullopt;
    return userLine;
}

std::optional<int> UserLineOfAssemblerLine(QStringView assemblerLine, int inputLineCount)
{
    const std::optional<TNamedLine> named = ParseNamedLine(assemblerLine.toUtf8(), inputLineCount);
    return named ? std::optional<int>(named->userLine) : std::nullopt;
}

QString AssemblerLineInUserTerms(const QString& assemblerLine, const QString& fileName, int inputLineCount)
{
    const QByteArray line = assemblerLine.toUtf8();
    if (const std::optional<TNamedLine> named = ParseNamedLine(line, inputLineCount))
        return fileName + u':' + QString::number(named->userLine) + QString::fromUtf8(line.mid(named->placeEnd));
    const std::optional<TAssemblerMessage> message = ReadAssemblerMessage(line);
    if (message && message->File == kAssemblerSourceName && !message->Line)
        return fileName + QString::fromUtf8(line.mid(qsizetype(message->PlaceEnd)));
    return assemblerLine;
}

int LineCountOf(QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    return breaks >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(breaks) + 1;
}
