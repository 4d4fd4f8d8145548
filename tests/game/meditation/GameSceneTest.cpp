/*
 * Runs the meditation scene in a headless harness and checks its node tree, gauge, clear sequence,
 * talks, icon boxes and handling of time away. A test usually seeds the store, starts a chapter
 * through startMeditation, then posts notifications, presses buttons or advances time. Results are
 * read back from nodes found by tag, stored values, sounds and recorded host calls. Values the
 * scene reads at entry have to be seeded before it starts. Timed events are often checked from
 * both sides, once just before they are due and once just after. The tests are compiled only when
 * SORAHAMI_ASSET_DIR is defined.
 */
#include "meditation/GameScene.h"

#include "GameAssets.h"
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "front/TitleScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace engine;
using meditation::findDeep;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// Rendering is not switched on here, since these tests read the node tree and the store, not
// pixels.
harness::Harness::Options sceneOptions(Size frame = {640, 1136}) {
    harness::Harness::Options options = largeAssetOptions();
    options.framePixels = frame;
    return options;
}

// Callers check the scene on the very next line without stepping a frame, so they rely on the
// handlers having run by the time this returns.
void post(const char* name) {
    NotificationCenter::instance().postNotification(name);
}

GameScene* startMeditation(harness::Harness& h, int chapter, const std::function<void(Store&)>& setup = {}) {
    return meditation::start(h, chapter, setup);
}

// Walks down from the scene one tag at a time: {400, 401, 405} is child 405 of child 401 of child
// 400. A missing step gives nullptr and the remaining tags are skipped, so tests can also use it
// to show that a node is absent.
Node* node(GameScene* scene, std::initializer_list<int> path) {
    Node* at = scene;
    for (int tag : path) {
        at = at ? at->getChildByTag(tag) : nullptr;
    }
    return at;
}

// Polls every 0.1 s of game time, so 10 seconds means at most 100 steps. The condition is tested
// before the first step, so no time passes if it already holds. It is tested once more at the end,
// which lets the last step count; a condition passed in here should therefore have no side
// effects.
bool waitFor(harness::Harness& h, const std::function<bool()>& ready, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10) && !ready(); ++i) {
        h.advanceSeconds(0.1);
    }
    return ready();
}

class GameSceneTest : public ::testing::Test {
protected:
    // Tests that install a recorder share it through HostServices, so it is removed here even for
    // tests that ended early on a failed assertion.
    void TearDown() override { HostServices::setShared(nullptr); }
};

// --- Frame -------------------------------------------------------------------------------------------

TEST_F(GameSceneTest, EntryBuildsTheTreeWritesTheStateAndObservesTwentyThreeNames) {
    harness::Harness h(sceneOptions());
    // Installed before the scene starts, because a check below needs the very first host call made
    // at entry.
    RecordingHostServices& recorder = RecordingHostServices::install();
    // The page, like the two flags set below, starts at a value that entry must reset. With the
    // default values the later checks would pass even if entry did nothing.
    DataManager::sharedDataManager()->m_BookPage = 3;
    GameScene* scene = startMeditation(h, 3, [](Store& s) {
        s.setBool("ChoiceFlag", true);
        s.setBool("MeisoTalkFlag", true);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->chapter(), 3);
    EXPECT_FLOAT_EQ(scene->clearGauge(), 70);
    EXPECT_EQ(scene->bgNo(), 2);
    for (const char* key : {"MeisoStart", "GameFlag"}) {
        EXPECT_TRUE(h.store().getBool(key)) << key;
    }
    for (const char* key : {"ChoiceFlag", "MeisoTalkFlag"}) {
        EXPECT_FALSE(h.store().getBool(key)) << key;
    }
    EXPECT_EQ(DataManager::sharedDataManager()->m_BookPage, 0);

    // The path is the list of tags from the scene down to the node, and z is the local order
    // expected at its end.
    struct Placed {
        std::initializer_list<int> path;
        int z;
    };
    // Many nodes use their tag as their z order, while the menus and the nodes inside them mostly
    // stay at 0. A changed number here means that drawing order or a tag used by other code has
    // changed.
    const Placed placed[] = {
        {{100}, 100},
        {{100, 101}, 101},
        {{100, 300}, 300},
        {{200}, 200},
        {{350}, 350},
        {{350, 351}, 351},
        {{350, 352}, 352},
        {{350, 353}, 353},
        {{350, 354}, 354},
        {{350, 355}, 355},
        {{400}, 400},
        {{400, 401}, 0},
        {{400, 401, 402}, 0},
        {{400, 408}, 0},
        {{400, 409}, 0},
        {{400, 410}, 0},
        {{500}, 500},
        {{500, 501}, 0},
        {{500, 501, 502}, 0},
        {{500, 501, 502, 503}, 0},
        {{500, 501, 504}, 0},
        {{500, 610}, 610},
        {{500, 600}, 0},
        {{500, 603}, 0},
        {{500, 610, 623}, 0},
        {{500, 610, 620, 630}, 0},
        {{500, 610, 620, 635}, 0},
        {{500, 610, 622, 642}, 0},
        {{500, 610, 622, 652}, 0},
        {{1100}, 1100},
    };
    for (const Placed& p : placed) {
        // A missing node stops the test at once, since the next line reads through the pointer.
        // The last tag of the path is printed to tell which entry failed.
        Node* n = node(scene, p.path);
        ASSERT_NE(n, nullptr) << "tag " << *(p.path.end() - 1);
        EXPECT_EQ(n->localZOrder(), p.z) << "tag " << *(p.path.end() - 1);
    }
    // Icon 3 is the video: no level, cover or max mark.
    EXPECT_EQ(node(scene, {500, 610, 623, 638}), nullptr);
    EXPECT_EQ(node(scene, {500, 610, 623, 643}), nullptr);
    EXPECT_TRUE(node(scene, {350, 352})->isVisible()) << "the bar is drawn once at entry";

    // The count must be exactly one: zero would mean a notification that is never handled, and two
    // would apply a gain or open a talk twice.
    for (const char* name : Notification::GameSceneObserves) {
        EXPECT_EQ(NotificationCenter::instance().observerCount(name), 1u) << name;
    }
    EXPECT_EQ(recorder.calls().front(), (RecordingHostServices::Call{"showBannerAd", {"false"}}));
    EXPECT_EQ(h.audio().currentMusic(), "bgm_meiso.mp3");

    // Another scene replaces this one, and two frames let the old scene go. Its observers must go
    // with it, or a later post would still be delivered to a scene that has ended.
    Director::instance().runWithScene(Scene::create());
    h.stepFrames(2);
    for (const char* name : Notification::GameSceneObserves) {
        EXPECT_EQ(NotificationCenter::instance().observerCount(name), 0u) << name;
    }
}

// openLogin is the stored flag, true once the bonus has been taken. loginShown and bookOpacity are
// the results expected at entry.
struct ChapterFrameCase {
    int chapter;
    bool openLogin;
    bool loginShown;
    int bookOpacity;
};

TEST_F(GameSceneTest, LoginBonusAndLockedBookFollowTheChapter) {
    // The login button needs both chapter 2 or later and a bonus not yet taken, so chapter 1 hides
    // it even with the flag unset. The book is half transparent at 128 in chapters 1 and 2 and
    // fully opaque from chapter 3.
    const ChapterFrameCase cases[] = {
        {1, false, false, 128}, {2, false, true, 128},  {2, true, false, 128},
        {3, false, true, 255},  {10, true, false, 255},
    };
    for (const ChapterFrameCase& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter) + (c.openLogin ? " taken" : " open"));
        // Built inside the loop so that each case gets a harness of its own and starts from its
        // own store values.
        harness::Harness h(sceneOptions());
        GameScene* scene =
            startMeditation(h, c.chapter, [&](Store& s) { s.setBool("OpenLogin", c.openLogin); });
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(node(scene, {400, 401, 405}) != nullptr, c.loginShown);
        EXPECT_EQ(node(scene, {500, 501, 502})->opacity(), c.bookOpacity);
        // 律 is covered until the ordination.
        EXPECT_EQ(node(scene, {500, 610, 622, 642})->isVisible(), c.chapter <= 2);
    }
}

