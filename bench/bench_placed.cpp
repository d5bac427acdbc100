// What placing a code costs a compile: a four-instruction code compiled from
// ConvertClick until Compile is enabled again, once placed at a game address
// (assembler, linker, objcopy) and once as an engine's code (assembler,
// objcopy), in one run (target: at most 1.3 times as long placed). The two
// compiles run in pairs, in turns first, each timed on its own, so that the
// load of a shared machine falls on both alike. The code checks run in both,
// as they do for a user.
// Counters: unplaced_ms and placed_ms (means per compile) and ratio.
// Wall-clock time: the children's time is the point.

#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"
#include "placement/Placement.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <exception>

namespace {

const QString kSnippet = QStringLiteral("ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr");

bool Compile(TCompilePipeline& pipeline, TPlainWindowState& state)
{
    state.SetOutputText(QString());
    try {
        CompileToEnd(pipeline, state);
    } catch (const std::exception&) {
        return false;
    }
    return state.Messages().isEmpty() && !state.OutputText().isEmpty();
}

struct TTimedPipeline {
    TPlainWindowState Window;
    TCompilePipeline Pipeline{Window};
    double TotalNs = 0;

    bool TimedCompile()
    {
        QElapsedTimer timer;
        timer.start();
        const bool compiled = Compile(Pipeline, Window);
        TotalNs += static_cast<double>(timer.nsecsElapsed());
        return compiled;
    }
};

void PlacedAgainstUnplaced(benchmark::State& state, const TPlacementSettings& placement)
{
    TTimedPipeline unplaced;
    TTimedPipeline placed;
    placed.Pipeline.SetPlacementOverrides(placement);
    for (TTimedPipeline* timed : {&unplaced, &placed}) {
        timed->Window.SetSourceText(kSnippet);
        if (!Compile(timed->Pipeline, timed->Window)) {  // makes the work directory and the in-memory tools
            state.SkipWithError("the compile failed");
            return;
        }
    }
    if (!placed.Window.OutputText().startsWith(QLatin1String("E2300000 ")) || !placed.Pipeline.CodePlacement().Placed) {
        state.SkipWithError("the code was not placed");
        return;
    }
    bool placedFirst = false;
    for (auto _ : state) {
        TTimedPipeline& first = placedFirst ? placed : unplaced;
        TTimedPipeline& second = placedFirst ? unplaced : placed;
        if (!first.TimedCompile() || !second.TimedCompile()) {
            state.SkipWithError("the compile failed");
            return;
        }
        placedFirst = !placedFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["unplaced_ms"] = unplaced.TotalNs / runs / 1e6;
    state.counters["placed_ms"] = placed.TotalNs / runs / 1e6;
    state.counters["ratio"] = unplaced.TotalNs > 0 ? placed.TotalNs / unplaced.TotalNs : 0;
}

void BM_PlacedAgainstUnplaced(benchmark::State& state)
{
    TPlacementSettings placement;
    placement.Address = 0x02300000;
    PlacedAgainstUnplaced(state, placement);
}
BENCHMARK(BM_PlacedAgainstUnplaced)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

// With a hook as well (no target): the call is computed, no process more.
void BM_HookedAgainstUnplaced(benchmark::State& state)
{
    TPlacementSettings placement;
    placement.Address = 0x02300000;
    placement.HookSite = 0x0203A1BC;
    PlacedAgainstUnplaced(state, placement);
}
BENCHMARK(BM_HookedAgainstUnplaced)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
