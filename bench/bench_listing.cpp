// Listing throughput against two yardsticks:
//  - `xxd -p` turning the same 1 MiB into hex, timed as a whole process
//    (spawn, read the file from stdin, write to /dev/null, wait);
//  - creating and filling a fresh std::string as long as the 16 MiB listing,
//    which pays the same page faults as the listing itself.
#include "listing/CodeListing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::vector<std::uint8_t> RandomBytes(std::size_t size)
{
    std::mt19937_64 engine(0x56454E4452454CULL);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(engine());
    return bytes;
}

void BM_BuildCodeListing(benchmark::State& state)
{
    const auto image = RandomBytes(static_cast<std::size_t>(state.range(0)) * kMiB);
    for (auto _ : state) {
        std::string text = BuildCodeListing(image, csArdsStandard);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_BuildCodeListing)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FreshStringOfListingLength(benchmark::State& state)
{
    const std::size_t imageSize = static_cast<std::size_t>(state.range(0)) * kMiB;
    const auto length = static_cast<std::size_t>(CodeListingLength(imageSize, csArdsStandard));
    for (auto _ : state) {
        std::string text(length, '0');
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(imageSize));
}
BENCHMARK(BM_FreshStringOfListingLength)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_XxdProcess(benchmark::State& state)
{
    const std::size_t imageSize = static_cast<std::size_t>(state.range(0)) * kMiB;
    const auto image = RandomBytes(imageSize);
    char path[] = "/tmp/vendrel-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    close(fd);

    char program[] = "xxd";
    char plain[] = "-p";
    char* argv[] = {program, plain, nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("xxd did not run (is the xxd package installed?)");
            break;
        }
    }
    unlink(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(imageSize));
}
BENCHMARK(BM_XxdProcess)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