// Every control inside the visible area and none over another, on the frame shapes players have.
TEST_F(GameSceneTest, ControlsStayInsideTheScreenAndApartOnEveryFrameShape) {
    for (Size frame : {Size{768, 1024}, Size{640, 1136}, Size{1080, 1920}, Size{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + "x" +
                     std::to_string(static_cast<int>(frame.height)));
        harness::Harness h(sceneOptions(frame));
        GameScene* scene = startMeditation(h, 3, [](Store& s) { s.setBool("OpenLogin", false); });
        ASSERT_NE(scene, nullptr);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        const Rect screen(origin.x, origin.y, visible.width, visible.height);
        std::vector<std::pair<const char*, Rect>> boxes;
        // Measures a node on the screen by converting two opposite corners, which takes in the
        // position and scale of all its parents. The minimum and the absolute differences keep the
        // box's size positive even for a mirrored node. A failed ASSERT leaves only this lambda,
        // so the test goes on without that box.
        auto add = [&](const char* name, std::initializer_list<int> path) {
            Node* n = node(scene, path);
            ASSERT_NE(n, nullptr) << name;
            const Size size = n->contentSize();
            const Vec2 a = n->convertToWorldSpace({0, 0});
            const Vec2 b = n->convertToWorldSpace({size.width, size.height});
            boxes.push_back({name, Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                        std::abs(b.y - a.y))});
        };
        add("menu", {400, 401, 402});
        add("login", {400, 401, 405});
        add("feather", {400, 408});
        add("count", {400, 410});
        add("gauge", {350, 353});
        add("plate", {350, 355});
        add("book", {500, 501, 502});
        add("share", {500, 501, 504});
        for (int i = 0; i < 4; ++i) {
            add("icon", {500, 610, 620 + i});
        }
        // The band has to be added last, because the loop below recognises it by its index and
        // exempts it from the side checks.
        add("advertisement band", {1100});
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Rect& r = boxes[i].second;
            if (i + 1 == boxes.size()) {
                // The band behind the banner runs from edge to edge, wider than narrow screens.
                EXPECT_GE(r.origin.y, screen.origin.y - 0.5f);
            } else {
                EXPECT_GE(r.origin.x, screen.origin.x - 0.5f) << boxes[i].first;
                EXPECT_GE(r.origin.y, screen.origin.y - 0.5f) << boxes[i].first;
                EXPECT_LE(r.origin.x + r.size.width, screen.origin.x + screen.size.width + 0.5f)
                    << boxes[i].first;
                EXPECT_LE(r.origin.y + r.size.height, screen.origin.y + screen.size.height + 0.5f)
                    << boxes[i].first;
                // Each box is compared only with those after it, so the 13 boxes give 78 pairs,
                // each tested once. The band is last and is still compared with every control.
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    const Rect& o = boxes[j].second;
                    // Two boxes are apart if one ends before the other begins on either axis. Half
                    // a unit of overlap is allowed for rounding: a box ending at 100 still counts
                    // as clear of one that starts at 99.6.
                    const bool apart = r.origin.x + r.size.width <= o.origin.x + 0.5f ||
                                       o.origin.x + o.size.width <= r.origin.x + 0.5f ||
                                       r.origin.y + r.size.height <= o.origin.y + 0.5f ||
                                       o.origin.y + o.size.height <= r.origin.y + 0.5f;
                    EXPECT_TRUE(apart) << boxes[i].first << " over " << boxes[j].first;
                }
            }
        }
    }
}

