#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "front/EndingScene.h"
#include "front/TitleScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

// Screenshots stay in the test's working directory (the build tree), for people to look at.
std::string kept(const char* name) {
    return (std::filesystem::current_path() / name).string();
}

// The real game on the generated assets and the authored story, as a player meets it.
TEST(EndToEndTest, TitleToThePrologueReadToItsEndAndOnToChapterOne) {
    harness::Harness::Options options;
    options.framePixels = {640, 1136};
    options.platform = Platform::Android;
    options.resourceRoot = SORAHAMI_ASSET_DIR;
    options.render = true;
    harness::Harness h(options);
    RecordingHostServices::install();
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    h.advanceSeconds(1.0);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3");
    EXPECT_TRUE(h.saveFrame(kept("e2e_title.png")));

    h.tap(0.5f, 0.3f); // スタート
    h.advanceSeconds(1.5);
    EXPECT_TRUE(h.saveFrame(kept("e2e_title_card.png")));

    // Read on: one tap every half second completes the line or turns the page, until chapter 1 starts.
    bool savedPage = false;
    int taps = 0;
    for (; taps < 600 && h.store().getInt("StoryChapter") == 0; ++taps) {
        h.tap(0.5f, 0.6f);
        h.advanceSeconds(0.5);
        if (!savedPage && h.store().getInt("StoryPage") == 3) {
            h.advanceSeconds(1.5); // the whole text revealed
            savedPage = h.saveFrame(kept("e2e_prologue_page.png"));
        }
    }
    EXPECT_TRUE(savedPage);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 1) << "after " << taps << " taps";
    h.advanceSeconds(4.0);
    EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, 1);

    EXPECT_TRUE(FileUtils::instance().missingNames().empty())
        << "missing: "
        << (FileUtils::instance().missingNames().empty() ? "" : FileUtils::instance().missingNames()[0]);
    for (const AssertReport& report : h.asserts()) {
        ADD_FAILURE() << "content error: " << report.source << " " << report.function << ": "
                      << report.message;
    }
    HostServices::setShared(nullptr);
}

