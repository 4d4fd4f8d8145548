// Saved thoughts and time away: the per-slot keys, restoring a damaged save, the one-step
// simulation of the time away and the two predictions.
#include "SatiLayerTestStage.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace engine;

namespace {

// A field of level-1 values with the given slots occupied; the type queue all rank 0.
SatiLayer::Snapshot levelOneField(std::initializer_list<std::pair<int, int>> slotTypes) {
    SatiLayer::Snapshot field;
    field.spawnFrame = SatiLayer::spawnFrameForLevel(1);
    field.lifeTime = 3600;
    field.maraPowerRate = SatiLayer::maraPowerRateForLevel(1);
    for (const auto& [slot, type] : slotTypes) {
        field.occupied[slot] = true;
        field.type[slot] = type;
    }
    return field;
}

SatiLayer::Snapshot fullSnapshot() {
    SatiLayer::Snapshot field = levelOneField({});
    field.occupied.fill(true);
    return field;
}

TEST(SatiLayerForecast, MaraArrival) {
    struct Case {
        const char* name;
        float power;
        float rate;
        bool never;
        int64_t passes;
        int seconds;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One Mara's thought in slot 0: 8 a spawn event; each free slot q becomes hers from event 8 + q.
    const Case cases[] = {
        {"from zero", 0, 1.0f, false, 10, 211},
        {"already due", 100, 1.0f, false, 0, 19},
        {"rate zero (not born)", 0, 0, true, 0, SatiLayer::MaraNeverSeconds},
        {"negative rate", 50, -1.0f, true, 0, SatiLayer::MaraNeverSeconds},
        {"rate not a number", 50, nan, true, 0, SatiLayer::MaraNeverSeconds},
        {"due, rate zero", 120, 0, false, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SatiLayer::Snapshot field = levelOneField({{0, SatiLayer::MaraType}});
        field.totalMaraPower = c.power;
        field.maraPowerRate = c.rate;
        const SatiLayer::MaraForecast forecast = SatiLayer::forecastMara(field, 0, false);
        EXPECT_EQ(forecast.never, c.never);
        EXPECT_EQ(forecast.passes, c.passes);
        EXPECT_EQ(forecast.seconds, c.seconds);
    }
    EXPECT_GT(SatiLayer::MaraNeverSeconds, SatiLayer::MaxPredictedSeconds);
}

TEST(SatiLayerForecast, MaraApplyStopsAtTheEventsAway) {
    SatiLayer::Snapshot field = levelOneField({{0, SatiLayer::MaraType}});
    // 3 spawn events fit into the frames away: the loop stops when the next one would not.
    const SatiLayer::MaraForecast forecast = SatiLayer::forecastMara(field, 3 * 960, true);
    EXPECT_EQ(forecast.damageTimes, 3);
    EXPECT_EQ(forecast.passes, 2);
    EXPECT_FLOAT_EQ(forecast.gain, 16);
    // No time away: one pass still runs.
    EXPECT_EQ(SatiLayer::forecastMara(field, 0, true).passes, 1);
}

TEST(SatiLayerForecast, SamadhiGauge) {
    struct Case {
        const char* name;
        bool full;
        float gauge;
        float clear;
        int64_t beats;
        int seconds;
    };
    const Case cases[] = {
        // Empty field: 0.175 a beat until the first slot would be filled after the 8th beat.
        {"empty, eight beats", false, 0, 1.39f, 8, 19},
        {"empty, a ninth beat with one thought", false, 0, 1.5f, 9, 21},
        // 17 occupied slots: 0.005 a beat.
        {"full field", true, 0, 1.0025f, 201, 482},
        {"already full", true, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SatiLayer::Snapshot field = c.full ? fullSnapshot() : levelOneField({});
        const SatiLayer::SamadhiForecast forecast =
            SatiLayer::forecastSamadhi(field, c.gauge, c.clear, 0, false);
        EXPECT_EQ(forecast.beats, c.beats);
        EXPECT_EQ(forecast.seconds, c.seconds);
    }
    const SatiLayer::SamadhiForecast ninth = SatiLayer::forecastSamadhi(levelOneField({}), 0, 1.5f, 0, false);
    EXPECT_NEAR(ninth.gain, 8 * 0.175 + 0.165, 1e-12);
    // With apply the beats stop at the limit.
    const SatiLayer::SamadhiForecast limited = SatiLayer::forecastSamadhi(levelOneField({}), 0, 30, 3, true);
    EXPECT_TRUE(limited.stoppedAtLimit);
    EXPECT_EQ(limited.beats, 3);
    EXPECT_NEAR(limited.gain, 0.525, 1e-12);
}

TEST(SatiLayerForecast, PredictedSecondsAreClampedNotWrapped) {
    // A gauge of a billion to fill at 0.005 a beat is far beyond an int of seconds.
    const SatiLayer::SamadhiForecast huge = SatiLayer::forecastSamadhi(fullSnapshot(), 0, 1.0e9f, 0, false);
    EXPECT_EQ(huge.seconds, SatiLayer::MaxPredictedSeconds);
    EXPECT_GT(huge.beats, INT_MAX);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(SatiLayer::forecastSamadhi(fullSnapshot(), 0, inf, 0, false).seconds,
              SatiLayer::MaxPredictedSeconds);
    EXPECT_EQ(SatiLayer::framesAway(INT_MAX), 107374182350LL);
}

#ifdef SORAHAMI_ASSET_DIR

void setAway(int seconds) {
    DataManager::sharedDataManager()->m_PassageTime = seconds;
}

TEST(SatiLayerStatus, SavesEverySlotAndRestoresThem) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.maraBorn = true;
    setup.maraPower = 42.5f;
    setup.saved = {{0, 1, 2, 100}, {5, 3, 0, 7}, {12, 4, 3, 0}};
    // Stale keys of slots that are free now.
    setup.extra = [](Store& store) {
        store.setInt("SatiType7", 3);
        store.setInt("SatiLife7", 999);
    };
    SatiStage stage(h, setup);
    h.stepFrames(40);
    stage.field->setSaveSatiStatus();
    EXPECT_EQ(h.store().pendingCount(), 0u);
    EXPECT_TRUE(h.logged("サティのステータス保存完了"));
    h.reopenStore();
    const Store& store = h.store();
    for (int n = 0; n < SatiLayer::SlotCount; ++n) {
        SCOPED_TRACE(n);
        const bool held = n == 0 || n == 5 || n == 12;
        EXPECT_EQ(store.getBool(DataManager::numberedKey("SatiSpawnFlag", n)), held);
        EXPECT_EQ(store.getInt(DataManager::numberedKey("SatiType", n)), held ? stage.field->slotType(n) : 0);
        EXPECT_EQ(store.getInt(DataManager::numberedKey("SatiLife", n)), held ? stage.field->slotLife(n) : 0);
        EXPECT_EQ(store.getInt(DataManager::numberedKey("SatiLabel", n)),
                  held ? stage.field->slotWord(n) : 0);
    }
    EXPECT_EQ(store.getInt("SatiType5"), 3);
    EXPECT_EQ(store.getInt("SatiLabel0"), 2);
    EXPECT_GT(store.getInt("SatiLife0"), 100);
    EXPECT_FLOAT_EQ(store.getFloat("TotalMaraPower"), 42.5f);

    // A new field starts from exactly these thoughts.
    SatiLayer* again = SatiLayer::create();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getSatiNum(), 3);
    for (int n : {0, 5, 12}) {
        EXPECT_TRUE(again->isSlotOccupied(n));
        EXPECT_EQ(again->slotType(n), stage.field->slotType(n));
        EXPECT_EQ(again->slotWord(n), stage.field->slotWord(n));
        EXPECT_EQ(again->slotLife(n), stage.field->slotLife(n));
    }
    EXPECT_FLOAT_EQ(again->totalMaraPower(), 42.5f);
}

TEST(SatiLayerStatus, DamagedSaveIsClampedAndReported) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.kyou = 0;
    setup.ron = 42;
    setup.ritu = -3;
    setup.maraPower = std::numeric_limits<float>::quiet_NaN();
    setup.saved = {{0, 9, 7, -50}, {1, -1, -2, INT_MAX}, {2, 2, 1, 30}};
    SatiStage stage(h, setup);
    ASSERT_NE(stage.field, nullptr);
    EXPECT_EQ(stage.field->getSatiNum(), 3);
    EXPECT_EQ(stage.field->slotType(0), SatiLayer::MaraType);
    EXPECT_EQ(stage.field->slotWord(0), 3);
    EXPECT_EQ(stage.field->slotLife(0), 0);
    EXPECT_EQ(stage.field->slotType(1), 0);
    EXPECT_EQ(stage.field->slotWord(1), 0);
    EXPECT_EQ(stage.field->slotLife(1), SatiLayer::MaxSatiLife);
    EXPECT_EQ(stage.field->slotLife(2), 30);
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 0);
    EXPECT_FLOAT_EQ(stage.field->spawnFrame(), SatiLayer::spawnFrameForLevel(1));
    for (const char* key :
         {"SatiType0", "SatiLabel0", "SatiLife0", "SatiType1", "SatiLife1", "KyouLv", "RonLv", "RituLv"}) {
        EXPECT_TRUE(h.logged(std::string("saved ") + key)) << key;
    }
    // The old thought ages away at its first visit; the field keeps running.
    h.stepFrames(200);
    EXPECT_GE(stage.field->getSatiNum(), 3);
}

