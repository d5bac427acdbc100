#include "app/MarkedLines.h"

#include "app/ColorMix.h"

#include <QHelpEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QToolTip>

#include <memory>
#include <utility>

namespace {

class TMarkData : public QTextBlockUserData {
public:
    // The line's messages are `count` entries of `table` from `first` on.
    TMarkData(std::shared_ptr<const TLineMessages> table, std::size_t first, std::size_t count,
              TMarkSeverity severity, int revision)
        : m_table(std::move(table))
        , m_first(first)
        , m_count(count)
        , m_severity(severity)
        , m_revision(revision)
    {
    }
    TMarkSeverity Severity() const { return m_severity; }
    QStringList Messages() const
    {
        QStringList messages;
        messages.reserve(qsizetype(m_count));
        for (std::size_t i = m_first; i < m_first + m_count; ++i)
            messages << m_table->Text(m_table->Entries()[i]);
        return messages;
    }
    TLineMark Mark() const { return {m_severity, Messages()}; }
    // The line's revision when it was marked. Rehighlighting reports a line
    // as changed too; only an edit of its text gives it a new revision.
    int Revision() const { return m_revision; }

private:
    std::shared_ptr<const TLineMessages> m_table;
    std::size_t m_first;
    std::size_t m_count;
    TMarkSeverity m_severity;
    int m_revision;
};

const TMarkData* MarkData(const QTextBlock& block)
{
    return dynamic_cast<const TMarkData*>(block.userData());
}

}  // namespace

QColor MarkBackground(TMarkSeverity severity, const QPalette& palette)
{
    // Light red and yellow on a light base; on a dark one, dark tints of the
    // same, so that light text stays readable on them.
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const bool darkBase = base.lightnessF() < 0.5;
    if (severity == msError)
        return Mix(base, QColor(255, 0, 0), darkBase ? 0.3 : 0.22);
    return Mix(base, QColor(255, 230, 0), darkBase ? 0.25 : 0.45);
}

TMarkedLines::TMarkedLines(QPlainTextEdit& box)
    : m_box(box)
{
    connect(m_box.document(), &QTextDocument::contentsChange, this, &TMarkedLines::ForgetEditedLines);
    // Scrolling, typing and resizing all end in an update request. The box
    // also asks for updates in the middle of a change of its document (while
    // clear() has set the document's cursors aside, for one), and the cursors
    // of selections handed over then would be lost to the document and freed
    // under it: the marks are handed over once the change is done.
    connect(&m_box, &QPlainTextEdit::updateRequest, this, &TMarkedLines::ShowMarksLater);
    m_box.viewport()->installEventFilter(this);
}

void TMarkedLines::SetMarks(TLineMessages messagesByLine)
{
    Clear();
    const auto table = std::make_shared<const TLineMessages>(std::move(messagesByLine));
    const std::vector<TLineMessages::TEntry>& entries = table->Entries();
    QTextBlock block = m_box.document()->firstBlock();
    int line = 1;
    for (std::size_t first = 0; first < entries.size();) {
        // A line's messages, in the order printed; any error makes it an error line.
        const int markedLine = entries[first].line;
        std::size_t end = first;
        TMarkSeverity severity = msWarning;
        for (; end < entries.size() && entries[end].line == markedLine; ++end) {
            if (entries[end].severity == msError)
                severity = msError;
        }
        while (block.isValid() && line < markedLine) {
            block = block.next();
            ++line;
        }
        if (!block.isValid())
            break;
        // The block owns it.
        block.setUserData(new TMarkData(table, first, end - first, severity, block.revision()));
        m_hasMarks = true;
        first = end;
    }
    m_shownStale = true;
    ShowMarksOnScreen();
}

void TMarkedLines::Clear()
{
    if (m_hasMarks) {
        for (QTextBlock block = m_box.document()->firstBlock(); block.isValid(); block = block.next()) {
            if (block.userData() != nullptr)
                block.setUserData(nullptr);
        }
        m_hasMarks = false;
    }
    m_shownStale = true;
    ShowMarksOnScreen();
}

std::optional<TLineMark> TMarkedLines::MarkOfLine(int line) const
{
    if (const TMarkData* data = MarkData(m_box.document()->findBlockByNumber(line - 1)))
        return data->Mark();
    return std::nullopt;
}

void TMarkedLines::ForgetEditedLines(int position, int /*charsRemoved*/, int charsAdded)
{
    if (!m_hasMarks)
        return;
    QTextDocument* document = m_box.document();
    const QTextBlock last = document->findBlock(position + charsAdded);
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        const TMarkData* data = MarkData(block);
        if (data != nullptr && data->Revision() != block.revision())
            block.setUserData(nullptr);
        if (block == last)
            break;
    }
    // Lines may have moved on screen; the layout is not up to date yet, so the
    // marks are handed over again with the update request that follows.
    m_shownStale = true;
}

void TMarkedLines::ShowMarksLater()
{
    if (m_showingPosted)
        return;
    m_showingPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showingPosted = false;
            ShowMarksOnScreen();
        },
        Qt::QueuedConnection);
}

void TMarkedLines::ShowMarksOnScreen()
{
    // Handing the box selections makes it ask for an update at once, while
    // its layout may still be settling.
    if (m_handingOver)
        return;
    const QScopedValueRollback handingOver(m_handingOver, true);
    if (!m_hasMarks) {
        if (!m_box.extraSelections().isEmpty())
            m_box.setExtraSelections({});
        return;
    }
    const QTextBlock first = m_box.cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = m_box.cursorForPosition(QPoint(0, m_box.viewport()->height())).block();
    if (!m_shownStale && first.blockNumber() == m_shownFirst && last.blockNumber() == m_shownLast)
        return;
    m_shownStale = false;
    m_shownFirst = first.blockNumber();
    m_shownLast = last.blockNumber();

    const QPalette palette = m_box.palette();
    QList<QTextEdit::ExtraSelection> selections;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const TMarkData* data = MarkData(block)) {
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(block);
            selection.format.setBackground(MarkBackground(data->Severity(), palette));
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
            selections.append(selection);
        }
        if (block == last)
            break;
    }
    m_box.setExtraSelections(selections);
}

bool TMarkedLines::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box.viewport() && event->type() == QEvent::ToolTip && m_hasMarks) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QTextBlock block = m_box.cursorForPosition(help->pos()).block();
        const TMarkData* data = MarkData(block);
        if (data != nullptr) {
            QTextCursor end(block);
            end.movePosition(QTextCursor::EndOfBlock);
            const int top = m_box.cursorRect(QTextCursor(block)).top();
            const int bottom = m_box.cursorRect(end).bottom();
            // cursorForPosition() also answers for the blank below the last line.
            if (help->pos().y() >= top && help->pos().y() <= bottom) {
                const QRect line(0, top, m_box.viewport()->width(), bottom - top + 1);
                // Rich text, which the tooltip wraps at a readable width; one
                // message per paragraph.
                QString text;
                for (const QString& message : data->Messages())
                    text += Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal);
                QToolTip::showText(help->globalPos(), text, m_box.viewport(), line);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