TEST_F(GameSceneTest, EnteringWithMaraPresentStartsRedWithHerMusic) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 4, [](Store& s) {
        s.setBool("MaraBornFlag", true);
        s.setBool("MaraAppearFlag", true);
    });
    ASSERT_NE(scene, nullptr);
    // Checked without advancing time, so the red has to be set at entry and not reached through a
    // fade.
    EXPECT_EQ(node(scene, {100, 101})->color(), (Color3B{255, 0, 0}));
    EXPECT_EQ(h.audio().currentMusic(), "bgm_meiso_mara.mp3");
}

// --- Gauge ---------------------------------------------------------------------------------------------

TEST_F(GameSceneTest, EachDissolvedRankAddsItsAmountAndTheGaugeIsSavedAndDrawn) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 3);
    ASSERT_NE(scene, nullptr);
    struct Gain {
        const char* name;
        float amount;
    };
    float expected = scene->gauge();
    // Each rank is worth four times the one before. Together they add 42.5, which stays under the
    // 70 that chapter 3 needs, so no clear interrupts the run.
    for (const Gain& g : {Gain{Notification::AddGaugeSati0, 0.5f}, Gain{Notification::AddGaugeSati1, 2},
                          Gain{Notification::AddGaugeSati2, 8}, Gain{Notification::AddGaugeSati3, 32}}) {
        post(g.name);
        expected += g.amount;
        EXPECT_FLOAT_EQ(scene->gauge(), expected) << g.name;
        EXPECT_FLOAT_EQ(h.store().getFloat("SamadhiGuage"), expected) << g.name;
    }
    auto* percent = dynamic_cast<Label*>(node(scene, {350, 354}));
    ASSERT_NE(percent, nullptr);
    // The percentage is cut off, not rounded. From an empty gauge, 42.5 * 100 / 70 is 60.7 and the
    // label reads "60%".
    EXPECT_EQ(percent->string(), std::to_string(static_cast<int>(expected * 100 / 70)) + "%");
    // The bar's width follows the gauge, centred on its background.
    auto* bar = dynamic_cast<Sprite*>(node(scene, {350, 352}));
    Node* back = node(scene, {350, 351});
    EXPECT_NEAR(bar->contentSize().width, back->contentSize().width * expected / 70, 1e-3);
    // The position less half the drawn width is the left edge of a sprite anchored at its middle.
    // Both left edges must agree, so the bar's position has to shift as its width changes, and it
    // fills from the left.
    const float barCentre = bar->positionX() - bar->contentSize().width * bar->scale() / 2;
    EXPECT_NEAR(barCentre, back->positionX() - back->contentSize().width * back->scale() / 2, 1e-3);
}

TEST(GameSceneRuleTest, RingsAddLessTheFullerTheFieldAndNeverCompleteTheGauge) {
    struct RingCase {
        float gauge;
        int thoughts;
        float after;
    };
    // An empty field gains 0.175 per ring and one with 17 thoughts only 0.005. The last two cases
    // would pass full, 69.9 + 0.175 = 70.075 and 11.98 + 0.175 = 12.155, so they stop at 0.999 of
    // the clear amount: 69.93 and 11.988.
    const RingCase cases[] = {
        {0, 17, 0.005f},
        {0, 0, 0.175f},
        {69.9f, 0, 69.93f},
        {11.98f, 0, 11.988f},
    };
    for (const RingCase& c : cases) {
        // The clear amount is picked from the starting gauge: 70 for the case at 69.9, 12 for the
        // one at 11.98 and 30 for the two that start at 0.
        EXPECT_NEAR(GameScene::gaugeAfterRing(c.gauge, c.thoughts,
                                              c.gauge > 50 ? 70.0f : (c.gauge > 5 ? 12.0f : 30.0f)),
                    c.after, 1e-4)
            << c.gauge << " " << c.thoughts;
    }
    // The smallest gain must add up over several rings and not be lost to rounding: three times
    // 0.005 gives 0.015.
    float gauge = 0;
    for (int ring = 0; ring < 3; ++ring) {
        gauge = GameScene::gaugeAfterRing(gauge, 17, 30);
    }
    EXPECT_NEAR(gauge, 0.015f, 1e-6);
}

// The saved gauge is chosen so that one gain of 8 passes full: 11.5 becomes 19.5 in chapter 1, and
// 29 becomes 37 in chapter 2.
struct HoldCase {
    int chapter;
    const char* tutorialKey;
    float saved;
};

// Until a chapter's tutorial is done, a gain that would fill the gauge leaves it just below full,
// shown and saved as held (it used to stay unsaved, and came back lower after a restart).
TEST_F(GameSceneTest, TutorialChaptersHoldTheGaugeJustBelowFull) {
    for (const HoldCase& c : {HoldCase{1, "Tutorial1", 11.5f}, HoldCase{2, "Tutorial2", 29.0f}}) {
        SCOPED_TRACE(c.chapter);
        harness::Harness h(sceneOptions());
        GameScene* scene = startMeditation(h, c.chapter, [&](Store& s) {
            // Chapter 2 is reached with the first tutorial done, and chapter 1 with it still open.
            // In both cases the tutorial of the chapter being played is unfinished, which is what
            // triggers the hold.
            s.setBool("Tutorial1", c.chapter == 2);
            s.setFloat("SamadhiGuage", c.saved);
        });
        ASSERT_NE(scene, nullptr);
        post(Notification::AddGaugeSati2);
        EXPECT_FLOAT_EQ(scene->gauge(), scene->clearGauge() * 0.999f);
        EXPECT_FLOAT_EQ(h.store().getFloat("SamadhiGuage"), scene->clearGauge() * 0.999f);
        // Nothing may be left waiting to be written after the gain, so a restart would read the
        // held value.
        EXPECT_EQ(h.store().pendingCount(), 0u);
        EXPECT_EQ(dynamic_cast<Label*>(node(scene, {350, 354}))->string(), "99%");
        EXPECT_FALSE(scene->isClearStarted());
    }
}

