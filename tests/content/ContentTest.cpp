#include "content/ContentChecker.h"
#include "content/EnglishRules.h"
#include "text/UiText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Formats a given list of faults, one per line. The broken-chapter test needs it for its
// leftovers, since the checker's report() covers everything found and not just the unmatched part.
std::string describe(const std::vector<ContentFault>& faults) {
    std::string text;
    for (const ContentFault& f : faults)
        text += "  " + f.file + ": " + f.entry + ": [" + f.rule + "] " + f.detail + "\n";
    return text;
}

// The parameter is the chapter number. Chapters and dialogues have separate suites because their
// ranges differ: 0 to 11 for chapters, 1 to 10 for dialogues.
class ShippedChapter : public testing::TestWithParam<int> {};
class ShippedDialogue : public testing::TestWithParam<int> {};

} // namespace

TEST_P(ShippedChapter, ObeysLoaderAndBranchRules) {
    ContentChecker checker(SORAHAMI_RESOURCES);
    checker.checkChapter(GetParam());
    EXPECT_TRUE(checker.faults().empty()) << checker.report();
    // The pages must also have been kept under this chapter's number, since other tests
    // dereference chapterPages() directly.
    ASSERT_NE(checker.chapterPages(GetParam()), nullptr);
}

// Range leaves out its end value, so this runs chapters 0 to 11.
INSTANTIATE_TEST_SUITE_P(Content, ShippedChapter, testing::Range(0, 12));

// The writers' rules for the meditation dialogues; ShippedDialogueLoadTest.cpp loads the same files
// through the dialogue layer's own loader.
TEST_P(ShippedDialogue, ObeysLimitsAndFitsTheScenePages) {
    ContentChecker checker(SORAHAMI_RESOURCES);
    checker.checkDialogue(GetParam());
    EXPECT_TRUE(checker.faults().empty()) << checker.report();
}

// The end is left out here too: dialogues 1 to 10.
INSTANTIATE_TEST_SUITE_P(Content, ShippedDialogue, testing::Range(1, 11));

// Every chapter and dialogue has its English twin, and each keeps its Japanese file's pages.
TEST(ContentStory, EnglishTwinsKeepTheJapanesePagesAndFitTheWindow) {
    ContentChecker checker(SORAHAMI_RESOURCES);
    int twins = 0;
    for (int chapter = 0; chapter <= 11; ++chapter) {
        checker.checkTranslation("message", chapter);
        // The file's existence is counted separately because checkTranslation reports nothing when
        // a twin is absent; without the count, a deleted translation would pass unnoticed.
        twins += std::filesystem::exists(std::string(SORAHAMI_RESOURCES) + "/chapter/en/message_" +
                                         std::to_string(chapter) + ".plist");
    }
    for (int chapter = 1; chapter <= 10; ++chapter) {
        checker.checkTranslation("meiso", chapter);
        twins += std::filesystem::exists(std::string(SORAHAMI_RESOURCES) + "/chapter/en/meiso_" +
                                         std::to_string(chapter) + ".plist");
    }
    // Chapters 0 to 11 give 12 and dialogues 1 to 10 give 10. A new chapter or dialogue must
    // change both the loop bounds and this sum.
    EXPECT_EQ(twins, 22) << "12 chapters and 10 dialogues";
    EXPECT_TRUE(checker.faults().empty()) << checker.report();
}

// A twin with another speaker, a key too many and a page that flows to four lines: each named by its rule.
TEST(ContentChecker, RefusesAnEnglishTwinWhosePagesDiffer) {
    ContentChecker checker(std::string(SORAHAMI_CONTENT_FIXTURES) + "/english_twin_broken");
    checker.checkTranslation("message", 0);
    checker.checkTranslation("message", 1); // no twin: nothing to check
    ASSERT_EQ(checker.faults().size(), 3u) << checker.report();
    EXPECT_EQ(checker.faultsOf("translation-structure").size(), 2u) << checker.report();
    const auto tall = checker.faultsOf("translation-page-lines");
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0].file, "chapter/en/message_0.plist");
    EXPECT_EQ(tall[0].entry, "page 2");
    EXPECT_NE(tall[0].detail.find("5 lines at 26 px inside 520 px (at most 3)"), std::string::npos)
        << tall[0].detail;
}

