#pragma once

#include <QString>
#include <QStringList>

// Where captured console lines go (the error box in the window, stderr in the
// command-line front end). Lines arrive in batches, in the order the program
// printed them. A batch may start by completing the partial line that the
// previous batch ended with; the partial line is then replaced in place.
class TLineSink {
public:
    virtual ~TLineSink() = default;

    virtual void ClearLines() = 0;

    // Appends `lines` in order. With `replacesLast` set, the first of them takes
    // the place of the current last line, which was shown as a partial line.
    virtual void ApplyLines(const QStringList& lines, bool replacesLast) = 0;

    // All lines held, '\n' between them.
    virtual QString LinesText() const = 0;

    // Whether a line holds `text` (case-sensitive; `text` holds no line
    // break): the error check after the assembler has ended. A sink that holds
    // a flood of lines answers without building their whole text.
    virtual bool LinesContain(const QString& text) const { return LinesText().contains(text, Qt::CaseSensitive); }
};
