// The shipped meditation dialogues through the game's own loader: the layer the meditation scene
// creates must load each one without a content error and hold the same pages that the checker read
// from the same files; and the pages the scene's decision table turns to must play their roles.
#include "Harness.h"
#include "app/DataManager.h"
#include "content/ContentChecker.h"
#include "engine/Assert.h"
#include "engine/Ref.h"
#include "meditation/TextLayer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class ShippedDialogueLoad : public testing::TestWithParam<int> {};

// The chapter's dialogue as the meditation scene opens it; null when it could not be made.
engine::RefPtr<TextLayer> openDialogue(int chapter) {
    DataManager::sharedDataManager()->m_CurrentChapter = chapter;
    return engine::RefPtr<TextLayer>(TextLayer::create());
}

harness::Harness::Options resourceOptions() {
    harness::Harness::Options options;
    options.searchPaths = {SORAHAMI_RESOURCES};
    return options;
}

} // namespace

TEST_P(ShippedDialogueLoad, LoadsWithoutContentErrorsIntoTheCheckersPages) {
    const int chapter = GetParam();
    ContentChecker checker(SORAHAMI_RESOURCES);
    checker.checkDialogue(chapter);
    const std::vector<DialoguePage>& pages = *checker.dialoguePages(chapter);
    ASSERT_FALSE(pages.empty()) << checker.report();

    harness::Harness h(resourceOptions());
    engine::RefPtr<TextLayer> layer = openDialogue(chapter);
    ASSERT_TRUE(layer);
    for (const engine::AssertReport& report : engine::assertReports())
        ADD_FAILURE() << report.source << ": " << report.function << ": " << report.message;
    ASSERT_EQ(layer->lastPage() + 1, static_cast<int>(pages.size()))
        << "the loader and the checker count different pages";
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const DialoguePage& p = pages[static_cast<size_t>(i)];
        for (int line = 0; line < TextLayer::MaxLines; ++line)
            EXPECT_EQ(layer->message(i, line), line < static_cast<int>(p.lines.size()) ? p.lines[line] : "")
                << "line " << line;
        EXPECT_EQ(layer->chara(i), p.chara);
        EXPECT_EQ(layer->speaker(i), p.speaker);
    }
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedDialogueLoad, testing::Range(1, 11));

// The meditation scene acts at fixed pages: chapter 1's tutorial waits at pages 3 and 6, closes at 9
// and clears at its last page 12; chapter 2 summons Mara at page 6 and opens her later arrivals at
// 23; chapter 10 fights her with swipes on pages 2 to 4, releases her at 5, leaves at 25 and opens
// her arrivals during the meditation at 26.
TEST(ShippedDialogueRoles, ThePagesTheSceneTurnsToShowWhatTheyMust) {
    harness::Harness h(resourceOptions());
    const auto mara = [](const TextLayer& layer, int page) {
        return layer.chara(page) == TextLayer::MaraChara;
    };

    engine::RefPtr<TextLayer> one = openDialogue(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->lastPage(), 12) << "page 12 clears the chapter; a page after it is never read";
    for (int page = 0; page <= one->lastPage(); ++page)
        EXPECT_FALSE(mara(*one, page)) << "Mara is not born before chapter 2; page " << page;

    engine::RefPtr<TextLayer> two = openDialogue(2);
    ASSERT_TRUE(two);
    for (int page = 0; page < 6; ++page)
        EXPECT_FALSE(mara(*two, page)) << "Mara shows before her summon, page " << page;
    EXPECT_TRUE(mara(*two, 6)) << "page 6 summons Mara";
    EXPECT_TRUE(mara(*two, 23)) << "page 23 opens her later arrivals";
    EXPECT_GE(two->lastPage(), 24) << "her arrival talk needs a page after 23";

    engine::RefPtr<TextLayer> ten = openDialogue(10);
    ASSERT_TRUE(ten);
    for (int page = 0; page <= 4; ++page)
        EXPECT_TRUE(mara(*ten, page)) << "the battle strikes Mara's picture on page " << page;
    EXPECT_FALSE(mara(*ten, 5)) << "page 5 is shown again after her release";
    EXPECT_TRUE(mara(*ten, 26)) << "page 26 opens her arrivals";
    EXPECT_GE(ten->lastPage(), 27);
    for (int page = 6; page <= 25; ++page)
        EXPECT_FALSE(mara(*ten, page)) << "Mara is gone after her release; page " << page;
    EXPECT_TRUE(engine::assertReports().empty());
}
