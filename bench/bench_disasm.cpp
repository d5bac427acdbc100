// Disassembling the listing of a 64 KiB image (the most a cheat engine holds)
// next to one compile of a four-instruction code, in the same run (target:
// the disassembly takes less than the compile). Two images: random bytes, and
// code made of the forms real codes use (literal loads, loops, calls, stores).
// Next to them, a 1 MiB mixed listing as people post codes: titles, comments,
// key conditions, writes, E-type blocks hooked by a write, engine-run blocks
// (target: at most five times the compile).
// The last line prints each disassembly's time as a ratio to the compile's.

#include "disasm/ListingDisassembler.h"
#include "listing/CodeListing.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/PlainWindowState.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kImageSize = 64 * 1024;
const QString kSnippet = QStringLiteral("ldr r0, =0x023FE074\nmov r1, #1\nstr r1, [r0]\nbx lr");

std::string RandomListing()
{
    std::mt19937 random(20261215);
    std::vector<std::uint8_t> image(kImageSize);
    for (std::uint8_t& byte : image)
        byte = std::uint8_t(random());
    return BuildCodeListing(image, csArdsStandard);
}

std::string CodeListing()
{
    // One block of 16 words, repeated: a loop writing through a literal
    // pointer, a call, halfword and byte access, the return and the pool.
    const std::uint32_t block[] = {
        0xE92D4010, 0xE59F0024, 0xE3A01000, 0xE1D020B0, 0xE2811001, 0xE3510010, 0x1AFFFFFB,
        0xEB000002, 0xE5C01004, 0xE8BD8010, 0xE0800001, 0xE12FFF1E, 0xE1A00000, 0x02123456,
        0xE1A00000, 0xE1A00000,
    };
    std::vector<std::uint8_t> image;
    image.reserve(kImageSize);
    while (image.size() < kImageSize)
        for (const std::uint32_t word : block)
            for (int shift = 0; shift < 32; shift += 8)
                image.push_back(std::uint8_t(word >> shift));
    image.resize(kImageSize);
    return BuildCodeListing(image, csArdsStandard);
}

// Codes of every kind, one after another, until the text holds 1 MiB.
std::string MixedListing()
{
    constexpr std::size_t kSize = 1024 * 1024;
    std::string text;
    text.reserve(kSize + 4096);
    char line[64];
    const auto add = [&](std::uint32_t left, std::uint32_t right, const char* comment = "") {
        std::snprintf(line, sizeof line, "%08X %08X%s\n", left, right, comment);
        text += line;
    };
    // 48 bytes of code: a push, literal loads, a loop, a call out, the pop and the pool.
    const std::uint32_t block[] = {0xE92D4010, 0xE59F001C, 0xE3A01000, 0xE1D020B0, 0xE2811001, 0xE3510010,
                                   0x1AFFFFFB, 0xEB00E869, 0xE8BD8010, 0x02123456, 0xE1A00000, 0xE12FFF1E};
    text += "IPKE-4DFFBF91 Some Game\n\n";
    for (std::uint32_t code = 0; text.size() < kSize; ++code) {
        std::snprintf(line, sizeof line, "Cheat %u (L+R)\n", code);
        text += line;
        const std::uint32_t at = 0x02000000u + (code % 4096) * 0x100;
        add(0x94000130u, 0xFCFF0000u, "  // L+R");
        add(at + 0x00100000u, 0xEBFBFFFFu);  // a bl from there to the block's second word
        add(0x1211C2F4u, 0x0000270Fu);
        add(0xE0000000u | at, sizeof block);
        for (std::size_t i = 0; i < std::size(block); i += 2)
            add(block[i], block[i + 1]);
        if (code % 3 == 0) {
            add(0xD0000000u, 0);
            add(0x023FE074u, 0x012FFF11u);
            add(0xE0000000u, 16);
            add(0xE3A00001u, 0xE59F1004u);
            add(0xE5810000u, 0xE12FFF1Eu);
            add(0x023FE074u, 0xE3520003u);
        }
        add(0xD2000000u, 0, "  ; end");
        text += '\n';
    }
    return text;
}

void Disassemble(benchmark::State& state, const std::string& listing, std::size_t bytes = kImageSize)
{
    for (auto _ : state) {
        const TDisassembly result = DisassembleListing(listing);
        if (!result.Ok) {
            state.SkipWithError("not disassembled");
            break;
        }
        benchmark::DoNotOptimize(result.Assembly.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void BM_Disassemble64KiBRandom(benchmark::State& state)
{
    Disassemble(state, RandomListing());
}
BENCHMARK(BM_Disassemble64KiBRandom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Disassemble64KiBCode(benchmark::State& state)
{
    Disassemble(state, CodeListing());
}
BENCHMARK(BM_Disassemble64KiBCode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Disassemble1MiBMixed(benchmark::State& state)
{
    const std::string listing = MixedListing();
    Disassemble(state, listing, listing.size());
}
BENCHMARK(BM_Disassemble1MiBMixed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompileSnippet(benchmark::State& state)
{
    TPlainWindowState window;
    window.SetSourceText(kSnippet);
    TCompilePipeline pipeline(window);
    auto compile = [&] {
        window.SetOutputText(QString());
        try {
            CompileToEnd(pipeline, window);
        } catch (const std::exception&) {
            return false;
        }
        return window.Messages().isEmpty() && !window.OutputText().isEmpty();
    };
    if (!compile()) {  // makes the work directory
        state.SkipWithError("the compile failed");
        return;
    }
    for (auto _ : state) {
        if (!compile()) {
            state.SkipWithError("the compile failed");
            break;
        }
    }
}
BENCHMARK(BM_CompileSnippet)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The console table, then the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto compile = m_seconds.find("BM_CompileSnippet/min_time:3.000/real_time");
        if (compile == m_seconds.end())
            return;
        for (const auto& [name, time] : m_seconds)
            if (name.starts_with("BM_Disassemble"))
                std::printf("%s / one compile of a four-instruction code = %.3f\n", name.c_str(),
                            time / compile->second);
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    TRatioReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
