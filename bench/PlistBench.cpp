// Reading one dict of many keys: the duplicate-key check must keep the read linear, so that a damaged
// or hostile file of millions of keys is read (and refused by the content check) in seconds, not
// hours. Target: the time per key stays flat from 10 000 to 2 000 000 keys (see the "per key" counter).
#include "engine/Log.h"
#include "engine/Plist.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string dictOfKeys(int64_t keys) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n";
    for (int64_t i = 0; i < keys; ++i) {
        xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>\n";
    }
    xml += "</dict>\n</array>\n</plist>\n";
    return xml;
}

void readOneDictOfManyKeys(benchmark::State& state) {
    engine::setLogToStderr(false);
    const std::string xml = dictOfKeys(state.range(0));
    for (auto _ : state) {
        engine::PlistLoad load = engine::parsePlist(xml, "bench.plist");
        if (!load) {
            state.SkipWithError(load.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(load);
    }
    state.counters["per key"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(readOneDictOfManyKeys)->Arg(10'000)->Arg(40'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
