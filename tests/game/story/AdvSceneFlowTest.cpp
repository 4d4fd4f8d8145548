#include "Harness.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "front/EndingScene.h"
#include "front/SelectScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// The fixture chapters first, then the generated pictures and sounds.
harness::Harness::Options flowOptions() {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    return options;
}

using harness::layerOf;

AdvScene* story(const harness::Harness& h) {
    return layerOf<AdvScene>(h);
}

AdvScene* start(harness::Harness& h, int chapter, int page, bool replay = false) {
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_CurrentChapter = chapter;
    data->m_ReplayMode = replay;
    data->m_ReplayPage = replay ? page : 0;
    if (!replay) {
        h.store().setInt("StoryPage", page);
        h.store().flush();
    }
    Director::instance().runWithScene(AdvScene::createScene());
    h.stepFrames(1);
    return story(h);
}

// Away from the choice buttons and the bottom bar.
void tapScreen(harness::Harness& h) {
    h.tap(0.5f, 0.92f);
}

void tapNode(harness::Harness& h, const Node* node) {
    ASSERT_NE(node, nullptr);
    const Size size = node->contentSize();
    const Vec2 centre = node->convertToWorldSpace({size.width / 2, size.height / 2});
    const Vec2 origin = Director::instance().visibleOrigin();
    const Size visible = Director::instance().visibleSize();
    h.tap((centre.x - origin.x) / visible.width, (centre.y - origin.y) / visible.height);
}

// Steps until the page's text is complete and the indicator lit.
bool waitReady(harness::Harness& h, double seconds = 10) {
    for (int frame = 0; frame < seconds * 50; ++frame) {
        if (story(h) && story(h)->isNextReady()) {
            return true;
        }
        h.stepFrames(1);
    }
    return false;
}

// Reads the current page to its end and turns it.
void turnPage(harness::Harness& h) {
    ASSERT_TRUE(waitReady(h)) << "page " << story(h)->pageNum();
    tapScreen(h);
}

Node* inStory(const harness::Harness& h, std::initializer_list<int> path);
Node* picture(const harness::Harness& h, int tag) {
    return inStory(h, {AdvScene::TagPictureLayer, tag});
}

Node* inStory(const harness::Harness& h, std::initializer_list<int> path) {
    AdvScene* scene = story(h);
    return scene ? h.findFrom(scene, path) : nullptr;
}

std::string lineText(const harness::Harness& h, int line) {
    const auto* label =
        dynamic_cast<const Label*>(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTextLine + line}));
    return label ? label->string() : "<none>";
}

int characterCount(const harness::Harness& h) {
    Node* layer = inStory(h, {AdvScene::TagPictureLayer});
    int count = 0;
    for (Node* child : layer->children()) {
        count += child->tag() >= AdvScene::TagCharacter && child->tag() < AdvScene::TagBlackMask;
    }
    return count;
}

int played(const harness::Harness& h, const std::string& name) {
    const std::vector<std::string> effects = h.audio().playedEffects();
    return static_cast<int>(std::count(effects.begin(), effects.end(), name));
}

TEST(AdvSceneFlowTest, ResumesAtThePageReachedWithoutTitleCard) {
    harness::Harness h(flowOptions());
    start(h, 9, 0);
    tapScreen(h); // dismisses the title card
    turnPage(h);
    turnPage(h);
    turnPage(h);
    ASSERT_EQ(story(h)->pageNum(), 3);
    ASSERT_TRUE(waitReady(h));

    // A restart: the scene goes, the store is read again from its file, start-up takes the chapter.
    Director::instance().end();
    ReleasePool::drain();
    h.reopenStore();
    EXPECT_EQ(h.store().getInt("StoryChapter"), 9);
    EXPECT_EQ(h.store().getInt("StoryPage"), 3);
    DataManager::sharedDataManager()->firstPlayProcess();
    Director::instance().runWithScene(AdvScene::createScene());
    h.stepFrames(1);
    AdvScene* scene = story(h);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->selectChapter(), 9);
    EXPECT_EQ(scene->pageNum(), 3);
    EXPECT_EQ(inStory(h, {AdvScene::TagTitleCard}), nullptr);
    EXPECT_TRUE(waitReady(h));
    EXPECT_EQ(lineText(h, 0), "頁3");
    EXPECT_TRUE(h.asserts().empty());
}

