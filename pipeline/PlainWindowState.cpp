#include "pipeline/PlainWindowState.h"

void TPlainLineSink::ClearLines()
{
    m_lines.clear();
}

void TPlainLineSink::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    auto first = lines.cbegin();
    if (replacesLast && !m_lines.isEmpty())
        m_lines.last() = *first++;
    for (; first != lines.cend(); ++first)
        m_lines.append(*first);
}

QString TPlainLineSink::LinesText() const
{
    return m_lines.join(QLatin1Char('\n'));
}

TPlainWindowState::TPlainWindowState(QObject* parent)
    : QObject(parent)
{
}

void TPlainWindowState::SetCompileEnabled(bool enabled)
{
    m_compileEnabled = enabled;
    emit compileEnabledChanged(enabled);
}