TEST(SatiLayerStatus, DamagedMaraPowerIsClamped) {
    for (const float power : {-5.0f, 1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(power);
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.maraPower = power;
        SatiStage stage(h, setup);
        EXPECT_GE(stage.field->totalMaraPower(), 0);
        EXPECT_LE(stage.field->totalMaraPower(), SatiLayer::MaxMaraPower);
    }
}

// The time-away simulation on a live field.
struct AwayCase {
    const char* name;
    int seconds;
    bool born;
    int maraAppearTime;
    std::vector<FieldSetup::Saved> saved;
    const char* spawnLog;
    int minThoughts;
    int maxThoughts;
    int typeAfter; // every thought's type afterwards; -1 when mixed
    int lifeAfter; // every thought's age afterwards; -1 when not checked
    bool maraArrives;
};

TEST(SatiLayerStatus, TimeAway) {
    const std::vector<FieldSetup::Saved> four = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const AwayCase cases[] = {
        // 律 1: a rank drops every 6840 frames; 3 hours are 540000 frames, 78 drops.
        {"律 1, 3 hours, Mara unborn", 3 * 3600, false, 0, four, "発生した念の数:562", 17, 17, 0, -1, false},
        {"律 1, 3 hours, Mara born", 3 * 3600, true, 1000000, four, "発生した念の数:562", 17, 17,
         SatiLayer::MaraType, -1, false},
        // 経 1: 10 minutes are 31 spawn events, capped at 17 spawns; 1 minute is 3.
        {"経 1, 10 minutes", 600, false, 0, {}, "発生した念の数:31", 12, 17, 0, -1, false},
        {"経 1, 1 minute", 60, false, 0, {{5, 2, 1, 100}}, "発生した念の数:3", 4, 4, -1, 3000, false},
        // Her arrival clears the ordinary thoughts.
        {"Mara's time already past", 120, true, 60, {{5, 2, 1}}, "発生した念の数:6", 0, 0, -1, -1, true},
        {"no time away", 0, false, 0, {{5, 2, 1, 100}}, "発生した念の数:0", 1, 1, 2, 100, false},
        // Mended: ten years do not overflow the frames; a clock set back counts as no time.
        {"ten years", 10 * 365 * 86400, false, 0, four, "発生した念の数:1642500", 17, 17, 0, -1, false},
        {"the 2038 limit", INT_MAX, true, 0, four, "発生した念の数:", 0, 17, SatiLayer::MaraType, -1, true},
        {"clock set back", -3600, false, 0, {{5, 2, 1, 100}}, "発生した念の数:0", 1, 1, 2, 100, false},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.maraBorn = c.born;
        setup.saved = c.saved;
        setup.extra = [&](Store& store) { store.setInt("MaraAppearTime", c.maraAppearTime); };
        SatiStage stage(h, setup);
        setAway(c.seconds);
        stage.field->setPassageTime();
        EXPECT_TRUE(h.logged("****** 経過時間処理実行 ******"));
        EXPECT_TRUE(h.logged(c.spawnLog));
        EXPECT_TRUE(h.logged("****** 経過時間処理終了 ******"));
        EXPECT_GE(stage.field->getSatiNum(), c.minThoughts);
        EXPECT_LE(stage.field->getSatiNum(), c.maxThoughts);
        EXPECT_EQ(stage.field->getSatiNum(), stage.occupiedCount());
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            if (!stage.field->isSlotOccupied(slot)) {
                continue;
            }
            if (c.typeAfter >= 0) {
                EXPECT_EQ(stage.field->slotType(slot), c.typeAfter) << slot;
            }
            if (c.lifeAfter >= 0) {
                EXPECT_EQ(stage.field->slotLife(slot),
                          slot == 5 ? c.lifeAfter + (c.seconds > 0 ? 100 : 0) : c.lifeAfter)
                    << slot;
            }
        }
        EXPECT_EQ(stage.field->isMaraPresent(), c.maraArrives);
        EXPECT_EQ(stage.scene->count(Notification::RedTintMara), c.maraArrives ? 1 : 0);
        if (c.maraArrives) {
            EXPECT_TRUE(h.logged("執着は出現しなければならない"));
            EXPECT_TRUE(h.logged("執着登場!!"));
        }
    }
}

