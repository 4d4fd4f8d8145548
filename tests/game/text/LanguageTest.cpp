/*
 * Checks how the game picks, stores and applies its language, and that the English texts match
 * their Japanese twins. The first cases call Language's pure functions; the next ones run a
 * harness, where the stored setting decides the search paths, the notices, the picture cache and
 * which story file is read. The rule cases build small plists in memory and compare the described
 * faults word for word. The last cases compare the table in code with itself and with the picture
 * texts on disk. Language, DataManager and the caches are shared by the process, so a case sets
 * the state it relies on before it loads anything.
 */
#include "text/Language.h"

#include "Harness.h"
#include "app/DataManager.h"
#include "content/TranslationRules.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Plist.h"
#include "engine/Ref.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "front/OptionScene.h"
#include "meditation/TextLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Ends in a slash, so that a data set's name can be added directly, as in "english_twin" below.
const std::string kStoryData = std::string(SORAHAMI_TEST_DATA) + "/story/";

// The system language is process-wide: every case that sets one gives it back.
struct SystemLanguage {
    // Takes effect for the guard's lifetime. Create it before the harness, so that the language is
    // in place when the first start reads it, and is given back only after the harness has gone.
    explicit SystemLanguage(const std::string& name) { Language::setSystemLanguage(name); }
    // Runs on an early return from a failed ASSERT too. It goes back to the test run's own
    // language from the environment, not to the one in force before, so nested guards would not
    // restore each other.
    ~SystemLanguage() {
        const char* tests = std::getenv("SORAHAMI_TEST_LANGUAGE");
        // getenv gives null when the variable is not set, and a string must not be made from null.
        Language::setSystemLanguage(tests ? tests : "");
    }
};

TEST(LanguageTest, FirstStartFollowsTheSystemLanguage) {
    struct Case {
        const char* system;
        GameLanguage expected;
    };
    // Only the language code counts, whatever follows it: a region, an encoding or a modifier. The
    // code has to be exactly "ja"; "jam" starts with the same letters and is English. The names C
    // and POSIX, which say nothing of a language, start in Japanese.
    const Case cases[] = {
        {"ja_JP.UTF-8", GameLanguage::Japanese}, {"ja", GameLanguage::Japanese},
        {"ja-JP", GameLanguage::Japanese},       {"", GameLanguage::Japanese},
        {"C", GameLanguage::Japanese},           {"C.UTF-8", GameLanguage::Japanese},
        {"POSIX", GameLanguage::Japanese},       {"en_US.UTF-8", GameLanguage::English},
        {"en-GB", GameLanguage::English},        {"fr_FR@euro", GameLanguage::English},
        {"jam", GameLanguage::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Language::defaultFor(c.system), c.expected) << '"' << c.system << '"';
    }
}

TEST(LanguageTest, EnglishTriesTheLanguageFolderOfEachSetFirst) {
    using Paths = std::vector<std::string>;
    // Each set keeps its own folder as the fallback behind its language folder, so a picture
    // without an English version is still found.
    EXPECT_EQ(Language::searchPaths({"resources-large"}, GameLanguage::English),
              (Paths{"resources-large/en", "resources-large"}));
    // Going back to Japanese takes the language folder out again, and a slash at the end makes no
    // difference: both entries come down to one path.
    EXPECT_EQ(Language::searchPaths({"resources-large/en/", "resources-large/"}, GameLanguage::Japanese),
              (Paths{"resources-large"}));
    EXPECT_EQ(Language::searchPaths({"/a/en", "/a", "/b"}, GameLanguage::English),
              (Paths{"/a/en", "/a", "/b/en", "/b"}))
        << "switching twice does not stack folders";
    EXPECT_EQ(Language::searchPaths({""}, GameLanguage::English), (Paths{"en", ""}));
}

