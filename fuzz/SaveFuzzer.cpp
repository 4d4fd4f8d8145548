// The meditation scene over a hostile save, then a trip away and back. The first byte picks the chapter
// ((byte & 0x7F) % 10 + 1) and, with its top bit, whether the rest is a whole save file (as a damaged
// disk leaves it) instead of rows; bytes 1-8 are the clock's move while away (seconds, little-endian,
// signed). Rows are written raw into a valid save of that chapter's meditation part, each as a key byte
// (an index into the game's keys), a type byte (the type column: the three types, an unknown one, or one
// beyond 32 bits) and a value (a 64-bit integer, a double, a small integer, text, a blob or NULL, by the
// low bits of its first byte).
//
// The scene runs for 100 frames, the app goes away, the clock moves, the app comes back and runs on.
// Whatever the save held, the gauge stays finite within 0 and the clear amount, the levels within 1 to
// 10, and the feather counts and Mara's power finite and not negative: in the scene and in the store.
#include "FuzzSupport.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "text/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int FramesBeforeLeaving = 100;
constexpr int FramesAfterReturning = 25;
constexpr int MaxLevel = 10;

// Every key the game reads or writes, numbered ones included.
const std::vector<std::string>& gameKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = {
            "FirstPlay",      "StoryChapter", "StoryPage",      "MeisoStart",     "ChoiceFlag",
            "Tutorial1",      "Tutorial2",    "Torisetu1",      "Torisetu2",      "MaraBornFlag",
            "MaraAppearFlag", "GameFlag",     "IsSaveFlag",     "MeisoTalkFlag",  "SaveTime",
            "SaveDay",        "SamadhiGuage", "TotalMaraPower", "SamadhiMaxTime", "MaraAppearTime",
            "GameClear",      "FirstChoice",  "FirstMeiso",     "FirstMara",      "OmakeFlag",
            "AnimeToneFlag",  "OpenLogin",    "PostedShare",    "PresentFeather", "OpenReview",
            "FeatherNum",     "KyouLv",       "RonLv",          "RituLv",         "TitleSkipFlag",
            "PushInfoFlag",   "BgmVolume",    "SoundVolume",    "NetWorkError"};
        for (int n = 0; n < DataManager::SatiSlotCount; ++n) {
            for (const char* stem : {"SatiSpawnFlag", "SatiType", "SatiLife", "SatiLabel"}) {
                all.push_back(DataManager::numberedKey(stem, n));
            }
        }
        for (int n = 0; n < DataManager::SatiBookCount; ++n) {
            all.push_back(DataManager::numberedKey("SatiOpenFlag", n));
        }
        for (int chapter = 0; chapter <= DataManager::LastChapter; ++chapter) {
            all.push_back(DataManager::numberedKey("ChoiceResult", chapter));
        }
        // Added last, so that a seed's key bytes keep naming the keys they named before.
        for (const char* key : {"TextSpeed", "AutoAdvanceWait", Language::StoreKey}) {
            all.push_back(key);
        }
        return all;
    }();
    return keys;
}

// Reads the input front to back; past its end every byte is 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint64_t word() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= static_cast<uint64_t>(byte()) << (8 * i);
        }
        return value;
    }
    std::string text() {
        const size_t length = byte();
        std::string out;
        while (out.size() < length && !done()) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }
};

// The type column: mostly the three types, then what a damaged row holds.
constexpr int64_t TypeColumns[16] = {
    0, 1, 2, 0, 1, 2, 0, 1, 2, 3, -1, (1LL << 32) + 1, (1LL << 32) + 2, 1LL << 32, INT64_MAX, INT64_MIN};

// The moment being checked, for the report of a broken invariant.
const char* g_when = "";

void check(bool holds, const char* what, double value) {
    if (!holds) {
        std::fprintf(stderr, "save_fuzzer: %s: %s (%g)\n", g_when, what, value);
        std::abort();
    }
}

// A valid save of a meditation part in `chapter`, as the story's hand-over leaves it.
void writeMeditationSave(const std::string& directory, int chapter) {
    engine::Store::setShared(engine::Store::open(directory));
    DataManager::sharedDataManager()->firstPlayProcess();
    engine::Store& s = engine::Store::shared();
    s.setInt("StoryChapter", chapter);
    for (const char* key : {"MeisoStart", "Tutorial1", "FirstMeiso", "Torisetu1"}) {
        s.setBool(key, true);
    }
    if (chapter >= 2) {
        for (const char* key : {"Tutorial2", "MaraBornFlag", "FirstMara", "Torisetu2"}) {
            s.setBool(key, true);
        }
    }
    s.setInt("SaveDay", DataManager::sharedDataManager()->getDay());
    s.setInt("SaveTime", DataManager::savedTimeNow());
    s.setInt("FeatherNum", 3);
    s.flush();
    engine::Store::setShared(nullptr);
}