// Mara not yet due: a replay that reached 100 keeps, of the way from the power at departure to 100,
// the share of her predicted time spent away.
TEST(SatiLayerStatus, MaraNotYetDueKeepsHerPowerBetweenDepartureAndArrival) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.maraBorn = true;
    setup.maraPower = 99;
    setup.saved = {{12, 4, 0}, {13, 4, 1}, {14, 4, 2}};
    setup.extra = [](Store& store) { store.setInt("MaraAppearTime", 10000); };
    SatiStage stage(h, setup);
    setAway(5000);
    stage.field->setPassageTime();
    EXPECT_TRUE(h.logged("執着は出現してはならない"));
    EXPECT_FALSE(stage.field->isMaraPresent());
    // The replay of the field as left: three Mara's thoughts, 24 in the first spawn event, 123.
    EXPECT_EQ(stage.field->getSatiNum(), 17);
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 99.5f);
    EXPECT_TRUE(h.logged("召喚パワーの上昇量:24.000000"));

    struct Case {
        float departed;
        float replayed;
        int64_t away;
        int due;
        float expected;
    };
    const Case cases[] = {
        {95, 103, 1, 38, 95 + 5.0f / 38},
        {95, 97, 1, 38, 97}, // below 100 the replay stands
        {0, 150, 30, 60, 50},
        {100, 108, 5, 19, 108}, // already due at departure: arrives at the next spawn event
        {50, 120, 0, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.departed);
        const float power = SatiLayer::powerBeforeArrival(c.departed, c.replayed, c.away, c.due);
        EXPECT_FLOAT_EQ(power, c.expected);
        EXPECT_GE(power, c.departed);
    }
}

