#pragma once

// Benchmarks run at several frame sizes, each size written in the benchmark's name
// ("BM_MeditationFrameDraw/1440x2560"), so that the cost curve over pixels can be read off the report.

#include <benchmark/benchmark.h>
#include <initializer_list>
#include <string>
#include <utility>

struct FrameSize {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Registers run(state, width, height, args...) as "base/WxH" + suffix for each size.
template <typename Run, typename... Args>
void registerAtSizes(const std::string& base, std::initializer_list<FrameSize> sizes,
                     const std::string& suffix, benchmark::TimeUnit unit, Run run, Args... args) {
    for (const FrameSize& size : sizes) {
        auto* registered = benchmark::RegisterBenchmark((base + "/" + size.name() + suffix).c_str(), run,
                                                        size.width, size.height, args...);
        registered->Unit(unit);
        if (unit == benchmark::kSecond) {
            registered->Iterations(1);
        } else {
            registered->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
}

inline int runRegisteredBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