TEST_F(GameSceneTest, AlmostFullGaugeShowsNinetyNinePercent) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 2, [](Store& s) {
        s.setBool("Tutorial2", true);
        // The tutorial is done here, so the label is tested apart from the tutorial hold. 29.97 of
        // 30 is 99.9 percent and must be cut to 99, since 100% would promise a clear that has not
        // come.
        s.setFloat("SamadhiGuage", 29.97f);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(node(scene, {350, 354}))->string(), "99%");
}

// kyou is the stored level of icon 0. playedChapter is the chapter the scene ends up in after
// correcting the requested one.
struct DamagedCase {
    const char* name;
    int chapter;
    float gauge;
    int kyou;
    int playedChapter;
    float expectedGauge; // fraction of the clear amount
    int expectedKyou;
};

// A damaged store is reported and brought into range; it never crashes or clears a chapter by itself.
TEST_F(GameSceneTest, DamagedSavedValuesAreClampedAndClearNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    // Chapters and levels are brought into 1 to 10, so chapter 40 plays as 10 and level -3 becomes
    // 1. A negative gauge becomes 0. One far too large, or infinite, becomes 0.999 of the clear
    // amount, which is 69.93 in chapter 3.
    const DamagedCase cases[] = {
        {"negative gauge", 3, -50, 1, 3, 0, 1},
        {"huge gauge", 3, 1e9f, 1, 3, 0.999f, 1},
        {"infinite gauge", 4, inf, 1, 4, 0.999f, 1},
        {"level 57", 3, 0, 57, 3, 0, 10},
        {"level -3", 3, 0, -3, 3, 0, 1},
        {"chapter 0", 0, 0, 1, 1, 0, 1},
        {"chapter 40", 40, 0, 1, 10, 0, 1},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(sceneOptions());
        GameScene* scene = startMeditation(h, c.chapter, [&](Store& s) {
            // Both tutorials are marked done, so a gauge that stays below full is the work of the
            // correction at entry and not of the tutorial hold.
            s.setBool("Tutorial1", true);
            s.setBool("Tutorial2", true);
            s.setFloat("SamadhiGuage", c.gauge);
            s.setInt("KyouLv", c.kyou);
        });
        ASSERT_NE(scene, nullptr);
        h.advanceSeconds(1.0);
        EXPECT_EQ(scene->chapter(), c.playedChapter);
        EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, c.playedChapter);
        // The field has been running for a second by now, so the tolerance leaves room for a small
        // gain of its own.
        EXPECT_NEAR(scene->gauge(), c.expectedGauge * scene->clearGauge(), 0.2f);
        EXPECT_TRUE(std::isfinite(h.store().getFloat("SamadhiGuage")));
        EXPECT_EQ(scene->iconLv(0), c.expectedKyou);
        // The corrected level must be in the store as well as in the scene, or the damaged value
        // would be read again at the next start.
        EXPECT_EQ(h.store().getInt("KyouLv"), c.expectedKyou);
        EXPECT_EQ(node(scene, {500, 610, 620, 650})->isVisible(), c.expectedKyou == 10);
        EXPECT_FALSE(scene->isClearStarted());
        // One log line from the scene is enough; the wording is left open so that messages can
        // change without breaking the test.
        bool warned = false;
        for (const std::string& line : h.logLines()) {
            warned = warned || line.find("GameScene:") != std::string::npos;
        }
        EXPECT_TRUE(warned);
    }
}

// --- Clear
// ----------------------------------------------------------------------------------------------

// A gauge saved full (the player left during the clear) clears at entry and the story goes on.
TEST_F(GameSceneTest, ClearTimelineLeadsToTheNextChapter) {
    harness::Harness h(sceneOptions());
    RecordingHostServices& recorder = RecordingHostServices::install();
    // 300 is full for chapter 5 and starts the clear at entry, unlike the far larger value among
    // the damaged cases, which is held below full. TotalMaraPower is seeded with a value other
    // than 0 so that its reset can be seen.
    GameScene* scene = startMeditation(h, 5, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setFloat("SamadhiGuage", 300);
        s.setFloat("TotalMaraPower", 40);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isClearStarted());
    EXPECT_FALSE(node(scene, {400})->isVisible());
    EXPECT_FALSE(node(scene, {500})->isVisible());
    EXPECT_NE(std::find(recorder.calls().begin(), recorder.calls().end(),
                        RecordingHostServices::Call{"cancelLocalNotification", {"2"}}),
              recorder.calls().end());
    // After 2.5 s the music has stopped and the clear sound has played, but node 801 is not there
    // yet. By 3.3 s both 800 and 801 have appeared.
    h.advanceSeconds(2.5);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    EXPECT_EQ(h.audio().playedEffects().back(), "jin_clear_meiso.mp3");
    EXPECT_EQ(node(scene, {350, 801}), nullptr);
    h.advanceSeconds(0.8);
    EXPECT_NE(node(scene, {350, 800}), nullptr);
    EXPECT_NE(node(scene, {350, 801}), nullptr);
    h.advanceSeconds(4.5);
    // This is 7.8 s after entry and the next check 8.2 s, so the scene change has to begin between
    // the two.
    EXPECT_FALSE(scene->isSceneChanging());
    h.advanceSeconds(0.4);
    EXPECT_TRUE(scene->isSceneChanging());
    // These resets must be in place as soon as the change begins. A full gauge left in the store
    // would clear the next chapter the moment it was entered.
    EXPECT_FALSE(h.store().getBool("MeisoStart"));
    EXPECT_FALSE(h.store().getBool("GameFlag"));
    EXPECT_FLOAT_EQ(h.store().getFloat("SamadhiGuage"), 0);
    EXPECT_FLOAT_EQ(h.store().getFloat("TotalMaraPower"), 0);
    EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, 6);
    // Gives the transition time to finish before the story scene is looked up.
    h.advanceSeconds(2.2);
    EXPECT_NE(meditation::layerOf<AdvScene>(h), nullptr);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 6);
}

