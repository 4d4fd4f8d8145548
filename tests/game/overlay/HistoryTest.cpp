// The log's history through the real story scene: the whole chapter read so far with the speakers'
// names, in both languages, opened at the newest pages and scrolled by the wheel's and keys' steps
// and by dragging.
#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

#ifdef SORAHAMI_ASSET_DIR

namespace {

harness::Harness::Options shippedOptions() {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    return options;
}

AdvScene* openStory(harness::Harness& h, int chapter, int page, GameLanguage language) {
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    Language::set(language);
    data->m_CurrentChapter = chapter;
    data->m_ReplayMode = false;
    h.store().setInt("StoryPage", page);
    h.store().flush();
    Director::instance().runWithScene(AdvScene::createScene());
    h.stepFrames(1);
    for (int frame = 0; frame < 500; ++frame) {
        AdvScene* story = harness::layerOf<AdvScene>(h);
        if (story && story->isNextReady()) {
            return story;
        }
        h.stepFrames(1);
    }
    return nullptr;
}

// The rows the history should hold for pages 0 to `last` of the open chapter: name, lines, a gap.
std::vector<std::string> expectedRows(const AdvScene& story, int last) {
    std::vector<std::string> rows;
    for (int page = 0; page <= last; ++page) {
        if (!rows.empty()) {
            rows.push_back("");
        }
        const std::string name = AdvScene::speakerName(AdvScene::pageValue(page, AdvScene::Speaker));
        if (!name.empty()) {
            rows.push_back(name);
        }
        for (int line = 0; line < AdvScene::MaxLines; ++line) {
            if (!story.text(page, line).empty()) {
                rows.push_back(story.text(page, line));
            }
        }
    }
    return rows;
}

TEST(HistoryTest, HoldsTheChapterReadSoFarWithNamesAndScrollsInBothLanguages) {
    for (GameLanguage language : {GameLanguage::Japanese, GameLanguage::English}) {
        SCOPED_TRACE(language == GameLanguage::English ? "English" : "Japanese");
        harness::Harness h(shippedOptions());
        // Chapter 1 up to page 14, before its question: every page was read.
        AdvScene* story = openStory(h, 1, 14, language);
        ASSERT_NE(story, nullptr);
        story->callbackLog(nullptr);
        h.stepFrames(1);
        auto* log = dynamic_cast<MenuLayer*>(story->getChildByTag(AdvScene::TagOverlay));
        ASSERT_NE(log, nullptr);
        ASSERT_EQ(log->history().size(), 15u);
        const std::vector<std::string> all = expectedRows(*story, 14);
        // Names in the language read: the teacher speaks on this stretch.
        const std::string teacher = UiText::table(language).speakerName[1];
        EXPECT_NE(std::find(all.begin(), all.end(), teacher), all.end());
        EXPECT_EQ(log->history().back().lines[0], story->text(14, 0));
        // The five-page log is what shows first: it ends with the newest page's last line.
        const int shown = log->historyRowsShown();
        ASSERT_GT(shown, 5);
        std::vector<std::string> rows = log->shownHistoryRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(log->historyOffset(), log->historyMaxOffset());
        EXPECT_EQ(rows.back(), all.back());
        EXPECT_EQ(log->logText(MenuLayer::LogEntryCount - 1, 0), story->text(14, 0));

        EventDispatcher& events = Director::instance().eventDispatcher();
        const auto window = [&](size_t first) {
            return std::vector<std::string>(all.begin() + static_cast<long>(first),
                                            all.begin() +
                                                static_cast<long>(std::min(all.size(), first + shown)));
        };
        ASSERT_TRUE(events.scroll(ScrollStep::ToStart));
        EXPECT_EQ(log->shownHistoryRows(), window(0)) << "Home: the chapter's first page at the top";
        ASSERT_TRUE(events.scroll(ScrollStep::Lines, 3));
        EXPECT_EQ(log->shownHistoryRows(), window(3));
        ASSERT_TRUE(events.scroll(ScrollStep::Lines, -1));
        EXPECT_EQ(log->shownHistoryRows(), window(2));
        ASSERT_TRUE(events.scroll(ScrollStep::Pages, 1));
        EXPECT_EQ(log->historyOffset(), std::min(log->historyMaxOffset(), 2.0f + (shown - 1)));
        ASSERT_TRUE(events.scroll(ScrollStep::Lines, -100));
        EXPECT_EQ(log->historyOffset(), 0.0f) << "held at the start";
        // A drag upwards moves the list on with the finger; Home and End bound it.
        h.drag(0.5f, 0.4f, 0.5f, 0.55f, 0.3);
        const float dragged = log->historyOffset();
        EXPECT_GT(dragged, 2.0f);
        EXPECT_LT(dragged, log->historyMaxOffset());
        const size_t firstShown = static_cast<size_t>(std::ceil(dragged - 0.01f));
        // Between two rows the one half out at the bottom is not drawn.
        std::vector<std::string> between = window(firstShown);
        const std::vector<std::string> drawn = log->shownHistoryRows();
        ASSERT_GE(drawn.size() + 1, between.size());
        between.resize(drawn.size());
        EXPECT_EQ(drawn, between);
        ASSERT_TRUE(events.scroll(ScrollStep::ToEnd));
        EXPECT_EQ(log->shownHistoryRows().back(), all.back());
        EXPECT_EQ(story->pageNum(), 14) << "scrolling turns no page";
    }
}

} // namespace

#endif
