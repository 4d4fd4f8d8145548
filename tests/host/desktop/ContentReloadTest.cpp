// F5's reload, in the program's own process: the running chapter (or meditation dialogue) is read
// again from a writer's copy of Resources/ when its files pass the check, and refused when they do not.
#include "ContentTools.h"
#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "meditation/GameScene.h"
#include "meditation/TextLayer.h"
#include "story/AdvScene.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// A writer's copy of the shipped story files, removed with the test.
struct ResourcesCopy {
    std::filesystem::path root;
    ResourcesCopy() {
        // mkdtemp writes the unique suffix into the buffer it is given, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/sorahami-resources-XXXXXX";
        root = mkdtemp(pattern);
        // The copy keeps the chapter/ level and its subfolders such as en/, so root can stand in
        // for a whole Resources directory when it is passed to reloadRunning.
        std::filesystem::copy(std::string(SORAHAMI_RESOURCES) + "/chapter", root / "chapter",
                              std::filesystem::copy_options::recursive);
    }
    ~ResourcesCopy() { std::filesystem::remove_all(root); }
    // Replaces the first occurrence of `from` in a file of chapter/.
    void edit(const std::string& file, const std::string& from, const std::string& to) const {
        const std::filesystem::path path = root / "chapter" / file;
        std::stringstream text;
        // The temporary stream closes at the end of this statement, before the same path is opened
        // again and truncated for writing.
        text << std::ifstream(path).rdbuf();
        std::string content = text.str();
        const size_t at = content.find(from);
        // A failed ASSERT returns from this helper only: the file stays as it was, and the calling
        // test is marked failed but runs on.
        ASSERT_NE(at, std::string::npos) << from;
        content.replace(at, from.size(), to);
        std::ofstream(path, std::ios::trunc) << content;
    }
};

harness::Harness::Options assetOptions() {
    harness::Harness::Options options;
    // The writer's copy is not on this search path, so its edits can reach the game only through
    // the directory given to reloadRunning.
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    return options;
}

std::string shownLine(const AdvScene* story) {
    // The cast gives null for a missing or different node, which reads as an empty line. The text
    // layer itself must exist, since its result is used unchecked.
    const auto* label = dynamic_cast<const Label*>(
        story->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagTextLine));
    return label ? label->string() : "";
}

