/*
 * Loads chapters from small fixture trees and checks what the scene keeps of them and which
 * content errors it reports. A case boots a Harness whose search path is one tree, then load sets
 * chapter and resume page and creates the scene, and the results are read from the scene, the
 * static pageValue and the harness's reports. The harness has to come first and outlive the scene,
 * so it is declared before it. The last test needs no game: it feeds strings straight to
 * nextRevealBytes.
 */
#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Assert.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "story/AdvScene.h"
#include "story/TextReveal.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

const std::string kStoryData = std::string(SORAHAMI_TEST_DATA) + "/story/";

// Loads a chapter from a fixture tree (or any search path) with a resume page, as the scene does when
// created.
RefPtr<AdvScene> load(int chapter, int resumePage) {
    DataManager* data = DataManager::sharedDataManager();
    // Chapter and replay mode are set after firstPlayProcess so that nothing it does can replace
    // them.
    data->firstPlayProcess();
    data->m_CurrentChapter = chapter;
    data->m_ReplayMode = false;
    Store::shared().setInt("StoryPage", resumePage);
    Store::shared().flush();
    return RefPtr<AdvScene>(AdvScene::create());
}

struct LoaderCase {
    const char* tree;
    int chapter;
    int resumePage;
    // Index of the last page and not a count: 1 means two pages, and a chapter without pages gives
    // -1.
    int endPage;
    // Fragment of the one content error expected, or null for none.
    const char* error;
    std::function<void(const AdvScene&)> check;
};

TEST(AdvSceneLoaderTest, PagesLimitsAndContentErrors) {
    const LoaderCase cases[] = {
        {"pages_from_breaks", 0, 0, 1, nullptr,
         [](const AdvScene& scene) {
             // Lines 1-2 and 3-5; the sixth line has no break and forms no page.
             EXPECT_EQ(scene.text(0, 0), "一行目");
             EXPECT_EQ(scene.text(0, 1), "二行目");
             EXPECT_EQ(scene.text(0, 2), "");
             EXPECT_EQ(scene.text(1, 2), "五行目");
             // Only a break closes a page, so the leftover line is stored under index 2 while
             // endPageNum stays 1.
             EXPECT_EQ(scene.text(2, 0), "続きのない行");
             // The speaker of a page is the one of its last line.
             EXPECT_EQ(AdvScene::pageValue(0, AdvScene::Speaker), 3);
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Speaker), 7);
             // No entry for the prologue in the rewards.
             EXPECT_EQ(scene.choiceFeather(0), 0);
             EXPECT_EQ(scene.choiceFeather(1), 0);
         }},
        {"pages_from_breaks", 1, 1, 1, nullptr,
         [](const AdvScene& scene) {
             // The chapter's entries in file order: yes first, then no; other chapters' entries are skipped.
             EXPECT_EQ(scene.choiceFeather(0), 4);
             EXPECT_EQ(scene.choiceFeather(1), 7);
             // Resume page 1 is the last page here and is kept. The next case asks for 5, past the
             // end, which is reported and replaced by 0.
             EXPECT_EQ(scene.pageNum(), 1);
         }},
        {"pages_from_breaks", 0, 5, 1, "resume page 5",
         [](const AdvScene& scene) { EXPECT_EQ(scene.pageNum(), 0); }},
        {"message_60_bytes", 0, 0, 0, nullptr,
         [](const AdvScene& scene) {
             // Exactly at the limit a line passes without a report; the next case is one byte
             // longer and gets one.
             EXPECT_EQ(scene.text(0, 0).size(), 60u);
             EXPECT_EQ(scene.choiceFeather(0), 5);
             EXPECT_EQ(scene.choiceFeather(1), 0);
         }},
        {"message_61_bytes", 0, 0, 0, "61 bytes", nullptr},
        {"four_lines_on_a_page", 0, 0, 1, "more than 3 lines",
         [](const AdvScene& scene) {
             // The fourth line is dropped: it neither replaces the third nor slides onto the next
             // page.
             EXPECT_EQ(scene.text(0, 2), "三");
             EXPECT_EQ(scene.text(1, 0), "次");
         }},
        {"fewer_script_entries", 0, 0, 2, "2 entries for 3 pages",
         [](const AdvScene&) { EXPECT_EQ(AdvScene::pageValue(2, AdvScene::Bg), 0); }},
        {"script_key_missing", 0, 0, 1, "page 1 lacks \"bgm\"",
         [](const AdvScene&) {
             // The page keeps the music of the page before it.
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Bgm), AdvScene::pageValue(0, AdvScene::Bgm));
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Bg), 1);
         }},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.tree) + " chapter " + std::to_string(c.chapter));
        harness::Harness::Options options;
        options.searchPaths = {kStoryData + c.tree};
        harness::Harness h(options);
        RefPtr<AdvScene> scene = load(c.chapter, c.resumePage);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->endPageNum(), c.endPage);
        std::vector<AssertReport> reports = h.asserts();
        if (c.error) {
            // The count is asserted before reports[0] is read, and a second, unexpected error
            // fails the case too.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].source, "Classes/AdvScene");
            EXPECT_EQ(reports[0].function, "void AdvScene::loadTextData()");
            EXPECT_NE(reports[0].message.find(c.error), std::string::npos) << reports[0].message;
        } else {
            // The message is built only on failure, when the list holds something, so front() has
            // an element to read.
            EXPECT_TRUE(reports.empty()) << reports.front().message;
        }
        if (c.check) {
            c.check(*scene);
        }
    }
}