TEST(AdvSceneFlowTest, TitleCardJingleHintAndDismissal) {
    struct Case {
        double tapAfterSeconds;
        bool jinglePlays;
        bool hintShown;
    };
    for (const Case c : {Case{0.1, false, false}, Case{3.4, true, true}}) {
        SCOPED_TRACE(c.tapAfterSeconds);
        harness::Harness h(flowOptions());
        // Page 0 restarts the music even when the same track is already on.
        Audio::shared().playMusic("bgm_1.mp3", Loop::Forever);
        start(h, 1, 0);
        ASSERT_NE(inStory(h, {AdvScene::TagTitleCard}), nullptr);
        EXPECT_FALSE(inStory(h, {AdvScene::TagBarLayer})->isVisible());
        if (c.hintShown) {
            // 0.3 s of fade and 3 s of wait.
            h.advanceSeconds(3.2);
            EXPECT_EQ(inStory(h, {AdvScene::TagTitleCard, AdvScene::TagTitleHint}), nullptr);
            h.advanceSeconds(c.tapAfterSeconds - 3.2);
        } else {
            h.advanceSeconds(c.tapAfterSeconds);
        }
        EXPECT_EQ(inStory(h, {AdvScene::TagTitleCard, AdvScene::TagTitleHint}) != nullptr, c.hintShown);
        tapScreen(h);
        h.advanceSeconds(4);
        EXPECT_EQ(played(h, "jin_chapter_title.mp3"), c.jinglePlays ? 1 : 0);
        EXPECT_EQ(h.audio().countOf("stopEffect"), c.jinglePlays ? 1 : 0);
        EXPECT_EQ(played(h, "se_decision.mp3"), 1);
        EXPECT_EQ(inStory(h, {AdvScene::TagTitleCard}), nullptr);
        EXPECT_TRUE(inStory(h, {AdvScene::TagBarLayer})->isVisible());
        EXPECT_NE(picture(h, AdvScene::TagBackground), nullptr);
        EXPECT_EQ(h.audio().countOf("playMusic"), 2);
        EXPECT_EQ(h.audio().currentMusic(), "bgm_1.mp3");
        // The chapter was saved when its scene was made, and page 1 is saved once it is reached.
        h.reopenStore();
        EXPECT_EQ(h.store().getInt("StoryChapter"), 1);
        turnPage(h);
        EXPECT_EQ(story(h)->pageNum(), 1);
        h.reopenStore();
        EXPECT_EQ(h.store().getInt("StoryPage"), 1);
    }
}