// 1 + the top draw below 1 rounds to 2 in single precision: a spawn event of the absence placed two
// thoughts where it places one. Seed 12345 gives such a draw after 2646813 others.
TEST(SatiLayerStatus, TheTopDrawCountsOneThought) {
    std::mt19937 top(12345);
    top.discard(2646813);
    std::mt19937 probe = top;
    const float draw = SatiLayer::randomFromOutput(static_cast<uint32_t>(probe()), 0, 1);
    ASSERT_EQ(static_cast<int>(draw + 1), 2) << "the fixture's draw is the top one";
    EXPECT_EQ(SatiLayer::countForDraw(draw, 1), 1);
    EXPECT_EQ(SatiLayer::countForDraw(draw, 3), 3);
    EXPECT_EQ(SatiLayer::countForDraw(0, 3), 1);

    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, FieldSetup{});
    stage.field->setEngine(top);
    setAway(20); // 1000 frames: one spawn event
    stage.field->setPassageTime();
    EXPECT_TRUE(h.logged("発生した念の数:1"));
    EXPECT_EQ(stage.field->getSatiNum(), 1);
}

TEST(SatiLayerStatus, GaugeComesBackBelowTheClearAmount) {
    struct Case {
        const char* name;
        int seconds;
        int samadhiMaxTime;
        float gauge;
        float expected;
        int returned;
    };
    // An empty field gains 0.175 a beat of 120 frames; Mara is not born, so she does not stop the rings.
    const Case cases[] = {
        {"past the predicted full gauge", 4000, 3000, 5, 0.999f * 30, 0},
        {"no time away: one beat", 0, 3000, 5, 5.175f, 2},
        // 250 beats: 8 at each count of 0 to 16 thoughts (12.92), then 114 with a full field (0.57).
        {"ten minutes: 250 beats", 600, 3000, 5, 5 + 12.92f + 0.57f, 600},
        {"ten years, full gauge predicted later", 10 * 365 * 86400, INT_MAX - 1, 0, 0.999f * 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.extra = [&](Store& store) {
            store.setInt("SamadhiMaxTime", c.samadhiMaxTime);
            store.setInt("MaraAppearTime", 0);
        };
        SatiStage stage(h, setup);
        setAway(c.seconds);
        const int seconds = stage.field->getSamadhiMaxTime(true, c.gauge, 30);
        EXPECT_NEAR(h.store().getFloat("SamadhiGuage"), c.expected, 1e-4f);
        EXPECT_LE(h.store().getFloat("SamadhiGuage"), 0.999f * 30);
        if (c.returned > 0) {
            EXPECT_EQ(seconds, c.returned);
        }
        EXPECT_EQ(h.store().pendingCount(), 0u);
    }
}

TEST(SatiLayerStatus, PredictionsChangeNothing) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.maraBorn = true;
    setup.maraPower = 30;
    setup.saved = {{12, 4, 0}, {3, 1, 1}};
    SatiStage stage(h, setup);
    setAway(100000);
    const int samadhi = stage.field->getSamadhiMaxTime(false, 3, 30);
    const int mara = stage.field->getMaraAppearTime(false);
    EXPECT_GT(samadhi, 0);
    EXPECT_GT(mara, 0);
    EXPECT_LT(mara, SatiLayer::MaraNeverSeconds);
    EXPECT_TRUE(h.logged("あと"));
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 30);
    EXPECT_FLOAT_EQ(h.store().getFloat("SamadhiGuage"), 0);
    EXPECT_EQ(stage.field->getSatiNum(), 2);
}

TEST(SatiLayerStatus, UnbornMaraNeverComes) {
    // Mara not born: the rate is 0 and she never comes; no endless loop.
    harness::Harness h2(largeAssetOptions());
    SatiStage unborn(h2, FieldSetup{});
    EXPECT_EQ(unborn.field->getMaraAppearTime(false), SatiLayer::MaraNeverSeconds);
    // Born in the store after the levels were read (rate still 0), and a long time away.
    h2.store().setBool("MaraBornFlag", true);
    h2.store().setInt("MaraAppearTime", INT_MAX);
    h2.store().flush();
    setAway(INT_MAX);
    unborn.field->setPassageTime();
    EXPECT_FALSE(unborn.field->isMaraPresent());
    EXPECT_FALSE(h2.logged("執着登場!!"));
}

#endif

} // namespace
