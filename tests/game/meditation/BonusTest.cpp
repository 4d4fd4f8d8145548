/*
 * Checks when the meditation scene hands out feather pens and extra thoughts, and what its boxes
 * do to the paused field, the saved counts and the recorded host calls. Each test builds a
 * Meditation, which saves the starting state, enters the scene and empties the recorders. The test
 * then taps controls, answers boxes and plays the host's part by calling the native callbacks.
 * Results are read from the store, the feather label, the message box, the audio and the host
 * recorder. The tests exist only when SORAHAMI_ASSET_DIR is defined.
 */
#include "GameAssets.h"
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/GameLinks.h"
#include "app/NativeCallbacks.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using meditation::findDeep;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// Compared whole with the recorded message, so the leading line break and the blank line are part
// of what is expected.
constexpr const char* LoginText =
    "\n今日もゲームを起動してくれて\nありがとうございます。\n\n羽根ペンを1枚プレゼント！";
constexpr const char* ShareBonusText = "\n投稿しました。\n羽根ペンを1枚プレゼント！";

// A meditation part of `chapter` entered from the story, with what `setup` writes already saved.
struct Meditation {
    // The order matters: the harness and the host recorder come first, then the save is written
    // and flushed, and only then is the scene created from it. Pass drawFrames as true when a test
    // needs the screen capture to succeed.
    explicit Meditation(int chapter, const std::function<void(Store&)>& setup = {},
                        Platform platform = Platform::Linux, bool drawFrames = false)
        : h(options(platform, drawFrames)), host(RecordingHostServices::install()) {
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        // Both corrections are worked out from the harness's own frame, and before createScene, so
        // the scene is built with values that fit the window size in use.
        const Size frame = Director::instance().openGLView()->frameSize();
        data->m_SizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
        data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
        Store& s = h.store();
        // The defaults are written before setup runs, so a test can overwrite them. With today's
        // day number saved, a test begins on a day already seen, not on a new one.
        s.setInt("SaveDay", data->getDay());
        s.setBool("Tutorial1", true);
        if (setup) {
            setup(s);
        }
        s.flush();
        data->m_CurrentChapter = chapter;
        Director::instance().runWithScene(GameScene::createScene());
        h.advanceSeconds(2.5); // past the entry fade
        scene = meditation::scene(h);
        EXPECT_NE(scene, nullptr);
        // Whatever entering the scene recorded is dropped here. The tests compare whole lists of
        // messages, sounds and calls, so leftovers from the entry would break them.
        h.messageBox().clear();
        h.audio().clearCalls();
        host.clear();
    }
    // The destructor's body runs before the members are destroyed, so the shared host is already
    // unset while the harness is torn down.
    ~Meditation() { HostServices::setShared(nullptr); }