TEST_F(GameSceneTest, LastChapterTakesTheScreenDownAndStartsTheClosingTalk) {
    harness::Harness h(sceneOptions());
    RecordingHostServices& recorder = RecordingHostServices::install();
    GameScene* scene = startMeditation(h, 10, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setFloat("SamadhiGuage", 1100);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->talkPage(), GameScene::LastChapterMaraPage);
    // The final stage must begin between 12.7 and 12.9 s after entry. The frame stepped after that
    // lets the layers be removed before they are looked up.
    h.advanceSeconds(12.7);
    EXPECT_FALSE(scene->isFinalStage());
    h.advanceSeconds(0.2);
    EXPECT_TRUE(scene->isFinalStage());
    h.stepFrames(1);
    for (int tag : {200, 350, 400, 500, 1100}) {
        EXPECT_EQ(scene->getChildByTag(tag), nullptr) << tag;
    }
    // The background layer survives with these two children, while the other layers named above
    // are gone.
    EXPECT_NE(node(scene, {100, 101}), nullptr);
    EXPECT_NE(node(scene, {100, 300}), nullptr);
    EXPECT_EQ(recorder.calls().back(), (RecordingHostServices::Call{"hideBannerAd", {}}));
    ASSERT_NE(meditation::dialogue(h), nullptr);
    EXPECT_EQ(meditation::dialogue(h)->getPageNum(), 0);
    // The talk opens first and the battle music follows within 0.3 s, so at this point it must not
    // be playing yet.
    EXPECT_NE(h.audio().currentMusic(), "bgm_battle_mara.mp3");
    h.advanceSeconds(0.3);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_battle_mara.mp3");
    // No handler reaches for the removed field.
    for (const char* name :
         {Notification::SaveSatiStatus, Notification::CalcuSamadhiMaxTime, Notification::ProcessPassageTime,
          Notification::AddGaugeRing, Notification::MovieResult, Notification::CloseBox}) {
        // The real check is that each post returns. These handlers normally work with the field,
        // gauge or icons, and one that used a removed layer without checking would crash here.
        post(name);
    }
    EXPECT_TRUE(scene->isFinalStage());
}

// --- Scenario
// ---------------------------------------------------------------------------------------------

TEST_F(GameSceneTest, ChapterTwoOpensOnTheFirstDissolvedThought) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 2, [](Store& s) { s.setBool("Tutorial1", true); });
    ASSERT_NE(scene, nullptr);
    h.stepFrames(2);
    EXPECT_EQ(meditation::dialogue(h), nullptr);
    ASSERT_TRUE(waitFor(
        h, [&] { return !meditation::touchableThoughts(h).empty(); }, 30));
    ASSERT_TRUE(meditation::touchThought(h));
    // The talk is due 1.0 s after the touch, so it must still be closed at 0.9 s and open at 1.1
    // s.
    h.advanceSeconds(0.9);
    EXPECT_EQ(meditation::dialogue(h), nullptr);
    h.advanceSeconds(0.2);
    ASSERT_NE(meditation::dialogue(h), nullptr);
    EXPECT_EQ(meditation::dialogue(h)->getPageNum(), 0);
    EXPECT_FALSE(node(scene, {500})->isVisible());
    EXPECT_TRUE(h.store().getBool("MeisoTalkFlag")) << "the field is paused under the dialogue";
}

