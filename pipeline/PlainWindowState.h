#pragma once

// The window state of a compile held as plain values, for a front end without
// a window (vendrel-cli) and for driving the pipeline directly.

#include "pipeline/LineSink.h"
#include "pipeline/WindowState.h"

#include <QObject>
#include <QStringList>

class TCompilePipeline;

// Keeps every line it is given.
class TPlainLineSink : public TLineSink {
public:
    void ClearLines() override;
    void ApplyLines(const QStringList& lines, bool replacesLast) override;
    // The lines joined by "\n", as an edit box gives its text. Kept up to date
    // as lines arrive, so that asking for it after 100,000 lines costs nothing.
    QString LinesText() const override { return m_text; }

    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
    QString m_text;
};

class TPlainWindowState : public QObject, public TWindowState {
    Q_OBJECT

public:
    explicit TPlainWindowState(QObject* parent = nullptr);

    void SetSourceText(const QString& text) { m_source = text; }
    void SetSelectedCodeStyle(TCodeStyle style) { m_style = style; }

    QString OutputText() const { return m_output; }
    bool CompileEnabled() const { return m_compileEnabled; }
    // Every message shown, oldest first.
    const QStringList& Messages() const { return m_messages; }
    void ClearMessages() { m_messages.clear(); }

    // TWindowState
    QString SourceText() const override { return m_source; }
    TLineSink& ErrorLines() override { return m_errors; }
    void SetOutputText(const QString& text) override { m_output = text; }
    void SetCompileEnabled(bool enabled) override;
    TCodeStyle SelectedCodeStyle() const override { return m_style; }
    void ShowErrorMessage(const QString& text) override { m_messages.append(text); }

    const TPlainLineSink& Errors() const { return m_errors; }
    TPlainLineSink& Errors() { return m_errors; }

signals:
    void compileEnabledChanged(bool enabled);

private:
    QString m_source;
    TCodeStyle m_style = csArdsStandard;
    TPlainLineSink m_errors;
    QString m_output;
    bool m_compileEnabled = true;
    QStringList m_messages;
};

// Presses Compile and waits, in an event loop of its own, until Compile is
// enabled again: the compile has ended, with a listing, an empty Output or a
// message. What ConvertClick throws (a tool that cannot be staged) is passed on.
void CompileToEnd(TCompilePipeline& pipeline, TPlainWindowState& state);