// The rows, written over the save without the store: any type column, any value.
void writeRows(const std::string& file, Reader& in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?, ?, ?)", -1, &insert,
                       nullptr);
    const std::vector<std::string>& keys = gameKeys();
    while (insert && !in.done()) {
        const std::string& key = keys[in.byte() % keys.size()];
        const int64_t type = TypeColumns[in.byte() & 15];
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, type);
        switch (in.byte() % 6) {
        case 0:
            sqlite3_bind_int64(insert, 3, static_cast<int64_t>(in.word()));
            break;
        case 1: {
            const uint64_t bits = in.word();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            sqlite3_bind_double(insert, 3, value);
            break;
        }
        case 2:
            sqlite3_bind_int(insert, 3, static_cast<int8_t>(in.byte()));
            break;
        case 3: {
            const std::string value = in.text();
            sqlite3_bind_text(insert, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            break;
        }
        case 4: {
            const std::string value = in.text();
            sqlite3_bind_blob(insert, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(insert, 3);
            break;
        }
        // A row the table refuses (a NULL value) is simply not there.
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

GameScene* meditationScene(const harness::Harness& h) {
    return harness::layerOf<GameScene>(h);
}

// What the game plays with: the scene's gauge, levels and Mara's power, and the saved levels and counts,
// which the game writes back mended once it has read them. (A saved gauge or power that the game has
// not rewritten yet is still the file's: only what the scene made of it counts.)
void checkInvariants(const harness::Harness& h, const char* when) {
    g_when = when;
    const engine::Store& s = engine::Store::shared();
    GameScene* scene = meditationScene(h);
    if (!scene) {
        return;
    }
    const float gauge = scene->gauge();
    check(std::isfinite(gauge) && gauge >= 0 && gauge <= scene->clearGauge(),
          "the gauge is outside 0 and the clear amount", gauge);
    for (int icon = 0; icon < GameScene::SkillCount; ++icon) {
        check(scene->iconLv(icon) >= 1 && scene->iconLv(icon) <= MaxLevel,
              "an icon's level is outside 1 to 10", scene->iconLv(icon));
    }
    for (const char* key : {"KyouLv", "RonLv", "RituLv"}) {
        check(s.getInt(key) >= 1 && s.getInt(key) <= MaxLevel, "a saved level is outside 1 to 10",
              s.getInt(key));
    }
    for (const char* key : {"FeatherNum", "PresentFeather"}) {
        const float count = s.getFloat(key);
        check(std::isfinite(count) && count >= 0, "a saved feather count is negative or not finite", count);
    }
    if (auto* field = dynamic_cast<SatiLayer*>(scene->getChildByTag(GameScene::TagSatiLayer))) {
        const float power = field->totalMaraPower();
        check(std::isfinite(power) && power >= 0, "Mara's power is negative or not finite", power);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness& h = fuzz::harnessFor(options, 100);
    engine::Clock::setFixed(options.clockEpochSeconds);

    // Nothing of the last input's save survives: neither its file nor what was moved aside.
    engine::Director::instance().replaceScene(engine::Scene::create());
    h.stepFrames(1);
    engine::Store::setShared(nullptr);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(h.dataDirectory(), ignored)) {
        if (entry.path().filename().string().rfind("save.sqlite3", 0) == 0) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }

    Reader in{data, size};
    const uint8_t first = in.byte();
    const int chapter = (first & 0x7F) % 10 + 1;
    const auto awaySeconds = static_cast<int64_t>(in.word());
    const std::string file = h.dataDirectory() + "/save.sqlite3";
    if (first & 0x80) {
        fuzz::writeFile(file, fuzz::bytes(data + in.at, size - std::min(size, in.at)));
    } else {
        writeMeditationSave(h.dataDirectory(), chapter);
        writeRows(file, in);
    }

    // A start of the app on that save, straight into its meditation part.
    engine::Store::setShared(engine::Store::open(h.dataDirectory()));
    DataManager* manager = DataManager::sharedDataManager();
    manager->firstPlayProcess();
    engine::Director::instance().replaceScene(GameScene::createScene());
    h.stepFrames(FramesBeforeLeaving);
    g_when = "start";
    check(meditationScene(h) != nullptr, "the meditation scene did not start", chapter);
    checkInvariants(h, "before leaving");

    {
        GameApplication app;
        app.applicationDidEnterBackground();
        engine::Clock::advance(awaySeconds);
        app.applicationWillEnterForeground();
    }
    h.stepFrames(FramesAfterReturning);
    checkInvariants(h, "after the trip away");
    h.audio().clearCalls();
    return 0;
}