// The tutorial's talk waits at page 6 until three thoughts have been dissolved: it closes at the page
// turn, stays closed after the first and the second, and opens again 1.0 s after the third.
TEST_F(GameSceneTest, ChapterOneTutorialWaitsAtPageSixForThreeDissolvedThoughts) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 1);
    ASSERT_NE(scene, nullptr);
    // Reads on until the talk closes, for at most 60 taps or 18 seconds. It also returns true when
    // no talk was open at all, so callers first make sure that one is.
    auto readUntilClosed = [&] {
        for (int taps = 0; taps < 60 && meditation::dialogue(h); ++taps) {
            meditation::readOn(h);
            h.advanceSeconds(0.3);
        }
        return meditation::dialogue(h) == nullptr;
    };
    h.advanceSeconds(0.5);
    ASSERT_NE(meditation::dialogue(h), nullptr) << "page 0 opens at entry";
    ASSERT_TRUE(readUntilClosed());
    // The first pause comes at page 3 and waits for a single thought. Dissolving it reopens the
    // talk, which then runs on to the second pause at page 6.
    EXPECT_EQ(scene->talkPage(), 3);
    ASSERT_TRUE(waitFor(
        h, [&] { return !meditation::touchableThoughts(h).empty(); }, 10));
    ASSERT_TRUE(meditation::touchThought(h));
    ASSERT_TRUE(waitFor(
        h, [&] { return meditation::dialogue(h) != nullptr; }, 2));
    ASSERT_TRUE(readUntilClosed());
    EXPECT_EQ(scene->talkPage(), 6);
    // Each pass waits for a touchable thought, dissolves it and looks 0.9 and 1.1 s later. Passes
    // one and two must find no talk at either time, and pass three must find it only at the
    // second.
    for (int dissolved = 1; dissolved <= 3; ++dissolved) {
        SCOPED_TRACE(dissolved);
        ASSERT_TRUE(waitFor(
            h, [&] { return !meditation::touchableThoughts(h).empty(); }, 15));
        ASSERT_TRUE(meditation::touchThought(h));
        h.advanceSeconds(0.9);
        EXPECT_EQ(meditation::dialogue(h), nullptr);
        h.advanceSeconds(0.2);
        EXPECT_EQ(meditation::dialogue(h) != nullptr, dissolved == 3);
    }
    ASSERT_NE(meditation::dialogue(h), nullptr);
    EXPECT_EQ(meditation::dialogue(h)->getPageNum(), 6);
    // Reaching page 6 is not the end of the tutorial, so the flag that marks it done must still be
    // unset.
    EXPECT_FALSE(h.store().getBool("Tutorial1"));
}

// A dialogue that ended opens again at the page before its last; Mara's arrival opens it.
TEST_F(GameSceneTest, MaraArrivalOpensTheTalkAndAnEndedTalkReopensAtThePageBefore) {
    harness::Harness h(sceneOptions());
    RecordingHostServices& recorder = RecordingHostServices::install();
    GameScene* scene = startMeditation(h, 3, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setBool("MaraBornFlag", true);
    });
    ASSERT_NE(scene, nullptr);
    // Clears the sounds recorded at entry, so the effect checked below has to come from Mara's
    // arrival.
    h.audio().clearCalls();
    post(Notification::RedTintMara);
    EXPECT_TRUE(h.store().getBool("MaraAppearFlag"));
    EXPECT_FALSE(h.audio().isMusicPlaying());
    EXPECT_EQ(h.audio().playedEffects().back(), "jin_appear_mara.mp3");
    ASSERT_NE(meditation::dialogue(h), nullptr);
    // The tint is complete by 0.8 s after the arrival, while the music stays silent longer and
    // must have returned as hers by 3.4 s.
    h.advanceSeconds(0.8);
    EXPECT_EQ(node(scene, {100, 101})->color(), (Color3B{255, 0, 0}));
    h.advanceSeconds(2.6);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_meiso_mara.mp3");

    int lastPage = -1;
    for (int taps = 0; taps < 200 && meditation::dialogue(h); ++taps) {
        // Noted before each tap, so after the loop it holds the page that was showing when the
        // talk closed. If that was page 7, the scene must have stored 6.
        lastPage = meditation::dialogue(h)->getPageNum();
        h.tap(0.5f, 0.5f);
        h.advanceSeconds(0.3);
    }
    ASSERT_EQ(meditation::dialogue(h), nullptr);
    EXPECT_EQ(scene->talkPage(), lastPage - 1);
    EXPECT_TRUE(node(scene, {500})->isVisible());
    // A second arrival shows the stored page in use: the talk must open on lastPage - 1 and not
    // start over from the beginning.
    post(Notification::RedTintMara);
    ASSERT_NE(meditation::dialogue(h), nullptr);
    EXPECT_EQ(meditation::dialogue(h)->getPageNum(), lastPage - 1);

    // Mara leaves: colour and music come back, with an interstitial after chapter 2.
    post(Notification::ResetTintMara);
    EXPECT_FALSE(h.store().getBool("MaraAppearFlag"));
    h.advanceSeconds(2.5);
    EXPECT_EQ(node(scene, {100, 101})->color(), (Color3B{255, 255, 255}));
    EXPECT_EQ(h.audio().currentMusic(), "bgm_meiso.mp3");
    EXPECT_EQ(recorder.calls().back(), (RecordingHostServices::Call{"showIntersAd", {}}));
}

// --- Icons, boxes, back key
// ----------------------------------------------------------------------------------

TEST_F(GameSceneTest, IconRefusalsBuzzWithTheirMessage) {
    struct Refusal {
        int chapter;
        int icon;
        bool tutorial1;
        bool mara;
        const char* message;
    };
    // Each case meets just one reason to refuse: icon 2 before chapter 3, the video while Mara is
    // present, and the video during the first tutorial. The stored flags are set so that the other
    // reasons do not apply.
    const Refusal cases[] = {
        {2, 2, true, false, "律LVは、シナリオ上で出家するまで選択できません"},
        {3, 3, true, true, "執着発生中は、動画広告は再生できません。"},
        {1, 3, false, false, "チュートリアル中は、動画広告は再生できません。"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.message);
        harness::Harness h(sceneOptions());
        GameScene* scene = startMeditation(h, c.chapter, [&](Store& s) {
            s.setBool("Tutorial1", c.tutorial1);
            s.setBool("MaraAppearFlag", c.mara);
        });
        ASSERT_NE(scene, nullptr);
        h.audio().clearCalls();
        // The callback is called directly with the icon's button, so the refusal is tested without
        // depending on touch handling. The sounds were cleared just before, which is why exactly
        // one buzzer is expected.
        scene->callBackIcon(node(scene, {500, 610, 620 + c.icon}));
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_buzzer.mp3"});
        ASSERT_EQ(h.messageBox().shown().size(), 1u);
        EXPECT_EQ(h.messageBox().shown()[0], (RecordingMessageBox::Shown{"", c.message}));
        EXPECT_EQ(scene->getChildByTag(GameScene::TagOverlay), nullptr);
    }
}

