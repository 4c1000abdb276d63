// velmarin-publish verify over a server root of many sections: the time per section at 40,000
// sections against 4,000 in the same run. A walk that grows with the square of the sections
// gives about 10; a linear one stays below 2 (tables that outgrow the caches cost up to about
// half as much again per section).
#include "RunBenchmarks.h"
#include "codec/ManifestRules.h"
#include "publish/Publisher.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

constexpr double kMaxRatio = 2.0;

// A root whose manifest has `sections` sections that no check reads: verify reads each one's
// flag and skips it, which is the walk itself.
fs::path serverRoot(std::int64_t sections, const velmarin::Deployment& deployment) {
    const fs::path root =
        fs::temp_directory_path() / ("velmarin-verify-bench-" + std::to_string(sections));
    fs::create_directories(root);
    std::string text = "[Assets]\r\n";
    for (std::int64_t i = 0; i < sections - 1; ++i)
        text += "[Section" + std::to_string(i) +
                "]\r\nDestination=%INSTALLPATH%\r\n"
                "Compressed=false\r\n";
    std::ofstream(root / "check.dat", std::ios::binary) << "Pass";
    std::ofstream(root / "Update.ini", std::ios::binary)
        << velmarin::manifest::EncodeUpdateFile(text, deployment.UpdateKey);
    return root;
}

std::map<std::int64_t, double> g_usPerSection;

void BM_Verify(benchmark::State& state) {
    const std::int64_t sections = state.range(0);
    const velmarin::Deployment deployment = velmarin::builtInDeployment();
    const fs::path root = serverRoot(sections, deployment);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const auto result = velmarin::publish::verify(root.string(), deployment);
        benchmark::DoNotOptimize(result.downloadsChecked);
        const double tookUs =
            1e6 * static_cast<double>(std::clock() - start) / static_cast<double>(CLOCKS_PER_SEC);
        best = std::min(best, tookUs / static_cast<double>(sections));
    }
    fs::remove_all(root);
    g_usPerSection[sections] = best;
    state.counters["us_per_section"] = best;
}
BENCHMARK(BM_Verify)->Arg(4'000)->Arg(40'000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv))
        return 1;
    if (g_usPerSection.count(4'000) == 0 || g_usPerSection.count(40'000) == 0)
        return 0; // a filter left out one size: no ratio to give
    const double small = g_usPerSection[4'000];
    const double large = g_usPerSection[40'000];
    const double ratio = large / small;
    std::printf("verify per section: %.2f us at 4k, %.2f us at 40k sections; ratio %.3f "
                "(limit %.1f) %s\n",
                small, large, ratio, kMaxRatio, ratio < kMaxRatio ? "PASS" : "FAIL");
    return ratio < kMaxRatio ? 0 : 1;
}
