// What the code checks cost a compile: a four-instruction code compiled from
// ConvertClick until Compile is enabled again, with the checks and without
// them, in one run (target: at most 1.15 times as long with them). The two
// compiles run in pairs, in turns first, each timed on its own, so that the
// load of a shared machine, which comes and goes, falls on both alike.
// Counters: without_ms and with_ms (means per compile) and ratio.
// For comparison, the same for a code the checks warn about, which costs them
// an assembly or two more (no target).
// Wall-clock time: the children's time is the point.
//
// And a code that names 100,000 distinct undefined symbols, one finding each:
// the checks' own time (a compile with them less one without) against the
// installed assembler run bare on the same source, in one run. Counters:
// as_ms, checks_ms and ratio (checks_ms / as_ms; the checks must stay within
// a small factor of the assembler).

#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "pipeline/SourceWrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <exception>

namespace {

const QString kSnippet = QStringLiteral("ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr");
// A branch to a game address and an ARMv5 instruction: both further assemblies run.
const QString kWarnedSnippet = QStringLiteral("ldr r0, =0x023FE074\nclz r1, r0\nbl 0x02001000\nbx lr");

// One compile to its end; false when it failed.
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

void CompileWithAndWithoutChecks(benchmark::State& state, const QString& source)
{
    TTimedPipeline without;
    TTimedPipeline with;
    without.Pipeline.SetCodeChecksEnabled(false);
    for (TTimedPipeline* timed : {&without, &with}) {
        timed->Window.SetSourceText(source);
        if (!Compile(timed->Pipeline, timed->Window)) {  // makes the work directory
            state.SkipWithError("the compile failed");
            return;
        }
    }
    bool withFirst = false;
    for (auto _ : state) {
        TTimedPipeline& first = withFirst ? with : without;
        TTimedPipeline& second = withFirst ? without : with;
        if (!first.TimedCompile() || !second.TimedCompile()) {
            state.SkipWithError("the compile failed");
            return;
        }
        withFirst = !withFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["without_ms"] = without.TotalNs / runs / 1e6;
    state.counters["with_ms"] = with.TotalNs / runs / 1e6;
    state.counters["ratio"] = without.TotalNs > 0 ? with.TotalNs / without.TotalNs : 0;
    // The checks must have run as meant: no finding, or some.
    const bool warned = !with.Window.Errors().Lines().isEmpty();
    if (warned != (source == kWarnedSnippet))
        state.SkipWithError("the checks did not find what they should");
}

void BM_CompileWithAndWithoutChecks(benchmark::State& state)
{
    CompileWithAndWithoutChecks(state, kSnippet);
}
BENCHMARK(BM_CompileWithAndWithoutChecks)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

void BM_WarnedCodeWithAndWithoutChecks(benchmark::State& state)
{
    CompileWithAndWithoutChecks(state, kWarnedSnippet);
}
BENCHMARK(BM_WarnedCodeWithAndWithoutChecks)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

QString ManyUndefinedSymbols(int count)
{
    QString source = QStringLiteral("bx lr\n");
    for (int i = 0; i < count; ++i)
        source += QStringLiteral(".word undefined_%1\n").arg(i);
    return source;
}

// The installed assembler on the wrapped source, as a program without Vendrel would run it.
class TBareAssembler {
public:
    explicit TBareAssembler(const QString& input)
        : m_as(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as")))
    {
        QFile source(m_dir.filePath(QStringLiteral("src.s")));
        QByteArray text = input.toLatin1();
        text.replace("\n", "\r\n");
        m_ready = m_dir.isValid() && !m_as.isEmpty() && source.open(QIODevice::WriteOnly)
                  && source.write(kSourceHead + text + kSourceTail) > 0;
    }
    bool Ready() const { return m_ready; }

    bool Assemble() const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_as, {QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_as;
    bool m_ready = false;
};

void BM_ManyUndefinedSymbolsAgainstBareAssembler(benchmark::State& state)
{
    const int symbols = static_cast<int>(state.range(0));
    const QString source = ManyUndefinedSymbols(symbols);
    const TBareAssembler bare(source);
    if (!bare.Ready()) {
        state.SkipWithError("arm-none-eabi-as not found");
        return;
    }
    TTimedPipeline without;
    TTimedPipeline with;
    without.Pipeline.SetCodeChecksEnabled(false);
    for (TTimedPipeline* timed : {&without, &with})
        timed->Window.SetSourceText(source);
    double bareNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!bare.Assemble()) {
            state.SkipWithError("the bare assembler failed");
            return;
        }
        bareNs += static_cast<double>(timer.nsecsElapsed());
        if (!without.TimedCompile() || !with.TimedCompile()) {
            state.SkipWithError("the compile failed");
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double checksNs = with.TotalNs - without.TotalNs;
    state.counters["as_ms"] = bareNs / runs / 1e6;
    state.counters["checks_ms"] = checksNs / runs / 1e6;
    state.counters["ratio"] = bareNs > 0 ? checksNs / bareNs : 0;
    // One finding per symbol, each on a line of its own.
    if (with.Window.Errors().Lines().size() != symbols)
        state.SkipWithError("the checks did not name every symbol");
}
BENCHMARK(BM_ManyUndefinedSymbolsAgainstBareAssembler)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