TEST(AdvSceneFlowTest, PrologueStagingMusicAndHandOverToChapterOne) {
    harness::Harness h(flowOptions());
    start(h, 0, 0);
    h.advanceSeconds(0.5);
    tapScreen(h);

    // Page 0: ten characters, one every 0.06 s.
    int frame = 0;
    while (lineText(h, 0).empty() && frame++ < 200) {
        h.stepFrames(1);
    }
    ASSERT_EQ(lineText(h, 0).size(), 3u);
    int revealFrames = 0;
    while (lineText(h, 0).size() < 30 && revealFrames++ < 200) {
        h.stepFrames(1);
    }
    EXPECT_EQ(lineText(h, 0), "あいうえおかきくけこ");
    EXPECT_EQ(revealFrames, 27); // nine more steps of 3 frames: 0.6 s from the empty line
    EXPECT_EQ(h.audio().currentMusic(), "bgm_1.mp3");

    // Page 1, waittime 30: plate and window at once, the character after 0.6 s, the text after its fade.
    turnPage(h);
    h.stepFrames(2);
    EXPECT_TRUE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    ASSERT_NE(picture(h, AdvScene::TagCharacter), nullptr);
    h.advanceSeconds(0.5);
    EXPECT_EQ(picture(h, AdvScene::TagCharacter)->opacity(), 0);
    EXPECT_EQ(lineText(h, 0), "");
    h.advanceSeconds(0.4);
    EXPECT_EQ(picture(h, AdvScene::TagCharacter)->opacity(), 255);
    EXPECT_NE(lineText(h, 0), "");
    EXPECT_EQ(h.audio().countOf("playMusic"), 1) << "the same bgm goes on";

    // Page 1 with a tap during the reveal: the rest appears quickly and the page stays.
    turnPage(h);
    ASSERT_EQ(story(h)->pageNum(), 2);
    // Page 2, waittime 75 and another face: the old face fades out over 0.36 s meanwhile.
    h.advanceSeconds(0.2);
    EXPECT_NE(picture(h, AdvScene::TagCharacter), nullptr);
    EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    h.advanceSeconds(0.3);
    EXPECT_EQ(picture(h, AdvScene::TagCharacter), nullptr);
    h.advanceSeconds(0.6);
    EXPECT_TRUE(inStory(h, {AdvScene::TagTextLayer})->isVisible()) << "plate after 1 s";
    EXPECT_EQ(picture(h, AdvScene::TagCharacter + 1)->opacity(), 0);
    h.advanceSeconds(0.9);
    EXPECT_EQ(picture(h, AdvScene::TagCharacter + 1)->opacity(), 255);
    tapScreen(h); // during the reveal
    h.stepFrames(12);
    EXPECT_EQ(lineText(h, 0), "二の頁");
    EXPECT_EQ(story(h)->pageNum(), 2);

    // Page 3: no character; the old one fades out over 10/50 + 0.2 s before the page is staged.
    turnPage(h);
    h.advanceSeconds(0.3);
    EXPECT_NE(picture(h, AdvScene::TagCharacter + 1), nullptr);
    h.advanceSeconds(0.2);
    EXPECT_EQ(picture(h, AdvScene::TagCharacter + 1), nullptr);
    h.advanceSeconds(1.0);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_2.mp3");
    EXPECT_EQ(played(h, "jin_rivier.mp3"), 1);

    // Page 4: the river cue again (still one loop), production 9: three flashes and both layers shaken.
    turnPage(h);
    float farthest = 0;
    int reopened = 0;
    uint8_t lastOpacity = 0;
    for (int f = 0; f < 150; ++f) {
        h.stepFrames(1);
        const Vec2 position = inStory(h, {AdvScene::TagPictureLayer})->position();
        farthest = std::max(farthest, std::abs(position.x));
        if (Node* flash = picture(h, AdvScene::TagWhiteFlash)) {
            reopened += flash->opacity() == 255 && lastOpacity < 255 && f > 0;
            lastOpacity = flash->opacity();
        }
    }
    EXPECT_EQ(played(h, "jin_rivier.mp3"), 1);
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(picture(h, AdvScene::TagWhiteFlash), nullptr);
    EXPECT_NEAR(farthest, 0.015f * Director::instance().visibleSize().width, 0.01f);
    EXPECT_EQ(inStory(h, {AdvScene::TagPictureLayer})->position(), Vec2(0, 0));
    ASSERT_TRUE(waitReady(h));
    EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer})->position(), Vec2(0, 0));

    // Page 5, the last: bgm 0 stops the music, se 107 every effect; the tap ends the chapter once.
    tapScreen(h);
    h.advanceSeconds(1.0);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    EXPECT_FALSE(story(h)->isRiverLoop());
    EXPECT_EQ(h.store().getInt("StoryPage"), 5);
    ASSERT_TRUE(waitReady(h));
    const int pageTurns = played(h, "se_next_page.mp3");
    tapScreen(h);
    tapScreen(h);
    tapScreen(h);
    EXPECT_EQ(played(h, "se_next_page.mp3"), pageTurns + 1);
    EXPECT_EQ(h.store().getInt("StoryPage"), 0);
    EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, 1);
    h.advanceSeconds(2.2);
    AdvScene* next = story(h);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->selectChapter(), 1);
    EXPECT_NE(inStory(h, {AdvScene::TagTitleCard}), nullptr);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 1);
    EXPECT_TRUE(h.asserts().empty());
}

