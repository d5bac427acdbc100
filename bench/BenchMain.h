#pragma once

// The main() of every benchmark program: the application object its
// benchmarks need (on the offscreen platform unless QT_QPA_PLATFORM names
// another), Google Benchmark's own arguments, the run and the shutdown.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <functional>

// Runs the registered benchmarks with a `TApp` alive, then `beforeQuit` while
// it still is. Returns the program's exit status: 1 for an argument that
// Google Benchmark does not know.
template <typename TApp = QCoreApplication>
int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr,
                  const std::function<void()>& beforeQuit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApp application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (reporter != nullptr)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    if (beforeQuit)
        beforeQuit();
    benchmark::Shutdown();
    return 0;
}