#ifdef SORAHAMI_ASSET_DIR
// The setting is saved with the options: it outlives a restart, and the data reset brings back what
// a first start picks.
TEST(LanguageTest, SettingSurvivesARestartAndTheDataResetRestoresTheFirstStartChoice) {
    // German stands for any system that is not Japanese, so a first start has to pick English.
    SystemLanguage system("de_DE.UTF-8");
    harness::Harness::Options options;
    options.searchPaths = {"resources-large"};
    options.resourceRoot = SORAHAMI_ASSET_DIR;
    harness::Harness h(options);
    const std::string kPicture = "option_icon_name.png";
    DataManager* data = DataManager::sharedDataManager();
    // With a fresh store this is a first start: it picks the language and applies it to the search
    // paths and the notices.
    data->firstPlayProcess();
    EXPECT_EQ(Language::current(), GameLanguage::English);
    EXPECT_EQ(FileUtils::instance().searchPaths(),
              (std::vector<std::string>{"resources-large/en/", "resources-large/"}));
    EXPECT_EQ(Store::playerNotices().title, "Cannot Save");

    // The choice goes against the system language on purpose. After the store is opened again, the
    // next start must read Japanese from it and not choose English a second time.
    Language::set(GameLanguage::Japanese);
    h.reopenStore();
    data->firstPlayProcess();
    // The store holds the language as a number, 0 for Japanese and, after the reset below, 1 for
    // English.
    EXPECT_EQ(h.store().getInt(Language::StoreKey), 0);
    EXPECT_EQ(Language::current(), GameLanguage::Japanese) << "a later start keeps the player's choice";
    EXPECT_EQ(FileUtils::instance().searchPaths(), std::vector<std::string>{"resources-large/"});
    EXPECT_EQ(Store::playerNotices().title, "保存できません");

    // Puts a picture in the cache to see when it is dropped. English and Japanese pictures share
    // their names, so a cached one would go on being shown after a switch.
    TextureCache::instance().addImage(kPicture);
    ASSERT_NE(TextureCache::instance().textureForName(kPicture), nullptr);
    // A start that leaves the language as it is must keep the cache; only a change of language
    // empties it.
    data->firstPlayProcess();
    EXPECT_NE(TextureCache::instance().textureForName(kPicture), nullptr) << "a start in the same language";
    // The reset drops the player's Japanese and chooses as a first start does; the system is still
    // German, so English comes back and is saved.
    data->resetAllData();
    h.reopenStore();
    EXPECT_EQ(h.store().getInt(Language::StoreKey), 1);
    EXPECT_EQ(Language::current(), GameLanguage::English);
    EXPECT_EQ(TextureCache::instance().textureForName(kPicture), nullptr)
        << "the reset brought English back: the cached Japanese pictures went";

    // A number that names no language reads as Japanese and is logged with its value. The system
    // is still German here, so this fallback is a fixed one and not the first start's choice.
    h.store().setInt(Language::StoreKey, 7);
    EXPECT_EQ(Language::current(), GameLanguage::Japanese);
    EXPECT_TRUE(h.logged("\"Language\" 7"));
}
#endif

// Creates the story without running it, which is enough to read its texts. Chapter and replay mode
// are set first, as the story takes its chapter from them. The RefPtr holds the scene, since no
// director does.
RefPtr<AdvScene> loadStory(int chapter) {
    DataManager* data = DataManager::sharedDataManager();
    data->m_CurrentChapter = chapter;
    data->m_ReplayMode = false;
    return RefPtr<AdvScene>(AdvScene::create());
}