TEST(AdvSceneFlowTest, ARewardOnAFullPurseStaysAtTheTopInsteadOfWrapping) {
    harness::Harness h(flowOptions());
    start(h, 1, 1);
    h.store().setInt("FeatherNum", DataManager::MaxCount - 1);
    turnPage(h);
    Node* menu = inStory(h, {AdvScene::TagTextLayer, AdvScene::TagChoice});
    ASSERT_NE(menu, nullptr);
    h.advanceSeconds(0.3);
    tapNode(h, menu->getChildByTag(0));
    EXPECT_EQ(h.store().getInt("FeatherNum"), DataManager::MaxCount);
}

TEST(AdvSceneFlowTest, ChoiceAnswerRewardBranchAndLog) {
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "yes" : "no");
        harness::Harness h(flowOptions());
        start(h, 1, 1);
        turnPage(h);
        Node* menu = inStory(h, {AdvScene::TagTextLayer, AdvScene::TagChoice});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(played(h, "se_open_choice.mp3"), 1);
        EXPECT_NE(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}), nullptr);
        EXPECT_NE(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialButton}), nullptr);
        h.advanceSeconds(0.3);
        // A tap elsewhere does nothing while the question is shown.
        tapScreen(h);
        EXPECT_EQ(story(h)->pageNum(), 1);
        Node* chosen = menu->getChildByTag(answer);
        Node* other = menu->getChildByTag(1 - answer);
        tapNode(h, chosen);
        tapNode(h, other);
        EXPECT_EQ(h.store().getBool("ChoiceResult1"), answer == 1);
        EXPECT_TRUE(h.store().getBool("ChoiceFlag"));
        EXPECT_TRUE(h.store().getBool("FirstChoice"));
        EXPECT_EQ(h.store().getInt("FeatherNum"), answer == 0 ? 4 : 7);
        EXPECT_EQ(played(h, "se_select_choice.mp3"), 1);
        EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}), nullptr);
        EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialButton}), nullptr);
        h.advanceSeconds(2.0);
        EXPECT_EQ(story(h)->pageNum(), 1) << "the answer is still blinking";
        h.advanceSeconds(0.5);

        std::vector<int> pages{story(h)->pageNum()};
        while (story(h)->pageNum() < 6) {
            turnPage(h);
            pages.push_back(story(h)->pageNum());
        }
        EXPECT_EQ(pages, answer == 0 ? std::vector<int>({2, 3, 6}) : std::vector<int>({4, 5, 6}));
        ASSERT_TRUE(waitReady(h));
        // After yes the page before the join is a no page whose face was never shown: the shown
        // character still gives way and the join's character is the only one.
        EXPECT_NE(picture(h, AdvScene::TagCharacter), nullptr);
        EXPECT_EQ(characterCount(h), 1);
        EXPECT_EQ(lineText(h, 0), "合流");

        // The log lists the last five pages read, in reading order, for either answer.
        tapNode(h, inStory(h, {AdvScene::TagBarLayer, AdvScene::TagBarMenu, AdvScene::TagLogButton}));
        auto* log = dynamic_cast<MenuLayer*>(inStory(h, {AdvScene::TagOverlay}));
        ASSERT_NE(log, nullptr);
        EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
        const std::vector<std::string> expected =
            answer == 0 ? std::vector<std::string>{"零の頁", "一の頁", "はいの一", "はいの二", "合流"}
                        : std::vector<std::string>{"零の頁", "一の頁", "いいえの一", "いいえの二", "合流"};
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(log->logText(row, 0), expected[row]) << row;
        }
        // Its history holds the same pages, here the whole chapter so far, with the speakers' names.
        ASSERT_EQ(log->history().size(), 5u);
        for (size_t page = 0; page < 5; ++page) {
            EXPECT_EQ(log->history()[page].lines[0], expected[page]) << page;
            const int speaker = page == 0 ? 0 : page == 4 ? 3 : 2; // the fixture's speakers
            EXPECT_EQ(log->history()[page].speaker, AdvScene::speakerName(speaker)) << page;
        }
        EXPECT_EQ(log->history()[0].speaker, "");
        h.pressBack(); // closes the log
        h.stepFrames(1);
        if (answer == 0) {
            // The end of chapter 1 hands over to its meditation part.
            turnPage(h);
            turnPage(h);
            EXPECT_EQ(h.store().getInt("SaveTime"), static_cast<int>(Clock::now()));
            EXPECT_TRUE(h.logged("瞑想パート開始時間を保存"));
            h.advanceSeconds(2.2);
            auto* meditation = layerOf<GameScene>(h);
            ASSERT_NE(meditation, nullptr);
            EXPECT_EQ(meditation->chapter(), 1);
        }
    }
}

