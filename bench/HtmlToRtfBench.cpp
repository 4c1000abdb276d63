#include "RunBenchmarks.h"
#include "ui/core/HtmlToRtf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

namespace {

constexpr double kMaxRatio = 1.3;

// Patch notes as a server writes them, repeated, with the nesting a hostile page piles up in
// every tenth section and never closes, and a style sheet of a rule for each section.
std::string page(std::int64_t sections) {
    std::string text = "<html><head><meta charset=\"utf-8\"><style>h2 { color: #80ff80 }";
    for (std::int64_t i = 0; i < sections; ++i)
        text += " p.s" + std::to_string(i) + ", li.s" + std::to_string(i) +
                " { color: #8a929c; margin-top: 0 }";
    text += "</style></head><body>";
    for (std::int64_t i = 0; i < sections; ++i) {
        text += "<h2>Patch " + std::to_string(i) + "</h2><p class=\"date s" + std::to_string(i) +
                "\">Fixed the <b>crash</b> &amp; the "
                "<font color=\"#c00000\">red</font> text, \xC3\xA4\xE2\x82\xAC\xE2\x98\x83.<br>"
                "<a href=\"/notes/" +
                std::to_string(i) + "\">More</a></p><ul><li>One<li>Two</ul>";
        if (i % 10 == 0)
            text += "<div><b><i><u><span style=\"color:rgb(1,2,3)\">";
    }
    return text + "</body></html>";
}

// Fastest conversion per input byte at each size, in processor time.
std::map<std::int64_t, double> g_nsPerByte;

void BM_HtmlToRtf(benchmark::State& state) {
    const std::string text = page(state.range(0));
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        benchmark::DoNotOptimize(velmarin::htmlToRtf(text).rtf.size());
        const double tookNs =
            1e9 * static_cast<double>(std::clock() - start) / static_cast<double>(CLOCKS_PER_SEC);
        best = std::min(best, tookNs / static_cast<double>(text.size()));
    }
    g_nsPerByte[state.range(0)] = best;
    state.counters["ns_per_byte"] = best;
}
BENCHMARK(BM_HtmlToRtf)->Arg(2'000)->Arg(20'000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!runBenchmarks(argc, argv))
        return 1;
    if (g_nsPerByte.count(2'000) == 0 || g_nsPerByte.count(20'000) == 0)
        return 0; // a filter left out one size: no ratio to give
    const double small = g_nsPerByte[2'000];
    const double large = g_nsPerByte[20'000];
    const double ratio = large / small;
    std::printf("conversion per page byte: %.2f ns at 2k, %.2f ns at 20k sections; ratio %.3f "
                "(limit %.1f) %s\n",
                small, large, ratio, kMaxRatio, ratio < kMaxRatio ? "PASS" : "FAIL");
    return ratio < kMaxRatio ? 0 : 1;
}
