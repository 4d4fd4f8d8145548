// Loading broken dialogue files (tests/data/meiso/, named after their fault): every fault is reported
// as a content error naming the file and the element, the sound pages are kept, and nothing is
// stored past the page tables.
#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Assert.h"
#include "engine/Ref.h"
#include "meditation/TextLayer.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace engine;

namespace {

const std::string kFixtures = std::string(SORAHAMI_TEST_DATA) + "/meiso/";

// A layer on the shipped first chapter, then reloaded from the fixture with the reports cleared.
RefPtr<TextLayer> loaded(const std::string& fixture, bool& ok) {
    // Set before the layer is created, since creation reads the file of the current chapter.
    DataManager::sharedDataManager()->m_CurrentChapter = 1;
    RefPtr<TextLayer> layer(TextLayer::create());
    // Drops whatever creating the layer reported, so the reports that remain come from the fixture
    // alone.
    clearAssertReports();
    // Stays false when no layer was made; the load is then not tried.
    ok = layer && layer->loadTextData(kFixtures + fixture);
    return layer;
}

harness::Harness::Options resourceOptions() {
    harness::Harness::Options options;
    options.searchPaths = {SORAHAMI_RESOURCES};
    return options;
}

// Each case loads one fixture in a fresh harness, then compares the reports, the last page and
// selected stored lines and characters with the table.
TEST(TextLayerLoaderTest, ReportsEachFaultAndKeepsTheSoundPages) {
    struct Case {
        const char* fixture;
        std::vector<std::string> reports; // a fragment of each report, in order
        // Counted from 0, so 30 kept pages give 29. A page that is never ended does not count,
        // even when text is stored on it.
        int lastPage;
        // (page, line, text) that must be stored
        std::vector<std::tuple<int, int, std::string>> lines;
        std::vector<std::pair<int, int>> charas; // (page, chara)
    };
    const Case cases[] = {
        {"meiso_message_61_bytes.plist", {"element 1 is 61 bytes long (at most 60)"}, 2, {{2, 0, "い"}}, {}},
        {"meiso_four_lines_on_a_page.plist",
         {"page 0 has more than 3 lines; element 3 is not shown"},
         1,
         {{0, 0, "一"}, {0, 2, "三"}, {1, 0, "次"}},
         {{0, 4}, {1, 1}}},
        {"meiso_key_missing.plist",
         {"element 1 lacks \"chara\"", "element 2 lacks \"message\"", "element 3 lacks \"break\""},
         3,
         {{1, 0, "い"}, {2, 0, ""}, {3, 0, "え"}, {3, 1, "お"}},
         {{1, 0}, {2, 1}}},
        {"meiso_more_than_30_pages.plist",
         {"more than 30 pages; element 30 and the rest are ignored"},
         29,
         {{0, 0, "頁0"}, {29, 0, "頁29"}},
         {}},
        {"meiso_last_line_without_break.plist",
         {"the last element does not end its page; page 1 is never shown"},
         0,
         {{0, 0, "あ"}, {1, 0, ""}},
         {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        harness::Harness h(resourceOptions());
        bool ok = false;
        RefPtr<TextLayer> layer = loaded(c.fixture, ok);
        ASSERT_TRUE(layer);
        // A fault inside the file is reported but does not fail the load.
        EXPECT_TRUE(ok);
        const std::vector<AssertReport>& reports = assertReports();
        // Stops the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(reports.size(), c.reports.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].source, "Classes/TextLayer");
            EXPECT_EQ(reports[i].function, "void TextLayer::loadTextData()");
            // The path and the fault are searched for separately, so the wording between them is
            // free to change.
            EXPECT_NE(reports[i].message.find(kFixtures + c.fixture), std::string::npos)
                << reports[i].message;
            EXPECT_NE(reports[i].message.find(c.reports[i]), std::string::npos) << reports[i].message;
        }
        EXPECT_EQ(layer->lastPage(), c.lastPage);
        for (const auto& [page, line, text] : c.lines)
            EXPECT_EQ(layer->message(page, line), text) << "page " << page << " line " << line;
        for (const auto& [page, chara] : c.charas)
            EXPECT_EQ(layer->chara(page), chara) << "page " << page;
    }
}

// The limit counts bytes, not characters: "あ" takes 3 bytes in UTF-8, so twenty of them fill the
// 60 exactly. Page 1 of the fixture is one byte over and must come back as the same twenty
// characters, with none split.
TEST(TextLayerLoaderTest, ALineOf60BytesIsKeptAndOneOf61IsCutOnACharacter) {
    harness::Harness h(resourceOptions());
    bool ok = false;
    RefPtr<TextLayer> layer = loaded("meiso_message_61_bytes.plist", ok);
    ASSERT_TRUE(layer);
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "あ";
    EXPECT_EQ(layer->message(0, 0), twenty) << "exactly 60 bytes";
    EXPECT_EQ(layer->message(1, 0), twenty) << "61 bytes: the extra character goes";
}

// Unlike a faulty element, an unreadable chapter file leaves nothing to show, so creation returns
// null.
TEST(TextLayerLoaderTest, AFileWithoutAPageMakesNoLayer) {
    harness::Harness::Options options;
    // Takes the place of the shipped resources, so the chapter's file is not found.
    options.searchPaths = {kFixtures + "no_chapter_here"};
    harness::Harness h(options);
    DataManager::sharedDataManager()->m_CurrentChapter = 3;
    EXPECT_EQ(TextLayer::create(), nullptr);
    // Nothing is cleared before this count, so it holds only if no report was left when the layer
    // was created.
    ASSERT_EQ(assertReports().size(), 1u);
    EXPECT_NE(assertReports()[0].message.find("cannot read chapter/meiso_3.plist"), std::string::npos)
        << assertReports()[0].message;
}

} // namespace