TEST(AdvSceneFlowTest, TutorialHintOpensTheOverlayAndCloseBoxShowsTheWindow) {
    harness::Harness h(flowOptions());
    start(h, 1, 1);
    turnPage(h);
    h.advanceSeconds(0.7);
    Node* tutorial = inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialButton});
    ASSERT_NE(tutorial, nullptr);
    ASSERT_FALSE(tutorial->children().empty());
    tapNode(h, tutorial->children().front());
    EXPECT_TRUE(h.store().getBool("FirstChoice"));
    EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}), nullptr);
    EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialButton}), nullptr);
    EXPECT_NE(inStory(h, {AdvScene::TagOverlay}), nullptr);
    EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    // The tutorial page's own close button.
    h.advanceSeconds(0.5);
    Node* page = inStory(h, {AdvScene::TagOverlay, MenuLayer::TutorialPictureTag});
    ASSERT_NE(page, nullptr);
    Node* close = nullptr;
    for (Node* child : page->children()) {
        close = close ? close : child->getChildByTag(MenuLayer::TutorialCloseTag);
    }
    tapNode(h, close);
    h.stepFrames(1);
    EXPECT_EQ(inStory(h, {AdvScene::TagOverlay}), nullptr);
    EXPECT_TRUE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    EXPECT_NE(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagChoice}), nullptr) << "the question waits";
}

TEST(AdvSceneFlowTest, TapsDuringACharacterChangeWithoutFadeTimeAreIgnored) {
    harness::Harness h(flowOptions());
    start(h, 1, 6); // page 6 has a character with charafade 0; page 7 has none
    turnPage(h);
    ASSERT_EQ(story(h)->pageNum(), 7);
    h.stepFrames(1);
    EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible()) << "the character is leaving";
    tapScreen(h); // inside the 0.2 s of the fade
    h.stepFrames(3);
    EXPECT_EQ(lineText(h, 0), "") << "the tap revealed the next page under the old plate";
    EXPECT_NE(picture(h, AdvScene::TagCharacter), nullptr) << "still fading";
    ASSERT_TRUE(waitReady(h));
    EXPECT_EQ(lineText(h, 0), "終わり");
    EXPECT_EQ(picture(h, AdvScene::TagCharacter), nullptr);
}

TEST(AdvSceneFlowTest, ReplayNeverAsksAndWritesNothing) {
    harness::Harness h(flowOptions());
    DataManager::sharedDataManager()->firstPlayProcess(); // the first-run defaults, before the saved progress
    h.store().setBool("ChoiceResult1", true);
    h.store().setInt("StoryChapter", 5);
    h.store().setInt("StoryPage", 9);
    h.store().flush();
    start(h, 1, 1, true);
    turnPage(h);
    EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagChoice}), nullptr);
    EXPECT_EQ(story(h)->pageNum(), 4) << "the saved answer (no) is read again";
    EXPECT_EQ(DataManager::sharedDataManager()->m_ReplayPage, 4);
    while (story(h)->pageNum() < 7) {
        turnPage(h);
    }
    turnPage(h);
    EXPECT_EQ(DataManager::sharedDataManager()->m_ReplayPage, 0);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 5);
    EXPECT_EQ(h.store().getInt("StoryPage"), 9);
    EXPECT_FALSE(h.store().getBool("ChoiceFlag"));
    h.advanceSeconds(2.2);
    EXPECT_NE(layerOf<SelectScene>(h), nullptr) << "a replay ends in the chapter select";
}

