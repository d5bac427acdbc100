#pragma once

#include "app/ErrorMarks.h"

#include <QObject>

#include <optional>

class QColor;
class QPalette;
class QPlainTextEdit;

// Shows marks on lines of a box: a light red background for an error line, a
// yellow one for a line with warnings only, and the messages as a tooltip
// over the line. A mark stays with its line while lines above it come and go,
// and goes as soon as the line's own text changes.
//
// Marks live with their blocks (as block user data, which neither the undo
// history nor the highlighter touches); only the marks of the lines on
// screen are handed to the box for painting, so that a flood of messages
// costs nothing per keystroke or scroll. The messages stay in one table that
// all marks of a SetMarks share; a block holds where its own are.
class TMarkedLines : public QObject {
    Q_OBJECT

public:
    explicit TMarkedLines(QPlainTextEdit& box);

    // Replaces all marks with those of `messagesByLine` (ordered by line, as
    // TLineMessageReader gives them).
    void SetMarks(TLineMessages messagesByLine);
    void Clear();

    // The mark of a 1-based line, if it has one.
    std::optional<TLineMark> MarkOfLine(int line) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ForgetEditedLines(int position, int charsRemoved, int charsAdded);
    void ShowMarksLater();
    // Never from inside a change of the box's document.
    void ShowMarksOnScreen();

    QPlainTextEdit& m_box;
    bool m_hasMarks = false;
    bool m_handingOver = false;
    bool m_showingPosted = false;
    bool m_shownStale = true;  // the marks handed to the box may be out of date
    int m_shownFirst = -1;     // the lines on screen when they were handed over
    int m_shownLast = -1;
};

// The background of a marked line on this palette's base colour.
QColor MarkBackground(TMarkSeverity severity, const QPalette& palette);
