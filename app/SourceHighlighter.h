#pragma once

#include "app/SourceSyntax.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

class QPalette;
class QPlainTextEdit;

// The look of each kind of token, from the box's palette: the colours are
// darkened or lightened until they read well on its base colour, so a dark
// theme gets light colours.
QTextCharFormat SourceTokenFormat(TSourceToken token, const QPalette& palette);

// Highlights a box of ARM assembly as SourceSyntax.h reads it. A line's state
// is whether it ends inside a /* */ comment; QSyntaxHighlighter re-reads the
// lines after an edited one only while that state changes, so a keystroke
// costs one line. Follows the box's palette when it changes.
class TSourceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit TSourceHighlighter(QPlainTextEdit& box);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFormats(const QPalette& palette);

    QPlainTextEdit& m_box;
    std::array<QTextCharFormat, stString + 1> m_formats;
};
