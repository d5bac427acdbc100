// Typing in a 10,000-line Input of the main window (offscreen), each
// keystroke timed from the key to the repainted box:
//  - BM_KeystrokeWithoutHighlighting: the highlighter detached (the yardstick);
//  - BM_KeystrokeWithHighlighting: as the user has it; the counter x_plain is
//    its ratio to the yardstick, measured in the same run;
//  - BM_KeystrokeOpeningComment: the worst keystroke, the "*" of a "/*" in the
//    middle, which turns every line after it into a comment.
// Keystrokes alternate between typing a character and taking it back, so
// the text stays the same from one to the next.
// Run: build/bench/bench_editor
#include "app/Application.h"
#include "app/MainForm.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <optional>

namespace {

constexpr int kLines = 10000;
constexpr int kTypedLine = 5000;

QString Source()
{
    const QString pattern[] = {
        QStringLiteral("loop%1:"),
        QStringLiteral("    ldr r0, =0x0213%1        @ address of the counter"),
        QStringLiteral("    ldrh r1, [r0, #0x10]"),
        QStringLiteral("    subs r1, r1, #1            ; one less"),
        QStringLiteral("    strneh r1, [r0, #0x10]"),
        QStringLiteral("    bne loop%1"),
        QStringLiteral("    .word 0x%1, 42"),
        QStringLiteral("    bx lr"),
    };
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const QString& line = pattern[std::size_t(i) % std::size(pattern)];
        lines << (line.contains(QStringLiteral("%1")) ? line.arg(i, 4, 10, QChar(u'0')) : line);
    }
    return lines.join(u'\n');
}

class TEditorFixture {
public:
    TEditorFixture()
    {
        m_form.show();
        m_input = m_form.findChild<QPlainTextEdit*>(QStringLiteral("Input"));
        m_input->setPlainText(Source());
        m_input->setFocus();
        if (!QTest::qWaitForWindowExposed(&m_form))
            qWarning("the window was not shown; the repaints measure nothing");
        PlaceCursor(kTypedLine, 12);
        QCoreApplication::processEvents();
    }

    QPlainTextEdit& Input() { return *m_input; }

    QSyntaxHighlighter* Highlighter() { return m_input->document()->findChild<QSyntaxHighlighter*>(); }

    void PlaceCursor(int line, int column)
    {
        QTextCursor cursor(m_input->document()->findBlockByNumber(line - 1));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        m_input->setTextCursor(cursor);
        m_input->ensureCursorVisible();
    }

    // One keystroke and the repaint it causes, in seconds.
    double Keystroke(Qt::Key key)
    {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(m_input, key);
        m_input->viewport()->repaint();
        return double(clock.nsecsElapsed()) / 1e9;
    }

private:
    TForm1 m_form;
    QPlainTextEdit* m_input = nullptr;
};

std::unique_ptr<TEditorFixture> g_editor;
std::optional<double> g_plainSeconds;

TEditorFixture& Editor()
{
    if (!g_editor)
        g_editor = std::make_unique<TEditorFixture>();
    return *g_editor;
}

double TypeAndTakeBack(benchmark::State& state)
{
    double total = 0;
    bool typed = false;
    for (auto _ : state) {
        const double seconds = Editor().Keystroke(typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (typed)
        Editor().Keystroke(Qt::Key_Backspace);
    return total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_KeystrokeWithoutHighlighting(benchmark::State& state)
{
    QSyntaxHighlighter* highlighter = Editor().Highlighter();
    if (highlighter == nullptr) {
        state.SkipWithError("Input has no highlighter");
        return;
    }
    highlighter->setDocument(nullptr);
    Editor().PlaceCursor(kTypedLine, 12);
    g_plainSeconds = TypeAndTakeBack(state);
    highlighter->setDocument(Editor().Input().document());
    highlighter->rehighlight();
}
BENCHMARK(BM_KeystrokeWithoutHighlighting)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_KeystrokeWithHighlighting(benchmark::State& state)
{
    if (Editor().Highlighter() == nullptr) {
        state.SkipWithError("Input has no highlighter");
        return;
    }
    Editor().PlaceCursor(kTypedLine, 12);
    const double perKeystroke = TypeAndTakeBack(state);
    if (g_plainSeconds)
        state.counters["x_plain"] = perKeystroke / *g_plainSeconds;
}
BENCHMARK(BM_KeystrokeWithHighlighting)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_KeystrokeOpeningComment(benchmark::State& state)
{
    // "/" typed once at the end of a line; each iteration types the "*"
    // after it, then takes it back untimed.
    QTextCursor cursor(Editor().Input().document()->findBlockByNumber(kTypedLine - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    Editor().Input().setTextCursor(cursor);
    Editor().Keystroke(Qt::Key_Slash);
    double total = 0;
    for (auto _ : state) {
        const double seconds = Editor().Keystroke(Qt::Key_Asterisk);
        state.SetIterationTime(seconds);
        total += seconds;
        Editor().Keystroke(Qt::Key_Backspace);
    }
    Editor().Keystroke(Qt::Key_Backspace);
    if (g_plainSeconds)
        state.counters["x_plain"] = total / double(state.iterations()) / *g_plainSeconds;
}
BENCHMARK(BM_KeystrokeOpeningComment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<TApplication>(argc, argv, nullptr, [] { g_editor.reset(); });
}
