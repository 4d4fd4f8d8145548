// The thought field's costs on the main thread. Targets (median): one frame of a full field at most
// 0.05 ms; the longest gauge prediction (17 occupied slots, a gauge of 1100 to fill) at most 5 ms; the
// return after ten years away (simulation and all predictions) at most 5 ms, so that coming back
// from the background never shows a frame longer than 100 ms.
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "meditation/SatiLayer.h"

#include <benchmark/benchmark.h>
#include <climits>
#include <filesystem>
#include <stdlib.h>
#include <string>

using namespace engine;

namespace {

// A headless director at 640 x 1136 over the generated pictures, with a store in a temporary directory.
struct FieldBench {
    explicit FieldBench(bool maraBorn) {
        setLogToStderr(false);
        setLogLevel(LogLevel::Warning);
        setRandomSeed(777);
        std::string pattern = (std::filesystem::temp_directory_path() / "sati-bench-XXXXXX").string();
        directory = mkdtemp(pattern.data());
        FileUtils& files = FileUtils::instance();
        files.setWritablePath(directory);
        files.setSearchPaths({std::string(SORAHAMI_ASSET_DIR) + "/resources-large"});
        Store::setShared(Store::open(directory));
        Director& director = Director::instance();
        GLView* view = GLView::create("bench");
        view->setFrameSize({640, 1136});
        view->setDesignResolutionSize(577, 1024, ResolutionPolicy::NoBorder);
        director.setOpenGLView(view);
        director.setAnimationInterval(0.02f);

        Store& store = Store::shared();
        for (const char* key : {"KyouLv", "RonLv", "RituLv"}) {
            store.setInt(key, 1);
        }
        store.setBool("MaraBornFlag", maraBorn);
        store.setInt("MaraAppearTime", INT_MAX);
        store.setInt("SamadhiMaxTime", INT_MAX - 1);
        // A full field: 17 ordinary thoughts of every rank.
        for (int n = 0; n < SatiLayer::SlotCount; ++n) {
            store.setBool(DataManager::numberedKey("SatiSpawnFlag", n), true);
            store.setInt(DataManager::numberedKey("SatiType", n), n % 4);
            store.setInt(DataManager::numberedKey("SatiLabel", n), n % 4);
            store.setInt(DataManager::numberedKey("SatiLife", n), 0);
        }
        store.flush();
        DataManager* data = DataManager::sharedDataManager();
        data->m_CurrentChapter = 5;
        data->m_PassageTime = 0;

        Scene* scene = Scene::create();
        field = SatiLayer::create();
        if (field) {
            scene->addChild(field, 200, 200);
        }
        director.runWithScene(scene);
        director.step();
    }
    ~FieldBench() {
        Director::instance().end();
        ReleasePool::drain();
        Store::setShared(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
    std::string directory;
    SatiLayer* field = nullptr;
};

// One director frame with only the field on screen (no drawing): 17 thoughts fading and bobbing,
// the rings of the beats, the ageing cursor and the spawn events.
void BM_SatiFrame(benchmark::State& state) {
    // Mara unborn, so the full field stays ordinary (rings at every beat) however long it runs.
    FieldBench bench(false);
    if (!bench.field) {
        state.SkipWithError("the field did not start (generated pictures missing?)");
        return;
    }
    Director& director = Director::instance();
    // Past the fade-ins, with rings alive.
    for (int i = 0; i < 400; ++i) {
        director.step();
    }
    int ringFrames = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        director.step();
        state.PauseTiming();
        ringFrames += bench.field->getChildByTag(SatiLayer::RingTagFirst) ? 1 : 0;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["thoughts"] = bench.field->getSatiNum();
    // Share of the frames with a ring spreading.
    state.counters["ringShare"] = frames ? static_cast<double>(ringFrames) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_SatiFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SamadhiMaxTimeWorst(benchmark::State& state) {
    FieldBench bench(true);
    if (!bench.field) {
        state.SkipWithError("the field did not start (generated pictures missing?)");
        return;
    }
    int seconds = 0;
    for (auto _ : state) {
        seconds = bench.field->getSamadhiMaxTime(false, 0, 1100);
        benchmark::DoNotOptimize(seconds);
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_SamadhiMaxTimeWorst)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Coming back after ten years: the simulation (17 spawns at most, every thought dropping, Mara's
// power applied), the gauge applied, and the two predictions made when the app leaves again.
void BM_PassageTimeTenYears(benchmark::State& state) {
    FieldBench bench(true);
    if (!bench.field) {
        state.SkipWithError("the field did not start (generated pictures missing?)");
        return;
    }
    DataManager::sharedDataManager()->m_PassageTime = 10 * 365 * 86400;
    for (auto _ : state) {
        bench.field->setPassageTime();
        benchmark::DoNotOptimize(bench.field->getSamadhiMaxTime(true, 0, 1100));
        benchmark::DoNotOptimize(bench.field->getMaraAppearTime(false));
        benchmark::DoNotOptimize(bench.field->getSamadhiMaxTime(false, 0, 1100));
    }
    state.counters["thoughts"] = bench.field->getSatiNum();
}
BENCHMARK(BM_PassageTimeTenYears)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A return after a 15 s trip with Mara born (the short trips the player makes most): the simulation,
// the gauge applied and the two predictions of the next departure.
void BM_PassageTimeShortTrip(benchmark::State& state) {
    FieldBench bench(true);
    if (!bench.field) {
        state.SkipWithError("the field did not start (generated pictures missing?)");
        return;
    }
    DataManager::sharedDataManager()->m_PassageTime = 15;
    for (auto _ : state) {
        bench.field->setPassageTime();
        benchmark::DoNotOptimize(bench.field->getSamadhiMaxTime(true, 0, 1100));
        benchmark::DoNotOptimize(bench.field->getMaraAppearTime(false));
        benchmark::DoNotOptimize(bench.field->getSamadhiMaxTime(false, 0, 1100));
    }
    state.counters["thoughts"] = bench.field->getSatiNum();
}
BENCHMARK(BM_PassageTimeShortTrip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
