#include "RunBenchmarks.h"
#include "codec/IniClass.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr double kMaxRatio = 1.3;

// A manifest like the update server's: a comment, then sections of four keys with "Version"
// given twice, as a hand-edited manifest does, so every section also moves a repeated key.
std::string manifest(std::int64_t sections) {
    std::string text = "# generated manifest\r\n[Launcher]\r\nVersion=1.0.0\r\n";
    for (std::int64_t i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text += "[Component" + n + ".vmd]\r\n";
        text += "Version=0\r\n";
        text += "Destination=%INSTALLPATH%\\Data\r\n";
        text += "Compressed=True\r\n";
        text += "Version=" + n + "\r\n";
        text += "Checksum=" + std::string(32, 'a') + "\r\n";
    }
    return text;
}

// Fastest parse per section at each size, in processor time: the least noisy figure on a
// shared machine.
std::map<std::int64_t, double> g_nsPerSection;

void BM_ParseManifest(benchmark::State& state) {
    const std::int64_t sections = state.range(0);
    const std::string text = manifest(sections);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        {
            velmarin::IniClass ini;
            ini.InputINI(text, true);
            benchmark::DoNotOptimize(ini.KeyCount("Component0.vmd"));
        }
        const double tookNs =
            1e9 * static_cast<double>(std::clock() - start) / static_cast<double>(CLOCKS_PER_SEC);
        best = std::min(best, tookNs / static_cast<double>(sections));
    }
    g_nsPerSection[sections] = best;
    state.counters["ns_per_section"] = best;
}
BENCHMARK(BM_ParseManifest)->Arg(10'000)->Arg(100'000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv))
        return 1;
    if (g_nsPerSection.count(10'000) == 0 || g_nsPerSection.count(100'000) == 0) {
        return 0; // a filter left out one size: no ratio to give
    }
    const double small = g_nsPerSection[10'000];
    const double large = g_nsPerSection[100'000];
    const double ratio = large / small;
    std::printf("parse per section: %.1f ns at 10k, %.1f ns at 100k sections; ratio %.3f "
                "(limit %.1f) %s\n",
                small, large, ratio, kMaxRatio, ratio < kMaxRatio ? "PASS" : "FAIL");
    return ratio < kMaxRatio ? 0 : 1;
}
