#pragma once

// A player's session of the meditation for the time-away tests: the scene started from a save, the
// app's real lifecycle hooks, a restart of the process, and the store read back from its file.
#include "GameAssets.h"
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Store.h"

#include <algorithm>
#include <functional>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

namespace away {

// A saved thought: slot, type, word.
struct Thought {
    int slot;
    int type;
    int word;
};

// What an earlier play of the chapter left in the store.
struct Save {
    int chapter = 5;
    float gauge = 40;
    bool born = false;
    bool maraPresent = false;
    float power = 0;
    int kyou = 1;
    int ron = 1;
    int ritu = 1;
    bool remindersOff = false;
    std::vector<Thought> thoughts;
    std::function<void(engine::Store&)> extra;
};

inline void writeSave(engine::Store& s, const Save& save) {
    for (const char* key : {"Tutorial1", "Tutorial2", "Torisetu1", "Torisetu2", "FirstMeiso", "FirstMara",
                            "OpenLogin", "PostedShare"}) {
        s.setBool(key, true);
    }
    s.setInt("StoryChapter", save.chapter);
    s.setFloat("SamadhiGuage", save.gauge);
    s.setBool("MaraBornFlag", save.born);
    s.setBool("MaraAppearFlag", save.maraPresent);
    s.setFloat("TotalMaraPower", save.power);
    s.setInt("KyouLv", save.kyou);
    s.setInt("RonLv", save.ron);
    s.setInt("RituLv", save.ritu);
    s.setBool("PushInfoFlag", save.remindersOff);
    for (const Thought& t : save.thoughts) {
        s.setBool(DataManager::numberedKey("SatiSpawnFlag", t.slot), true);
        s.setInt(DataManager::numberedKey("SatiType", t.slot), t.type);
        s.setInt(DataManager::numberedKey("SatiLabel", t.slot), t.word);
    }
    if (save.extra) {
        save.extra(s);
    }
}

// One player's session: the scene started from a save, and the app's lifecycle hooks.
struct Session {
    explicit Session(uint32_t seed = 12345) : h(options(seed)), host(RecordingHostServices::install()) {}
    ~Session() { HostServices::setShared(nullptr); }

    static harness::Harness::Options options(uint32_t seed) {
        harness::Harness::Options o = largeAssetOptions();
        o.seed = seed;
        return o;
    }
    GameScene* start(const Save& save) {
        chapter = save.chapter;
        return meditation::start(h, save.chapter, [&save](engine::Store& s) { writeSave(s, save); });
    }
    void leave() { app.applicationDidEnterBackground(); }
    void comeBack() {
        app.applicationWillEnterForeground();
        h.stepFrames(1);
    }
    void away(int seconds) {
        leave();
        engine::Clock::advance(seconds);
        comeBack();
    }
    // The process was killed while away and is started again: the scene is built from the file.
    GameScene* restart() {
        h.reopenStore();
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        data->m_CurrentChapter = chapter;
        // A new process: the director runs again, and the old scene's hooks are gone with it.
        engine::Director& director = engine::Director::instance();
        director.resume();
        director.startAnimation();
        director.replaceScene(GameScene::createScene());
        h.stepFrames(2);
        return meditation::scene(h);
    }
    GameScene* scene() const { return meditation::scene(h); }
    SatiLayer* field() const { return meditation::field(h); }
    bool scheduledReminder() const {
        return std::any_of(host.calls().begin(), host.calls().end(),
                           [](const auto& call) { return call.method == "showLocalNotification"; });
    }
    // The saved slots, read back from the file.
    int savedThoughts() {
        h.reopenStore();
        int n = 0;
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            n += h.store().getBool(DataManager::numberedKey("SatiSpawnFlag", slot)) ? 1 : 0;
        }
        return n;
    }
    bool waitFor(const std::function<bool()>& ready, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10) && !ready(); ++i) {
            h.advanceSeconds(0.1);
        }
        return ready();
    }

    harness::Harness h;
    RecordingHostServices& host;
    GameApplication app;
    int chapter = 5;
};

} // namespace away

#endif // SORAHAMI_ASSET_DIR