    // Static because it is called while h is being initialised, before the other members exist.
    static harness::Harness::Options options(Platform platform, bool drawFrames) {
        harness::Harness::Options o = largeAssetOptions();
        o.platform = platform;
        // The screen capture needs drawn frames; a small frame of the usual shape keeps that quick.
        o.render = drawFrames;
        // Rendering alone is not enough for the capture tests: every stepped frame has to be drawn
        // so that there is a picture to take.
        o.drawEveryFrame = drawFrames;
        if (drawFrames) {
            o.framePixels = {320, 568};
        }
        return o;
    }
    Node* at(std::initializer_list<int> path) const { return h.findFrom(scene, path); }
    // Null when nothing carries the overlay tag, which the tests use as the sign that no box or
    // book is open.
    MenuLayer* overlay() const {
        return dynamic_cast<MenuLayer*>(scene->getChildByTag(GameScene::TagOverlay));
    }
    // Taps the middle of the item as a player would, then plays one frame. False means that the
    // item is missing, hidden or no MenuItemSprite. True means only that the tap was sent, not
    // that the control did anything: the locked book button also gives true.
    bool press(std::initializer_list<int> path) {
        auto* item = dynamic_cast<MenuItemSprite*>(at(path));
        if (!item || !item->isVisible()) {
            return false;
        }
        const Rect r = item->worldRect();
        meditation::tapWorld(h, {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
        h.stepFrames(1);
        return true;
    }
    // YES (0) or NO (1) of the box on show.
    bool answer(int kind, int b) {
        // Confirmation boxes have ten tags per kind: YES of kind 2 is ConfiButtonTag + 20 and its
        // NO is ConfiButtonTag + 21. A negative kind picks the level-up box, whose buttons are
        // SelectYesTag and the tag after it. With no overlay the result is false.
        MenuLayer* box = overlay();
        return box && meditation::pressButton(h, box,
                                              kind < 0 ? MenuLayer::SelectYesTag + b
                                                       : MenuLayer::ConfiButtonTag + 10 * kind + b);
    }
    // Reads the flag in the store, not the state of the scene, so a test can also set the flag
    // itself.
    bool paused() const { return h.store().getBool("MeisoTalkFlag"); }
    // A missing label gives a text that no count can equal, so the comparison fails with a
    // readable message instead of a crash.
    std::string featherText() const {
        auto* count = dynamic_cast<Label*>(at({GameScene::TagTopLayer, GameScene::TagFeatherCount}));
        return count ? count->string() : "(none)";
    }
    // Returns copies in the order of the calls, so a result stays valid after host.clear().
    std::vector<RecordingHostServices::Call> calls(const std::string& method) const {
        std::vector<RecordingHostServices::Call> found;
        for (const auto& call : host.calls()) {
            if (call.method == method) {
                found.push_back(call);
            }
        }
        return found;
    }

    // Members are initialised in this order, so the harness stands before the host recorder is
    // installed, and it is destroyed last.
    harness::Harness h;
    RecordingHostServices& host;
    GameScene* scene = nullptr;
};

// Each case takes the bonus once, then comes back on the same day and again on the next. The count
// is checked against 30 after the pen is given: 28 becomes 29 and the next day still offers, while
// 29 becomes 30 and the offers end.
TEST(BonusTest, LoginBonusIsTakenOnceADayUntilThirtyPensWereGiven) {
    // In UTC each day has 86400 seconds with no daylight saving shift, so advancing the clock by
    // that much moves on exactly one day. The call to tzset makes the C library read the changed
    // variable.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int presentBefore;
        bool offeredNextDay;
    };
    for (const Case& c : {Case{5, true}, Case{28, true}, Case{29, false}}) {
        SCOPED_TRACE("PresentFeather " + std::to_string(c.presentBefore));
        Meditation m(3, [&](Store& s) {
            // The login bonus starts open and the share bonus taken, so the next day's reset shows
            // on both flags: OpenLogin goes to true by the tap, PostedShare is true from the
            // start.
            s.setBool("OpenLogin", false);
            s.setBool("PostedShare", true);
            s.setInt("FeatherNum", 4);
            s.setInt("PresentFeather", c.presentBefore);
        });
        GameApplication app;
        ASSERT_TRUE(m.press({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}));
        EXPECT_EQ(m.h.store().getInt("FeatherNum"), 5);
        EXPECT_EQ(m.h.store().getInt("PresentFeather"), c.presentBefore + 1);
        EXPECT_TRUE(m.h.store().getBool("OpenLogin"));
        // Nothing may wait to be written: the test has not flushed since the tap, so the grant
        // itself must have saved the pen.
        EXPECT_EQ(m.h.store().pendingCount(), 0u);
        EXPECT_EQ(m.h.audio().playedEffects(), std::vector<std::string>{"se_decision.mp3"});
        const std::vector<RecordingMessageBox::Shown> shown = {{"ログインボーナス", LoginText}};
        EXPECT_EQ(m.h.messageBox().shown(), shown);
        // A one-digit count is expected with two spaces in front of it.
        EXPECT_EQ(m.featherText(), "  5");
        m.h.stepFrames(1);
        EXPECT_EQ(m.at({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}), nullptr);

        // The same day: away and back, no new offer.
        app.applicationDidEnterBackground();
        Clock::advance(600);
        app.applicationWillEnterForeground();
        m.h.stepFrames(2);
        EXPECT_EQ(m.at({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}), nullptr);

        // The next day: offered again only while fewer than 30 pens were given as bonuses.
        app.applicationDidEnterBackground();
        Clock::advance(86400);
        app.applicationWillEnterForeground();
        m.h.stepFrames(2);
        EXPECT_EQ(m.at({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}) != nullptr,
                  c.offeredNextDay);
        // Both flags move together. On a day with a new offer they are cleared, and once 30 pens
        // were given they stay true.
        EXPECT_EQ(m.h.store().getBool("OpenLogin"), !c.offeredNextDay);
        EXPECT_EQ(m.h.store().getBool("PostedShare"), !c.offeredNextDay);
    }
}

// Follows the share through its steps: the box asks, YES sends the picture to the host, and the
// pen comes only with the host's report of the post. A second share on the same day skips the box
// and pays nothing.
TEST(BonusTest, ShareAsksFirstWhileItsBonusIsOpenAndPaysOncePerDay) {
    Meditation m(
        3,
        [](Store& s) {
            s.setBool("PostedShare", false);
            s.setInt("FeatherNum", 2);
            s.setInt("PresentFeather", 10);
        },
        Platform::Linux, true);
    ASSERT_TRUE(m.press({GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagShareButton}));
    ASSERT_NE(m.overlay(), nullptr) << "the share box";
    // A frame with the box still open is kept for comparison with the shared picture further down.
    const std::string withBox = m.h.dataDirectory() + "/box.png";
    ASSERT_TRUE(m.h.saveFrame(withBox));
    ASSERT_TRUE(m.answer(2, 0));
    // The answer does not share at once; a short stretch of play lets the box go and the capture
    // reach the host.
    m.h.advanceSeconds(0.2);
    EXPECT_EQ(m.overlay(), nullptr);

    const std::string picture = FileUtils::instance().writablePath() + "screenshot.jpg";
    // The whole argument list is compared, so the order counts too: text, hash tag, the two store
    // links, then the path of the picture.
    const std::vector<RecordingHostServices::Call> shares = m.calls("sendSocial");
    ASSERT_EQ(shares.size(), 1u);
    const std::vector<std::string> expected = {
        "「手放す生き方」を学ぼう！\n原始仏教の教えを元にしたADV＆放置系ゲーム", "#ソラハミ",
        std::string("iOS ") + GameLinks::ShortLinkIos + "\nAndroid " + GameLinks::ShortLinkAndroid, picture};
    EXPECT_EQ(shares[0].arguments, expected);
    // The picture is of the scene, not of the box that asked: the box's middle looks different.
    Image shot;
    Image boxed;
    std::string error;
    ASSERT_TRUE(loadImageFile(picture, shot, error)) << error;
    ASSERT_TRUE(loadImageFile(withBox, boxed, error)) << error;
    // The same relative point is probed in both pictures, which is a fair comparison only if they
    // are the same size.
    ASSERT_EQ(shot.width, boxed.width);
    // Adds red, green and blue of one pixel, 0 to 765, and leaves out alpha. In a 320 by 568
    // picture the point is x = 160, y = 227, so its bytes start at (227 * 320 + 160) * 4 = 291200.
    auto brightness = [](const Image& image) {
        const size_t x = static_cast<size_t>(image.width / 2);
        const size_t y = static_cast<size_t>(image.height * 0.4f);
        const size_t at = (y * static_cast<size_t>(image.width) + x) * 4;
        return int(image.rgba[at]) + int(image.rgba[at + 1]) + int(image.rgba[at + 2]);
    };
    // A sum of 120 is 40 levels per channel on average, so small rendering differences cannot pass
    // for the missing box. The sign does not matter: the box may be lighter or darker than the
    // scene.
    EXPECT_GT(std::abs(brightness(boxed) - brightness(shot)), 120);
    EXPECT_TRUE(m.h.messageBox().shown().empty()) << "nothing is granted before the host reports the post";

    // Stands in for the host reporting a finished post. FeatherNum goes from 2 to 3 and
    // PresentFeather from 10 to 11, so this pen counts towards the 30.
    callbackPostedSocial();
    EXPECT_EQ(m.h.store().getInt("FeatherNum"), 3);
    EXPECT_EQ(m.h.store().getInt("PresentFeather"), 11);
    EXPECT_TRUE(m.h.store().getBool("PostedShare"));
    std::vector<RecordingMessageBox::Shown> shown = {{"シェアボーナス", ShareBonusText}};
    EXPECT_EQ(m.h.messageBox().shown(), shown);
    EXPECT_EQ(m.featherText(), "  3");

    // Taken today: no box, the share sheet at once, and a post without a pen.
    m.host.clear();
    m.h.messageBox().clear();
    ASSERT_TRUE(m.press({GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagShareButton}));
    EXPECT_EQ(m.overlay(), nullptr);
    m.h.advanceSeconds(0.2);
    EXPECT_EQ(m.calls("sendSocial").size(), 1u);
    callbackPostedSocial();
    shown = {{"", "投稿しました。"}};
    EXPECT_EQ(m.h.messageBox().shown(), shown);
    EXPECT_EQ(m.h.store().getInt("FeatherNum"), 3);
    EXPECT_EQ(m.h.store().getInt("PresentFeather"), 11);
}

// Both cases leave PostedShare false, so a bonus already taken today cannot be why the box is
// skipped. On Android only 3 pens were given, which leaves the platform as the reason; the other
// case reaches the limit of 30.
TEST(BonusTest, ShareGoesStraightToTheSheetOnAndroidOrOnceThirtyPensWereGiven) {
    struct Case {
        const char* name;
        Platform platform;
        int present;
    };
    for (const Case& c : {Case{"android", Platform::Android, 3}, Case{"thirty given", Platform::Linux, 30}}) {
        SCOPED_TRACE(c.name);
        Meditation m(
            4,
            [&](Store& s) {
                s.setBool("PostedShare", false);
                s.setInt("PresentFeather", c.present);
            },
            c.platform, true);
        ASSERT_TRUE(m.press({GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagShareButton}));
        EXPECT_EQ(m.overlay(), nullptr);
        m.h.advanceSeconds(0.2);
        EXPECT_EQ(m.calls("sendSocial").size(), 1u);
    }
}

TEST(BonusTest, FailedScreenshotSharesNothing) {
    Meditation m(3); // no frame is ever drawn: the capture fails
    // Posting the notification directly starts the share without a button or a box, so only the
    // capture is under test.
    NotificationCenter::instance().postNotification(Notification::SelectedShare);
    m.h.advanceSeconds(0.2);
    EXPECT_TRUE(m.calls("sendSocial").empty());
    EXPECT_TRUE(m.h.logged("nothing is shared"));
    EXPECT_TRUE(m.h.messageBox().shown().empty());
}

// Every box the scene opens from its controls, answered NO: play and the feather count come back.
TEST(BonusTest, NoInAnyBoxResumesTheFieldAndRefreshesTheFeatherCount) {
    struct Case {
        const char* name;
        std::vector<int> control;
        // Passed to answer, which turns it into the tag of the NO button.
        int kind; // -1: the level-up box
    };
    const Case cases[] = {
        {"back to the title", {GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagMenuButton}, 0},
        {"video",
         {GameScene::TagUnderLayer, GameScene::TagIconMenu, GameScene::TagIconButton + GameScene::VideoIcon},
         1},
        {"share", {GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagShareButton}, 2},
        {"level-up", {GameScene::TagUnderLayer, GameScene::TagIconMenu, GameScene::TagIconButton + 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Meditation m(3, [](Store& s) {
            s.setBool("PostedShare", false);
            s.setInt("FeatherNum", 1);
            s.setInt("KyouLv", 3);
        });
        // Walks down the tags by hand because the path is a vector here, while press takes an
        // initializer_list. A missing node leaves null for the rest of the walk, and the assertion
        // after the loop reports it.
        Node* control = m.h.findFrom(m.scene, {});
        for (int tag : c.control) {
            control = control ? control->getChildByTag(tag) : nullptr;
        }
        ASSERT_NE(control, nullptr);
        auto* item = dynamic_cast<MenuItemSprite*>(control);
        ASSERT_NE(item, nullptr);
        const Rect r = item->worldRect();
        meditation::tapWorld(m.h, {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
        m.h.stepFrames(1);
        ASSERT_NE(m.overlay(), nullptr);
        // The save started with 1, so a label showing 7 proves that the count was read again when
        // the box closed.
        m.h.store().setInt("FeatherNum", 7); // changed while the box was open
        m.h.store().flush();
        // Set by hand, so that the check for a running field proves that NO cleared the flag, even
        // for a box that would not have set it.
        m.h.store().setBool("MeisoTalkFlag", true);
        ASSERT_TRUE(m.answer(c.kind, 1));
        m.h.stepFrames(1);
        EXPECT_EQ(m.overlay(), nullptr);
        EXPECT_FALSE(m.paused());
        EXPECT_EQ(m.featherText(), "  7");
        EXPECT_TRUE(m.calls("showMovieAd").empty());
        EXPECT_TRUE(m.calls("sendSocial").empty());
        // Matters most for the title box, where YES would be the answer that leaves.
        EXPECT_EQ(meditation::scene(m.h), m.scene) << "still meditating";
    }
}

// The field and the music stay paused from YES until the host reports back. Both reports must
// resume them; only the watched one adds thoughts, and only the failed one shows a message.
TEST(BonusTest, VideoRewardSpawnsThoughtsAndItsFailureResumesPlayAndMusic) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "failed");
        Meditation m(3);
        SatiLayer* field = meditation::field(m.h);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(m.press({GameScene::TagUnderLayer, GameScene::TagIconMenu,
                             GameScene::TagIconButton + GameScene::VideoIcon}));
        ASSERT_TRUE(m.answer(1, 0));
        EXPECT_TRUE(m.paused());
        EXPECT_TRUE(m.h.audio().isMusicPaused());
        EXPECT_EQ(m.calls("showMovieAd").size(), 1u);
        // Counted just before the callback with no frame played in between, so a difference can
        // come only from the callback and not from the field's own spawning.
        const int before = field->getSatiNum();
        watched ? callbackMovieResult() : callbackMovieFailed();
        EXPECT_FALSE(m.paused());
        EXPECT_FALSE(m.h.audio().isMusicPaused());
        if (watched) {
            EXPECT_GT(field->getSatiNum(), before);
            EXPECT_TRUE(m.h.messageBox().shown().empty());
        } else {
            EXPECT_EQ(field->getSatiNum(), before);
            const std::vector<RecordingMessageBox::Shown> shown = {{"", "動画広告の取得が完了していません"}};
            EXPECT_EQ(m.h.messageBox().shown(), shown);
        }
    }
}

TEST(BonusTest, BookOpensFromChapterThreeOnTheRememberedPage) {
    {
        // The inner scope ends this session before the next one is built, since both use the same
        // shared director, data manager and host.
        Meditation locked(2);
        ASSERT_TRUE(
            locked.press({GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagBookButton}));
        EXPECT_EQ(locked.overlay(), nullptr);
        EXPECT_EQ(locked.h.audio().playedEffects(), std::vector<std::string>{"se_buzzer.mp3"});
        const std::vector<RecordingMessageBox::Shown> shown = {
            {"", "念図鑑は、シナリオ上で出家するまで開けません"}};
        EXPECT_EQ(locked.h.messageBox().shown(), shown);
    }
    Meditation m(3);
    // The list refers to a hidden array that lives as long as this variable, so it can be passed
    // to at again and again within the test.
    const std::initializer_list<int> plate = {GameScene::TagUnderLayer, GameScene::TagUnderMenu,
                                              GameScene::TagBookButton, GameScene::TagBookPlate};
    // The first round opens on page 0, turns three times and closes on page 3. The second must
    // then open on page 3, and its turning loop does nothing.
    for (int page : {0, 3}) {
        ASSERT_TRUE(m.press({GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagBookButton}));
        MenuLayer* book = m.overlay();
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->bookPageNum(), page) << "the page the book was closed on";
        // The plate on the button is hidden while the book is open and has to come back once it is
        // closed.
        EXPECT_FALSE(m.at(plate)->isVisible());
        EXPECT_TRUE(m.paused());
        for (int turn = page; turn < 3; ++turn) {
            ASSERT_TRUE(meditation::pressButton(m.h, book, MenuLayer::BookArrowTag + 1));
        }
        ASSERT_TRUE(meditation::pressButton(m.h, book, MenuLayer::BookCloseTag));
        m.h.stepFrames(1);
        EXPECT_EQ(m.overlay(), nullptr);
        EXPECT_TRUE(m.at(plate)->isVisible());
        EXPECT_FALSE(m.paused());
    }
}

// No control of the scene opens the review box (a pen for a store review is not offered); the
// scene still answers the box if one is opened.
TEST(BonusTest, ReviewBonusIsGivenOnceAndNotCountedAsADailyBonus) {
    // PresentFeather starts one short of the limit: if the review pen were counted as a daily
    // bonus, it would become 30 and fail the check. The second round finds OpenReview already set,
    // so YES gives no pen, opens no page and shows no message.
    Meditation m(3, [](Store& s) {
        s.setInt("FeatherNum", 0);
        s.setInt("PresentFeather", 29);
    });
    EXPECT_EQ(findDeep(m.scene, GameScene::TagReviewButton), nullptr);
    for (int round = 0; round < 2; ++round) {
        m.host.clear();
        m.h.messageBox().clear();
        // Called directly because there is no button to tap.
        m.scene->callBackReview(nullptr);
        ASSERT_TRUE(m.answer(3, 0));
        EXPECT_EQ(m.h.store().getInt("FeatherNum"), 1);
        EXPECT_EQ(m.h.store().getInt("PresentFeather"), 29);
        EXPECT_TRUE(m.h.store().getBool("OpenReview"));
        if (round == 0) {
            const std::vector<RecordingHostServices::Call> opened = {{"launchUrl", {GameLinks::StorePage}}};
            EXPECT_EQ(m.calls("launchUrl"), opened);
            const std::vector<RecordingMessageBox::Shown> shown = {
                {"レビューボーナス", "\nレビューありがとう！\n羽根ペンを1枚プレゼント！"}};
            EXPECT_EQ(m.h.messageBox().shown(), shown);
        } else {
            EXPECT_TRUE(m.calls("launchUrl").empty());
            EXPECT_TRUE(m.h.messageBox().shown().empty());
        }
    }
}

// A clock that ran ahead once left "SaveDay" in the future: the bonus taken under it holds for the day
// the clock is put right on, and is offered again the day after, not when the future day comes.
TEST(BonusTest, ASaveDayAheadOfTheClockCostsAtMostTheDayTheClockIsPutRight) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char* name;
        int64_t aheadSeconds;
    };
    // Half of the largest value is far beyond a sensible date, yet leaves room to add the starting
    // time without overflow.
    for (const Case& c : {Case{"a year ahead", 365LL * 86400}, Case{"to the end of time", INT64_MAX / 2}}) {
        SCOPED_TRACE(c.name);
        Meditation m(3, [](Store& s) {
            // The bonus counts as taken and the saved day is today, so no offer stands before the
            // clock is moved.
            s.setBool("OpenLogin", true);
            s.setInt("PresentFeather", 5);
        });
        const int64_t start = Clock::now();
        GameApplication app;
        const auto loginOffered = [&m] {
            return m.at({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}) !=
                   nullptr;
        };
        // Goes to an absolute moment, so the clock can be set back as well as forward. The app is
        // left under the old time and returns under the new one, the order in which a player would
        // change the clock while away.
        const auto awayUntil = [&](int64_t moment) {
            app.applicationDidEnterBackground();
            Clock::setFixed(moment);
            app.applicationWillEnterForeground();
            m.h.stepFrames(2);
        };
        const int today = DataManager::sharedDataManager()->getDay();
        ASSERT_FALSE(loginOffered());

        awayUntil(start + c.aheadSeconds);
        ASSERT_TRUE(loginOffered()) << "a new day under the wrong clock";
        ASSERT_TRUE(m.press({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}));
        // The bonus taken under the wrong clock has left a day later than today in the save, which
        // is the state the rest of the test starts from.
        EXPECT_GT(m.h.store().getInt("SaveDay"), today);

        awayUntil(start + 600); // the clock is put right the same day
        EXPECT_FALSE(loginOffered()) << "taken today already";
        EXPECT_EQ(m.h.store().getInt("SaveDay"), today);
        EXPECT_TRUE(m.h.logged("is later than today"));
        // Read again from the file, so the corrected day must have been written and not just held
        // in memory.
        m.h.reopenStore();
        EXPECT_EQ(m.h.store().getInt("SaveDay"), today);

        // One day after the start, not after the wrong date: the comparison now runs from the
        // corrected day, so the flag is cleared and the offer returns.
        awayUntil(start + 86400);
        EXPECT_TRUE(loginOffered()) << "the next day offers it again";
        EXPECT_FALSE(m.h.store().getBool("OpenLogin"));
    }
}

