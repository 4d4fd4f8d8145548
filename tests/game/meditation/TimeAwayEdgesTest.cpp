// The edges of time away through the real scene and lifecycle hooks: short and empty trips, absences
// that predicted nothing, Mara arriving while the player is away, and a restart after a held gauge.
// Short trips must add what the same seconds of play add, so that many of them reach what one long
// trip of their sum reaches.
#include "AwaySession.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/NotificationCenter.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

using away::Save;
using away::Session;

// Chapter 5, 経/論/律 1/1/1, Mara born, three of her thoughts and `power` of hers.
Save threeOfHers(float power) {
    Save save;
    save.born = true;
    save.power = power;
    save.thoughts = {{2, SatiLayer::MaraType, 0}, {8, SatiLayer::MaraType, 1}, {14, SatiLayer::MaraType, 2}};
    return save;
}

std::array<int, SatiLayer::TypeCount> thoughtsByType(const SatiLayer* field) {
    std::array<int, SatiLayer::TypeCount> types{};
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        if (field->isSlotOccupied(slot)) {
            types[field->slotType(slot)] += 1;
        }
    }
    return types;
}

// Before the mend each departure predicted a fresh arrival from the new power and each return added
// only its share of the way to 100: twenty trips of 15 s took 80 to 87.9, 92.7, 95.6 ... 99.9991 and
// Mara never came, where untouched play brings her at 25 s.
TEST(TimeAwayEdges, ManyShortTripsBringMaraAsPlayDoes) {
    constexpr int Trips = 20;
    constexpr int TripSeconds = 15;
    std::array<float, Trips> playedPower{};
    int playedArrival = -1;
    {
        // Each trip's return steps one frame; play steps the same frames.
        Session session;
        ASSERT_NE(session.start(threeOfHers(80)), nullptr);
        for (int trip = 0; trip < Trips; ++trip) {
            session.h.stepFrames(TripSeconds * SatiLayer::FramesPerSecond + 1);
            playedPower[trip] = session.field()->totalMaraPower();
            if (playedArrival < 0 && session.field()->isMaraPresent()) {
                playedArrival = trip;
            }
        }
    }
    ASSERT_GE(playedArrival, 0);
    EXPECT_LE(playedArrival, 1) << "play brings her within 30 s";

    Session session;
    ASSERT_NE(session.start(threeOfHers(80)), nullptr);
    int awayArrival = -1;
    for (int trip = 0; trip < Trips && awayArrival < 0; ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip + 1));
        session.away(TripSeconds);
        if (session.field()->isMaraPresent()) {
            awayArrival = trip;
        } else {
            EXPECT_FLOAT_EQ(session.field()->totalMaraPower(), playedPower[trip]);
        }
    }
    EXPECT_EQ(awayArrival, playedArrival) << "the trip in which she arrives";
}

// A trip of no time (the clock set back) or of a second added a whole spawn event to her power
// (50 to 74, then 98) and at least one ring beat to the gauge (twenty such trips took 40 to 43.50).
TEST(TimeAwayEdges, NoTimeAwayAddsNothingAndAFewSecondsWhatPlayAdds) {
    {
        Session session;
        ASSERT_NE(session.start(threeOfHers(50)), nullptr);
        for (int trip = 0; trip < 20; ++trip) {
            session.leave();
            Clock::advance(-3600);
            session.comeBack();
        }
        // Each return steps a frame: 20 frames of play, no beat.
        EXPECT_FLOAT_EQ(session.field()->totalMaraPower(), 50);
        EXPECT_FLOAT_EQ(session.scene()->gauge(), 40);
        session.away(1);
        EXPECT_FLOAT_EQ(session.field()->totalMaraPower(), 50);
    }
    // Twenty trips of one second against twenty seconds of play (and the frames of the returns).
    float playedGauge = 0;
    float playedPower = 0;
    {
        Session played;
        ASSERT_NE(played.start(threeOfHers(50)), nullptr);
        played.h.stepFrames(20 * (SatiLayer::FramesPerSecond + 1));
        playedGauge = played.scene()->gauge();
        playedPower = played.field()->totalMaraPower();
    }
    EXPECT_GT(playedGauge, 41);
    Session tripped;
    ASSERT_NE(tripped.start(threeOfHers(50)), nullptr);
    for (int trip = 0; trip < 20; ++trip) {
        tripped.away(1);
    }
    EXPECT_NEAR(tripped.scene()->gauge(), playedGauge, 1e-4);
    EXPECT_FLOAT_EQ(tripped.field()->totalMaraPower(), playedPower);
}