// English text with straight quotes, the ellipsis character, lines opening on marks copied from the Japanese, a
// Japanese dash, a Sanskrit term, the demon under another name and Japanese left behind: each named where it
// is, and the clean line passes.
TEST(ContentChecker, RefusesEnglishTextAgainstTheTypographyAndTheGlossary) {
    ContentChecker checker(std::string(SORAHAMI_CONTENT_FIXTURES) + "/english_text_broken");
    checker.checkTranslation("message", 0); // no Japanese file: the English text alone is checked
    checker.checkEnglishText();
    struct Expected {
        const char* file;
        const char* entry;
        const char* rule;
        const char* says;
    };
    const Expected expected[] = {
        {"chapter/en/message_0.plist", "entry 0", "english-typography", "straight double quote"},
        {"chapter/en/message_0.plist", "entry 0", "english-typography", "straight apostrophe"},
        {"chapter/en/message_0.plist", "entry 1", "english-typography", "the ellipsis character"},
        {"chapter/en/message_0.plist", "entry 1", "english-typography", "opens with …"},
        {"chapter/en/message_0.plist", "entry 2", "english-typography", "opens with ―"},
        {"chapter/en/message_0.plist", "entry 2", "english-typography", "the Japanese bar"},
        {"chapter/en/message_0.plist", "entry 2", "glossary", "“Abhidharma”: write “Abhidhamma”"},
        {"chapter/en/message_0.plist", "entry 4", "glossary", "“Attachment”: write “Mara”"},
        {"en/picture_texts.plist", "chapterTitles[0].subtitle", "english-typography", "straight apostrophe"},
        {"en/picture_texts.plist", "choices.1.yes", "english-typography", "Japanese left in the English"},
    };
    ASSERT_EQ(checker.faults().size(), std::size(expected)) << checker.report();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ContentFault& f = checker.faults()[i];
        SCOPED_TRACE(f.file + ": " + f.entry + ": " + f.detail);
        EXPECT_EQ(f.file, expected[i].file);
        EXPECT_EQ(f.entry, expected[i].entry);
        EXPECT_EQ(f.rule, expected[i].rule);
        EXPECT_NE(f.detail.find(expected[i].says), std::string::npos);
    }
}

// The translator's page mirrors the check's glossary: every term's row names its English form and the
// form the check refuses.
TEST(ContentStory, TheStyleGuideMirrorsTheGlossary) {
    std::ifstream file(std::string(SORAHAMI_RESOURCES) + "/en/STYLE.md");
    ASSERT_TRUE(file) << "Resources/en/STYLE.md";
    std::vector<std::string> rows;
    for (std::string line; std::getline(file, line);)
        if (line.rfind("| ", 0) == 0)
            rows.push_back(line);
    for (const EnglishRules::GlossaryTerm& term : EnglishRules::glossary()) {
        SCOPED_TRACE(std::string(term.english) + " / " + term.refused);
        const bool mirrored = std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
            const size_t english = row.find(std::string("| ") + term.english);
            return english != std::string::npos && row.find(term.refused, english) != std::string::npos;
        });
        EXPECT_TRUE(mirrored);
    }
}

