// What the code checks cost a compile: a four-instruction code compiled from
// ConvertClick until Compile is enabled again, with the checks and without
// them, in one run (target: at most 1.15 times as long with them). The
// ratio is printed at the end. Wall-clock time: the children's time is the point.

#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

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

void CompileSnippet(benchmark::State& state, bool checks)
{
    TPlainWindowState window;
    window.SetSourceText(kSnippet);
    TCompilePipeline pipeline(window);
    pipeline.SetCodeChecksEnabled(checks);
    if (!Compile(pipeline, window)) {  // makes the work directory
        state.SkipWithError("the compile failed");
        return;
    }
    for (auto _ : state) {
        if (!Compile(pipeline, window) || window.Errors().Lines().size() != 0) {
            state.SkipWithError("the compile failed or warned");
            break;
        }
    }
}

void BM_CompileWithoutChecks(benchmark::State& state)
{
    CompileSnippet(state, false);
}

void BM_CompileWithChecks(benchmark::State& state)
{
    CompileSnippet(state, true);
}

// Repetitions run interleaved (see main), so that the load of a shared
// machine falls on both alike.
BENCHMARK(BM_CompileWithoutChecks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_CompileWithChecks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->Repetitions(3);

// Keeps the median of each benchmark and prints their ratio after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto without = m_medians.find("BM_CompileWithoutChecks");
        const auto with = m_medians.find("BM_CompileWithChecks");
        if (without != m_medians.end() && with != m_medians.end() && without->second > 0)
            std::printf("checks_ratio (median with / median without): %.3f (target <= 1.15)\n",
                        with->second / without->second);
    }

private:
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<char*> arguments(argv, argv + argc);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaving);
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