TEST(ContentReloadTest, AFixedStoryFileIsReadAgainAndABrokenOneIsRefused) {
    ResourcesCopy copy;
    harness::Harness h(assetOptions());
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_CurrentChapter = 2;
    h.store().setInt("StoryPage", 3);
    h.store().flush();
    Director::instance().runWithScene(AdvScene::createScene());
    h.advanceSeconds(6);
    AdvScene* story = harness::layerOf<AdvScene>(h);
    ASSERT_NE(story, nullptr);
    ASSERT_TRUE(story->isNextReady());
    const std::string before = story->text(3, 0);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(shownLine(story), before);

    // A writer fixes the line: it shows at once, complete, on the same page.
    copy.edit("message_2.plist", "<string>" + before + "</string>", "<string>書き直した一行</string>");
    const contenttools::ReloadResult fixed = contenttools::reloadRunning(copy.root.string());
    EXPECT_TRUE(fixed.reloaded);
    ASSERT_FALSE(fixed.messages.empty());
    EXPECT_NE(fixed.messages[0].find("chapter/message_2.plist"), std::string::npos) << fixed.messages[0];
    h.advanceSeconds(1);
    story = harness::layerOf<AdvScene>(h);
    EXPECT_EQ(story->pageNum(), 3);
    EXPECT_EQ(story->text(3, 0), "書き直した一行");
    EXPECT_EQ(shownLine(story), "書き直した一行");
    EXPECT_TRUE(story->isNextReady());

    // A line too long: refused with the check's message, logged, and the game goes on as it was.
    copy.edit("message_2.plist", "<string>書き直した一行</string>",
              "<string>一二三四五六七八九十一二三四五六七八九十超</string>");
    const contenttools::ReloadResult broken = contenttools::reloadRunning(copy.root.string());
    EXPECT_FALSE(broken.reloaded);
    ASSERT_GE(broken.messages.size(), 2u);
    EXPECT_NE(broken.messages[1].find("chapter/message_2.plist: line"), std::string::npos)
        << broken.messages[1];
    EXPECT_NE(broken.messages[1].find("[line-bytes]"), std::string::npos) << broken.messages[1];
    EXPECT_TRUE(h.logged("reload: chapter/message_2.plist"));
    EXPECT_EQ(story->text(3, 0), "書き直した一行");

    // The Japanese file mended, its English twin with a line too wide for the window: refused too.
    copy.edit("message_2.plist", "<string>一二三四五六七八九十一二三四五六七八九十超</string>",
              "<string>書き直した一行</string>");
    const std::string wide(60, 'W');
    std::stringstream twin;
    twin << std::ifstream(copy.root / "chapter" / "en" / "message_2.plist").rdbuf();
    const size_t at = twin.str().find("<string>") + 8;
    copy.edit("en/message_2.plist", twin.str().substr(at, twin.str().find("</string>") - at), wide);
    const contenttools::ReloadResult twinBroken = contenttools::reloadRunning(copy.root.string());
    EXPECT_FALSE(twinBroken.reloaded);
    ASSERT_GE(twinBroken.messages.size(), 2u);
    EXPECT_NE(twinBroken.messages[1].find("chapter/en/message_2.plist"), std::string::npos)
        << twinBroken.messages[1];
    EXPECT_NE(twinBroken.messages[1].find("[translation-page-lines]"), std::string::npos)
        << twinBroken.messages[1];
    h.tap(0.5f, 0.2f);
    h.advanceSeconds(4);
    EXPECT_EQ(harness::layerOf<AdvScene>(h)->pageNum(), 4) << "the old content plays on";
    EXPECT_TRUE(h.asserts().empty());

    // What F5 read belonged to the scene it was read for: the chapter opened anew reads the game's own
    // files again, none of the writer's tree (whose last state F5 refused).
    const std::vector<std::string> paths = FileUtils::instance().searchPaths();
    EXPECT_EQ(paths, std::vector<std::string>{assetOptions().searchPaths[0] + "/"});
    Director::instance().replaceScene(AdvScene::createScene());
    h.advanceSeconds(4);
    story = harness::layerOf<AdvScene>(h);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->text(3, 0), before);
}

TEST(ContentReloadTest, TheMeditationDialogueIsReadAgainAndOtherScreensHaveNothingToReload) {
    ResourcesCopy copy;
    harness::Harness h(assetOptions());
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    h.store().setInt("SaveDay", data->getDay());
    h.store().flush();
    data->m_CurrentChapter = 1;
    Director::instance().runWithScene(GameScene::createScene());
    // Both layers are looked up on every call, so no pointer outlives a reload or a scene change.
    // The result is null when either is missing.
    const auto talk = [&] {
        GameScene* meditation = harness::layerOf<GameScene>(h);
        return meditation ? dynamic_cast<TextLayer*>(meditation->getChildByTag(GameScene::TagTextLayer))
                          : nullptr;
    };
    // The limit of 500 frames keeps a talk that does not complete from hanging the test; the
    // ASSERT after the loop then reports it.
    for (int frame = 0; frame < 500 && !(talk() && talk()->isPageEnd()); ++frame) {
        h.stepFrames(1);
    }
    ASSERT_TRUE(talk() && talk()->isPageEnd());
    const std::string before = talk()->message(0, 0);
    copy.edit("meiso_1.plist", "<string>" + before + "</string>", "<string>新しい会話</string>");
    const contenttools::ReloadResult fixed = contenttools::reloadRunning(copy.root.string());
    // back() on an empty vector is undefined, so the message is printed only if there is one.
    EXPECT_TRUE(fixed.reloaded) << (fixed.messages.empty() ? "" : fixed.messages.back());
    EXPECT_EQ(talk()->message(0, 0), "新しい会話");
    EXPECT_EQ(talk()->getPageNum(), 0);

    // A bare scene holds neither a story nor a meditation layer. Two frames let it become the
    // running one before the reload is asked for.
    Director::instance().replaceScene(Scene::create());
    h.stepFrames(2);
    const contenttools::ReloadResult nothing = contenttools::reloadRunning(copy.root.string());
    EXPECT_FALSE(nothing.reloaded);
    EXPECT_FALSE(nothing.messages.empty());
}

#endif

} // namespace