// The English twin is read page for page; one whose pages differ is refused for the Japanese file,
// so that a saved page means the same page in both languages.
TEST(LanguageTest, StoryAndDialogueReadTheirEnglishTwinsWhenTheirPagesMatch) {
    harness::Harness::Options options;
    // Points the game at a small set of test files, so the expected words do not change with the
    // real story.
    options.searchPaths = {kStoryData + "english_twin"};
    harness::Harness h(options);
    DataManager::sharedDataManager()->firstPlayProcess();
    // Set after the first start, which picks by the system language, so the case reads English on
    // any machine.
    Language::set(GameLanguage::English);

    RefPtr<AdvScene> matching = loadStory(0);
    ASSERT_TRUE(matching);
    EXPECT_TRUE(h.asserts().empty()) << h.asserts().front().message;
    // The page's entries flow into the window's width: joined by a space, broken where the width ends.
    EXPECT_EQ(matching->text(0, 0), "The first line. A second line, longer than");
    // The rest of the flowed page: "than" closed the first line and "sixty" opens this one, with
    // the space at the break dropped.
    EXPECT_EQ(matching->text(0, 1), "sixty bytes of any Japanese line.");
    EXPECT_EQ(matching->text(0, 2), "");
    // Reads the value from the page data that the story just loaded, so it has to come before the
    // next story is loaded.
    EXPECT_EQ(AdvScene::pageValue(1, AdvScene::Speaker), 7);

    // In chapter 1 the English page 0 has three lines and the Japanese one two. The whole file is
    // refused, not just the page, and the story opens in Japanese with one report.
    RefPtr<AdvScene> moved = loadStory(1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->text(0, 0), "一行目");
    EXPECT_EQ(moved->endPageNum(), 1);
    ASSERT_FALSE(h.asserts().empty());
    const std::string& report = h.asserts().front().message;
    // The report has to name the English file with its first fault, and further on the Japanese
    // file that takes its place.
    EXPECT_NE(report.find("chapter/en/message_1.plist: page 0: 3 lines, the Japanese page has 2"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("chapter/message_1.plist, which is shown instead"), std::string::npos) << report;

    // Clears the report about chapter 1, so that the check for no reports further down speaks for
    // the dialogue alone.
    clearAssertReports();
    DataManager::sharedDataManager()->m_CurrentChapter = 2;
    RefPtr<TextLayer> dialogue(TextLayer::create());
    ASSERT_TRUE(dialogue);
    // The dialogue's pages are flowed in the same way as the story's, though another class reads
    // them.
    EXPECT_EQ(dialogue->message(0, 0), "Well now, sit down here and let us breathe");
    EXPECT_EQ(dialogue->message(0, 1), "together for a while. Slowly.") << "64 bytes, whole, flowed";
    EXPECT_EQ(dialogue->speaker(1), 2);
    EXPECT_TRUE(h.asserts().empty());

    // The same chapter 0 now comes from the Japanese file: the language is looked at on each load,
    // and nothing of the English one is kept.
    Language::set(GameLanguage::Japanese);
    EXPECT_EQ(loadStory(0)->text(0, 0), "一行目");
}

// Auto-advance waits for what a page says, not for its bytes: an English line counts its letters
// in threes, a Japanese one every character.
TEST(LanguageTest, AutoAdvanceCountsEnglishLettersInThrees) {
    struct Case {
        const char* text;
        GameLanguage language;
        int characters;
    };
    // The English counts fit the text's UTF-8 bytes divided by three and rounded up. "Well now."
    // has 9 and gives 3, "Saran" with its dash has 5 + 3 = 8 and gives 3, and "Sit." has 4 and
    // gives 2. In Japanese each character counts once, whatever its length: "OKです!" is 9 bytes but
    // 5 characters.
    const Case cases[] = {
        {"あいう", GameLanguage::Japanese, 3},   {"OKです!", GameLanguage::Japanese, 5},
        {"Well now.", GameLanguage::English, 3}, {"Saran\u2014", GameLanguage::English, 3},
        {"Sit.", GameLanguage::English, 2},      {"", GameLanguage::English, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdvScene::readingCharacters(c.text, c.language), c.characters) << c.text;
    }
}

// A Japanese file of two pages, and English variants of it, each with the fault it names.
PlistValue lines(const std::vector<std::vector<std::pair<std::string, int64_t>>>& entries) {
    // Builds a story file from key and number pairs, one dictionary per entry. For "message" the
    // number only says whether there are words; every other key keeps its number as an integer, so
    // a case can leave a key out or add one of its own.
    PlistValue root = PlistValue::makeArray();
    for (const auto& keys : entries) {
        PlistValue line = PlistValue::makeDict();
        for (const auto& [key, value] : keys) {
            if (key == "message") {
                line.insert(key, PlistValue::makeString(value == 0 ? "" : "A line of words."));
            } else {
                line.insert(key, PlistValue::makeInteger(value));
            }
        }
        root.append(std::move(line));
    }
    return root;
}

TEST(LanguageTest, StructureRuleComparesEveryPageWithItsJapaneseTwin) {
    using Line = std::vector<std::pair<std::string, int64_t>>;
    // A line with words, which leaves a case only the speaker and the break to vary.
    const auto line = [](int64_t speaker, int64_t breakValue) {
        return Line{{"message", 1}, {"speaker", speaker}, {"break", breakValue}};
    };
    // A break of 1 closes a page. The breaks 0, 1, 1 therefore make two pages: page 0 with two
    // lines, by speakers 2 and 3, and page 1 with one line.
    const PlistValue japanese = lines({line(2, 0), line(3, 1), line(2, 1)});
    struct Case {
        const char* name;
        PlistValue english;
        const char* fault; // the one fault; null: none
    };
    // Each case changes one thing. Moving a break turns 0, 1, 1 into 1, 0, 1, so page 0 has one
    // line and page 1 two. Once a page's line count differs, the lines no longer pair up, and the
    // comparison stops there with a single fault instead of one for every line after it.
    const Case cases[] = {
        {"the same pages", lines({line(2, 0), line(3, 1), line(2, 1)}), nullptr},
        {"an empty line stays a line",
         lines({{{"message", 0}, {"speaker", 2}, {"break", 0}}, line(3, 1), line(2, 1)}), nullptr},
        {"another speaker", lines({line(2, 0), line(4, 1), line(2, 1)}),
         "page 0, line 1 (entry 1): \"speaker\" is 4, the Japanese line has 3"},
        {"a break moved", lines({line(2, 1), line(3, 0), line(2, 1)}),
         "page 0: 1 line, the Japanese page has 2 lines; the pages after it are not compared"},
        {"a page missing", lines({line(2, 0), line(3, 1)}), "file: 1 page, the Japanese file has 2 pages"},
        {"a line added", lines({line(2, 0), line(3, 1), line(2, 0), line(2, 1)}),
         "page 1: 2 lines, the Japanese page has 1 line; the pages after it are not compared"},
        {"a key left out", lines({line(2, 0), Line{{"message", 1}, {"break", 1}}, line(2, 1)}),
         "page 0, line 1 (entry 1): lacks \"speaker\" (3 in Japanese)"},
        {"a key of its own",
         lines({line(2, 0), Line{{"message", 1}, {"speaker", 3}, {"break", 1}, {"chara", 1}}, line(2, 1)}),
         "page 0, line 1 (entry 1): has \"chara\", which the Japanese line does not"},
        {"no message", lines({line(2, 0), Line{{"speaker", 3}, {"break", 1}}, line(2, 1)}),
         "page 0, line 1 (entry 1): lacks \"message\""},
        {"not an array", PlistValue::makeDict(), "root: the root is not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto faults = TranslationRules::structureFaults(c.english, japanese);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << TranslationRules::describe(faults.front());
            continue;
        }
        // Exactly one fault: a second would mean that one mistake is reported again as a follow-up
        // further on.
        ASSERT_EQ(faults.size(), 1u) << TranslationRules::describe(faults.back());
        // Compared word for word, so a change to the wording of a fault has to be made here too.
        EXPECT_EQ(TranslationRules::describe(faults[0]), c.fault);
        EXPECT_EQ(faults[0].rule, TranslationRules::StructureRule);
    }
}

TEST(LanguageTest, AnEnglishPageFlowsAsALabelOfTheWindowsWidthDrawsIt) {
    harness::Harness h;
    // Entries are joined by one space, an empty one adding nothing; the lines are the label's own.
    const std::vector<std::string> entries = {"Well now, sit with me.", "",
                                              "Breathe in slowly, and notice the breath as it goes out "
                                              "again; there is nothing else to do."};
    // The rule works on plain strings and gives back the lines, so file checks and the game can
    // share it.
    const std::vector<std::string> flowed = TranslationRules::flowPage(entries);
    // Given the rule's own font size and width, the label shows where the drawing breaks the text.
    // Were the two to disagree, a page that passed the rule could still overflow its window.
    Label* label = Label::createWithSystemFont("", "", TranslationRules::LineFontSize,
                                               {TranslationRules::LineWidthLimit, 0});
    ASSERT_NE(label, nullptr);
    label->setString("Well now, sit with me. Breathe in slowly, and notice the breath as it goes out again; "
                     "there is nothing else to do.");
    ASSERT_EQ(flowed.size(), 3u);
    // Compares the lines themselves, not just their number, so a break one word earlier or later
    // fails.
    EXPECT_EQ(flowed, label->lines());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with these words; it shows the single space between the two entries.
    EXPECT_EQ(flowed[0].rfind("Well now, sit with me. Breathe", 0), 0u) << flowed[0];
    EXPECT_TRUE(TranslationRules::flowPage({"", ""}).empty());

    // The longest run of words that still takes three lines, and one word more.
    std::string threeLines = "sit and breathe";
    // Adds three words at a time for as long as the result still takes three lines at most.
    // Measuring here, instead of writing the text out, keeps the case at the limit if the font or
    // the width changes.
    while (TranslationRules::flowPage({threeLines + " sit and breathe"}).size() <= 3) {
        threeLines += " sit and breathe";
    }
    // One more group of the same three words, the very text that ended the loop, so it is known to
    // need more than three lines.
    const std::string fourLines = threeLines + " sit and breathe";
    struct Case {
        const char* name;
        std::string text;
        const char* fault; // a piece of the detail, or null
    };
    // The last word has sixty letters and no space, so no break can make it fit; it has a fault of
    // its own and is not counted as too many lines.
    const Case cases[] = {
        {"three lines fit", threeLines, nullptr},
        {"four lines", fourLines, "4 lines at 26 px inside 520 px (at most 3)"},
        {"a word wider than the window", std::string(60, 'W'), "a word too long to break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.text;
        // A file of one entry that closes its page, so all the text belongs to page 0.
        PlistValue file = PlistValue::makeArray();
        PlistValue entry = PlistValue::makeDict();
        entry.insert("message", PlistValue::makeString(text));
        entry.insert("break", PlistValue::makeInteger(1));
        file.append(std::move(entry));
        const auto faults = TranslationRules::pageLineFaults(file);
        // The fitting text must also take exactly three lines; a shorter one would pass without
        // testing the limit.
        if (!c.fault) {
            EXPECT_EQ(TranslationRules::flowPage({text}).size(), 3u);
            EXPECT_TRUE(faults.empty()) << TranslationRules::describe(faults.front());
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].rule, TranslationRules::PageLinesRule);
        EXPECT_EQ(faults[0].entry, "page 0");
        // Only a piece of the detail is looked for, so the rest of its wording is free to change.
        EXPECT_NE(faults[0].detail.find(c.fault), std::string::npos) << faults[0].detail;
    }
}

// Every text of the English table is there, in ASCII and the marks of English typography (no
// Japanese left behind, no straight quote), and differs from its Japanese twin.
TEST(LanguageTest, EveryTextInCodeHasItsEnglish) {
    // Treats the table as a row of text pointers, so a text added to it is checked without a
    // change here. The assertion below stops the build if a member of another size breaks this
    // count.
    constexpr size_t count = sizeof(UiTextTable) / sizeof(const char*);
    static_assert(sizeof(UiTextTable) == count * sizeof(const char*), "the table holds only texts");
    std::array<const char*, count> english{};
    std::array<const char*, count> japanese{};
    // Copies the pointers, not the texts, which stay in the table. A copy gives an array that can
    // be indexed without reading the struct through another type.
    std::memcpy(english.data(), &UiText::table(GameLanguage::English), sizeof(UiTextTable));
    std::memcpy(japanese.data(), &UiText::table(GameLanguage::Japanese), sizeof(UiTextTable));
    for (size_t i = 0; i < count; ++i) {
        // A member left out of an aggregate's initialiser is null, so this finds a text added to
        // the table but not given in one of the languages.
        ASSERT_NE(english[i], nullptr) << "text " << i;
        ASSERT_NE(japanese[i], nullptr) << "text " << i;
        const std::string text = english[i];
        // A book by its own author has no role in English ("Hajime Nakamura"), "著" in Japanese.
        const bool mayBeEmpty = i == offsetof(UiTextTable, authorRole) / sizeof(const char*);
        // The exception is found by its place: the member's offset divided by the size of a
        // pointer. With pointers of 8 bytes, a member 16 bytes in is text 2.
        EXPECT_TRUE(!text.empty() || mayBeEmpty) << "text " << i;
        // Works on a copy, where each permitted mark, several bytes long in UTF-8, becomes one
        // "~". The next loop can then look at single bytes, and anything left outside ASCII is a
        // fault. The replacement holds no mark, so the search comes to an end.
        std::string plain = text;
        for (const char* mark : {"“", "”", "‘", "’", "…", "—", "–"}) {
            for (size_t at = plain.find(mark); at != std::string::npos; at = plain.find(mark)) {
                plain.replace(at, std::strlen(mark), "~");
            }
        }
        // Line breaks are allowed, straight quotes are not. A leftover byte of a longer character
        // fails whether char is signed or not: it is either negative, below 0x20, or at least
        // 0x80.
        for (char c : plain) {
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F && c != '"' && c != '\''))
                << "text " << i << ": " << text;
        }
        // The language entry reads "Language" in both, as its picture does: a player who cannot read the
        // game's language still finds it.
        const bool sameInBoth =
            i == offsetof(UiTextTable, optionName) / sizeof(const char*) + OptionScene::LanguageEntry;
        // The one exempt text is an element of the option names: the array's first index plus the
        // entry's place in it. Anything else that is equal in both was most likely never
        // translated.
        if (!text.empty() && !sameInBoth) {
            EXPECT_STRNE(english[i], japanese[i]) << "text " << i;
        }
    }
}

