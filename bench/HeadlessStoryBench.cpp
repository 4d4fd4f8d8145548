// A headless automation run reading the story: 500 frames of chapter 1 from its second page, a tap
// every 20 frames (turning pages, revealing text, the background fades and the choice), on the software
// renderer at 640 x 1136 with the generated assets. Drawing every frame against drawing on request
// (what the headless program does unless --draw-every-frame): the ratio is what a long script gains.
#include "HeadlessGame.h"
#include "engine/EventDispatcher.h"
#include "story/AdvScene.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

constexpr Size kFrame{640, 1136};
constexpr int kFramesPerRun = 500;
constexpr int kFramesPerTap = 20;

void headlessStoryRun(benchmark::State& state) {
#ifdef SORAHAMI_ASSET_DIR
    const auto drawing = state.range(0) ? Director::Drawing::OnRequest : Director::Drawing::EveryFrame;
    HeadlessGame game(SORAHAMI_ASSET_DIR, kFrame);
    Director& director = Director::instance();
    director.setDrawing(drawing);
    DataManager* data = DataManager::sharedDataManager();
    const Vec2 tapPoint{director.visibleOrigin().x + 0.75f * director.visibleSize().width,
                        director.visibleOrigin().y + 0.59f * director.visibleSize().height};

    int touch = 1;
    for (auto _ : state) {
        state.PauseTiming();
        data->m_CurrentChapter = 1;
        Store::shared().setInt("StoryPage", 1);
        Store::shared().setBool("ChoiceFlag", false);
        Store::shared().flush();
        director.runWithScene(AdvScene::createScene());
        state.ResumeTiming();
        for (int frame = 0; frame < kFramesPerRun; ++frame) {
            if (frame % kFramesPerTap == 0) {
                director.eventDispatcher().touchBegan(touch, tapPoint);
                director.eventDispatcher().touchEnded(touch++, tapPoint);
            }
            director.step();
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kFramesPerRun), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["page"] = Store::shared().getInt("StoryPage");
#else
    state.SkipWithError("built without the generated assets");
#endif
}

} // namespace

// 0: every frame drawn; 1: frames drawn on request only.
BENCHMARK(headlessStoryRun)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
