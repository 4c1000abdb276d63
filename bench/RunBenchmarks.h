#pragma once

#include <benchmark/benchmark.h>

// Runs the program's benchmarks with the console reporter; false when the command line held
// arguments the library does not know (it has said which).
inline bool runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
