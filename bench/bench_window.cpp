// A compile through the main window against a flood of assembler output:
// 100,000 ".warning" lines and a return, so the assembler prints 100,001
// lines and the code checks find nothing to add. Measured on the offscreen
// platform:
//  - BM_BareAssembler: arm-none-eabi-as run by hand on the same wrapped
//    source through QProcess, its merged output read to the end (the yardstick);
//  - BM_CompileThroughWindow: from the click on Compile to Compile enabled
//    again, with the listing in Output, all lines in Errors and Input's lines
//    marked; the counters give the ratio to the yardstick (x_bare, with its
//    target), and the longest gap between the ticks of a 10 ms timer, i.e.
//    how long the window was deaf at worst;
//  - BM_ErrorsApplyLines: the error box alone taking 100,001 lines in batches
//    of the given size, as the capture hands them over; x_bare is its ratio
//    to the yardstick: how much of the compile's figure the box alone takes.
// Run: build/bench/bench_window (the ratio is also printed as its last line)
#include "app/Application.h"
#include "app/MainForm.h"
#include "pipeline/SourceWrapper.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kWarnings = 100000;
// The compile through the window may take this many times the bare assembler.
constexpr double kTargetRatio = 2.0;

QString FloodSource()
{
    QStringList lines;
    lines.reserve(kWarnings + 1);
    for (int i = 0; i < kWarnings; ++i)
        lines << QStringLiteral(".warning \"w%1\"").arg(i);
    lines << QStringLiteral("bx lr");
    return lines.join(u'\n');
}

// Longest gap between the ticks of a 10 ms timer while it lives.
class TResponsiveness {
public:
    TResponsiveness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 LongestGapMs()
    {
        return std::max(m_longest, m_sinceTick.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// Waits, in an event loop of its own, until the button is enabled again.
class TEnabledWaiter : public QObject {
public:
    explicit TEnabledWaiter(QWidget& button)
        : m_button(button)
    {
        m_button.installEventFilter(this);
    }
    ~TEnabledWaiter() override { m_button.removeEventFilter(this); }
    bool Wait(int timeoutMs)
    {
        if (m_button.isEnabled())
            return true;
        QTimer::singleShot(timeoutMs, &m_loop, [this] { m_loop.exit(1); });
        return m_loop.exec() == 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_button && event->type() == QEvent::EnabledChange && m_button.isEnabled())
            m_loop.exit(0);
        return false;
    }

private:
    QWidget& m_button;
    QEventLoop m_loop;
};

std::optional<double> g_bareSeconds;
std::optional<double> g_windowRatio;

void BM_BareAssembler(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile source(dir.filePath(QStringLiteral("src.s")));
    if (!source.open(QIODevice::WriteOnly) || source.write(WrapSource(FloodSource())) < 0) {
        state.SkipWithError("cannot write src.s");
        return;
    }
    source.close();
    const QString assembler = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    double total = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(assembler, {"-o", "s.o", "src.s"});
        process.waitForFinished(-1);
        const QByteArray output = process.readAll();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        lines = output.count('\n');
    }
    g_bareSeconds = total / double(state.iterations());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_BareAssembler)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CompileThroughWindow(benchmark::State& state)
{
    {
        TForm1 form;
        form.show();
        auto* input = form.findChild<QPlainTextEdit*>(QStringLiteral("Input"));
        auto* output = form.findChild<QPlainTextEdit*>(QStringLiteral("Output"));
        auto* convert = form.findChild<QPushButton*>(QStringLiteral("Convert"));
        input->setPlainText(FloodSource());

        double total = 0;
        qint64 longestGap = 0;
        bool failed = false;
        for (auto _ : state) {
            output->clear();
            TEnabledWaiter waiter(*convert);
            TResponsiveness responsiveness;
            QElapsedTimer clock;
            clock.start();
            convert->click();
            const bool ended = waiter.Wait(120000);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            longestGap = std::max(longestGap, responsiveness.LongestGapMs());
            state.SetIterationTime(seconds);
            total += seconds;
            if (!ended) {
                state.SkipWithError("the compile did not end");
                failed = true;
                break;
            }
            const QString errors = form.LinesText();
            if (errors.count(u'\n') + 1 != kWarnings + 1 || !errors.endsWith(QStringLiteral(": Warning: w99999"))
                || output->toPlainText().isEmpty()) {
                state.SkipWithError("the listing or the assembler lines are missing");
                failed = true;
                break;
            }
            // The marks are part of the figure: the lines on screen are
            // painted as marked by the time Compile is enabled.
            if (input->extraSelections().isEmpty()) {
                state.SkipWithError("Input's lines are not marked");
                failed = true;
                break;
            }
        }
        const double perCompile = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        if (g_bareSeconds && !failed) {
            g_windowRatio = perCompile / *g_bareSeconds;
            state.counters["x_bare"] = *g_windowRatio;
            state.counters["target"] = kTargetRatio;
        }
        state.counters["longest_gap_ms"] = double(longestGap);
    }
}
BENCHMARK(BM_CompileThroughWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ErrorsApplyLines(benchmark::State& state)
{
    const auto batchSize = static_cast<qsizetype>(state.range(0));
    QStringList batch;
    for (qsizetype i = 0; i < batchSize; ++i)
        batch << QStringLiteral("src.s:%1: Warning: w%2").arg(i + 7).arg(i);
    TForm1 form;
    form.show();
    double total = 0;
    for (auto _ : state) {
        form.ClearLines();
        QElapsedTimer clock;
        clock.start();
        for (qsizetype left = kWarnings + 1; left > 0; left -= batchSize)
            form.ApplyLines(left >= batchSize ? batch : batch.mid(0, left), false);
        QCoreApplication::processEvents();  // the repaint that follows the batches
        total += double(clock.nsecsElapsed()) / 1e9;
    }
    state.SetItemsProcessed(state.iterations() * (kWarnings + 1));
    if (g_bareSeconds)
        state.counters["x_bare"] = total / double(state.iterations()) / *g_bareSeconds;
}
BENCHMARK(BM_ErrorsApplyLines)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<TApplication>(argc, argv, nullptr, [] {
        if (g_windowRatio)
            std::printf("window flood: %.2f x bare as (target <= %.0f)\n", *g_windowRatio, kTargetRatio);
    });
}
