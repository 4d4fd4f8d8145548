// The shipped chapters through the game's own loader: the scene the title creates must load each one
// without a content error and build the same pages that the checker read from the same files. The
// meditation dialogues are loaded the same way in ShippedDialogueLoadTest.cpp.
#include "Harness.h"
#include "app/DataManager.h"
#include "content/ContentChecker.h"
#include "engine/Assert.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "story/AdvScene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The story layer of a scene made by AdvScene::createScene; null if it holds none.
AdvScene* storyLayer(engine::Scene* scene) {
    for (engine::Node* child : scene->children())
        if (auto* layer = dynamic_cast<AdvScene*>(child))
            return layer;
    return nullptr;
}

class ShippedChapterLoad : public testing::TestWithParam<int> {};

} // namespace

TEST_P(ShippedChapterLoad, LoadsWithoutContentErrorsIntoTheCheckersPages) {
    const int chapter = GetParam();
    ContentChecker checker(SORAHAMI_RESOURCES);
    checker.checkChapter(chapter);
    const std::vector<StoryPage>& pages = *checker.chapterPages(chapter);
    ASSERT_FALSE(pages.empty()) << checker.report();

    harness::Harness::Options options;
    options.searchPaths = {SORAHAMI_RESOURCES};
    harness::Harness h(options);
    // As the title starts a chapter: saved chapter, not a replay, reading from the first page.
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_ReplayMode = false;
    data->m_CurrentChapter = chapter;
    h.store().setInt("StoryPage", 0);
    h.store().flush();
    engine::RefPtr<engine::Scene> scene(AdvScene::createScene());
    ASSERT_TRUE(scene);
    const AdvScene* story = storyLayer(scene.get());
    ASSERT_NE(story, nullptr);

    for (const engine::AssertReport& report : engine::assertReports())
        ADD_FAILURE() << report.source << ": " << report.function << ": " << report.message;
    ASSERT_EQ(story->endPageNum() + 1, static_cast<int>(pages.size()))
        << "the loader and the checker count different pages";

    // The same files read two ways must give the same page model, field by field.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const StoryPage& p = pages[static_cast<std::size_t>(i)];
        for (int line = 0; line < AdvScene::MaxLines; ++line)
            EXPECT_EQ(story->text(i, line), line < static_cast<int>(p.lines.size()) ? p.lines[line] : "")
                << "line " << line;
        const std::pair<AdvScene::PageField, int> fields[] = {
            {AdvScene::Flow, p.flow},
            {AdvScene::Speaker, p.speaker},
            {AdvScene::PageLabel, p.page},
            {AdvScene::Bg, p.bg},
            {AdvScene::Chara, p.chara},
            {AdvScene::Face, p.face},
            {AdvScene::Production, p.production},
            {AdvScene::BgFade, p.bgfade},
            {AdvScene::CharaFade, p.charafade},
            {AdvScene::WaitTime, p.waittime},
            {AdvScene::Bgm, p.bgm},
            {AdvScene::Se, p.se},
        };
        for (const auto& [field, expected] : fields)
            EXPECT_EQ(AdvScene::pageValue(i, field), expected) << "field " << field;
    }
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedChapterLoad, testing::Range(0, 12));