// Left with the level-up box open (no prediction), killed while away and started an hour later: the
// scene's start cleared "MeisoTalkFlag" before the return read it, and the field went from 3 thoughts
// to 17 of Mara's. An absence that predicted nothing changes nothing on the field.
TEST(TimeAwayEdges, AnAbsenceThatPredictedNothingPlacesAndAgesNothing) {
    Session session;
    Save save;
    save.born = true;
    save.kyou = 3;
    save.thoughts = {{2, 1, 0}, {8, 0, 1}, {14, 2, 2}};
    save.extra = [](Store& s) { s.setInt("FeatherNum", 20); };
    GameScene* scene = session.start(save);
    ASSERT_NE(scene, nullptr);
    session.h.advanceSeconds(0.5);
    ASSERT_TRUE(meditation::pressButton(session.h, scene, GameScene::TagIconButton));
    session.h.stepFrames(1);
    ASSERT_NE(scene->getChildByTag(GameScene::TagOverlay), nullptr) << "the level-up box";
    ASSERT_TRUE(session.h.store().getBool("MeisoTalkFlag"));
    const std::array<int, SatiLayer::TypeCount> before = thoughtsByType(session.field());
    const float gauge = scene->gauge();
    session.leave();
    EXPECT_EQ(session.h.store().getInt("SamadhiMaxTime"), DataManager::NoPrediction);
    Clock::advance(3600);
    ASSERT_NE(session.restart(), nullptr);
    EXPECT_TRUE(session.h.logged("差分の時間:3600秒"));
    EXPECT_EQ(thoughtsByType(session.field()), before);
    EXPECT_FLOAT_EQ(session.scene()->gauge(), gauge);
    EXPECT_FLOAT_EQ(session.field()->totalMaraPower(), 0);
    EXPECT_FALSE(session.field()->isMaraPresent());
}

// The same within 0.7 s of Mara's exit: "MaraAppearFlag" stays set until "ResetTintMara", so the
// departure predicts nothing; the restarted field took no gauge but 17 of her thoughts.
TEST(TimeAwayEdges, LeavingJustAfterMarasExitPlacesNothing) {
    Session session;
    Save save = threeOfHers(120);
    save.maraPresent = true;
    save.thoughts.clear();
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        save.thoughts.push_back({slot, SatiLayer::MaraType, slot % 4});
    }
    GameScene* scene = session.start(save);
    ASSERT_NE(scene, nullptr);
    session.h.advanceSeconds(2); // her thoughts have faded in
    ASSERT_EQ(meditation::dialogue(session.h), nullptr) << "restored while present: no talk";
    for (int touched = 0; touched < 40 && session.field()->isMaraPresent(); ++touched) {
        ASSERT_TRUE(meditation::touchThought(session.h));
        session.h.stepFrames(2);
    }
    ASSERT_FALSE(session.field()->isMaraPresent());
    ASSERT_TRUE(session.h.store().getBool("MaraAppearFlag")) << "within the 0.7 s before ResetTintMara";
    const int thoughts = session.field()->getSatiNum();
    const float gauge = scene->gauge();
    session.leave();
    EXPECT_EQ(session.h.store().getInt("SamadhiMaxTime"), DataManager::NoPrediction);
    Clock::advance(3600);
    ASSERT_NE(session.restart(), nullptr);
    EXPECT_EQ(session.field()->getSatiNum(), thoughts);
    EXPECT_FLOAT_EQ(session.scene()->gauge(), gauge);
}

// Mara due during the absence: play stops at her arrival (her talk pauses the field, a few of her
// thoughts on it); away placed all 17 spawns and aged every thought by the whole hour, so the player
// came back to 17 of hers.
TEST(TimeAwayEdges, MaraArrivingAwayStopsThePlacingAndAgeing) {
    Save save;
    save.born = true;
    save.thoughts = {{2, 1, 0}, {8, 0, 1}, {14, 2, 2}};
    std::array<int, SatiLayer::TypeCount> played{};
    {
        Session session;
        ASSERT_NE(session.start(save), nullptr);
        session.h.advanceSeconds(3600);
        ASSERT_TRUE(session.field()->isMaraPresent());
        played = thoughtsByType(session.field());
    }
    Session session;
    ASSERT_NE(session.start(save), nullptr);
    session.away(3600);
    ASSERT_TRUE(session.field()->isMaraPresent());
    const std::array<int, SatiLayer::TypeCount> away = thoughtsByType(session.field());
    for (int type = 0; type < SatiLayer::MaraType; ++type) {
        EXPECT_EQ(away[type], 0) << "type " << type;
    }
    EXPECT_GE(away[SatiLayer::MaraType], 1);
    EXPECT_NEAR(away[SatiLayer::MaraType], played[SatiLayer::MaraType], 2);
}

// Chapter 1's tutorial holds a full gauge just below the clear amount, but returned before saving it:
// after a kill the held 11.988 came back as the last saved 11.650.
TEST(TimeAwayEdges, AHeldGaugeIsSavedAsShown) {
    Session session;
    Save save;
    save.chapter = 1;
    save.gauge = 11.65f;
    save.extra = [](Store& s) { s.setBool("Tutorial1", false); };
    GameScene* scene = session.start(save);
    ASSERT_NE(scene, nullptr);
    NotificationCenter::instance().postNotification(Notification::AddGaugeSati1);
    EXPECT_FLOAT_EQ(scene->gauge(), 12 * 0.999f);
    session.leave();
    ASSERT_NE(session.restart(), nullptr);
    EXPECT_FLOAT_EQ(session.scene()->gauge(), 12 * 0.999f);
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