// The chapter select names the chapters in code; the title cards show them from the texts files.
// Both say the same in each language.
TEST(LanguageTest, ChapterSelectNamesMatchTheTitleCardsTexts) {
    for (const GameLanguage language : {GameLanguage::Japanese, GameLanguage::English}) {
        // The English file has the same name in the language folder, as the game finds it through
        // its search paths.
        const std::string file = std::string(SORAHAMI_RESOURCES) +
                                 (language == GameLanguage::English ? "/en" : "") + "/picture_texts.plist";
        SCOPED_TRACE(file);
        const PlistLoad texts = loadPlistFile(file);
        ASSERT_TRUE(texts) << texts.error;
        const PlistValue* titles = texts.root->find("chapterTitles");
        ASSERT_TRUE(titles && titles->isArray());
        // The loop below indexes the table's arrays by the file's length, so the length is fixed
        // first.
        ASSERT_EQ(titles->size(), 12u);
        const UiTextTable& table = UiText::table(language);
        for (size_t i = 0; i < titles->size(); ++i) {
            char title[64];
            // The table's title is a printf format that is given the chapter's number: "Chapter
            // %d" with 3 would give "Chapter 3", and a title without a number ignores it. A title
            // longer than 63 bytes is cut here, and then no longer equals the file's.
            std::snprintf(title, sizeof title, table.chapterTitle[i], static_cast<int>(i));
            EXPECT_EQ(titles->at(i)->find("title")->string(), title) << i;
            EXPECT_EQ(titles->at(i)->find("subtitle")->string(), table.chapterSubtitle[i]) << i;
        }
    }
}

