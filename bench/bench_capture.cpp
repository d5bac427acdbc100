// How long the console capture and RunAndWait take to notice what a program
// does, with the scripted child of the capture tests as the program. The
// suites assert what happens and in which order; the times are here:
//  - BM_FloodTickGap: a 10 ms timer on the UI thread while 100,000 lines are
//    captured; counter longest_gap_ms (target: under 50 ms);
//  - BM_RunAndWaitReturn: RunAndWait on a program that sleeps 1500 ms;
//    counter late_ms, how long after the program's end the call returned
//    (target: under 450 ms, not the rest of a 1000 ms slice);
//  - BM_NullInputEnd: a program that reads its standard input, under the
//    capture; counter end_ms (target: under 4000 ms; the input is at its end
//    at once);
//  - BM_TimeLimitEnd: a program that writes and then sleeps past a one-second
//    limit after the start; counter end_ms, from the start until the capture
//    reported its end (target: 950 to 1900 ms).
// Wall-clock time throughout.

#include "pipeline/DosCommand.h"
#include "pipeline/LineSink.h"
#include "pipeline/RunAndWait.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

const QString kChild = QStringLiteral(BENCH_CHILD);

class TCountingSink : public TLineSink {
public:
    qsizetype Count = 0;
    void ClearLines() override { Count = 0; }
    void ApplyLines(const QStringList& lines, bool replacesLast) override
    {
        Count += lines.size() - (replacesLast ? 1 : 0);
    }
    QString LinesText() const override { return {}; }
};

// Runs the child under a capture until it reports its end; the time from the
// start until then, or -1.
qint64 CaptureUntilEnd(const QString& arguments, int maxTimeAfterBeginning, TLineSink& sink)
{
    TDosCommand capture;
    capture.CommandLine = kChild + QLatin1Char(' ') + arguments;
    capture.MaxTimeAfterBeginning = maxTimeAfterBeginning;
    capture.OutputLines = &sink;
    bool ended = false;
    capture.OnTerminated = [&ended](QObject*) { ended = true; };
    QElapsedTimer clock;
    clock.start();
    capture.Execute();
    if (!QTest::qWaitFor([&ended] { return ended; }, 60000))
        return -1;
    return clock.elapsed();
}

void BM_FloodTickGap(benchmark::State& state)
{
    qint64 longestGap = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        TCountingSink sink;
        sinceTick.start();
        ticker.start();
        const qint64 took = CaptureUntilEnd(QStringLiteral("lines:100000"), 0, sink);
        longestGap = std::max(longestGap, sinceTick.elapsed());
        if (took < 0 || sink.Count != 100000) {
            state.SkipWithError("the capture did not deliver 100,000 lines");
            break;
        }
        state.SetIterationTime(double(took) / 1000.0);
    }
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(BM_FloodTickGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunAndWaitReturn(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString done = dir.filePath(QStringLiteral("done"));
    qint64 latest = 0;
    for (auto _ : state) {
        QFile::remove(done);
        QElapsedTimer clock;
        clock.start();
        const quint32 code = RunAndWait(kChild + QStringLiteral(" sleep:1500 touch:") + done, SW_HIDE, dir.path());
        const qint64 took = clock.elapsed();
        if (code != 0 || !QFile::exists(done)) {
            state.SkipWithError("the program did not run to its end");
            break;
        }
        latest = std::max(latest, took - 1500);
        state.SetIterationTime(double(took) / 1000.0);
    }
    state.counters["late_ms"] = double(latest);
}
BENCHMARK(BM_RunAndWaitReturn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NullInputEnd(benchmark::State& state)
{
    qint64 slowest = 0;
    for (auto _ : state) {
        TCountingSink sink;
        const qint64 took = CaptureUntilEnd(QStringLiteral("stdin:5000"), 0, sink);
        if (took < 0 || sink.Count != 1) {
            state.SkipWithError("the program did not report its input");
            break;
        }
        slowest = std::max(slowest, took);
        state.SetIterationTime(double(took) / 1000.0);
    }
    state.counters["end_ms"] = double(slowest);
}
BENCHMARK(BM_NullInputEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TimeLimitEnd(benchmark::State& state)
{
    qint64 earliest = -1;
    qint64 latest = 0;
    for (auto _ : state) {
        TCountingSink sink;
        const qint64 took = CaptureUntilEnd(QStringLiteral("out:610a sleep:300 out:62 sleep:5000"), 1, sink);
        if (took < 0) {
            state.SkipWithError("the capture never ended");
            break;
        }
        earliest = earliest < 0 ? took : std::min(earliest, took);
        latest = std::max(latest, took);
        state.SetIterationTime(double(took) / 1000.0);
    }
    state.counters["earliest_end_ms"] = double(earliest);
    state.counters["latest_end_ms"] = double(latest);
}
BENCHMARK(BM_TimeLimitEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
