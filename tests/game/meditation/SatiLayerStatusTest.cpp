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
    // Play's pace at 経 1: a beat every 121 frames, a spawn event every 9th beat (1089 frames). One
    // Mara's thought in slot 0: 8 a spawn event; each free slot q becomes hers from event 7 + q; at
    // 56, 72, 96, 128 she comes at the 11th event (11979 frames, 239.58 s).
    const Case cases[] = {
        {"from zero", 0, 1.0f, false, 10, 240},
        {"already due", 100, 1.0f, false, 0, 22},
        {"rate zero (not born)", 0, 0, true, 0, SatiLayer::MaraNeverSeconds},
        {"negative rate", 50, -1.0f, true, 0, SatiLayer::MaraNeverSeconds},
        {"rate not a number", 50, nan, true, 0, SatiLayer::MaraNeverSeconds},
        {"due, rate zero", 120, 0, false, 0, 22},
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

TEST(SatiLayerForecast, MaraApplyCountsTheEventsAway) {
    SatiLayer::Snapshot field = levelOneField({{0, SatiLayer::MaraType}});
    // 3 spawn events fit into the frames away, 8 each.
    const SatiLayer::MaraForecast forecast = SatiLayer::forecastMara(field, 3 * 1089, true);
    EXPECT_EQ(forecast.damageTimes, 3);
    EXPECT_FLOAT_EQ(forecast.reached, 24);
    EXPECT_FALSE(forecast.arrives);
    // Before the mend no time away still ran one spawn event (50 became 74 with three of hers).
    field.totalMaraPower = 50;
    EXPECT_FLOAT_EQ(SatiLayer::forecastMara(field, 0, true).reached, 50);
    EXPECT_FLOAT_EQ(SatiLayer::forecastMara(field, 1088, true).reached, 50);
    EXPECT_FLOAT_EQ(SatiLayer::forecastMara(field, 1089, true).reached, 58);
    // The cycle the player left: one beat short of a spawn event, it comes after 121 frames; a count
    // past the beat brings the beat at the next frame.
    field.ringCount = 8;
    EXPECT_FLOAT_EQ(SatiLayer::forecastMara(field, 121, true).reached, 58);
    field.frameCount = 130;
    EXPECT_FLOAT_EQ(SatiLayer::forecastMara(field, 1, true).reached, 58);
    // At 100 or more the next spawn event is her arrival.
    field = levelOneField({{0, SatiLayer::MaraType}});
    field.totalMaraPower = 104;
    const SatiLayer::MaraForecast due = SatiLayer::forecastMara(field, 1089, true);
    EXPECT_TRUE(due.arrives);
    EXPECT_EQ(due.arrivalFrames, 1089);
    EXPECT_FLOAT_EQ(due.reached, 104);
    EXPECT_FALSE(SatiLayer::forecastMara(field, 1088, true).arrives);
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
        // Empty field, a beat every 121 frames: 0.175 a beat until the first spawn event, at the 9th
        // beat (its ring comes before it); the 10th beat counts one thought.
        {"empty, eight beats", false, 0, 1.39f, 8, 20},
        {"empty, the ninth beat before its spawn event", false, 0, 1.5f, 9, 22},
        {"empty, a tenth beat with one thought", false, 0, 1.7f, 10, 25},
        // 17 occupied slots: 0.005 a beat.
        {"full field", true, 0, 1.0025f, 201, 487},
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
    const SatiLayer::SamadhiForecast tenth = SatiLayer::forecastSamadhi(levelOneField({}), 0, 1.7f, 0, false);
    EXPECT_NEAR(tenth.gain, 9 * 0.175 + 0.165, 1e-12);
    // With apply the beats stop at the limit.
    const SatiLayer::SamadhiForecast limited = SatiLayer::forecastSamadhi(levelOneField({}), 0, 30, 3, true);
    EXPECT_TRUE(limited.stoppedAtLimit);
    EXPECT_EQ(limited.beats, 3);
    EXPECT_NEAR(limited.gain, 0.525, 1e-12);
    // Before the mend the first beat came before the limit was tested: every return added one.
    const SatiLayer::SamadhiForecast none = SatiLayer::forecastSamadhi(levelOneField({}), 0, 30, 0, true);
    EXPECT_EQ(none.beats, 0);
    EXPECT_EQ(none.gain, 0);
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
        // 律 1: a rank drops every 6840 frames; 3 hours are 540000 frames, 78 drops. Spawn events come
        // at play's pace: the first at the field's first beat (120 frames on), then every 1089 frames.
        {"律 1, 3 hours, Mara unborn", 3 * 3600, false, 0, four, "発生した念の数:496", 17, 17, 0, -1, false},
        {"律 1, 3 hours, Mara born", 3 * 3600, true, 1000000, four, "発生した念の数:496", 17, 17,
         SatiLayer::MaraType, -1, false},
        // 経 1: 10 minutes are 28 spawn events, capped at 17 spawns; 1 minute is 3.
        {"経 1, 10 minutes", 600, false, 0, {}, "発生した念の数:28", 12, 17, 0, -1, false},
        // Ages grow as play's, 17 every 19 frames: the saved thought's 100 by the minute's 3000 frames
        // (2684), those placed since by the frames after their spawn events (121, 1210 and 2299
        // frames on: 2575, 1601, 627).
        {"経 1, 1 minute", 60, false, 0, {{5, 2, 1, 100}}, "発生した念の数:3", 4, 4, -1, 3000, false},
        // Play stops at her arrival (60 s, 3 spawn events before it); her arrival clears the ordinary
        // thoughts, and its own spawn event places one of hers.
        {"Mara's time already past",
         120,
         true,
         60,
         {{5, 2, 1}},
         "発生した念の数:3",
         1,
         1,
         SatiLayer::MaraType,
         -1,
         true},
        {"no time away", 0, false, 0, {{5, 2, 1, 100}}, "発生した念の数:0", 1, 1, 2, 100, false},
        // Mended: ten years do not overflow the frames; a clock set back counts as no time.
        {"ten years", 10 * 365 * 86400, false, 0, four, "発生した念の数:14479339", 17, 17, 0, -1, false},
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
            if (c.lifeAfter >= 0 && slot == 5) {
                EXPECT_EQ(stage.field->slotLife(slot),
                          c.seconds > 0 ? 100 + c.lifeAfter * 17 / 19 : c.lifeAfter);
            } else if (c.lifeAfter >= 0) {
                const int life = stage.field->slotLife(slot);
                EXPECT_TRUE(life == 2575 || life == 1601 || life == 627) << slot << ": " << life;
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

// Mara not yet due: the power is what play reaches in the time away, 100 or more included; before
// the mend a replay that reached 100 kept only a share of the way (99.5 here), so that short trips
// never brought her. At 100 or more she comes at the next spawn event, as in play.
TEST(SatiLayerStatus, MaraNotYetDueKeepsThePowerPlayReaches) {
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
    // Three Mara's thoughts, 24 in the first spawn event, then nothing more: the next one is hers.
    EXPECT_EQ(stage.field->getSatiNum(), 17);
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 123);
    EXPECT_TRUE(h.logged("召喚パワーの上昇量:24.000000"));
    EXPECT_FALSE(h.logged("召喚パワーを"));
    stage.stepUntil([&] { return stage.field->isMaraPresent(); }, 9 * 121 + 1);
    EXPECT_TRUE(stage.field->isMaraPresent());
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
    // An empty field gains 0.175 a beat; beats come every 121 frames, the first 120 frames on, with a
    // spawn event at the first and every 9th after. Mara is not born, so she does not stop the rings.
    const Case cases[] = {
        {"past the predicted full gauge", 4000, 3000, 5, 0.999f * 30, 0},
        {"no time away: no beat", 0, 3000, 5, 5, 0},
        // 247 beats: one with no thought (0.175), 9 at each count of 1 to 16 (12.96), then 102 with a
        // full field (0.51); the last beat at 29886 frames.
        {"ten minutes: 247 beats", 600, 3000, 5, 5 + 0.175f + 12.96f + 0.51f, 598},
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
