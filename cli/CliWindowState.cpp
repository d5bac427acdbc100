#include "cli/CliWindowState.h"

#include <QIODevice>

TCliLineSink::TCliLineSink(QIODevice& stream)
    : m_stream(stream)
{
}

void TCliLineSink::ClearLines()
{
    TPlainLineSink::ClearLines();
    m_holding = false;
}

void TCliLineSink::ApplyLines(const QStringList& lines, bool replacesLast)
{
    if (lines.isEmpty())
        return;
    // One write per batch, not per line.
    QByteArray printed;
    // Not replaced: the line held back was whole after all.
    if (m_holding && !replacesLast)
        Append(printed, Lines().last());
    TPlainLineSink::ApplyLines(lines, replacesLast);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        Append(printed, lines.at(i));
    m_holding = true;
    if (!printed.isEmpty())
        m_stream.write(printed);
}

void TCliLineSink::Flush()
{
    if (m_holding) {
        QByteArray printed;
        Append(printed, Lines().last());
        m_stream.write(printed);
    }
    m_holding = false;
}

void TCliLineSink::Append(QByteArray& printed, const QString& line)
{
    printed += line.toLocal8Bit();
    printed += '\n';
}

TCliWindowState::TCliWindowState(QIODevice& errorStream, QObject* parent)
    : TPlainWindowState(parent)
    , m_errorStream(errorStream)
    , m_errorLines(errorStream)
{
}

void TCliWindowState::ShowErrorMessage(const QString& text)
{
    TPlainWindowState::ShowErrorMessage(text);
    PrintMessage(text);
}

void TCliWindowState::PrintMessage(const QString& text)
{
    // The assembler's lines so far come first: they led to the message.
    m_errorLines.Flush();
    m_errorStream.write(QStringLiteral("vendrel-cli: %1\n").arg(text).toLocal8Bit());
}
