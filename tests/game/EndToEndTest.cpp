#include "AdvScene.h"
#include "DataManager.h"
#include "GameApplication.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"

#include <filesystem>
#include <gtest/gtest.h>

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

        // The chapter has ended when the prologue has led into chapter 1, or the title (the meditation
        // part is not built yet) or the ending is on screen.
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

} // namespace

#endif
