#include "cli/CliWindowState.h"

#include "cli/LocalBytes.h"
#include "pipeline/AssemblerLines.h"
#include "pipeline/CompilePipeline.h"

#include <QIODevice>

TCliLineSink::TCliLineSink(QIODevice& stream)
    : m_stream(stream)
{
}

void TCliLineSink::SetSourceName(const QString& fileName, int lineCount)
{
    m_fileName = fileName;
    m_lineCount = lineCount;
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

void TCliLineSink::Append(QByteArray& printed, const QString& line) const
{
    printed += EncodeLocalBytes(m_fileName.isEmpty() ? line : AssemblerLineInUserTerms(line, m_fileName, m_lineCount));
    printed += '\n';
}

TCliWindowState::TCliWindowState(QIODevice& errorStream, QObject* parent)
    : TPlainWindowState(parent)
    , m_errorStream(errorStream)
    , m_errorLines(errorStream)
{
}

void TCliWindowState::PrintMessage(const QString& text)
{
    // The assembler's lines so far come first: they led to the message.
    m_errorLines.Flush();
    m_errorStream.write(EncodeLocalBytes(QStringLiteral("vendrel-cli: %1\n").arg(text)));
}

QStringList NoListingReasons(const QStringList& assemblerLines, const QStringList& messages)
{
    QStringList reasons;
    for (const QString& message : messages) {
        if (message != TCompilePipeline::kFailureMessage)
            reasons.append(message);
    }
    bool reportedErrors = false;
    bool mentionsError = false;
    for (const QString& line : assemblerLines) {
        if (!reportedErrors) {
            const std::optional<TAssemblerMessage> message = ReadAssemblerMessage(line.toUtf8());
            reportedErrors = message && message->Severity == svError;
        }
        mentionsError = mentionsError || line.contains(QLatin1String("Error"));
    }
    // The compile lists nothing when the assembler's text holds "Error" anywhere.
    if (reportedErrors)
        reasons.append(QStringLiteral("the assembler reported errors; no listing"));
    else if (mentionsError)
        reasons.append(QStringLiteral("the assembler's messages contain \"Error\"; no listing"));
    if (reasons.isEmpty())
        reasons.append(QStringLiteral("the compile failed; no listing"));
    return reasons;
}