// A damaged feather count shows and pays as the nearest count there is, with a warning that names the
// key, and the save holds the mended count.
TEST(BonusTest, DamagedFeatherCountsAreClampedWithAWarningNamingTheKey) {
    struct Case {
        const char* name;
        std::function<void(Store&)> write;
        int feathers;
        const char* shown;
    };
    // Counts are held between 0 and MaxCount, which shows as 9999, and a fraction loses its part
    // after the point: -5 gives 0, 7.5 gives 7 and 50000 gives 9999.
    const Case cases[] = {
        {"negative", [](Store& s) { s.setInt("FeatherNum", -5); }, 0, "  0"},
        {"float minus infinity", [](Store& s) { s.setFloat("FeatherNum", -INFINITY); }, 0, "  0"},
        {"float plus infinity", [](Store& s) { s.setFloat("FeatherNum", INFINITY); }, DataManager::MaxCount,
         "9999"},
        {"a fraction", [](Store& s) { s.setFloat("FeatherNum", 7.5f); }, 7, "  7"},
        {"beyond four digits", [](Store& s) { s.setInt("FeatherNum", 50000); }, DataManager::MaxCount,
         "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Meditation m(3, [&c](Store& s) {
            c.write(s);
            s.setInt("PresentFeather", -3);
            s.setBool("OpenLogin", false);
        });
        EXPECT_EQ(m.featherText(), c.shown);
        EXPECT_TRUE(m.h.logged("saved \"FeatherNum\""));
        EXPECT_EQ(m.h.store().getInt("FeatherNum"), c.feathers);
        // Some cases save the count as a float, so the repair has to replace the type of the entry
        // as well as its value.
        EXPECT_EQ(m.h.store().typeOf("FeatherNum"), Store::Entry::Type::Int);

        // The level-up box charges against the mended count: one pen buys level 2 only from 1 pen on.
        m.scene->callBackIcon(
            m.at({GameScene::TagUnderLayer, GameScene::TagIconMenu, GameScene::TagIconButton}));
        ASSERT_NE(m.overlay(), nullptr);
        EXPECT_EQ(m.overlay()->canLevelUp(), c.feathers >= 1);

        // The bonus count starts again from 0, not from the damaged -3.
        m.overlay()->callbackSelectBox(nullptr);
        m.h.stepFrames(1);
        ASSERT_TRUE(m.press({GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagLoginButton}));
        EXPECT_TRUE(m.h.logged("saved \"PresentFeather\" -3"));
        m.h.reopenStore();
        EXPECT_EQ(m.h.store().getInt("PresentFeather"), 1);
        // The pen is added to the mended count and capped again: 0 gives 1, 7 gives 8, and 9999
        // stays 9999.
        EXPECT_EQ(m.h.store().getInt("FeatherNum"), std::min(c.feathers + 1, DataManager::MaxCount));
    }
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
