#pragma once

#include "pipeline/LineSink.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <functional>

// A line sink that keeps what it is given, as the error box would show it, and
// notes every use that breaks the sink's contract.
class TRecordingSink : public TLineSink {
public:
    QStringList Lines;
    int Applies = 0;
    int Clears = 0;
    qsizetype LargestBatch = 0;
    QStringList Violations;
    std::function<void()> AfterApply;

    void ClearLines() override
    {
        ++Clears;
        Lines.clear();
    }

    void ApplyLines(const QStringList& lines, bool replacesLast) override
    {
        ++Applies;
        LargestBatch = std::max(LargestBatch, lines.size());
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            Violations << QStringLiteral("lines applied off the UI thread");
        if (lines.isEmpty())
            Violations << QStringLiteral("empty batch");
        if (replacesLast) {
            if (Lines.isEmpty())
                Violations << QStringLiteral("batch replaces a line that is not there");
            else
                Lines.removeLast();
        }
        Lines += lines;
        if (AfterApply)
            AfterApply();
    }

    QString LinesText() const override { return Lines.join(QLatin1Char('\n')); }
};
