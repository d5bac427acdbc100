// A 50 MB usrcheat.dat (a whole community database: 20,000 games of 50 codes)
// read in full, one code replaced and the file written back atomically,
// against cp of the same file, in the same run (target: at most 3 times cp).
// The file is generated at the start in a temporary directory. The last line
// prints the ratio.

#include "CheatFileFixtures.h"
#include "cheatfiles/CheatFileStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace {

QTemporaryDir* g_dir = nullptr;

QString DatabasePath()
{
    return g_dir->filePath(QStringLiteral("usrcheat.dat"));
}

void BM_ReplaceOneCode(benchmark::State& state)
{
    TCheatCodeRequest request;
    request.GameId = QString::fromLatin1(cheatfixtures::GameId(12345));
    request.Folder = QStringLiteral("Folder");
    request.Name = QStringLiteral("Code 7");
    std::uint32_t value = 0;
    for (auto _ : state) {
        // Eight words each time, so the file keeps its size from run to run.
        request.Words.assign(8, 0x02000000u + ++value);
        const TCheatFileUpdate update = PutCodeIntoCheatFile(DatabasePath(), request);
        if (!update.Error.isEmpty() || !update.Replaced) {
            state.SkipWithError(qPrintable(update.Error));
            break;
        }
    }
}
BENCHMARK(BM_ReplaceOneCode)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_CopyWithCp(benchmark::State& state)
{
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    const QString copy = g_dir->filePath(QStringLiteral("copy.dat"));
    for (auto _ : state) {
        const int status = QProcess::execute(cp, {DatabasePath(), copy});
        if (status != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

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
        const auto cp = m_seconds.find("BM_CopyWithCp/min_time:3.000/real_time");
        const auto replace = m_seconds.find("BM_ReplaceOneCode/min_time:3.000/real_time");
        if (cp != m_seconds.end() && replace != m_seconds.end())
            std::printf("read, replace one code and write a 50 MB usrcheat.dat / cp of the same file = %.2f\n",
                        replace->second / cp->second);
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    g_dir = &dir;
    QFile database(DatabasePath());
    const QByteArray bytes = cheatfixtures::UsrCheatDatabase(20000, 50, 8);
    if (!dir.isValid() || !database.open(QIODevice::WriteOnly) || database.write(bytes) != bytes.size())
        return 1;
    database.close();
    std::printf("usrcheat.dat: %lld bytes\n", static_cast<long long>(bytes.size()));
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