// A level costs as many feathers as the current level: from 9, the 12 feathers drop to 3 and the
// icon reaches 10. The count then reads "  3", padded to three columns, and the cover and max mark
// become visible.
TEST_F(GameSceneTest, LevelUpFromNinePaysNineAndMaxesTheIcon) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 3, [](Store& s) {
        s.setInt("KyouLv", 9);
        s.setInt("FeatherNum", 12);
    });
    ASSERT_NE(scene, nullptr);
    h.advanceSeconds(0.5);
    ASSERT_TRUE(meditation::pressButton(h, scene, 620));
    h.stepFrames(1);
    auto* box = dynamic_cast<MenuLayer*>(scene->getChildByTag(GameScene::TagOverlay));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->localZOrder(), 900);
    // The flag is set while the box is open and cleared once the choice is made, which pauses play
    // around the box.
    EXPECT_TRUE(h.store().getBool("MeisoTalkFlag"));
    ASSERT_TRUE(meditation::pressButton(h, box, MenuLayer::SelectYesTag));
    h.stepFrames(1);
    EXPECT_EQ(h.store().getInt("FeatherNum"), 3);
    EXPECT_EQ(h.store().getInt("KyouLv"), 10);
    EXPECT_EQ(scene->iconLv(0), 10);
    EXPECT_FALSE(h.store().getBool("MeisoTalkFlag")) << "play resumes";
    EXPECT_EQ(dynamic_cast<Label*>(node(scene, {500, 610, 620, 635}))->string(), "10");
    EXPECT_EQ(dynamic_cast<Label*>(node(scene, {400, 410}))->string(), "  3");
    EXPECT_TRUE(node(scene, {500, 610, 620, 640})->isVisible());
    EXPECT_TRUE(node(scene, {500, 610, 620, 650})->isVisible());
    EXPECT_NE(node(scene, {500, 660}), nullptr);
    // The level-up effect at tag 660 is temporary and must have removed itself within these 1.9 s.
    h.advanceSeconds(1.9);
    EXPECT_EQ(node(scene, {500, 660}), nullptr);
    // A maxed icon does nothing.
    h.stepFrames(2);
    scene->callBackIcon(node(scene, {500, 610, 620}));
    EXPECT_EQ(scene->getChildByTag(GameScene::TagOverlay), nullptr);
}

// The video icon's box: YES pauses play and music for the video; a watched video brings a burst
// of new thoughts, a failed one only resumes.
TEST_F(GameSceneTest, VideoRewardPausesForTheVideoAndBringsNewThoughts) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "failed");
        harness::Harness h(sceneOptions());
        RecordingHostServices& recorder = RecordingHostServices::install();
        GameScene* scene = startMeditation(h, 3, [](Store& s) { s.setBool("Tutorial1", true); });
        ASSERT_NE(scene, nullptr);
        h.advanceSeconds(0.5);
        // The two constants add up to the video icon's tag, 623.
        ASSERT_TRUE(meditation::pressButton(h, scene, GameScene::TagIconButton + GameScene::VideoIcon));
        h.stepFrames(1);
        Node* box = scene->getChildByTag(GameScene::TagOverlay);
        ASSERT_NE(box, nullptr);
        // The button at ConfiButtonTag + 10 accepts the offer. Its press must lead to the video
        // request, with both the field and the music stopped until a result arrives.
        ASSERT_TRUE(meditation::pressButton(h, box, MenuLayer::ConfiButtonTag + 10));
        h.stepFrames(1);
        EXPECT_EQ(recorder.calls().back(), (RecordingHostServices::Call{"showMovieAd", {}}));
        EXPECT_TRUE(h.store().getBool("MeisoTalkFlag"));
        EXPECT_TRUE(h.audio().isMusicPaused());
        // Counted while the field is paused, so nothing can be added between this line and the
        // result posted below.
        const int before = meditation::field(h)->getSatiNum();

        post(watched ? Notification::MovieResult : Notification::MovieCancel);
        EXPECT_FALSE(h.store().getBool("MeisoTalkFlag"));
        EXPECT_FALSE(h.audio().isMusicPaused());
        h.advanceSeconds(4.0);
        // The difference can include one thought that the field brought by itself during the four
        // seconds. The failed run shows that share alone, which is why it allows 1 and not 0.
        const int burst = meditation::field(h)->getSatiNum() - before;
        if (watched) {
            EXPECT_GE(burst, 5);
            EXPECT_LE(burst, 8);
        } else {
            EXPECT_LE(burst, 1) << "at most the field's own next thought";
        }
    }
}

TEST_F(GameSceneTest, FeatherCountShowsThreeColumnsAndWidensForMore) {
    for (auto [count, text] : {std::pair{5, "  5"}, std::pair{1234, "1234"}}) {
        harness::Harness h(sceneOptions());
        // The capture is written as count = count because a structured binding can't be captured
        // directly by a lambda before C++20.
        GameScene* scene =
            startMeditation(h, 3, [count = count](Store& s) { s.setInt("FeatherNum", count); });
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(dynamic_cast<Label*>(node(scene, {400, 410}))->string(), text);
    }
}

