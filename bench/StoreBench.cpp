// The store's flush runs on the main thread after each group of writes (a page turn, a menu choice):
// it must fit well inside one 20 ms frame. Target: median flush of 20 changed keys at most 0.3 ms.
#include "engine/Log.h"
#include "engine/Store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

struct BenchDir {
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// A store shaped like the game's: about 120 keys (the first-run defaults and the thought slots).
std::unique_ptr<engine::Store> gameSizedStore(const std::string& directory, std::vector<std::string>& keys) {
    auto store = engine::Store::open(directory);
    for (int i = 0; i < 120; ++i) {
        keys.push_back("Key" + std::to_string(i));
        store->setInt(keys.back(), i);
    }
    store->flush();
    return store;
}

void flushTwentyChangedKeys(benchmark::State& state) {
    engine::setLogToStderr(false);
    BenchDir dir;
    std::vector<std::string> keys;
    auto store = gameSizedStore(dir.path, keys);
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++generation;
        for (int i = 0; i < 20; ++i) {
            if (i % 2 == 0) {
                store->setInt(keys[static_cast<size_t>(i * 5)], generation);
            } else {
                store->setFloat(keys[static_cast<size_t>(i * 5)], static_cast<float>(generation) * 0.5f);
            }
        }
        state.ResumeTiming();
        if (!store->flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    engine::setLogToStderr(true);
}
BENCHMARK(flushTwentyChangedKeys)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What a read costs: the game reads keys inside per-frame code.
void readOneKey(benchmark::State& state) {
    BenchDir dir;
    std::vector<std::string> keys;
    auto store = gameSizedStore(dir.path, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->getInt(keys[i++ % keys.size()]));
    }
}
BENCHMARK(readOneKey);

// The durable point the host takes when the app goes to the background (fsyncs; not for every frame).
void syncToDiskAfterAFlush(benchmark::State& state) {
    BenchDir dir;
    std::vector<std::string> keys;
    auto store = gameSizedStore(dir.path, keys);
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store->setInt(keys[0], ++generation);
        store->flush();
        state.ResumeTiming();
        store->syncToDisk();
    }
}
BENCHMARK(syncToDiskAfterAFlush)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
