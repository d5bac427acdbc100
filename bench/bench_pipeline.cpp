// One compile, end to end, against the tools it runs:
//  (a) a four-instruction snippet, from ConvertClick until Compile is enabled
//      again, next to spawning the installed as and objcopy on the same source
//      (target: at most 1.3 times as long);
//  (b) a source that makes the assembler print 100,000 lines, next to the bare
//      assembler on it (target: at most twice as long), while
//  (a') the same with the tools staged as files for every compile;
//  (c) a 10 ms timer on the UI thread measures the longest gap between its
//      ticks (counter longest_tick_gap_ms; target: at most 50 ms).
// Wall-clock time throughout: the children's time is the point.

#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"
#include "pipeline/SourceWrapper.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

const QString kSnippet = QStringLiteral("ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr");

QString ManyWarnings()
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral(".warning \"w%1\"\n").arg(i);
    return text;
}

// Runs one compile to its end; false when it failed.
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

// The installed tools, as a program without Vendrel would run them.
class TBareTools {
public:
    explicit TBareTools(const QString& input)
        : m_as(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as")))
        , m_objcopy(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objcopy")))
    {
        QFile source(m_dir.filePath(QStringLiteral("src.s")));
        const QByteArray bytes = WrapSource(input);
        m_ready = m_dir.isValid() && !m_as.isEmpty() && !m_objcopy.isEmpty() && source.open(QIODevice::WriteOnly)
                  && source.write(bytes) == bytes.size();
    }

    bool Ready() const { return m_ready; }

    bool Assemble() const
    {
        return Run(m_as, {QStringLiteral("-o"), QStringLiteral("s.o"), QStringLiteral("src.s")});
    }
    bool Objcopy() const
    {
        return Run(m_objcopy, {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("s.o"),
                               QStringLiteral("s.bin")});
    }

private:
    bool Run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            return false;
        benchmark::DoNotOptimize(process.readAll());
        return process.exitStatus() == QProcess::NormalExit;
    }

    QTemporaryDir m_dir;
    QString m_as;
    QString m_objcopy;
    bool m_ready = false;
};

void BM_CompileSnippet(benchmark::State& state)
{
    TPlainWindowState window;
    window.SetSourceText(kSnippet);
    TCompilePipeline pipeline(window);
    if (!Compile(pipeline, window)) {  // makes the work directory
        state.SkipWithError("the compile failed");
        return;
    }
    for (auto _ : state) {
        if (!Compile(pipeline, window)) {
            state.SkipWithError("the compile failed");
            break;
        }
    }
}
BENCHMARK(BM_CompileSnippet)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// (a) again with the tools written to the work directory for every compile,
// as where the system has no in-memory files.
void BM_CompileSnippetStagedTools(benchmark::State& state)
{
    TPlainWindowState window;
    window.SetSourceText(kSnippet);
    TCompilePipeline pipeline(window);
    pipeline.SetToolPlacement(TToolPlacement::WorkDirectory);
    for (auto _ : state) {
        if (!Compile(pipeline, window)) {
            state.SkipWithError("the compile failed");
            break;
        }
    }
}
BENCHMARK(BM_CompileSnippetStagedTools)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_BareToolsSnippet(benchmark::State& state)
{
    const TBareTools tools(kSnippet);
    if (!tools.Ready()) {
        state.SkipWithError("arm-none-eabi-as / objcopy not found");
        return;
    }
    for (auto _ : state) {
        if (!tools.Assemble() || !tools.Objcopy()) {
            state.SkipWithError("a tool failed");
            break;
        }
    }
}
BENCHMARK(BM_BareToolsSnippet)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Compile100kLines(benchmark::State& state)
{
    TPlainWindowState window;
    window.SetSourceText(ManyWarnings());
    TCompilePipeline pipeline(window);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });

    for (auto _ : state) {
        sinceTick.start();
        ticker.start();
        const bool compiled = Compile(pipeline, window);
        longestGap = std::max(longestGap, sinceTick.elapsed());
        ticker.stop();
        // "src.s: Assembler messages:" and one line per warning.
        if (!compiled || window.Errors().Lines().size() != 100001) {
            state.SkipWithError("the compile failed or lost lines");
            break;
        }
    }
    state.counters["longest_tick_gap_ms"] = benchmark::Counter(static_cast<double>(longestGap));
}
BENCHMARK(BM_Compile100kLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BareAssembler100kLines(benchmark::State& state)
{
    const TBareTools tools(ManyWarnings());
    if (!tools.Ready()) {
        state.SkipWithError("arm-none-eabi-as not found");
        return;
    }
    for (auto _ : state) {
        if (!tools.Assemble()) {
            state.SkipWithError("the assembler failed");
            break;
        }
    }
}
BENCHMARK(BM_BareAssembler100kLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
