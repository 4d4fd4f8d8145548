// Time away through the real meditation scene and the real lifecycle hooks: the app goes to the
// background, the clock moves, the app comes back (or the process is started again), and the store
// is read back from its file.
#include "AwaySession.h"
#include "app/Notifications.h"
#include "engine/NotificationCenter.h"
#include "story/AdvScene.h"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

using away::Save;
using away::Session;
using away::Thought;

// Before the mend, the return read predictions that only a scheduled reminder had written: with
// reminders off, one minute in chapter 1 filled the gauge (2.0 to 11.988 of 12), and an empty
// chapter-5 field saw Mara arrive at every return (her time read as 0).
TEST(TimeAwayScene, PredictionsAreFreshWhateverTheReminderSetting) {
    struct Case {
        const char* name;
        Save save;
        int seconds;
    };
    Save chapterOne;
    chapterOne.chapter = 1;
    chapterOne.gauge = 2.0f;
    Save emptyFive;
    emptyFive.born = true;
    const Case cases[] = {{"chapter 1, one minute", chapterOne, 60},
                          {"empty chapter 5, Mara born", emptyFive, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float gauge[2] = {};
        for (bool off : {false, true}) {
            SCOPED_TRACE(off ? "reminders off" : "reminders on");
            Session session;
            Save save = c.save;
            save.remindersOff = off;
            ASSERT_NE(session.start(save), nullptr);
            session.away(c.seconds);
            EXPECT_EQ(session.scheduledReminder(), !off);
            EXPECT_FALSE(session.field()->isMaraPresent());
            session.h.reopenStore();
            const Store& s = session.h.store();
            gauge[off] = s.getFloat("SamadhiGuage");
            EXPECT_GT(s.getInt("SamadhiMaxTime"), c.seconds) << "predicted at this departure";
            EXPECT_EQ(s.getInt("MaraAppearTime") > c.seconds, save.born);
            EXPECT_FALSE(s.getBool("MaraAppearFlag"));
        }
        EXPECT_GT(gauge[0], c.save.gauge);
        EXPECT_LT(gauge[0], 0.6f * GameScene::clearGaugeFor(c.save.chapter));
        EXPECT_FLOAT_EQ(gauge[1], gauge[0]) << "the reminder setting changes nothing of the simulation";
    }
}

// Mara on screen: no ring beats while she is there, so the gauge gains nothing, whatever an earlier
// chapter left in the prediction keys; no reminder is scheduled.
TEST(TimeAwayScene, MaraOnScreenLeavesTheGaugeAndWritesNoPrediction) {
    Session session;
    Save save;
    save.born = true;
    save.maraPresent = true;
    save.power = 120;
    save.thoughts = {{2, SatiLayer::MaraType, 0}, {8, SatiLayer::MaraType, 1}, {14, SatiLayer::MaraType, 2}};
    save.extra = [](Store& s) {
        s.setInt("SamadhiMaxTime", 10);
        s.setInt("MaraAppearTime", 100000);
    };
    ASSERT_NE(session.start(save), nullptr);
    session.away(300);
    EXPECT_FLOAT_EQ(session.scene()->gauge(), 40);
    EXPECT_FALSE(session.scheduledReminder());
    session.h.reopenStore();
    const Store& s = session.h.store();
    EXPECT_FLOAT_EQ(s.getFloat("SamadhiGuage"), 40);
    EXPECT_EQ(s.getInt("SamadhiMaxTime"), DataManager::NoPrediction);
    EXPECT_EQ(s.getInt("MaraAppearTime"), DataManager::NoPrediction);
    EXPECT_TRUE(s.getBool("MaraAppearFlag"));
}

// The gauge replay reads the field the player left, not the one the absence filled: five minutes
// away in chapter 5 gave 0.86 where five minutes of play gave 12.67.
TEST(TimeAwayScene, FiveMinutesAwayFillTheGaugeAsFiveMinutesOfPlay) {
    Save save;
    float gained[2] = {};
    for (bool played : {false, true}) {
        Session session;
        ASSERT_NE(session.start(save), nullptr);
        if (played) {
            session.h.advanceSeconds(300);
        } else {
            session.away(300);
        }
        gained[played] = session.scene()->gauge() - save.gauge;
    }
    EXPECT_GT(gained[1], 10);
    EXPECT_NEAR(gained[0], gained[1], 0.2 * gained[1]);
}

// Mara due during the absence: the rings beat at the pace the player left with (経 1: 120 frames),
// up to her arrival and none after; before the mend her own pace of 28 frames counted 4 times as many.
TEST(TimeAwayScene, RingsOfTheAbsenceStopAtMarasArrivalAtThePaceLeftWith) {
    Session session;
    Save save;
    save.born = true;
    save.thoughts = {{0, SatiLayer::MaraType, 0}, {1, SatiLayer::MaraType, 1}};
    ASSERT_NE(session.start(save), nullptr);
    session.leave();
    const int due = session.h.store().getInt("MaraAppearTime");
    ASSERT_GT(due, 0);
    ASSERT_LT(due, 600);
    Clock::advance(600);
    session.comeBack();
    EXPECT_TRUE(session.field()->isMaraPresent());
    const int beats = static_cast<int>(static_cast<float>(due * 50) / SatiLayer::spawnFrameForLevel(1));
    EXPECT_TRUE(session.h.logged("執着が発生する時間:" + std::to_string(due) + " までサマーディを回復"));
    EXPECT_TRUE(session.h.logged(std::to_string(beats) + "回でブレイク"));
    session.h.reopenStore();
    EXPECT_LE(session.h.store().getFloat("SamadhiGuage"), save.gauge + beats * 0.175f + 1e-3f);
    EXPECT_GT(session.h.store().getFloat("SamadhiGuage"), save.gauge + beats * 0.1f);
}

// A switch to another app for a second kept 95 of Mara's power as 2.7 before the mend.
TEST(TimeAwayScene, AShortAbsenceKeepsMarasPower) {
    Session session;
    Save save;
    save.born = true;
    save.power = 95;
    save.thoughts = {{0, SatiLayer::MaraType, 0}};
    ASSERT_NE(session.start(save), nullptr);
    session.leave();
    const int due = session.h.store().getInt("MaraAppearTime");
    ASSERT_GT(due, 1);
    Clock::advance(1);
    session.comeBack();
    // A second of play holds no spawn event here: her power is the power she left with.
    const float power = session.field()->totalMaraPower();
    EXPECT_FLOAT_EQ(power, 95);
    EXPECT_FALSE(session.field()->isMaraPresent());
    session.leave();
    session.h.reopenStore();
    EXPECT_FLOAT_EQ(session.h.store().getFloat("TotalMaraPower"), power);
}

// An entry with a small gauge left "IsSaveFlag" set before the mend: the next departure recorded
// nothing and the next return counted the minutes played as time away (4800 s for 3600).
TEST(TimeAwayScene, EveryEntryConsumesThePendingAbsence) {
    Session session;
    Save save;
    save.chapter = 3;
    save.gauge = 0.5f;
    ASSERT_NE(session.start(save), nullptr);
    session.leave();
    Clock::advance(600);
    ASSERT_NE(session.restart(), nullptr);
    EXPECT_TRUE(session.h.logged("差分の時間:600秒"));
    EXPECT_FALSE(session.h.store().getBool("IsSaveFlag"));

    Clock::advance(600); // played
    session.h.advanceSeconds(1);
    session.leave();
    const int departure = static_cast<int>(Clock::now());
    Clock::advance(3600);
    session.comeBack();
    EXPECT_TRUE(session.h.logged("差分の時間:3600秒"));
    EXPECT_FALSE(session.h.logged("差分の時間:4800秒"));
    session.h.reopenStore();
    EXPECT_FALSE(session.h.store().getBool("IsSaveFlag"));
    EXPECT_EQ(session.h.store().getInt("SaveTime"), departure);
}

// Reads the last chapter's closing talk to its end, swiping through the fight; true once the story
// scene has taken over.
bool readClosingTalk(Session& session) {
    for (int step = 0; step < 600 && !meditation::layerOf<AdvScene>(session.h); ++step) {
        if (meditation::dialogue(session.h)) {
            meditation::readOn(session.h);
        }
        session.h.advanceSeconds(0.25);
    }
    return meditation::layerOf<AdvScene>(session.h) != nullptr;
}

// Leaving during the clear, and coming back or being started again: nothing is simulated, no
// reminder is scheduled, the clear plays to its end and the next chapter starts from an empty field.
// Before the mend the emptied field refilled, Mara came over the clear logo, the next chapter opened
// with her thoughts, and in chapter 10 her talk took the closing step's page: the battle never began.
TEST(TimeAwayScene, LeavingDuringTheClearSimulatesNothingAndTheClearFinishes) {
    for (int chapter : {5, 10}) {
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(std::to_string(chapter) + (restarted ? ", started again" : ", came back"));
            Session session;
            Save save;
            save.chapter = chapter;
            save.gauge = GameScene::clearGaugeFor(chapter);
            save.born = true;
            save.power = 90;
            save.thoughts = {{0, SatiLayer::MaraType, 0}, {3, 1, 1}, {9, 2, 2}, {14, 0, 3}};
            ASSERT_NE(session.start(save), nullptr);
            ASSERT_TRUE(session.scene()->isClearStarted());
            session.h.advanceSeconds(1);
            session.host.clear();
            session.leave();
            Clock::advance(3600);
            if (restarted) {
                ASSERT_NE(session.restart(), nullptr);
            } else {
                session.comeBack();
            }
            EXPECT_FALSE(session.scheduledReminder());
            EXPECT_EQ(session.field()->getSatiNum(), 0);
            EXPECT_FALSE(session.field()->isMaraPresent());
            EXPECT_FALSE(session.h.logged("執着出現"));
            if (chapter == 10) {
                ASSERT_TRUE(session.waitFor([&] { return session.scene()->isFinalStage(); }, 14));
                session.h.advanceSeconds(0.4);
                EXPECT_EQ(session.h.audio().currentMusic(), "bgm_battle_mara.mp3");
                ASSERT_NE(meditation::dialogue(session.h), nullptr);
                EXPECT_LT(meditation::dialogue(session.h)->getPageNum(), GameScene::LastChapterMaraPage);
                ASSERT_TRUE(readClosingTalk(session)) << "the battle and the closing talk reach the story";
            } else {
                // Held by the transition that replaces it.
                GameScene* scene = session.scene();
                ASSERT_TRUE(session.waitFor([&] { return scene->isSceneChanging(); }, 9));
            }
            EXPECT_EQ(session.savedThoughts(), 0);
            const Store& s = session.h.store();
            EXPECT_FALSE(s.getBool("MaraAppearFlag"));
            EXPECT_FLOAT_EQ(s.getFloat("TotalMaraPower"), 0);
            EXPECT_FLOAT_EQ(s.getFloat("SamadhiGuage"), 0);
            EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, chapter + 1);
        }
    }
}