// The story scene under the running scene, if it is the one on screen.
AdvScene* storyOnScreen(harness::Harness& h) {
    Scene* scene = h.scene();
    if (!scene) {
        return nullptr;
    }
    for (Node* child : scene->children()) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

// Every shipped chapter, staged for real: backgrounds and their transitions, characters, productions,
// music, cues and the choice (always the right-hand answer), from its title card to its last page.
TEST(EndToEndTest, EveryChapterPlaysToItsEndWithoutAContentErrorOrAMissingAsset) {
    for (int chapter = 0; chapter <= 11; ++chapter) {
        SCOPED_TRACE("chapter " + std::to_string(chapter));
        harness::Harness::Options options;
        options.framePixels = {640, 1136};
        options.platform = Platform::Android;
        options.resourceRoot = SORAHAMI_ASSET_DIR;
        harness::Harness h(options);
        RecordingHostServices::install();
        GameApplication app;
        h.store().setBool("FirstPlay", true); // the defaults below are the first run's
        DataManager::sharedDataManager()->firstPlayProcess();
        h.store().setInt("StoryChapter", chapter);
        h.store().setBool("TitleSkipFlag", true);
        h.store().flush();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        h.stepFrames(1);
        ASSERT_NE(storyOnScreen(h), nullptr);

        // The chapter has ended when the prologue has led into chapter 1, or the meditation part or
        // the ending is on screen.
        auto ended = [&] {
            if (chapter == 0) {
                return h.store().getInt("StoryChapter") == 1;
            }
            return !Director::instance().isInTransition() && !storyOnScreen(h);
        };
        int taps = 0;
        for (; taps < 1000 && !ended(); ++taps) {
            // Right of centre, above the text window: turns the page, and picks the right-hand answer.
            h.tap(0.75f, 0.59f);
            h.advanceSeconds(0.4);
        }
        h.advanceSeconds(3.0);
        EXPECT_TRUE(ended()) << "the chapter did not end after " << taps << " taps";
        if (chapter == 11) {
            EXPECT_TRUE(h.store().getBool("GameClear"));
        }
        EXPECT_TRUE(FileUtils::instance().missingNames().empty())
            << (FileUtils::instance().missingNames().empty() ? "" : FileUtils::instance().missingNames()[0]);
        for (const AssertReport& report : h.asserts()) {
            ADD_FAILURE() << "content error: " << report.message;
        }
        HostServices::setShared(nullptr);
    }
}

// One player's moves in the meditation scene, one at a time: close a tutorial page, take the hint,
// read the dialogue, touch or drag across thoughts, level a skill up when the pens allow, or, when
// there is nothing to do, leave the app for some hours and come back.
class MeditationPlayer {
public:
    MeditationPlayer(harness::Harness& h, GameApplication& app) : m_h(h), m_app(app) {}

    void step() {
        GameScene* scene = meditation::scene(m_h);
        if (Node* overlay = scene->getChildByTag(GameScene::TagOverlay)) {
            // A tutorial page (the only overlay this player opens without answering at once).
            if (!meditation::pressButton(m_h, overlay, MenuLayer::TutorialCloseTag)) {
                m_h.pressBack();
            }
            ++tutorialPages;
            m_h.advanceSeconds(0.3);
            return;
        }
        Node* under = scene->getChildByTag(GameScene::TagUnderLayer);
        if (under && under->isVisible() && under->getChildByTag(GameScene::TagTutorialMenu)) {
            tapHint(under);
            m_h.advanceSeconds(0.3);
            return;
        }
        if (meditation::dialogue(m_h)) {
            swipes += meditation::wantsSwipe(m_h) ? 1 : 0;
            meditation::readOn(m_h);
            m_h.advanceSeconds(0.25);
            return;
        }
        if (scene->isClearStarted() || !scene->getChildByTag(GameScene::TagSatiLayer)) {
            m_h.advanceSeconds(0.5);
            return;
        }
        if (levelUp(scene)) {
            return;
        }
        const std::vector<Vec2> thoughts = meditation::touchableThoughts(m_h);
        if (thoughts.size() >= 2) {
            dissolved += meditation::dragAcrossThoughts(m_h);
            ++drags;
        } else if (thoughts.size() == 1) {
            dissolved += meditation::touchThought(m_h) ? 1 : 0;
        } else if (mayGoAway(scene)) {
            goAwayFor(6 * 3600);
        }
        m_h.advanceSeconds(0.2);
    }

    int dissolved = 0;
    int drags = 0;
    int swipes = 0;
    int trips = 0;
    int levelUps = 0;
    int tutorialPages = 0;

private:
    void tapHint(Node* under) {
        Node* menu = under->getChildByTag(GameScene::TagTutorialMenu);
        if (menu && !menu->children().empty()) {
            if (auto* item = dynamic_cast<MenuItemSprite*>(menu->children().front())) {
                const Rect r = item->worldRect();
                meditation::tapWorld(m_h, {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
            }
        }
    }

    // 経 first (thoughts come faster), then 論; a pen-less player just meditates.
    bool levelUp(GameScene* scene) {
        for (int icon : {0, 1}) {
            const int level = scene->iconLv(icon);
            if (level >= GameScene::MaxLevel || m_h.store().getInt("FeatherNum") < level) {
                continue;
            }
            if (!meditation::pressButton(m_h, scene, GameScene::TagIconButton + icon)) {
                return false;
            }
            m_h.stepFrames(1);
            Node* box = scene->getChildByTag(GameScene::TagOverlay);
            if (!box || !meditation::pressButton(m_h, box, MenuLayer::SelectYesTag)) {
                return false;
            }
            m_h.stepFrames(1);
            levelUps += scene->iconLv(icon) > level ? 1 : 0;
            return true;
        }
        return false;
    }

    bool mayGoAway(GameScene* scene) const {
        const Store& s = m_h.store();
        const bool tutorialsDone =
            s.getBool("Tutorial1") && (scene->chapter() != 2 || s.getBool("Tutorial2"));
        return tutorialsDone && !s.getBool("MaraAppearFlag") && scene->gauge() < 0.99f * scene->clearGauge();
    }

    void goAwayFor(int seconds) {
        m_app.applicationDidEnterBackground();
        Clock::advance(seconds);
        m_app.applicationWillEnterForeground();
        ++trips;
    }

    harness::Harness& m_h;
    GameApplication& m_app;
};

// A fresh save played from the title to the staff roll: every chapter read with taps, every
// meditation part played by touching and dragging across thoughts, with the tutorials answered,
// Mara driven away, time spent away from the app, and the last chapter's swipe fight won. In
// English as well: a system in another language starts the game in English, and every page and
// dialogue comes from its English twin (a twin refused for its structure is a content error).
class WholeGame : public ::testing::TestWithParam<GameLanguage> {
protected:
    void TearDown() override {
        const char* tests = std::getenv("SORAHAMI_TEST_LANGUAGE"); // the run's own (TestLanguage.cpp)
        Language::setSystemLanguage(tests ? tests : "");
    }
};

// Whether a page reads in the language: in English no line holds kana or kanji (their UTF-8 begins
// with 0xE3 to 0xE9; the em dash and the ellipsis begin with 0xE2); in Japanese a page holds some, or
// no Latin letter at all (a page of "……").
bool inLanguage(const std::vector<std::string>& lines, GameLanguage language) {
    bool kana = false;
    bool letters = false;
    for (const std::string& line : lines) {
        for (char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            kana = kana || (byte >= 0xE3 && byte <= 0xE9);
            letters = letters || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }
    }
    return language == GameLanguage::English ? !kana : kana || !letters;
}

TEST_P(WholeGame, FreshSaveFromTheTitleThroughEveryMeditationToTheStaffRoll) {
    const bool english = GetParam() == GameLanguage::English;
    Language::setSystemLanguage(english ? "en_US.UTF-8" : "ja_JP.UTF-8");
    harness::Harness::Options options;
    options.framePixels = {640, 1136};
    options.platform = Platform::Android;
    options.resourceRoot = SORAHAMI_ASSET_DIR;
    harness::Harness h(options);
    RecordingHostServices::install();
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(Language::current(), GetParam());
    h.advanceSeconds(1.0);
    h.tap(0.5f, 0.3f); // スタート / Start
    h.advanceSeconds(1.5);

    MeditationPlayer player(h, app);
    DataManager* data = DataManager::sharedDataManager();
    std::vector<int> chaptersAfterMeditation;
    int meditatingIn = 0;
    bool sawStaffRoll = false;
    bool endingShown = false;
    bool maraPresent = false;
    int maraDrivenAway = 0;
    int pagesRead = 0;
    int pagesInTheLanguage = 0;
    int lastPage = -1;
    std::string otherPage;
    for (int moves = 0; moves < 40000; ++moves) {
        if (Director::instance().isInTransition()) {
            h.advanceSeconds(0.2);
            continue;
        }
        if (meditation::scene(h)) {
            meditatingIn = meditation::scene(h)->chapter();
            const bool present = h.store().getBool("MaraAppearFlag");
            maraDrivenAway += maraPresent && !present ? 1 : 0;
            maraPresent = present;
            player.step();
            continue;
        }
        if (meditatingIn != 0) {
            chaptersAfterMeditation.push_back(data->m_CurrentChapter);
            meditatingIn = 0;
        }
        if (auto* ending = meditation::layerOf<EndingScene>(h)) {
            endingShown = true;
            sawStaffRoll = sawStaffRoll || ending->scriptStep() >= 2;
            h.tap(0.5f, 0.5f);
            h.advanceSeconds(0.5);
            continue;
        }
        if (endingShown && meditation::layerOf<TitleScene>(h)) {
            break;
        }
        if (const auto* story = meditation::layerOf<AdvScene>(h); story && story->pageNum() != lastPage) {
            lastPage = story->pageNum();
            std::vector<std::string> lines;
            for (int line = 0; line < AdvScene::MaxLines; ++line) {
                if (!story->text(lastPage, line).empty()) {
                    lines.push_back(story->text(lastPage, line));
                }
            }
            ++pagesRead;
            const bool inTheLanguage = inLanguage(lines, GetParam());
            pagesInTheLanguage += inTheLanguage ? 1 : 0;
            if (!inTheLanguage && otherPage.empty()) {
                otherPage = "chapter " + std::to_string(data->m_CurrentChapter) + " page " +
                            std::to_string(lastPage) + ": " + lines.front();
            }
        }
        // Right of centre, above the text window: turns the page, and picks the right-hand answer.
        h.tap(0.75f, 0.59f);
        h.advanceSeconds(0.4);
    }

    EXPECT_EQ(chaptersAfterMeditation, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(sawStaffRoll);
    EXPECT_NE(meditation::layerOf<TitleScene>(h), nullptr) << "the ending returns to the title";
    EXPECT_TRUE(h.store().getBool("GameClear"));
    EXPECT_GT(maraDrivenAway, 0);
    EXPECT_GE(player.swipes, 3) << "the last fight takes three strikes";
    EXPECT_GE(player.tutorialPages, 2) << "the meditation and Mara tutorials";
    EXPECT_GT(player.drags, 0);
    EXPECT_GT(player.trips, 0);
    EXPECT_TRUE(h.logged("スワイプされた"));
    EXPECT_GT(pagesRead, 300);
    EXPECT_EQ(pagesInTheLanguage, pagesRead)
        << "every page read is in the game's language; not: " << otherPage;
    RecordProperty("dissolved", player.dissolved);
    RecordProperty("trips", player.trips);
    RecordProperty("levelUps", player.levelUps);
    RecordProperty("maraDrivenAway", maraDrivenAway);

    EXPECT_TRUE(FileUtils::instance().missingNames().empty())
        << (FileUtils::instance().missingNames().empty() ? "" : FileUtils::instance().missingNames()[0]);
    for (const AssertReport& report : h.asserts()) {
        ADD_FAILURE() << "content error: " << report.source << " " << report.function << ": "
                      << report.message;
    }
    HostServices::setShared(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, WholeGame,
                         ::testing::Values(GameLanguage::Japanese, GameLanguage::English),
                         [](const ::testing::TestParamInfo<GameLanguage>& info) {
                             return info.param == GameLanguage::English ? "English" : "Japanese";
                         });

} // namespace

#endif