// Every damaged value is a content error naming the file and the page, and the page plays on with a value the
// scene can stage.
TEST(AdvSceneLoaderTest, DamagedValuesAreReportedWithTheirPageAndReplacedBySafeOnes) {
    struct Case {
        const char* tree;
        std::vector<std::string> errors;
        // Called without a test for null, so each case of this table has to set it.
        std::function<void(const AdvScene&)> check;
    };
    const Case cases[] = {
        {"line_over_the_limit",
         {"message_0.plist: entry 0 (page 0) is 8193 bytes long (at most 60); cut to 60 bytes",
          "entry 1 (page 1) is 62 bytes long (at most 60); cut to 59 bytes"},
         [](const AdvScene& scene) {
             std::string twenty;
             for (int i = 0; i < 20; ++i) {
                 twenty += "あ";
             }
             // Twenty characters of three bytes fill the 60 bytes exactly, so this cut falls on a
             // character boundary.
             EXPECT_EQ(scene.text(0, 0), twenty);
             // Cutting at 60 would split the character that follows the 59 letters, so the cut
             // moves back to where it starts.
             EXPECT_EQ(scene.text(1, 0), std::string(59, 'a'));
         }},
        {"invalid_utf8_line",
         {"message_0.plist: entry 0 (page 0) is not valid UTF-8; the bytes that are not are left out"},
         [](const AdvScene& scene) { EXPECT_EQ(scene.text(0, 0), "あxyz"); }},
        {"script_values_out_of_range",
         {"script_0.plist: page 1: \"flow\" is 9, not a flow of 0 to 3; using 0",
          "page 1: \"page\" is 4294967296, outside what the game can use; using 0",
          "page 1: \"bg\" is 2147483648, outside what the game can use; using 3",
          "page 1: \"chara\" is 2147483647, not a character of 0 to 9; using 0",
          "page 1: \"face\" is 300000000, not a face of 0 to 9; using 0",
          "page 1: \"production\" is 42, not a production of 0 to 10; using 0",
          "page 1: \"bgfade\" is -1, not a background transition of 0 to 7; using 0",
          "page 1: \"charafade\" is -5, more than 10 s (500) or negative; using 0",
          "page 1: \"waittime\" is 2147483647, more than 10 s (500) or negative; using 500",
          "page 1: \"bgm\" is 99, not a music of 0 to 13 or 20; using 2",
          "page 1: \"se\" is 5, not a sound cue of 0 or 101 to 111; using 0",
          "page 2: \"charafade\" is 501, more than 10 s (500) or negative; using 500",
          "page 2: \"waittime\" is 600, more than 10 s (500) or negative; using 500",
          "page 2: \"bgm\" is 14, not a music of 0 to 13 or 20; using 2", "page 2: \"se\" is 112"},
         [](const AdvScene&) {
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Bg), 3);
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Face), 0);
             // Times are clamped to the nearer end of 0 to 500, where 500 is 10 s and so 50 make a
             // second: -5 becomes 0, 501 becomes 500.
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::WaitTime), 500);
             EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Bgm), 2);
             EXPECT_EQ(AdvScene::pageValue(2, AdvScene::Bg), 1);
         }},
        {"feather_reward_out_of_range",
         {"choices.plist: entry 0: \"chapter\" is 4294967296, outside what the game can use; using -1",
          "choices.plist: entry 1: \"feather\" is 2147483647, not a reward of 0 to 99 pens; using 0",
          "choices.plist: entry 2: \"feather\" is -1, not a reward of 0 to 99 pens; using 0"},
         [](const AdvScene& scene) {
             // Entry 0 gets chapter -1 and so cannot count for chapter 0. The other two rewards
             // become 0; unlike a time, one that is too large is not clamped to its upper limit of
             // 99.
             EXPECT_EQ(scene.choiceFeather(0), 0);
             EXPECT_EQ(scene.choiceFeather(1), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        harness::Harness::Options options;
        options.searchPaths = {kStoryData + c.tree};
        harness::Harness h(options);
        RefPtr<AdvScene> scene = load(0, 0);
        ASSERT_TRUE(scene);
        const std::vector<AssertReport>& reports = h.asserts();
        // The loop indexes c.errors by report, so the counts have to agree before it starts.
        ASSERT_EQ(reports.size(), c.errors.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_NE(reports[i].message.find(c.errors[i]), std::string::npos) << reports[i].message;
        }
        c.check(*scene);
    }
}

TEST(AdvSceneLoaderTest, MoreThan150ScriptEntriesAreReportedAndNotStored) {
    harness::Harness::Options options;
    options.searchPaths = {kStoryData + "more_than_150_pages"};
    harness::Harness h(options);
    RefPtr<AdvScene> scene = load(0, 0);
    ASSERT_TRUE(scene);
    // 152 pages and 152 script entries: two errors, each reported once.
    ASSERT_EQ(h.asserts().size(), 2u);
    EXPECT_NE(h.asserts()[0].message.find("more than 150 pages"), std::string::npos);
    EXPECT_NE(h.asserts()[1].message.find("152 entries, more than 150"), std::string::npos);
    // Indices 0 to 149 make the 150 pages that are kept, so 149 is the last with a label of its
    // own and 150 reads as 0.
    EXPECT_EQ(AdvScene::pageValue(149, AdvScene::PageLabel), 149);
    EXPECT_EQ(AdvScene::pageValue(150, AdvScene::PageLabel), 0);
    EXPECT_EQ(scene->endPageNum(), 149);
    EXPECT_EQ(scene->text(149, 0), "頁149");
    EXPECT_EQ(scene->text(150, 0), "");
}

TEST(AdvSceneLoaderTest, MissingFilesAreReportedAndLeaveAnEmptyChapter) {
    harness::Harness::Options options;
    options.searchPaths = {kStoryData + "message_60_bytes"};
    harness::Harness h(options);
    // Other cases load chapter 0 from this tree; for chapter 7 it has neither a message nor a
    // script file.
    RefPtr<AdvScene> scene = load(7, 0);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->endPageNum(), -1);
    // The missing files, and page 0 to resume at in a chapter without pages.
    ASSERT_EQ(h.asserts().size(), 3u);
    // The order of the reports follows the order of loading: the text first, then the resume page
    // checked against it, then the script.
    EXPECT_NE(h.asserts()[0].message.find("chapter/message_7.plist"), std::string::npos);
    EXPECT_NE(h.asserts()[1].message.find("resume page 0"), std::string::npos);
    EXPECT_NE(h.asserts()[2].message.find("chapter/script_7.plist"), std::string::npos);
}

// A step adds three bytes, runs on to the end of a character it would cut, and stops at the end of
// the text. For "ab日本" from 0 it aims at 3, inside 日 (bytes 2 to 4), and so lands on 5.
TEST(AdvSceneLoaderTest, RevealStepsNeverCutACharacter) {
    struct Case {
        const char* text;
        int shown;
        // Total bytes shown after the step and not its size: 6 shown gives 9.
        int next;
    };
    const Case cases[] = {
        {"あいう", 0, 3},                   // one Japanese character per step
        {"あいう", 6, 9}, {"abcdef", 0, 3}, // three single-byte characters
        {"ab日本", 0, 5},                   // "ab" + the first byte of 日 would cut it: on to its end
        {"é日", 0, 5},                      // 2 + 3 bytes: 3 would cut 日
        {"a😀", 0, 5},                       // a four-byte character after one byte
        {"あい", 5, 6},                     // never past the end
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextRevealBytes(c.text, c.shown), c.next) << c.text << " from " << c.shown;
    }
}

} // namespace
