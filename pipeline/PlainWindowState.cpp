#include "pipeline/PlainWindowState.h"

#include "pipeline/CompilePipeline.h"

#include <QEventLoop>

void TPlainLineSink::ClearLines()
{
    m_lines.clear();
    m_text.clear();
}

void TPlainLineSink::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    auto first = lines.cbegin();
    if (replacesLast && !m_lines.isEmpty()) {
        m_text.chop(m_lines.last().size());
        m_text += *first;
        m_lines.last() = *first++;
    }
    for (; first != lines.cend(); ++first) {
        if (!m_lines.isEmpty())
            m_text += QLatin1Char('\n');
        m_text += *first;
        m_lines.append(*first);
    }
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

void CompileToEnd(TCompilePipeline& pipeline, TPlainWindowState& state)
{
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection connection =
        QObject::connect(&state, &TPlainWindowState::compileEnabledChanged, &loop, [&](bool enabled) {
            if (!enabled)
                return;
            ended = true;
            loop.quit();
        });
    try {
        pipeline.ConvertClick();
    } catch (...) {
        QObject::disconnect(connection);
        throw;
    }
    // A compile that ends inside ConvertClick (a failed check) needs no loop.
    if (!ended)
        loop.exec();
    QObject::disconnect(connection);
}
