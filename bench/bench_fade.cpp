// How long the About window's fades take with the program's own pause between
// steps; the suites check the steps and the pauses, the time is here:
//  - BM_FadeIn: one fade in of 256 steps; counter shortest_ms (target: at
//    least 512 ms, just over half a second).
// Wall-clock time.

#include "app/fadeThread.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

namespace {

void BM_FadeIn(benchmark::State& state)
{
    qint64 shortest = -1;
    for (auto _ : state) {
        TFadeAlpha alpha([] {});
        fThread fade(alpha, {});
        QElapsedTimer clock;
        clock.start();
        fade.Start(LaunchThread);
        fade.WaitFor();
        const qint64 took = clock.elapsed();
        shortest = shortest < 0 ? took : std::min(shortest, took);
        state.SetIterationTime(double(took) / 1000.0);
    }
    state.counters["shortest_ms"] = double(shortest);
}
BENCHMARK(BM_FadeIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
