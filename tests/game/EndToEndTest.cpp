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

} // namespace

#endif
