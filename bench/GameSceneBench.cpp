// One frame of the live meditation scene at its fullest, update and draw, on the software renderer at
// 640 x 1136 with the generated assets: all 17 thoughts on the field, Mara present (red tint, her
// thoughts trembling, a new burst every 29 frames) and her dialogue open over it; and the same with
// the dialogue closed.
#include "FullField.h"
#include "HeadlessGame.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/Notifications.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/NotificationCenter.h"
#include "engine/RecordingAudio.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "meditation/GameScene.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace engine;

namespace {

constexpr Size kFrame{640, 1136};

void liveMeditationFrame(benchmark::State& state) {
#ifdef SORAHAMI_ASSET_DIR
    HeadlessGame game(SORAHAMI_ASSET_DIR, kFrame);
    Director& director = Director::instance();
    DataManager* data = DataManager::sharedDataManager();
    data->m_CurrentChapter = 4;
    fillTheField(Store::shared());
    director.runWithScene(GameScene::createScene());
    for (int frame = 0; frame < 150; ++frame) {
        director.step(); // the thoughts fade in
    }
    NotificationCenter::instance().postNotification(Notification::RedTintMara);
    for (int frame = 0; frame < 100; ++frame) {
        director.step(); // the tint and the first line of the talk
    }

    if (state.range(0) == 0) {
        // The same field with the talk closed, to tell the dialogue's share of the frame.
        NotificationCenter::instance().postNotification(Notification::EndText);
        director.step();
    }
    for (auto _ : state) {
        director.step();
    }
    GameScene* scene = GameScene::running();
    Node* field = scene ? scene->getChildByTag(GameScene::TagSatiLayer) : nullptr;
    state.counters["thoughts"] = 0;
    if (field) {
        for (int slot = 0; slot < DataManager::SatiSlotCount; ++slot) {
            state.counters["thoughts"] += field->getChildByTag(250 + slot) ? 1 : 0;
        }
    }
    state.counters["dialogue"] = scene && scene->getChildByTag(GameScene::TagTextLayer) ? 1 : 0;
    state.counters["mara"] = Store::shared().getBool("MaraAppearFlag") ? 1 : 0;

#else
    state.SkipWithError("built without the generated assets");
#endif
}

} // namespace

BENCHMARK(liveMeditationFrame)
    ->ArgName("dialogue")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