// A text of code is measured against its box as the label draws it: each line's width and the
// lines' height at the box's font.
TEST(ContentChecker, MeasuresATextOfCodeAgainstItsBox) {
    const EnglishRules::UiBox box{"book's text space", 20, 396, 100};
    struct Case {
        const char* name;
        const char* text;
        const char* fault; // a piece of the detail, or null
    };
    const Case cases[] = {
        {"three short lines", "The joy that meditation brings\nis the joy of seeing\nthe cause of suffering.",
         nullptr},
        {"four lines",
         "The joy that meditation brings\nis the joy of seeing\nthe cause of suffering\nand "
         "leaving it behind.",
         "4 lines"},
        {"a line too wide", "The joy that meditation brings is the joy of seeing the cause", "a line"},
        {"Japanese, three lines",
         "瞑想で得られる喜び。\nそれは苦の原因に気づき\nそこから離れられる喜びじゃ。", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = EnglishRules::boxFaults(c.text, box);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

// A table of texts in code with a text left out, a Japanese text left in, straight quotes and a book
// comment of four lines (the fault this rule was made for): each named; the shipped tables are clean.
TEST(ContentChecker, RefusesTextsOfCodeWithoutEnglishOrOutsideTheirBoxes) {
    const UiTextTable& japanese = UiText::table(GameLanguage::Japanese);
    UiTextTable broken = UiText::table(GameLanguage::English);
    broken.posted = "";
    broken.chapterLocked = japanese.chapterLocked;
    broken.tutorialUnseen = "You haven't seen that tutorial yet.";
    broken.bookComment[14] =
        "The joy that meditation brings\nis the joy of seeing\nthe cause of suffering\nand leaving it "
        "behind.";
    const auto faults = EnglishRules::uiTextFaults(broken, japanese, GameLanguage::English);
    struct Expected {
        std::string entry;
        const char* rule;
        const char* says;
    };
    const Expected expected[] = {
        {"bookComment[14]", "ui-text-box", "4 lines"},
        {"posted", "ui-text-english", "no English for “投稿しました。”"},
        {"chapterLocked", "english-typography", "Japanese left in the English"},
        {"tutorialUnseen", "english-typography", "straight apostrophe"},
    };
    ASSERT_EQ(faults.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(faults[i].entry + ": " + faults[i].detail);
        EXPECT_EQ(faults[i].entry, expected[i].entry);
        EXPECT_EQ(faults[i].rule, expected[i].rule);
        EXPECT_NE(faults[i].detail.find(expected[i].says), std::string::npos);
    }
    for (const GameLanguage language : {GameLanguage::Japanese, GameLanguage::English})
        EXPECT_TRUE(EnglishRules::uiTextFaults(language).empty());
}

TEST(ContentStory, ChoicesPictureTextsAndStagingCoverageAgreeWithTheChapters) {
    ContentChecker checker(SORAHAMI_RESOURCES);
    // Must come before the chapterPages() calls below, which read the pages gathered by this
    // checker and are dereferenced without a null test.
    checker.checkEverything();
    EXPECT_TRUE(checker.faults().empty()) << checker.report();

    // Choices in most chapters 1 to 10, and the epilogue's, whose join page ends the game.
    int asking = 0;
    // questionPage gives an optional, empty for a chapter that asks nothing, so this counts
    // chapters with a choice and not the choices themselves.
    for (int chapter = 1; chapter <= 10; ++chapter)
        asking += ContentChecker::questionPage(*checker.chapterPages(chapter)).has_value() ? 1 : 0;
    EXPECT_GE(asking, 6);
    EXPECT_TRUE(ContentChecker::questionPage(*checker.chapterPages(11)).has_value());
}

// A broken copy of a small chapter: every fault it holds must be named, and the line of exactly
// 60 bytes on page 0 must pass.
TEST(ContentChecker, NamesEveryFaultOfABrokenChapter) {
    ContentChecker checker(std::string(SORAHAMI_CONTENT_FIXTURES) + "/broken_chapter_3");
    checker.checkChapter(3);
    checker.checkDialogue(3);
    checker.checkChoices();

    struct Expected {
        const char* file;
        const char* entry;
        const char* rule;
    };
    const Expected expected[] = {
        {"chapter/message_3.plist", "line 8 (page 1)", "line-bytes"},
        {"chapter/message_3.plist", "line 13 (page 2)", "lines-per-page"},
        {"chapter/message_3.plist", "line 15 (page 3)", "required-key"},
        {"chapter/message_3.plist", "page 3", "page-consistent"},
        {"chapter/message_3.plist", "line 26 (the last line)", "last-break"},
        {"chapter/message_3.plist", "file", "chapter-length"},
        {"chapter/script_3.plist", "file", "script-entries"},
        {"chapter/script_3.plist", "line 7 (page 1)", "known-value"},  // bg 99
        {"chapter/script_3.plist", "line 7 (page 1)", "known-value"},  // se 112
        {"chapter/script_3.plist", "line 9 (page 2)", "known-value"},  // chara 9
        {"chapter/script_3.plist", "line 13 (page 4)", "known-value"}, // bgm 14 on pages 4 to 7
        {"chapter/script_3.plist", "line 15 (page 5)", "known-value"},
        {"chapter/script_3.plist", "line 16 (page 6)", "known-value"},
        {"chapter/script_3.plist", "line 17 (page 7)", "known-value"},
        {"chapter/script_3.plist", "line 11 (page 3)", "face-without-chara"},
        {"chapter/script_3.plist", "line 13 (page 4)", "page-label"},
        {"chapter/script_3.plist", "page 6", "branch-ends"},
        {"chapter/script_3.plist", "page 5", "branch-ends"},
        {"chapter/meiso_3.plist", "page 0", "decision-pages"},
        {"chapter/meiso_3.plist", "line 8 (page 1)", "line-bytes"},
        {"chapter/meiso_3.plist", "line 10 (page 2)", "known-value"},
        {"chapter/meiso_3.plist", "line 12 (the last line)", "last-break"},
        {"chapter/choices.plist", "line 7 (entry 1)", "choice-rewards"},
        {"chapter/choices.plist", "line 9 (entry 3)", "required-key"},
        {"chapter/choices.plist", "chapter 3", "choice-rewards"},
    };
    std::vector<ContentFault> unexplained = checker.faults();
    for (const Expected& e : expected) {
        auto it = std::find_if(unexplained.begin(), unexplained.end(), [&](const ContentFault& f) {
            return f.file == e.file && f.entry == e.entry && f.rule == e.rule;
        });
        EXPECT_NE(it, unexplained.end())
            << "not reported: " << e.file << ": " << e.entry << ": [" << e.rule << "]\n"
            << "reported:\n"
            << checker.report();
        if (it != unexplained.end())
            unexplained.erase(it);
    }
    EXPECT_TRUE(unexplained.empty()) << "reported beyond the fixture's faults:\n" << describe(unexplained);
    for (const ContentFault& f : checker.faultsOf("line-bytes"))
        EXPECT_EQ(f.entry.find("(page 0)"), std::string::npos) << "a line of exactly 60 bytes is allowed";
}

TEST(ContentChecker, ReportsAMissingFileWithoutStopping) {
    ContentChecker checker(std::string(SORAHAMI_CONTENT_FIXTURES) + "/broken_chapter_3");
    checker.checkChapter(4);
    checker.checkDialogue(4);
    // The exact count also guards the indexes 0 and 2 below. Faults are expected in the order of
    // the calls, with the chapter's message file first and the dialogue last.
    ASSERT_EQ(checker.faultsOf("file").size(), 3u) << checker.report();
    EXPECT_EQ(checker.faultsOf("file")[0].file, "chapter/message_4.plist");
    EXPECT_EQ(checker.faultsOf("file")[2].file, "chapter/meiso_4.plist");
}

// Chapter 9's verse page, chapter 11's join page, the picture texts and the staging coverage,
// each broken in a small fixture (see the comments in its files).
TEST(ContentChecker, NamesBrokenVerseJoinPictureTextsAndCoverage) {
    ContentChecker checker(std::string(SORAHAMI_CONTENT_FIXTURES) + "/broken_verse_and_join");
    checker.checkChapter(9);
    checker.checkChapter(11);
    checker.checkPictureTexts();
    checker.checkStagingCoverage();

    struct Expected {
        const char* rule;
        const char* entry;
        const char* detailPart;
    };
    // Several rows share rule and entry, such as the three for verse-page on page 11, so a
    // fragment of the detail tells them apart.
    const Expected expected[] = {
        {"verse-page", "page 11", "a character is shown"},
        {"verse-page", "page 11", "one background"},
        {"verse-page", "page 11", "ordinary pages"},
        {"join-last", "page 10", "not the last page"},
        {"join-last", "page 10", "would be staged"},
        {"picture-texts", "characters", "named 執着"},
        {"picture-texts", "thoughtWords[0][0]", "1 to 4 characters"},
        {"picture-texts", "chapterTitles", "twelve entries"},
        {"coverage", "file", "river loop"},
        {"coverage", "story", "bgm 20 is never used"},
        {"coverage", "story", "production 9 is never used"},
        {"coverage", "story", "no waittime"},
    };
    // Unlike the broken-chapter test, nothing is struck out here: faults beyond the table are
    // tolerated, apart from the two branch rules checked at the end.
    for (const Expected& e : expected) {
        const std::vector<ContentFault> found = checker.faultsOf(e.rule);
        const bool named = std::any_of(found.begin(), found.end(), [&](const ContentFault& f) {
            return f.entry == e.entry && f.detail.find(e.detailPart) != std::string::npos;
        });
        EXPECT_TRUE(named) << "not reported: [" << e.rule << "] " << e.entry << " \"" << e.detailPart
                           << "\"\nreported:\n"
                           << checker.report();
    }
    // Chapter 9's own branch is well formed; only the verse rule objects to it.
    EXPECT_TRUE(checker.faultsOf("branch-layout").empty()) << checker.report();
    // faultsOf selects by rule alone, so chapter 11's branch must pass here as well.
    EXPECT_TRUE(checker.faultsOf("branch-ends").empty()) << checker.report();
}

namespace {

// A scratch tree of the shipped chapters with one file replaced; removed with the test.
struct TreeWithFile {
    std::filesystem::path root;
    TreeWithFile(const std::string& file, const std::string& text) {
        char pattern[] = "/tmp/sorahami-content-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::copy(std::string(SORAHAMI_RESOURCES) + "/chapter", root / "chapter",
                              std::filesystem::copy_options::recursive);
        std::ofstream(root / "chapter" / file, std::ios::trunc) << text;
    }
    ~TreeWithFile() { std::filesystem::remove_all(root); }
};

std::string plistArrayOf(const std::string& entry, int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    for (int i = 0; i < count; ++i)
        xml += entry + "\n";
    return xml + "</array>\n</plist>\n";
}

} // namespace

// A file the game could never hold is refused before it is read (bytes) or once read (entries, keys),
// under its own rule, and the checks go on with the other files.
TEST(ContentChecker, RefusesFilesBeyondTheBoundsOfAContentFile) {
    std::string manyKeys = "<dict>";
    for (int k = 0; k < 33; ++k)
        manyKeys += "<key>k" + std::to_string(k) + "</key><integer>0</integer>";
    manyKeys += "</dict>";
    const std::string line =
        "<dict><key>message</key><string>x</string><key>speaker</key><integer>0</integer>"
        "<key>break</key><integer>1</integer></dict>";
    struct Case {
        std::string text;
        std::string detail;
    };
    const Case cases[] = {
        {plistArrayOf(line, 5000) + std::string(200000, ' '), "bytes; the file is not read (at most 524288)"},
        {plistArrayOf("<dict/>", 1001), "1001 entries (at most 1000)"},
        {plistArrayOf(manyKeys, 1), "33 keys in one entry (at most 32)"},
    };
    for (const Case& c : cases) {
        TreeWithFile tree("meiso_4.plist", c.text);
        ContentChecker checker(tree.root);
        checker.checkDialogue(4);
        checker.checkDialogue(5);
        const std::vector<ContentFault> bounds = checker.faultsOf("file-bounds");
        ASSERT_EQ(bounds.size(), 1u) << checker.report();
        EXPECT_EQ(bounds[0].file, "chapter/meiso_4.plist");
        EXPECT_NE(bounds[0].detail.find(c.detail), std::string::npos) << bounds[0].detail;
        EXPECT_EQ(checker.faults().size(), 1u) << "nothing else, and meiso_5 is clean:\n" << checker.report();
    }
}

// An integer beyond what the game reads is named with its own value, not a wrapped one.
TEST(ContentChecker, NamesIntegersBeyondTheGamesRangeAsWritten) {
    for (const char* value : {"-2147483649", "2147483648", "9223372036854775807"}) {
        TreeWithFile tree("meiso_6.plist",
                          plistArrayOf("<dict><key>message</key><string>x</string><key>chara</key><integer>" +
                                           std::string(value) +
                                           "</integer><key>speaker</key><integer>0</integer><key>break</key>"
                                           "<integer>1</integer></dict>",
                                       1));
        ContentChecker checker(tree.root);
        checker.checkDialogue(6);
        bool named = false;
        for (const ContentFault& f : checker.faultsOf("known-value"))
            named = named || f.detail.find(std::string("\"chara\" is ") + value + ",") != std::string::npos;
        EXPECT_TRUE(named) << value << "\n" << checker.report();
    }
}

// The common faults carry a hint of what to write instead, naming the file's lines.
TEST(ContentChecker, CommonFaultsCarryAHintOfWhatToWrite) {
    const auto entry = [](const std::string& keys) { return "<dict>" + keys + "</dict>"; };
    const std::string text = "<key>message</key><string>x</string>";
    const std::string lines =
        entry(text + "<key>chara</key><integer>0</integer><key>speker</key><integer>0</integer>"
                     "<key>break</key><integer>1</integer>") +
        "\n" +
        entry(text + "<key>chara</key><integer>45</integer><key>speaker</key><integer>0</integer>"
                     "<key>break</key><integer>1</integer>") +
        "\n";
    std::string run;
    for (int i = 0; i < 4; ++i)
        run += entry(text +
                     "<key>chara</key><integer>0</integer><key>speaker</key><integer>0</integer>"
                     "<key>break</key><integer>" +
                     std::string(i == 3 ? "1" : "0") + "</integer>") +
               "\n";
    TreeWithFile tree("meiso_6.plist", plistArrayOf(lines + run, 1));
    ContentChecker checker(tree.root);
    checker.checkDialogue(6);
    struct Case {
        const char* rule;
        const char* entry;
        const char* hint;
    };
    // The array starts on line 3 of the file, one entry a line; the entry without a speaker makes no page.
    const Case cases[] = {
        {"required-key", "line 4 (page 0)",
         "\"speker\" (line 4) looks like a misspelling: write <key>speaker</key>"},
        {"known-value", "line 5 (page 0)",
         "write chara + 10 x face: chara 5 has faces 0 to 2, so 5, 15 or 25"},
        {"lines-per-page", "line 9 (page 1)",
         "end the page with <key>break</key><integer>1</integer> in the entry at line 8"},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const ContentFault& f : checker.faultsOf(c.rule))
            found = found || (f.entry == c.entry &&
                              f.detail.find(std::string("; hint: ") + c.hint) != std::string::npos);
        EXPECT_TRUE(found) << c.rule << " at " << c.entry << " with: " << c.hint << "\n" << checker.report();
    }
    EXPECT_TRUE(checker.faultsOf("last-break").empty()) << checker.report();
}