TEST(AdvSceneFlowTest, VerseLinesAppearOverElevenAndAHalfSeconds) {
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "tap during the verse" : "no tap");
        harness::Harness h(flowOptions());
        start(h, 9, 11);
        EXPECT_EQ(story(h)->buddhaStep(), 1);
        EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
        EXPECT_TRUE(picture(h, AdvScene::TagBlackMask)->isVisible());
        for (int i = 0; i < 8; ++i) {
            ASSERT_NE(picture(h, AdvScene::TagVerse + i), nullptr) << i;
        }
        if (early) {
            h.advanceSeconds(3);
            tapScreen(h);
            EXPECT_EQ(story(h)->buddhaStep(), 3);
            h.advanceSeconds(0.3);
            EXPECT_EQ(story(h)->buddhaStep(), 2);
            EXPECT_EQ(picture(h, AdvScene::TagVerse + 7)->opacity(), 255);
        } else {
            h.advanceSeconds(11.4);
            EXPECT_EQ(story(h)->buddhaStep(), 1);
            EXPECT_LT(picture(h, AdvScene::TagVerse + 7)->opacity(), 255);
            h.advanceSeconds(0.15);
            EXPECT_EQ(story(h)->buddhaStep(), 2);
            EXPECT_EQ(picture(h, AdvScene::TagVerse + 7)->opacity(), 255);
        }
        ASSERT_TRUE(waitReady(h));
        tapScreen(h);
        EXPECT_EQ(picture(h, AdvScene::TagVerse), nullptr);
        EXPECT_EQ(story(h)->pageNum(), 12);
        EXPECT_TRUE(h.logged("ブッダメッセージ表示:11"));
    }
}

TEST(AdvSceneFlowTest, MenuBackKeyRestartAndReturnToTitle) {
    harness::Harness h(flowOptions());
    start(h, 0, 2);
    ASSERT_TRUE(waitReady(h));
    Node* menuButton = inStory(h, {AdvScene::TagBarLayer, AdvScene::TagBarMenu, AdvScene::TagMenuButton});
    tapNode(h, menuButton);
    ASSERT_NE(inStory(h, {AdvScene::TagOverlay}), nullptr);
    EXPECT_FALSE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    // The back key closes the overlay, and opens the menu when none is open.
    h.pressBack();
    h.stepFrames(1);
    EXPECT_EQ(inStory(h, {AdvScene::TagOverlay}), nullptr);
    EXPECT_TRUE(inStory(h, {AdvScene::TagTextLayer})->isVisible());
    h.pressBack();
    h.stepFrames(1);
    Node* overlay = inStory(h, {AdvScene::TagOverlay});
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(h.logged("バックキーを押した"));

    // Reading the chapter from the beginning: a new scene at its title card.
    tapNode(h, h.findFrom(overlay, {MenuLayer::StoryMenuTag, MenuLayer::RestartButtonTag}));
    EXPECT_EQ(played(h, "se_decision.mp3"), 1);
    h.advanceSeconds(1.0);
    ASSERT_NE(story(h), nullptr);
    EXPECT_EQ(story(h)->pageNum(), 0);
    EXPECT_NE(inStory(h, {AdvScene::TagTitleCard}), nullptr);
    // While the card is up the text window is hidden: neither the back key nor the menu opens anything.
    h.pressBack();
    h.stepFrames(1);
    EXPECT_EQ(inStory(h, {AdvScene::TagOverlay}), nullptr);

    NotificationCenter::instance().postNotification(Notification::SelectedMenu);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    EXPECT_TRUE(h.logged("タイトルに戻るを選択"));
    h.advanceSeconds(2.2);
    EXPECT_NE(layerOf<TitleScene>(h), nullptr);
}