// During the clear the back key opens no box, and neither a closed box nor a video reward brings the
// controls or thoughts back (before the mend a video put 5 to 8 thoughts into the cleared field).
TEST(TimeAwayScene, ControlsStayAwayDuringTheClear) {
    Session session;
    Save save;
    save.gauge = 300;
    ASSERT_NE(session.start(save), nullptr);
    GameScene* scene = session.scene();
    session.h.advanceSeconds(1);
    session.h.pressBack();
    session.h.stepFrames(1);
    EXPECT_EQ(scene->getChildByTag(GameScene::TagOverlay), nullptr);
    for (const char* name : {Notification::CloseBox, Notification::MovieResult}) {
        NotificationCenter::instance().postNotification(name);
    }
    session.h.stepFrames(2);
    EXPECT_FALSE(scene->getChildByTag(GameScene::TagUnderLayer)->isVisible());
    EXPECT_FALSE(scene->getChildByTag(GameScene::TagTopLayer)->isVisible());
    EXPECT_EQ(session.field()->getSatiNum(), 0);
    ASSERT_TRUE(session.waitFor([&] { return scene->isSceneChanging(); }, 9));
    EXPECT_EQ(session.savedThoughts(), 0);
}

// Above 0.999 x clear a ring or a return applied the cap and lowered the gauge (299.9 to 299.7).
TEST(TimeAwayScene, TheCapNeverLowersTheGauge) {
    EXPECT_FLOAT_EQ(GameScene::gaugeAfterRing(299.9f, 3, 300), 299.9f);
    EXPECT_FLOAT_EQ(GameScene::gaugeAfterRing(299.0f, 3, 300), 299.145f);
    Session session;
    Save save;
    save.gauge = 299.9f;
    ASSERT_NE(session.start(save), nullptr);
    session.h.advanceSeconds(10); // a ring or more
    EXPECT_FLOAT_EQ(session.scene()->gauge(), 299.9f);
    session.away(600);
    EXPECT_FLOAT_EQ(session.scene()->gauge(), 299.9f);
    EXPECT_FALSE(session.scene()->isClearStarted());
    session.h.reopenStore();
    EXPECT_FLOAT_EQ(session.h.store().getFloat("SamadhiGuage"), 299.9f);
}