// A voice says the question's answers and the book's thoughts as their pictures show them: the
// table's words are the picture texts' own.
TEST(LanguageTest, SpokenAnswersAndThoughtsMatchThePicturesTexts) {
    for (const GameLanguage language : {GameLanguage::Japanese, GameLanguage::English}) {
        const std::string file = std::string(SORAHAMI_RESOURCES) +
                                 (language == GameLanguage::English ? "/en" : "") + "/picture_texts.plist";
        SCOPED_TRACE(file);
        const PlistLoad texts = loadPlistFile(file);
        ASSERT_TRUE(texts) << texts.error;
        const UiTextTable& table = UiText::table(language);
        const PlistValue* choices = texts.root->find("choices");
        ASSERT_TRUE(choices && choices->isDict());
        // Starts at chapter 1, so the table's element 0 is not compared. The end comes from the
        // array's size, so a chapter added to the table needs its answers in the file as well. The
        // file's keys are the chapter numbers written as text.
        for (int chapter = 1; chapter < static_cast<int>(std::size(table.choiceAnswer)); ++chapter) {
            const PlistValue* choice = choices->find(std::to_string(chapter));
            ASSERT_TRUE(choice && choice->find("yes") && choice->find("no")) << "chapter " << chapter;
            EXPECT_EQ(choice->find("yes")->string(), table.choiceAnswer[chapter][0]) << chapter;
            EXPECT_EQ(choice->find("no")->string(), table.choiceAnswer[chapter][1]) << chapter;
        }
        // The book's page 0 is Mara's thoughts, the last family of the list; pages 1-4 the others.
        const PlistValue* words = texts.root->find("thoughtWords");
        ASSERT_TRUE(words && words->isArray());
        // Five families of four words each match the table's words one to one; the indices below
        // rely on it.
        ASSERT_EQ(words->size(), 5u);
        for (size_t page = 0; page < 5; ++page) {
            // Turns the book's order into the file's: page 0 takes family 4, page 1 family 0 and
            // page 4 family 3.
            const PlistValue* family = words->at(page == 0 ? 4 : page - 1);
            ASSERT_TRUE(family && family->isArray() && family->size() == 4u) << page;
            for (size_t i = 0; i < 4; ++i) {
                // The table keeps the words in one flat list in the book's order, four to a page:
                // word 3 of page 2 is at 4 * 2 + 3 = 11.
                EXPECT_EQ(family->at(i)->string(), table.bookWord[4 * page + i]) << page << " " << i;
            }
        }
    }
}

} // namespace