TEST(AdvSceneFlowTest, BackgroundFadeRecreatesTheSceneWithItsSoundAndMusic) {
    harness::Harness h(flowOptions());
    start(h, 2, 1);
    h.advanceSeconds(0.5);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_1.mp3");
    turnPage(h);
    EXPECT_EQ(played(h, "jin_scene_change_1.mp3"), 1);
    EXPECT_TRUE(Director::instance().isInTransition());
    EXPECT_EQ(h.store().getInt("StoryPage"), 2);
    h.advanceSeconds(1.5);
    AdvScene* scene = story(h);
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(Director::instance().isInTransition());
    EXPECT_EQ(scene->pageNum(), 2);
    EXPECT_NE(picture(h, AdvScene::TagBackground), nullptr);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_2.mp3");
    EXPECT_TRUE(h.audio().isMusicPlaying());
    // The cue of the re-created page sounds once, although both scenes live through the fade.
    EXPECT_EQ(played(h, "jin_bus_start.mp3"), 1);
    // The river loop of page 1 runs on: the new scene does not start a second one at page 3.
    turnPage(h);
    h.advanceSeconds(0.5);
    EXPECT_EQ(story(h)->pageNum(), 3);
    EXPECT_TRUE(story(h)->isRiverLoop());
    EXPECT_EQ(played(h, "jin_rivier.mp3"), 1);
}

TEST(AdvSceneFlowTest, LastChapterClearsTheGameAndPlaysTheEnding) {
    harness::Harness h(flowOptions());
    start(h, 11, 1);
    h.store().setBool("MeisoStart", true);
    h.store().setBool("FirstChoice", true);
    h.store().setInt("FeatherNum", 12);
    h.store().flush();
    turnPage(h);
    EXPECT_TRUE(h.store().getBool("GameClear"));
    EXPECT_FALSE(h.store().getBool("MeisoStart"));
    EXPECT_EQ(h.store().getInt("StoryChapter"), 0);
    EXPECT_EQ(h.store().getInt("StoryPage"), 0);
    EXPECT_TRUE(h.store().getBool("FirstChoice"));
    EXPECT_EQ(h.store().getInt("FeatherNum"), 12);
    h.advanceSeconds(2.2);
    EXPECT_NE(layerOf<EndingScene>(h), nullptr);
}

// While the question waits, a rollback takes it down and goes back to the page before it; the way
// forward asks it again. Once answered the answer stands, and a rollback refused there says so.
TEST(AdvSceneFlowTest, RollbackBeforeAnOpenQuestionAsksItAgainAndStopsAtTheAnswer) {
    harness::Harness h(flowOptions());
    start(h, 1, 1);
    turnPage(h);
    h.advanceSeconds(0.3);
    ASSERT_TRUE(story(h)->isQuestionOpen());
    const auto roll = [&](AdvScene::ReaderCommand command) {
        story(h)->readerCommand(command);
        h.stepFrames(2);
    };
    roll(AdvScene::ReaderCommand::RollBack);
    EXPECT_FALSE(story(h)->isQuestionOpen());
    EXPECT_EQ(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}), nullptr);
    EXPECT_EQ(story(h)->pageNum(), 0);
    EXPECT_EQ(lineText(h, 0), "零の頁");
    EXPECT_FALSE(h.store().getBool("ChoiceFlag"));
    EXPECT_EQ(inStory(h, {AdvScene::TagRollbackSign}), nullptr);
    // At the chapter's first page there is nothing before: the sign shows, and fades away.
    ASSERT_TRUE(waitReady(h));
    roll(AdvScene::ReaderCommand::RollBack);
    EXPECT_EQ(story(h)->pageNum(), 0);
    EXPECT_NE(inStory(h, {AdvScene::TagRollbackSign}), nullptr);
    h.advanceSeconds(2.0);
    EXPECT_EQ(inStory(h, {AdvScene::TagRollbackSign}), nullptr);

    roll(AdvScene::ReaderCommand::RollForward);
    EXPECT_EQ(story(h)->pageNum(), 1);
    EXPECT_FALSE(story(h)->isQuestionOpen());
    ASSERT_TRUE(waitReady(h));
    roll(AdvScene::ReaderCommand::RollForward); // past the page reached: as a tap, which asks
    EXPECT_TRUE(story(h)->isQuestionOpen());
    EXPECT_EQ(played(h, "se_open_choice.mp3"), 2);
    EXPECT_NE(inStory(h, {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}), nullptr);
    h.advanceSeconds(0.3);

    tapNode(h, inStory(h, {AdvScene::TagTextLayer, AdvScene::TagChoice})->getChildByTag(1));
    h.advanceSeconds(2.5);
    ASSERT_EQ(story(h)->pageNum(), 4);
    ASSERT_TRUE(waitReady(h));
    roll(AdvScene::ReaderCommand::RollBack);
    EXPECT_EQ(story(h)->pageNum(), 4) << "the answer stands";
    EXPECT_NE(inStory(h, {AdvScene::TagRollbackSign}), nullptr);
    EXPECT_TRUE(h.store().getBool("ChoiceResult1"));
}