// The back key closes an open box as its NO would, without a sound; else it offers to leave.
TEST_F(GameSceneTest, BackKeyClosesTheBoxOrOffersToLeaveForTheTitle) {
    harness::Harness h(sceneOptions());
    GameScene* scene = startMeditation(h, 3, [](Store& s) { s.setInt("FeatherNum", 5); });
    ASSERT_NE(scene, nullptr);
    h.advanceSeconds(0.5);
    // Opens a box directly through the callback. The frame stepped below lets it settle before the
    // back key is pressed.
    scene->callBackIcon(node(scene, {500, 610, 621}));
    ASSERT_NE(scene->getChildByTag(GameScene::TagOverlay), nullptr);
    h.stepFrames(1);
    // Opening the box may have made a sound, so the record is emptied here and the later check
    // covers the back key alone.
    h.audio().clearCalls();
    h.pressBack();
    h.stepFrames(1);
    EXPECT_EQ(scene->getChildByTag(GameScene::TagOverlay), nullptr);
    EXPECT_FALSE(h.store().getBool("MeisoTalkFlag"));
    EXPECT_TRUE(h.audio().playedEffects().empty());

    // With no box open, the same key now has to open one. Its ConfiButtonTag button leaves for the
    // title: the flags change at the press, and the title scene is there 2.2 s later.
    h.pressBack();
    h.stepFrames(1);
    Node* box = scene->getChildByTag(GameScene::TagOverlay);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(meditation::pressButton(h, box, MenuLayer::ConfiButtonTag));
    EXPECT_TRUE(h.store().getBool("IsSaveFlag"));
    EXPECT_FALSE(h.store().getBool("GameFlag"));
    h.advanceSeconds(2.2);
    EXPECT_NE(meditation::layerOf<TitleScene>(h), nullptr);
}

// --- Time away and the lifecycle hooks
// ---------------------------------------------------------------------

TEST_F(GameSceneTest, TimeAwayNeverClearsAndANewDayOffersTheLoginBonusAgain) {
    // The login bonus depends on the calendar day, so a fixed time zone keeps the result the same
    // on every machine. The tzset call makes the new setting take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    harness::Harness h(sceneOptions());
    RecordingHostServices& recorder = RecordingHostServices::install();
    // Used only to call the lifecycle hooks by hand, as the platform would when the app leaves the
    // screen and returns.
    GameApplication app;
    GameScene* scene = startMeditation(h, 3, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setBool("OpenLogin", true);
        s.setFloat("SamadhiGuage", 10);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(node(scene, {400, 401, 405}), nullptr);
    h.advanceSeconds(1);

    app.applicationDidEnterBackground();
    EXPECT_TRUE(h.store().getBool("IsSaveFlag"));
    const auto scheduled =
        std::find_if(recorder.calls().begin(), recorder.calls().end(),
                     [](const auto& call) { return call.method == "showLocalNotification"; });
    ASSERT_NE(scheduled, recorder.calls().end());
    // The second argument is expected to be the delay of the reminder, so it must lie in the
    // future.
    EXPECT_GT(std::stoi(scheduled->arguments[1]), 0);
    // Moves the clock on by 2,592,000 seconds without stepping frames, so the whole month reaches
    // the scene at once through the foreground hook.
    Clock::advance(30 * 86400);
    app.applicationWillEnterForeground();
    h.stepFrames(2);
    EXPECT_FALSE(h.store().getBool("IsSaveFlag"));
    // However long the absence, the gauge may not fall below the saved 10 or reach the clear
    // amount. The five seconds played at the end make sure that no clear follows late.
    EXPECT_LT(scene->gauge(), scene->clearGauge());
    EXPECT_GE(scene->gauge(), 10.0f);
    EXPECT_FALSE(scene->isClearStarted());
    EXPECT_LT(h.store().getFloat("SamadhiGuage"), scene->clearGauge());
    EXPECT_NE(node(scene, {400, 401, 405}), nullptr) << "a new day reopens the login bonus";
    h.advanceSeconds(5);
    EXPECT_FALSE(scene->isClearStarted());
}

// A flag left set by a run that was killed while meditating must not make another scene record or
// consume time away.
TEST_F(GameSceneTest, LifecycleHooksActOnlyWhileTheMeditationRuns) {
    harness::Harness::Options options;
    options.resourceRoot = SORAHAMI_ASSET_DIR;
    harness::Harness h(options);
    RecordingHostServices& recorder = RecordingHostServices::install();
    DataManager::sharedDataManager()->firstPlayProcess();
    // These flags describe a meditation that was under way. They are written before launch, so the
    // title comes up with them set, as after a killed run.
    for (const char* key : {"GameFlag", "Tutorial1", "MeisoStart"}) {
        h.store().setBool(key, true);
    }
    h.store().flush();
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    h.stepFrames(2);
    ASSERT_NE(meditation::layerOf<TitleScene>(h), nullptr);
    // With the clock moved on an hour, a background hook that saved the time would change this
    // value, so an equal value shows that it wrote nothing.
    const int saveTime = h.store().getInt("SaveTime");
    Clock::advance(3600);
    app.applicationDidEnterBackground();
    EXPECT_FALSE(h.store().getBool("IsSaveFlag"));
    EXPECT_EQ(h.store().getInt("SaveTime"), saveTime);
    app.applicationWillEnterForeground();
    // Set by hand because the background hook left it unset. The foreground hook consumes this
    // flag during a meditation, so finding it still set shows that the hook did nothing on the
    // title.
    h.store().setBool("IsSaveFlag", true);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(h.store().getBool("IsSaveFlag")) << "nothing consumed on the title";
    // The recorder was installed before launch, so this covers both the start of the app and the
    // hooks: no reminder may be scheduled or cancelled outside the meditation.
    for (const auto& call : recorder.calls()) {
        EXPECT_NE(call.method, "showLocalNotification");
        EXPECT_NE(call.method, "cancelLocalNotification");
    }
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