// "執着登場!!" says that Mara arrived during the absence, and nothing else.
TEST(TimeAwayScene, MarasArrivalIsLoggedOnlyWhenSheArrives) {
    for (int seconds : {60, 3600}) {
        SCOPED_TRACE(seconds);
        Session session;
        Save save;
        save.born = true;
        save.thoughts = {{3, 1, 1}, {9, 2, 2}, {14, 0, 3}};
        ASSERT_NE(session.start(save), nullptr);
        session.away(seconds);
        const bool arrived = session.field()->isMaraPresent();
        EXPECT_EQ(arrived, seconds == 3600);
        EXPECT_EQ(session.h.logged("執着登場!!"), arrived);
    }
}

// Mara present with her thoughts shown when the clear starts: dissolving them in the clear must not
// make her leave over it, which restarted the meditation music and showed an interstitial.
TEST(TimeAwayScene, MarasExitDoesNotInterruptTheClear) {
    Session session;
    Save save;
    save.born = true;
    save.maraPresent = true;
    save.power = 120;
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        save.thoughts.push_back({slot, SatiLayer::MaraType, slot % 4});
    }
    ASSERT_NE(session.start(save), nullptr);
    session.h.advanceSeconds(2); // her thoughts have faded in
    session.h.audio().clearCalls();
    session.scene()->stageClear();
    EXPECT_EQ(session.field()->getSatiNum(), 0);
    GameScene* scene = session.scene();
    ASSERT_TRUE(session.waitFor([&] { return scene->isSceneChanging(); }, 9));
    for (const auto& call : session.h.audio().calls()) {
        EXPECT_FALSE(call.op == "playMusic" && call.name.rfind("bgm_meiso", 0) == 0) << call.name;
    }
    for (const auto& call : session.host.calls()) {
        EXPECT_NE(call.method, "showIntersAd");
    }
    EXPECT_FALSE(session.h.logged("執着退場"));
    EXPECT_EQ(session.savedThoughts(), 0);
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