// The skip stops at the first unread page, unless the player has asked it to skip unread pages too;
// either way it stops at the question.
TEST(AdvSceneFlowTest, SkipUnreadPagesTooRunsToTheQuestion) {
    for (bool unreadToo : {false, true}) {
        SCOPED_TRACE(unreadToo ? "unread too" : "read pages only");
        harness::Harness h(flowOptions());
        DataManager::sharedDataManager()->firstPlayProcess();
        h.store().setBool("SkipUnread", unreadToo);
        h.store().flush();
        DataManager::sharedDataManager()->m_CurrentChapter = 1;
        h.store().setInt("StoryPage", 0);
        Director::instance().runWithScene(AdvScene::createScene());
        h.stepFrames(1);
        tapScreen(h); // the title card
        ASSERT_TRUE(waitReady(h));
        story(h)->readerCommand(AdvScene::ReaderCommand::SkipStart);
        h.advanceSeconds(3);
        EXPECT_FALSE(story(h)->isSkipping());
        EXPECT_EQ(story(h)->pageNum(), unreadToo ? 1 : 0);
        EXPECT_EQ(story(h)->isQuestionOpen(), unreadToo);
    }
}

#endif

TEST(AdvSceneFlowTest, MissingPicturesOnlyLogAndTheChapterStillEnds) {
    // The fixture chapters alone: every picture and the font of the numbers are missing.
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow"};
    harness::Harness h(options);
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_CurrentChapter = 1;
    Director::instance().runWithScene(AdvScene::createScene());
    h.stepFrames(1);
    // Until the hand-over: the meditation part that follows has no dialogue file in this fixture.
    for (int tap = 0; tap < 80 && !h.logged("瞑想パート開始時間を保存"); ++tap) {
        h.tap(0.5f, 0.92f);
        h.advanceSeconds(1);
    }
    // Without the choice buttons the saved answer (yes) is read, and the chapter reaches its end.
    EXPECT_TRUE(h.logged("瞑想パート開始時間を保存"));
    EXPECT_EQ(h.store().getInt("StoryPage"), 0);
    EXPECT_TRUE(h.logged("the choice buttons of chapter 1 cannot be built"));
    EXPECT_TRUE(h.asserts().empty());
}

} // namespace

// An English page flows: the window, the log and a rollback all show its entries joined and wrapped
// inside the window, not the file's breaks.
TEST(AdvSceneFlowTest, AnEnglishPageFlowsInTheWindowTheLogAndRollback) {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/english_twin",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    DataManager::sharedDataManager()->firstPlayProcess();
    Language::set(GameLanguage::English);
    start(h, 0, 1);
    ASSERT_TRUE(waitReady(h));
    EXPECT_EQ(lineText(h, 0), "Three. Four. Five.");
    EXPECT_EQ(lineText(h, 1), "");
    const std::vector<std::string> first = {"The first line. A second line, longer than",
                                            "sixty bytes of any Japanese line."};

    tapNode(h, inStory(h, {AdvScene::TagBarLayer, AdvScene::TagBarMenu, AdvScene::TagLogButton}));
    auto* log = dynamic_cast<MenuLayer*>(inStory(h, {AdvScene::TagOverlay}));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->logText(3, 0), first[0]);
    EXPECT_EQ(log->logText(3, 1), first[1]);
    EXPECT_EQ(log->logText(4, 0), "Three. Four. Five.");
    h.pressBack();
    h.stepFrames(1);

    story(h)->readerCommand(AdvScene::ReaderCommand::RollBack);
    h.stepFrames(1);
    ASSERT_TRUE(waitReady(h));
    EXPECT_EQ(story(h)->pageNum(), 0);
    EXPECT_EQ(lineText(h, 0), first[0]);
    EXPECT_EQ(lineText(h, 1), first[1]);
    Language::set(GameLanguage::Japanese);
}
