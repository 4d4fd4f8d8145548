/*
 * Checks the game's content against a table of named rules and gathers the breaches as faults of
 * file, entry, rule and detail instead of stopping at the first bad file. checkEverything() drives
 * it: Japanese messages are grouped into pages, the scripts lay their staging over those pages by
 * index, and the result is kept by chapter. The checks of choices, picture texts and staging
 * coverage read these kept pages, so they have to run afterwards. English files are optional and
 * are compared with their Japanese twins. report() turns the gathered faults into text, looking up
 * each rule by its name.
 */
#include "content/ContentChecker.h"

#include "content/EnglishRules.h"
#include "content/TranslationRules.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>

namespace {

// The rules, by the name that failure messages use. Resources/README explains them to writers.
struct Rule {
    // Faults carry this name as plain text, and ruleText() finds the row by comparing it. Renaming
    // a rule here means renaming it at the fault() calls that use it as well.
    const char* name;
    const char* says;
};

constexpr Rule kRules[] = {
    {"file", "the file exists and is an XML property list with the expected root"},
    {"file-bounds", "a file holds at most 512 KiB, 1000 entries and 32 keys an entry"},
    {"required-key", "every entry has its required keys, with the right types"},
    {"line-bytes", "a text line holds at most 60 bytes (20 full-width characters)"},
    {"lines-per-page", "a page holds one to three lines"},
    {"last-break", "the file ends with a line that ends its page"},
    {"page-limit", "the loader holds at most 150 story pages or 30 dialogue pages"},
    {"chapter-length", "a story chapter has 20 to 80 pages"},
    {"script-entries", "the script has exactly one entry per page"},
    {"page-label", "a script entry's \"page\" is its own index"},
    {"page-consistent", "speaker (and a dialogue's chara) is the same on every line of a page"},
    {"known-value", "every staging value is one the game knows"},
    {"face-without-chara", "a page without a character has face 0"},
    {"branch-layout", "at most one choice: ordinary pages, then yes (1), no (2), the join (3)"},
    {"branch-ends", "the question page and both branch ends show the same face and music"},
    {"join-last", "chapter 11 has a choice whose join page is the last page, staging nothing new"},
    {"verse-page", "chapter 9 page 11 is an ordinary page between pages without a character"},
    {"decision-pages", "the dialogue pages the meditation scene turns to exist and fit"},
    {"choice-rewards", "a chapter with a choice has two rewards of 1 to 3 pens; others have none"},
    {"picture-texts", "Resources/picture_texts.plist holds what the pictures show"},
    {"coverage", "the story as a whole uses every staging value the scene offers"},
    {TranslationRules::StructureRule,
     "an English file has its Japanese twin's pages, lines and keys; only \"message\" differs"},
    {TranslationRules::PageLinesRule,
     "an English page, its lines joined and wrapped in the talk window (520 px at 26 px in the game's "
     "font), takes at most 3 lines"},
    {EnglishRules::TypographyRule,
     "English text uses typographic quotes and apostrophes, the ellipsis … and real dashes, and no Japanese"},
    {EnglishRules::GlossaryRule, "English text writes each term of the glossary in its one English form"},
    {EnglishRules::UiTextRule, "every text that code shows has its English"},
    {EnglishRules::UiBoxRule, "a text that code shows fits its box, in width and height, in both languages"},
};

// A fault whose rule has no row in the table is still recorded and reported, with "(unknown rule)"
// in place of the explanation.
const char* ruleText(const std::string& name) {
    for (const Rule& rule : kRules)
        if (name == rule.name)
            return rule.says;
    return "(unknown rule)";
}

// Backgrounds "bg_%d.jpg"; bg_0 is the black mask's base picture and is not a page background.
const std::map<int, const char*> kBackgrounds = {
    {1, "town market"},     {2, "riverside at night"},   {3, "monastery gate"},
    {4, "meditation hall"}, {5, "teacher's hut"},        {6, "monastery courtyard"},
    {7, "dawn sky"},        {8, "night forest"},         {9, "charnel ground"},
    {10, "village square"}, {11, "remembered bus stop"}, {12, "funeral pyre"},
    {13, "inner darkness"}, {14, "forest road"},
};

// The cast: chara number -> number of faces (face 0 .. count - 1). Names in picture_texts.plist.
const std::map<int, int> kCastFaces = {{1, 4}, {2, 3}, {3, 3}, {4, 4}, {5, 3}, {6, 2}, {7, 2}};
constexpr int kMaraChara = 5;
constexpr int kTeacherChara = 1;

constexpr int kMessageBytes = 60;
constexpr int kLinesPerPage = 3;
// ReadPages::PagesPerChapter is 150 too, and pages past it are never marked as read, so raising
// this limit means raising that constant as well.
constexpr int kStoryPageLimit = 150;
constexpr int kDialoguePageLimit = 30;
// Both chapter limits count the pages of the file, so a chapter with a choice counts its yes pages
// and its no pages together, though one reading passes through one branch.
constexpr int kChapterMinPages = 20;
constexpr int kChapterMaxPages = 80;
constexpr int kLongestDelayFiftieths = 150;
// A zero-based index, like the script's "page" label: this is the twelfth page of chapter 9.
constexpr int kVersePage = 11;
// What one content file may hold. The longest shipped file is under 20 KiB and 450 entries of 11 keys;
// the bounds leave room for longer chapters and keep a damaged or wrong file from freezing F5.
constexpr std::uintmax_t kMostFileBytes = 512 * 1024;
// Compared with the size of the root, so for picture_texts.plist, whose root is a dict, it bounds
// the top-level keys.
constexpr std::size_t kMostEntries = 1000;
constexpr std::size_t kMostKeys = 32;

// Silence, 0, is a valid number here but is not among those checkStagingCoverage() demands. A
// number added here belongs in that list too if the story has to use it.
bool knownBgm(int bgm) {
    return (bgm >= 0 && bgm <= 13) || bgm == 20;
}
bool knownSe(int se) {
    return se == 0 || (se >= 101 && se <= 111);
}
// False for a chara outside the cast as well as for a face out of range. The dialogue check relies
// on both: picture 33 splits into chara 3 and face 3, which fails because chara 3 has faces 0 to
// 2, and picture 8 fails because there is no chara 8.
bool knownFace(int chara, int face) {
    auto it = kCastFaces.find(chara);
    return it != kCastFaces.end() && face >= 0 && face < it->second;
}

// "chara 3 has faces 0 to 2".
std::string facesOf(int chara) {
    auto it = kCastFaces.find(chara);
    return it == kCastFaces.end()
               ? "chara " + std::to_string(chara) + " is not in the cast"
               : "chara " + std::to_string(chara) + " has faces 0 to " + std::to_string(it->second - 1);
}

// A dialogue's pictures of one cast member: "3, 13 or 23".
std::string picturesOf(int chara) {
    auto it = kCastFaces.find(chara);
    std::string list;
    // The separator is chosen before each number: none for the first, " or " before the last, a
    // comma otherwise. Chara 3 has three faces, giving 3, then ", 13", then " or 23". The iterator
    // is tested first in the loop condition, so a chara outside the cast gives an empty list
    // instead of reading past the map's end.
    for (int face = 0; it != kCastFaces.end() && face < it->second; ++face)
        list += (face == 0 ? "" : face + 1 == it->second ? " or " : ", ") + std::to_string(chara + 10 * face);
    return list;
}

// Where a page that runs on should have ended: the line before, which lacks break 1.
std::string breakHint(const engine::PlistValue* line) {
    // A null line, or one without a line number because it was not read from text, gets the vaguer
    // wording.
    const std::string where = line && line->line() > 0 ? "the entry at line " + std::to_string(line->line())
                                                       : "the page's last entry";
    return "; hint: end the page with <key>break</key><integer>1</integer> in " + where;
}

// Counts UTF-8 characters by leaving out continuation bytes, which have the form 10xxxxxx: 執着 is
// six bytes, two of them lead bytes, so the result is 2. Limits on what fits a picture or a button
// use this count, while the limit on message lines counts bytes.
std::size_t codePoints(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The pattern has to contain "%d": without it find() returns npos and replace() throws.
// "script_%d.plist" with chapter 9 gives "chapter/script_9.plist".
std::string chapterFile(const char* pattern, int chapter) {
    std::string name(pattern);
    return "chapter/" + name.replace(name.find("%d"), 2, std::to_string(chapter));
}

// An element of a file named by the line where it begins, with what it is in the file's terms (its
// page, its entry); the context alone for a value that was not read from text.
std::string lineEntry(const engine::PlistValue& element, const std::string& context) {
    return element.line() > 0 ? "line " + std::to_string(element.line()) + " (" + context + ")" : context;
}

// Every key the story, dialogue and choice files use.
const std::set<std::string_view> kKnownKeys = {
    "message",    "speaker", "break",     "flow",     "page", "bg", "chara",   "face",
    "production", "bgfade",  "charafade", "waittime", "bgm",  "se", "chapter", "feather"};

// Levenshtein distance in a single row: after round i, row[j] is the cost of turning the first i
// bytes of a into the first j bytes of b. "speker" is 1 away from "speaker" (one insertion).
// Swapped neighbours cost 2, since they count as two replacements: "braek" is 2 away from "break".
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous round's value here. It has to be saved before the
            // next line overwrites it, because the next column needs it as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// For a key that is missing: the entry's key that is no known key and is written almost like it.
std::string misspeltKeyHint(const engine::PlistValue& dict, std::string_view missing) {
    // Short keys get one edit, as two could replace a two-letter key whole: an unknown "id" would
    // then be offered as a misspelling of "bg".
    const std::size_t most = missing.size() <= 3 ? 1 : 2;
    for (const auto& [name, value] : dict.dict()) {
        // Known keys are left out first because some lie close together: when "bg" is missing, a
        // correct "bgm" in the same entry is one edit away and must not be called a misspelling.
        // The first near match in the dict's order is the one suggested.
        if (!kKnownKeys.contains(name) && editDistance(name, missing) <= most)
            return "; hint: \"" + name + "\"" +
                   (value.line() > 0 ? " (line " + std::to_string(value.line()) + ")" : "") +
                   " looks like a misspelling: write <key>" + std::string(missing) + "</key>";
    }
    return "";
}

std::string pageEntry(int page) {
    return "page " + std::to_string(page);
}

// The value under key, or one that is no dict, array, string or integer when the key is absent (or
// `dict` is no dict), so that lookups chain and every type check of an absent value fails.
const engine::PlistValue& valueAt(const engine::PlistValue& dict, std::string_view key) {
    // Static, so that the reference returned for a missing key stays valid after the call. For a
    // key that is found, the reference points into the dict and lasts no longer than the dict
    // does.
    static const engine::PlistValue absent = engine::PlistValue::makeBool(false);
    const engine::PlistValue* value = dict.find(key);
    return value ? *value : absent;
}

} // namespace

namespace {

// The reader looks a relative name up through the search paths: the resource directory is made
// absolute so that its files are the ones read, wherever the game's search paths point.
std::filesystem::path absoluteDirectory(std::filesystem::path resources) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(resources, error);
    // If the path cannot be made absolute, it is used as it was given, and problems with it show
    // up later as faults of the files.
    return error ? resources : absolute;
}

// The size of a file too large to be a content file; nullopt for one within bounds or none at all.
std::optional<std::uintmax_t> bytesBeyondBounds(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // Exactly 512 KiB (524288 bytes) is still within bounds. A size that cannot be read counts as
    // within bounds too, which leaves it to the loader to say what is wrong with the file.
    return !error && bytes > kMostFileBytes ? std::optional(bytes) : std::nullopt;
}

} // namespace

// The directory is resolved once, here, so a later change of the working directory does not move
// an absolute result.
ContentChecker::ContentChecker(std::filesystem::path resources)
    : m_Resources(absoluteDirectory(std::move(resources))) {}

// Faults pile up in the order they are found. checkEverything() does not empty the list first, so
// a second run on the same checker records the same faults again.
void ContentChecker::fault(const std::string& file, const std::string& entry, const std::string& rule,
                           const std::string& detail) {
    m_Faults.push_back({file, entry, rule, detail});
}

std::vector<ContentFault> ContentChecker::faultsOf(const std::string& rule) const {
    std::vector<ContentFault> found;
    std::copy_if(m_Faults.begin(), m_Faults.end(), std::back_inserter(found),
                 [&](const ContentFault& f) { return f.rule == rule; });
    return found;
}

// One line per fault, in the order recorded. An empty text means that no fault is recorded, which
// is also the result before a check has run.
std::string ContentChecker::report() const {
    std::ostringstream out;
    for (const ContentFault& f : m_Faults)
        out << f.file << ": " << f.entry << ": [" << f.rule << "] " << ruleText(f.rule) << ": " << f.detail
            << "\n";
    return out.str();
}

// Null means that the chapter was not checked. A checked chapter whose message file could not be
// read gives an empty list instead, because checkChapter() stores its pages in either case;
// dialoguePages() works the same way. The pointer leads into the checker's own map, and checking
// the chapter again replaces the pages behind it.
const std::vector<StoryPage>* ContentChecker::chapterPages(int chapter) const {
    auto it = m_Chapters.find(chapter);
    return it == m_Chapters.end() ? nullptr : &it->second;
}

const std::vector<DialoguePage>* ContentChecker::dialoguePages(int chapter) const {
    auto it = m_Dialogues.find(chapter);
    return it == m_Dialogues.end() ? nullptr : &it->second;
}

// Tests a file from the cheapest question to the dearest: what kind of file it is, its size, then
// parsing, the type of the root and the number of entries and keys. A file that is too large is
// therefore turned away before it is read. Each way out with nullopt has recorded a fault, so
// callers can simply return.
std::optional<engine::PlistValue> ContentChecker::loadRoot(const std::string& file,
                                                           engine::PlistValue::Type type) {
    const std::filesystem::path path = m_Resources / file;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing file passes this test and the next one, so that its fault carries the message of
    // the engine's reader.
    if (error && error != std::errc::no_such_file_or_directory) {
        fault(file, "file", "file", "cannot be looked at: " + error.message());
        return std::nullopt;
    }
    // A directory has no content to parse, and opening something like a named pipe could block the
    // check, so these are refused before the reader touches them.
    if (status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::regular) {
        fault(file, "file", "file", "is not a regular file");
        return std::nullopt;
    }
    if (const std::optional<std::uintmax_t> bytes = bytesBeyondBounds(path)) {
        fault(file, "file", "file-bounds",
              std::to_string(*bytes) + " bytes; the file is not read (at most " +
                  std::to_string(kMostFileBytes) + ")");
        return std::nullopt;
    }
    // The engine's reader, the one the game loads these files with: what it refuses, the game never sees.
    engine::PlistLoad load = engine::loadPlistFile(path.string());
    if (!load) {
        fault(file, "file", "file", load.error);
        return std::nullopt;
    }
    if (load.root->type() != type) {
        fault(file, "file", "file",
              type == engine::PlistValue::Type::Array ? "the root is not an array"
                                                      : "the root is not a dict");
        return std::nullopt;
    }
    const auto tooMany = [&](std::size_t count, std::size_t most, const std::string& what) {
        fault(file, "file", "file-bounds",
              std::to_string(count) + " " + what + " (at most " + std::to_string(most) + ")");
    };
    if (load.root->size() > kMostEntries) {
        tooMany(load.root->size(), kMostEntries, "entries");
        return std::nullopt;
    }
    // The limit on keys is for files that are lists of entries. The first entry over the limit
    // ends the loading, so one such file gives one fault.
    if (load.root->isArray()) {
        for (const engine::PlistValue& entry : load.root->array()) {
            if (entry.size() > kMostKeys) {
                tooMany(entry.size(), kMostKeys, "keys in one entry");
                return std::nullopt;
            }
        }
    }
    return std::move(load.root);
}

std::optional<engine::PlistValue> ContentChecker::loadArray(const std::string& file) {
    return loadRoot(file, engine::PlistValue::Type::Array);
}

// On failure a fault is recorded and out keeps the value it had, so a page keeps its default for
// that key. A missing key and a value of another type both count against "required-key", but the
// hint about a misspelt name is added just for the missing one.
bool ContentChecker::readInteger(const engine::PlistValue& dict, const std::string& key,
                                 const std::string& file, const std::string& entry, int& out) {
    const engine::PlistValue* value = dict.find(key);
    if (!value || !value->isInteger()) {
        fault(file, entry, "required-key",
              "\"" + key + "\" " + (value ? "is not an integer" : "is missing" + misspeltKeyHint(dict, key)));
        return false;
    }
    const int64_t number = value->integer();
    // The range is tested on the 64-bit value, before narrowing: 4294967297 would otherwise become
    // 1 and pass the later checks as a valid flow or break.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        fault(file, entry, "known-value",
              "\"" + key + "\" is " + std::to_string(number) + ", beyond the game's integers (" +
                  std::to_string(std::numeric_limits<int>::min()) + " to " +
                  std::to_string(std::numeric_limits<int>::max()) + ")");
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Reads what story and dialogue lines have in common; chara is read when withChara is set. A
// missing key gives nullopt, but a text that is too long or an unknown speaker is recorded and the
// line is still returned, so that pages are counted as they stand. The text in the result is a
// pointer into the property list and has to be copied before the list goes away.
std::optional<ContentChecker::LineValues> ContentChecker::readLine(const engine::PlistValue& line,
                                                                   const std::string& file,
                                                                   const std::string& entry, bool withChara) {
    LineValues values;
    const engine::PlistValue& message = valueAt(line, "message");
    bool ok = true;
    if (!message.isString()) {
        fault(file, entry, "required-key",
              "\"message\" is missing or not a string" + misspeltKeyHint(line, "message"));
        ok = false;
    }
    // readInteger() stands before "&& ok" on purpose: the other way round, the first missing key
    // would short-circuit the rest, and a writer would learn of the missing keys one run at a
    // time.
    if (withChara)
        ok = readInteger(line, "chara", file, entry, values.chara) && ok;
    ok = readInteger(line, "speaker", file, entry, values.speaker) && ok;
    ok = readInteger(line, "break", file, entry, values.breakValue) && ok;
    if (!ok)
        return std::nullopt;
    values.text = &message.string();
    // size() counts UTF-8 bytes: twenty kana at three bytes each make 60 and pass, a twenty-first
    // makes 63 and is reported.
    if (values.text->size() > kMessageBytes)
        fault(file, entry, "line-bytes", std::to_string(values.text->size()) + " bytes: " + *values.text);
    if (values.speaker < 0 || values.speaker > 8)
        fault(file, entry, "known-value", "speaker " + std::to_string(values.speaker) + " (0 to 8)");
    return values;
}

void ContentChecker::checkEverything() {
    // These calls fill m_Chapters, which the checks of choices, picture texts and coverage loop
    // over. Moved below those, they would leave them no pages to compare with.
    for (int chapter = 0; chapter <= 11; ++chapter)
        checkChapter(chapter);
    for (int chapter = 1; chapter <= 10; ++chapter)
        checkDialogue(chapter);
    checkChoices();
    checkPictureTexts();
    // What the whole story uses says nothing while chapters are missing: their "file" faults tell.
    bool storyComplete = true;
    // rfind() with position 0 tests whether the name starts with the prefix. One "file" fault on a
    // script is enough to leave the coverage check out, since the staging values of that chapter
    // are unknown and would be reported as unused.
    for (const ContentFault& f : faultsOf("file"))
        storyComplete = storyComplete && f.file.rfind("chapter/script_", 0) != 0;
    if (storyComplete)
        checkStagingCoverage();
    // The translation checks reread the files and do not use the pages kept above. A chapter
    // without an English file is passed over without a fault.
    for (int chapter = 0; chapter <= 11; ++chapter)
        checkTranslation("message", chapter);
    for (int chapter = 1; chapter <= 10; ++chapter)
        checkTranslation("meiso", chapter);
    checkEnglishText();
    checkUiTexts();
}

// One text can give several faults, of both rules. The whole text is appended to each, so that a
// writer can search for it in the file.
void ContentChecker::checkEnglishString(const std::string& file, const std::string& entry,
                                        const std::string& text) {
    for (const std::string& detail : EnglishRules::typographyFaults(text))
        fault(file, entry, EnglishRules::TypographyRule, detail + ": " + text);
    for (const std::string& detail : EnglishRules::glossaryFaults(text))
        fault(file, entry, EnglishRules::GlossaryRule, detail + ": " + text);
}

void ContentChecker::checkEnglishMessages(const std::string& file, const engine::PlistValue& root) {
    for (size_t i = 0; i < root.size(); ++i) {
        // An entry whose message is missing or not a string is passed over here, but it still
        // takes up its index, so the numbers in faults match the positions in the file, counted
        // from 0.
        const engine::PlistValue* message = root.at(i)->find("message");
        if (message && message->isString())
            checkEnglishString(file, "entry " + std::to_string(i), message->string());
    }
}

void ContentChecker::checkEnglishText() {
    const std::string pictures = "en/picture_texts.plist";
    std::error_code error;
    if (!std::filesystem::exists(m_Resources / pictures, error)) {
        if (error && error != std::errc::no_such_file_or_directory)
            fault(pictures, "file", "file", "cannot be looked at: " + error.message());
        return;
    }
    const engine::PlistLoad load = engine::loadPlistFile((m_Resources / pictures).string());
    if (!load)
        return;
    // Every string, named by its path of keys and indices; the characters' notes are for artists.
    const std::function<void(const engine::PlistValue&, const std::string&)> walk =
        [&](const engine::PlistValue& value, const std::string& path) {
            // Paths are built on the way down: the name of the third character gets
            // "characters[2].name". The lambda is held in a std::function because it calls itself.
            if (value.isString()) {
                // The substring is searched in the whole path, so everything below a key that
                // starts with "note" is left out too. The dot is part of it: such a key at the
                // very top of the file has no dot before it and would be checked.
                if (path.find(".note") == std::string::npos)
                    checkEnglishString(pictures, path, value.string());
            } else if (value.isArray()) {
                for (size_t i = 0; i < value.size(); ++i)
                    walk(*value.at(i), path + "[" + std::to_string(i) + "]");
            } else if (value.isDict()) {
                // The root has an empty path, so top-level keys stand without a leading dot.
                for (const auto& [key, item] : value.dict())
                    walk(item, path.empty() ? key : path + "." + key);
            }
        };
    walk(*load.root, "");
}

// These texts live in code, so the faults name a source file instead of one under the resource
// directory, and both languages are run through the same test.
void ContentChecker::checkUiTexts() {
    const std::string file = "Classes/text/UiText.cpp";
    for (const GameLanguage language : {GameLanguage::Japanese, GameLanguage::English})
        for (const EnglishRules::UiTextFault& f : EnglishRules::uiTextFaults(language))
            fault(file, std::string(language == GameLanguage::English ? "English " : "Japanese ") + f.entry,
                  f.rule, f.detail);
}

// The stem and chapter choose a pair: "message" and 3 compare chapter/en/message_3.plist with
// chapter/message_3.plist. Having no English file is allowed; having one that cannot be loaded is
// a fault.
void ContentChecker::checkTranslation(const char* stem, int chapter) {
    const std::string name = std::string(stem) + "_" + std::to_string(chapter) + ".plist";
    const std::string english = "chapter/en/" + name;
    std::error_code error;
    if (!std::filesystem::exists(m_Resources / english, error)) {
        if (error && error != std::errc::no_such_file_or_directory)
            fault(english, "file", "file", "cannot be looked at: " + error.message());
        return;
    }
    const std::optional<engine::PlistValue> mine = loadArray(english);
    // Wording is checked before the Japanese twin is opened, so its faults appear even when the
    // twin cannot be read.
    if (mine)
        checkEnglishMessages(english, *mine);
    const std::filesystem::path japanese = m_Resources / "chapter" / name;
    if (!mine || bytesBeyondBounds(japanese))
        return; // the Japanese file's own check names what is wrong with it
    // The twin goes straight to the engine's reader. Loading it through loadArray() would record
    // faults that checkChapter() or checkDialogue() has already recorded. Because loadRoot() is
    // bypassed, the size limit is tested by hand above.
    const engine::PlistLoad theirs = engine::loadPlistFile(japanese.string());
    if (!theirs)
        return; // the Japanese file's own check names what is wrong with it
    for (const TranslationRules::Fault& f : TranslationRules::structureFaults(*mine, *theirs.root))
        fault(english, f.entry, f.rule, f.detail);
    for (const TranslationRules::Fault& f : TranslationRules::pageLineFaults(*mine))
        fault(english, f.entry, f.rule, f.detail);
}

// The order matters: checkMessages() creates the pages, checkScript() fills in their staging by
// index, and the branch and verse checks read the flow, bg and chara that it filled in. The pages
// are moved into the map at the very end, as the local list is empty afterwards.
void ContentChecker::checkChapter(int chapter) {
    std::vector<StoryPage> pages;
    checkMessages(chapter, pages);
    checkScript(chapter, pages);
    checkBranches(chapter, pages);
    if (chapter == 9)
        checkVersePage(pages);
    m_Chapters[chapter] = std::move(pages);
}

// Gathers lines into an open page until a line with break 1 closes it. A page's number is the
// count of pages closed so far, so faults on a line name the page that is still being built.
void ContentChecker::checkMessages(int chapter, std::vector<StoryPage>& pages) {
    const std::string file = chapterFile("message_%d.plist", chapter);
    const std::optional<engine::PlistValue> root = loadArray(file);
    if (!root)
        return;
    StoryPage open;
    std::set<int> openSpeakers;
    const engine::PlistValue* previous = nullptr;
    for (const engine::PlistValue& line : root->array()) {
        const std::string entry = lineEntry(line, pageEntry(static_cast<int>(pages.size())));
        const std::optional<LineValues> values = readLine(line, file, entry, false);
        // A line that lacks a required key is dropped together with its break. If it was to end
        // the page, the next line joins the same page, so one damaged line can bring on a
        // "lines-per-page" or "script-entries" fault as well.
        if (!values)
            continue;
        const std::string& text = *values->text;
        const int speaker = values->speaker;
        const int breakValue = values->breakValue;
        open.lines.push_back(text);
        // Tested for equality with 4, not for more than 3, so a page that runs on for many lines
        // is reported once, at the line where it went over. The hint points to the line before,
        // where the break was due.
        if (open.lines.size() == kLinesPerPage + 1)
            fault(file, entry, "lines-per-page", "a fourth line on one page" + breakHint(previous));
        previous = &line;
        open.speaker = speaker;
        openSpeakers.insert(speaker);
        if (breakValue == 1) {
            // The page keeps the speaker of its last line; the set is what reveals that earlier
            // lines named another one.
            if (openSpeakers.size() > 1)
                fault(file, pageEntry(static_cast<int>(pages.size())), "page-consistent",
                      "lines of one page name different speakers");
            pages.push_back(open);
            open = StoryPage();
            openSpeakers.clear();
        }
    }
    // Lines left open at the end of the file belong to no page and are not part of the count
    // below.
    if (!open.lines.empty())
        fault(file, lineEntry(root->array().back(), "the last line"), "last-break",
              std::to_string(open.lines.size()) + " line(s) after the last page end are never shown" +
                  breakHint(&root->array().back()));
    const int count = static_cast<int>(pages.size());
    if (count > kStoryPageLimit)
        fault(file, "file", "page-limit", std::to_string(count) + " pages");
    // Both limits are tested on their own: 100 pages break this one alone, while 160 break the
    // loader's limit as well.
    if (count < kChapterMinPages || count > kChapterMaxPages)
        fault(file, "file", "chapter-length", std::to_string(count) + " pages");
}

// Needs the pages that checkMessages() made. Without a readable script they keep their default
// staging, and the checks that follow run on those defaults.
void ContentChecker::checkScript(int chapter, std::vector<StoryPage>& pages) {
    const std::string file = chapterFile("script_%d.plist", chapter);
    const std::optional<engine::PlistValue> root = loadArray(file);
    if (!root)
        return;
    const int entries = static_cast<int>(root->array().size());
    if (entries != static_cast<int>(pages.size()))
        fault(file, "file", "script-entries",
              std::to_string(entries) + " entries for " + std::to_string(pages.size()) + " pages");
    if (entries > kStoryPageLimit)
        fault(file, "file", "page-limit", std::to_string(entries) + " script entries");
    // Runs to the end of the shorter list. A difference in length has already been reported, and
    // the entries that do have a page are still worth checking.
    for (int i = 0; i < entries && i < static_cast<int>(pages.size()); ++i) {
        const engine::PlistValue& record = root->array()[static_cast<std::size_t>(i)];
        const std::string entry = lineEntry(record, pageEntry(i));
        StoryPage& p = pages[static_cast<std::size_t>(i)];
        // Each key is paired with the address of the page field it fills, so reading stores
        // straight into the page. A value that a later test rejects therefore stays in the page,
        // and the branch and coverage checks see it.
        const std::pair<const char*, int*> keys[] = {{"flow", &p.flow},
                                                     {"page", &p.page},
                                                     {"bg", &p.bg},
                                                     {"chara", &p.chara},
                                                     {"face", &p.face},
                                                     {"production", &p.production},
                                                     {"bgfade", &p.bgfade},
                                                     {"charafade", &p.charafade},
                                                     {"waittime", &p.waittime},
                                                     {"bgm", &p.bgm},
                                                     {"se", &p.se}};
        bool complete = true;
        for (const auto& [key, target] : keys)
            complete = readInteger(record, key, file, entry, *target) && complete;
        // With a key missing, the fields hold a mix of values read and defaults, and testing them
        // would report values that nobody wrote.
        if (!complete)
            continue;
        if (p.page != i)
            fault(file, entry, "page-label", "\"page\" is " + std::to_string(p.page));
        auto unknown = [&](const std::string& what, int value, const std::string& hint = "") {
            fault(file, entry, "known-value", what + " " + std::to_string(value) + hint);
        };
        if (p.flow < 0 || p.flow > 3)
            unknown("flow", p.flow);
        if (!kBackgrounds.contains(p.bg))
            unknown("bg", p.bg, "; hint: the backgrounds are bg 1 to 14 (Resources/README lists them)");
        // A number outside the cast is reported once: the face is tested in the else branch, since
        // such a chara has no faces to compare with.
        if (p.chara != 0 && !kCastFaces.contains(p.chara))
            unknown("chara", p.chara, "; hint: chara is 0 (none) or a cast number, 1 to 7");
        else if (p.chara != 0 && !knownFace(p.chara, p.face))
            unknown("face of chara " + std::to_string(p.chara) + ":", p.face, "; hint: " + facesOf(p.chara));
        if (p.chara == 0 && p.face != 0)
            fault(file, entry, "face-without-chara", "face " + std::to_string(p.face));
        if (p.production < 0 || p.production > 10)
            unknown("production", p.production);
        if (p.bgfade < 0 || p.bgfade > 7)
            unknown("bgfade", p.bgfade);
        if (p.charafade < 0 || p.charafade > kLongestDelayFiftieths)
            unknown("charafade", p.charafade);
        if (p.waittime < 0 || p.waittime > kLongestDelayFiftieths)
            unknown("waittime", p.waittime);
        if (!knownBgm(p.bgm))
            unknown("bgm", p.bgm);
        if (!knownSe(p.se))
            unknown("se", p.se);
    }
}

// The question is the ordinary page right before the first yes page: flows 0 0 1 1 2 3 give page
// 1. Writing the bound as i + 1 < size() keeps an empty list out of the loop, where size() - 1
// would wrap around. checkChoices() and checkPictureTexts() use the same answer to decide whether
// a chapter asks something.
std::optional<int> ContentChecker::questionPage(const std::vector<StoryPage>& pages) {
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
        if (pages[i].flow == 0 && pages[i + 1].flow == 1)
            return static_cast<int>(i);
    return std::nullopt;
}

// Walks the pages as a small state machine over flow. It stops at the first page out of place,
// because the parts after it can no longer be told apart. Flows 0 0 1 1 2 2 3 0 end in After, with
// lastYes 3, lastNo 5 and join 6.
void ContentChecker::checkBranches(int chapter, const std::vector<StoryPage>& pages) {
    const std::string file = chapterFile("script_%d.plist", chapter);
    if (pages.empty())
        return;
    // The only accepted shape: 0+ (1+ 2+ 3 0*)?
    enum class Part { Before, Yes, No, After } part = Part::Before;
    // -1 means not met yet; a join that is still -1 after the loop marks a chapter without a
    // choice.
    int lastYes = -1, lastNo = -1, join = -1;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        const int flow = pages[static_cast<std::size_t>(i)].flow;
        auto wrong = [&](const std::string& why) { fault(file, pageEntry(i), "branch-layout", why); };
        if (i == 0 && flow != 0) {
            wrong("the first page is not an ordinary page");
            return;
        }
        switch (part) {
        case Part::Before:
            if (flow == 1) {
                part = Part::Yes;
                lastYes = i;
            } else if (flow != 0) {
                wrong("flow " + std::to_string(flow) + " before any yes page");
                return;
            }
            break;
        case Part::Yes:
            if (flow == 1)
                lastYes = i;
            else if (flow == 2) {
                part = Part::No;
                lastNo = i;
            } else {
                wrong("flow " + std::to_string(flow) + " follows the yes pages (no pages must come next)");
                return;
            }
            break;
        case Part::No:
            if (flow == 2)
                lastNo = i;
            else if (flow == 3) {
                part = Part::After;
                join = i;
            } else {
                wrong("flow " + std::to_string(flow) +
                      " follows the no pages (the join page must come next)");
                return;
            }
            break;
        case Part::After:
            if (flow != 0) {
                wrong("flow " + std::to_string(flow) + " after the join: a chapter has at most one choice");
                return;
            }
            break;
        }
    }
    // Ending in Before is fine, as that is a chapter without a choice. Ending in a branch means
    // that the file stopped before a join page came.
    if (part == Part::Yes || part == Part::No) {
        fault(file, "file", "branch-layout", "the branches never join (no page with flow 3)");
        return;
    }
    if (chapter == 11 && join < 0)
        fault(file, "file", "join-last", "chapter 11 asks no question");
    if (join < 0)
        return;

    // Dereferenced without a test: a join was found, so there is a yes page, and the first page
    // has flow 0, so an ordinary page stands right before the first yes page.
    const int question = *questionPage(pages);
    const StoryPage& q = pages[static_cast<std::size_t>(question)];
    const StoryPage& yes = pages[static_cast<std::size_t>(lastYes)];
    const StoryPage& no = pages[static_cast<std::size_t>(lastNo)];
    // After a branch skip the scene looks for the leaving character by the face of the page just
    // before the new one, which the player did not read: the faces must agree for it to be found.
    if (yes.face != no.face)
        fault(file, pageEntry(lastNo), "branch-ends",
              "last no page has face " + std::to_string(no.face) + ", last yes page (" + pageEntry(lastYes) +
                  ") face " + std::to_string(yes.face));
    // In the file the first no page follows the last yes page. A player who answers no comes from
    // the question page, yet the page before the new one is that last yes page, so these two faces
    // have to agree. Without a character on the question page there is nobody to look for.
    if (q.chara != 0 && q.face != yes.face)
        fault(file, pageEntry(lastYes), "branch-ends",
              "after a no the question page's face " + std::to_string(q.face) + " is looked up as face " +
                  std::to_string(yes.face));
    // The music step compares with the unread page as well; unequal numbers restart the music.
    if (q.bgm != yes.bgm || yes.bgm != no.bgm)
        fault(file, pageEntry(lastNo), "branch-ends",
              "bgm of question / last yes / last no: " + std::to_string(q.bgm) + " / " +
                  std::to_string(yes.bgm) + " / " + std::to_string(no.bgm));
    if (chapter == 11) {
        const StoryPage& j = pages[static_cast<std::size_t>(join)];
        if (join != static_cast<int>(pages.size()) - 1)
            fault(file, pageEntry(join), "join-last", "the join page is not the last page");
        // Either branch can lead to the join, so the join is compared with both ends, and a
        // difference from each gives a fault of its own.
        for (const StoryPage* end : {&yes, &no})
            if (j.bg != end->bg || j.chara != end->chara || j.face != end->face)
                fault(file, pageEntry(join), "join-last",
                      "the join page changes bg, chara or face against a branch end, so it would be staged");
    }
}

void ContentChecker::checkVersePage(const std::vector<StoryPage>& pages) {
    const std::string file = chapterFile("script_%d.plist", 9);
    // The page after the verse is read as well, at index 12, so the chapter needs at least 13
    // pages.
    if (static_cast<int>(pages.size()) <= kVersePage + 1) {
        fault(file, "file", "verse-page", "chapter 9 has no pages 11 and 12");
        return;
    }
    const StoryPage& before = pages[kVersePage - 1];
    const StoryPage& verse = pages[kVersePage];
    const StoryPage& after = pages[kVersePage + 1];
    if (verse.flow != 0 || after.flow != 0)
        fault(file, pageEntry(kVersePage), "verse-page", "pages 11 and 12 must be ordinary pages (flow 0)");
    for (int i = kVersePage - 1; i <= kVersePage + 1; ++i)
        if (pages[static_cast<std::size_t>(i)].chara != 0)
            fault(file, pageEntry(i), "verse-page", "a character is shown around the verse");
    // The verse page itself is not staged: what stays on screen is page 10's background.
    if (before.bg != verse.bg || verse.bg != after.bg)
        fault(file, pageEntry(kVersePage), "verse-page", "pages 10 to 12 do not share one background");
    if (verse.waittime != 0 || verse.production != 0)
        fault(file, pageEntry(kVersePage), "verse-page", "the verse page's own staging would never be shown");
}

// Groups lines as checkMessages() does, with the picture number added to what a page has to keep
// constant. A file that cannot be read is stored as an empty list, so dialoguePages() does not
// return null for it.
void ContentChecker::checkDialogue(int chapter) {
    const std::string file = chapterFile("meiso_%d.plist", chapter);
    std::vector<DialoguePage> pages;
    const std::optional<engine::PlistValue> root = loadArray(file);
    if (!root) {
        m_Dialogues[chapter] = pages;
        return;
    }
    DialoguePage open;
    // Holds the pairs seen on the open page: two lines by the same speaker with different pictures
    // make two pairs and are reported.
    std::set<std::pair<int, int>> openValues;
    const engine::PlistValue* previous = nullptr;
    for (const engine::PlistValue& line : root->array()) {
        const std::string entry = lineEntry(line, pageEntry(static_cast<int>(pages.size())));
        const std::optional<LineValues> values = readLine(line, file, entry, true);
        if (!values)
            continue;
        const std::string& text = *values->text;
        // One number holds both chara and face: 23 is chara 23 % 10 = 3 with face 23 / 10 = 2. The
        // value 0 means no picture and is not looked up.
        const int chara = values->chara;
        const int speaker = values->speaker;
        const int breakValue = values->breakValue;
        // A dialogue names the picture itself: chara + 10 x face of a cast member.
        if (chara > 0 && !knownFace(chara % 10, chara / 10))
            fault(file, entry, "known-value",
                  "picture " + std::to_string(chara) + " is no chara and face of the cast" +
                      "; hint: write chara + 10 x face" +
                      (kCastFaces.contains(chara % 10)
                           ? ": " + facesOf(chara % 10) + ", so " + picturesOf(chara % 10)
                           : ", chara 1 to 7 (0 for none)"));
        open.lines.push_back(text);
        if (open.lines.size() == kLinesPerPage + 1)
            fault(file, entry, "lines-per-page", "a fourth line on one page" + breakHint(previous));
        previous = &line;
        open.chara = chara;
        open.speaker = speaker;
        openValues.insert({chara, speaker});
        // A break above 1 ends the page here too, unlike in checkMessages(), where the value has
        // to be exactly 1.
        if (breakValue >= 1) {
            if (openValues.size() > 1)
                fault(file, pageEntry(static_cast<int>(pages.size())), "page-consistent",
                      "lines of one page name different speakers or pictures");
            pages.push_back(open);
            open = DialoguePage();
            openValues.clear();
        }
    }
    if (!open.lines.empty())
        fault(file, lineEntry(root->array().back(), "the last line"), "last-break",
              std::to_string(open.lines.size()) + " line(s) after the last page end are never shown" +
                  breakHint(&root->array().back()));
    if (pages.size() > kDialoguePageLimit)
        fault(file, "file", "page-limit", std::to_string(pages.size()) + " pages");
    // Has to come before the move below, which empties the list.
    checkDecisionPages(chapter, pages);
    m_Dialogues[chapter] = std::move(pages);
}

// The meditation scene turns to certain page numbers, so inserting or removing a dialogue page
// shifts what it shows. Chapters 1, 2 and 10 have their own fixed pages; the final branch serves
// the rest, which is 3 to 9 for the calls made here.
void ContentChecker::checkDecisionPages(int chapter, const std::vector<DialoguePage>& pages) {
    const std::string file = chapterFile("meiso_%d.plist", chapter);
    // -1 for an empty dialogue, so need() reports its page as missing and the picture tests find
    // nothing to look at.
    const int last = static_cast<int>(pages.size()) - 1;
    auto need = [&](int page, const std::string& why) {
        if (last < page)
            fault(file, pageEntry(page), "decision-pages", "missing: " + why);
    };
    // The number is the whole picture, chara + 10 x face. Comparing it with kMaraChara therefore
    // accepts Mara with face 0 and not picture 15 or 25.
    auto charaAt = [&](int page) { return page <= last ? pages[static_cast<std::size_t>(page)].chara : -1; };
    // A page that does not exist is passed over here, since need() is what reports missing pages.
    auto expectMara = [&](int page, bool shown, const std::string& why) {
        if (page <= last && (charaAt(page) == kMaraChara) != shown)
            fault(file, pageEntry(page), "decision-pages", why);
    };
    if (chapter == 1) {
        need(12, "page 12 clears the chapter");
        if (last > 12)
            fault(file, pageEntry(13), "decision-pages",
                  "pages after 12 are never read: page 12 clears the chapter");
    } else if (chapter == 2) {
        need(24, "pages 23 and later are Mara's talk on her later arrivals");
        expectMara(6, true, "page 6 summons Mara and should show her");
        expectMara(23, true, "page 23 opens each later arrival of Mara and should show her");
    } else if (chapter == 10) {
        need(26, "page 26 opens Mara's arrivals during the meditation");
        need(27, "Mara's arrival talk needs a page after 26");
        for (int page = 0; page <= 4; ++page)
            expectMara(page, true,
                       "the swipe fight (pages 2 to 4) strikes Mara's picture, shown from page 0");
        expectMara(5, false, "page 5 is shown again after Mara's release: she must be gone");
        expectMara(26, true, "page 26 opens an arrival of Mara and should show her");
        // Pages without a picture are accepted. The range starts at 7, so page 6 is under no
        // picture rule, and it is cut at the last page so that a short dialogue is not read past
        // its end.
        for (int page = 7; page <= 25 && page <= last; ++page)
            if (charaAt(page) > 0 && charaAt(page) != kTeacherChara)
                fault(file, pageEntry(page), "decision-pages",
                      "only the teacher (picture 1, drawn translucent here) appears after the battle");
    } else {
        // Chapters 3 to 9: opened on each arrival of Mara, later ones at the last two pages.
        need(2, "a first talk and a two-page repeated warning");
        // Mara may open in a borrowed voice: speakers 7 and 8 are both drawn in her pink.
        if (last >= 0 && charaAt(0) != kMaraChara && pages[0].speaker < 7)
            fault(file, pageEntry(0), "decision-pages",
                  "the talk opens on Mara's arrival: she should show or speak");
        // With the least allowed length of three pages, last is 2, so pages 1 and 2 are the
        // repeated pair and one of them must show her picture. Unlike on the opening page, a
        // speaker alone is not enough here.
        if (last >= 1 && charaAt(last) != kMaraChara && charaAt(last - 1) != kMaraChara)
            fault(file, pageEntry(last - 1), "decision-pages",
                  "the last two pages, repeated on every arrival, never show Mara");
    }
}

// Collects the rewards by chapter first and compares them with the chapters afterwards, so the
// order of entries in the file does not matter to the count.
void ContentChecker::checkChoices() {
    const std::string file = "chapter/choices.plist";
    const std::optional<engine::PlistValue> root = loadArray(file);
    if (!root)
        return;
    std::map<int, std::vector<int>> rewards;
    int index = 0;
    for (const engine::PlistValue& item : root->array()) {
        // The index is advanced before the entry is read, so entries that are skipped still count
        // and the later ones keep their right number.
        const std::string entry = lineEntry(item, "entry " + std::to_string(index++));
        int chapter = 0, feather = 0;
        if (!readInteger(item, "chapter", file, entry, chapter) ||
            !readInteger(item, "feather", file, entry, feather))
            continue;
        // Stored before the range test, so a reward of 5 is reported for its amount but still
        // counts as one of the two entries.
        rewards[chapter].push_back(feather);
        if (feather < 1 || feather > 3)
            fault(file, entry, "choice-rewards",
                  "chapter " + std::to_string(chapter) + " pays " + std::to_string(feather));
    }
    for (const auto& [chapter, pages] : m_Chapters) {
        const bool asks = questionPage(pages).has_value();
        // contains() is asked first because operator[] would add an empty list for a chapter
        // without rewards.
        const std::size_t given = rewards.contains(chapter) ? rewards[chapter].size() : 0;
        if (asks && given != 2)
            fault(file, "chapter " + std::to_string(chapter), "choice-rewards",
                  std::to_string(given) + " reward entries for a chapter that asks a question");
        if (!asks && given != 0)
            fault(file, "chapter " + std::to_string(chapter), "choice-rewards",
                  std::to_string(given) + " reward entries for a chapter without a question");
    }
}

// The sections are tested one after another and a fault in one does not stop the others, so a
// single run shows what is wrong across the file. The part on choices compares with the chapters
// read earlier.
void ContentChecker::checkPictureTexts() {
    const std::string file = "picture_texts.plist";
    const std::optional<engine::PlistValue> loaded = loadRoot(file, engine::PlistValue::Type::Dict);
    if (!loaded)
        return;
    const engine::PlistValue& root = *loaded;
    auto wrong = [&](const std::string& entry, const std::string& why) {
        fault(file, entry, "picture-texts", why);
    };
    // Takes the exact number of texts first and the longest length in characters second. Both are
    // plain sizes, so swapping them at a call would still compile.
    auto strings = [&](const engine::PlistValue& list, std::size_t count, std::size_t maxChars,
                       const std::string& entry) {
        if (!list.isArray() || list.array().size() != count) {
            wrong(entry, "expected an array of " + std::to_string(count));
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const engine::PlistValue& value = list.array()[i];
            if (!value.isString() || value.string().empty() || codePoints(value.string()) > maxChars)
                wrong(entry + "[" + std::to_string(i) + "]",
                      "expected a text of 1 to " + std::to_string(maxChars) + " characters");
        }
    };
    strings(valueAt(root, "speakers"), 7, 6, "speakers");
    strings(valueAt(root, "thoughtFamilies"), 5, 4, "thoughtFamilies");
    // The book of thoughts' page descriptions name the families in this order.
    const char* families[] = {"煩悩", "雑念", "身随念", "心随念", "法随念"};
    // The type and size are tested again because strings() above only records a fault and goes on;
    // without this the loop could index past a shorter list.
    if (valueAt(root, "thoughtFamilies").isArray() && valueAt(root, "thoughtFamilies").array().size() == 5)
        for (std::size_t i = 0; i < 5; ++i)
            if (valueAt(root, "thoughtFamilies").array()[i].string() != families[i])
                wrong("thoughtFamilies[" + std::to_string(i) + "]", std::string("expected ") + families[i]);
    // Five types of four words, each word at most four characters long.
    const engine::PlistValue& words = valueAt(root, "thoughtWords");
    if (!words.isArray() || words.array().size() != 5)
        wrong("thoughtWords", "expected five arrays (types 0 to 4)");
    else
        for (std::size_t type = 0; type < 5; ++type)
            strings(words.array()[type], 4, 4, "thoughtWords[" + std::to_string(type) + "]");

    const engine::PlistValue& cast = valueAt(root, "characters");
    std::set<int> named;
    for (const engine::PlistValue& person : cast.array()) {
        const engine::PlistValue& chara = valueAt(person, "chara");
        if (!chara.isInteger() || !valueAt(person, "name").isString() ||
            !valueAt(person, "note").isString() || valueAt(person, "note").string().empty()) {
            wrong("characters", "an entry lacks chara, name or note");
            continue;
        }
        // An entry skipped above does not get into the set, so its chara is also reported as
        // having no entry. The two loops below compare the set with the cast in both directions.
        named.insert(static_cast<int>(chara.integer()));
        if (chara.integer() == kMaraChara && valueAt(person, "name").string() != "執着")
            wrong("characters", "chara 5 is Mara, named 執着");
    }
    for (const auto& [chara, faces] : kCastFaces)
        if (!named.contains(chara))
            wrong("characters", "chara " + std::to_string(chara) + " has no entry");
    for (int chara : named)
        if (!kCastFaces.contains(chara))
            wrong("characters", "chara " + std::to_string(chara) + " is not in the cast the check knows");

    const engine::PlistValue& choices = valueAt(root, "choices");
    for (const auto& [chapter, pages] : m_Chapters) {
        // The keys in the file are the chapter numbers written as text, such as "3".
        const engine::PlistValue& choice = valueAt(choices, std::to_string(chapter));
        const bool asks = questionPage(pages).has_value();
        const std::string entry = "choices." + std::to_string(chapter);
        // Catches both directions with one comparison: a question without texts and texts without
        // a question.
        if (asks != choice.isDict()) {
            wrong(entry, asks ? "the chapter asks a question without texts"
                              : "texts for a chapter without a question");
            continue;
        }
        if (!asks)
            continue;
        for (const char* key : {"question", "yes", "no"})
            if (!valueAt(choice, key).isString() || valueAt(choice, key).string().empty())
                wrong(entry, std::string("\"") + key + "\" is missing");
        // The limit counts characters, so eight kana pass although they take 24 bytes.
        for (const char* key : {"yes", "no"})
            if (codePoints(valueAt(choice, key).string()) > 8)
                wrong(entry, std::string("\"") + key + "\" is too long for its button (8 characters)");
    }

    const engine::PlistValue& staff = valueAt(root, "staffRoll");
    if (!staff.isArray() || staff.array().size() != 7)
        wrong("staffRoll", "expected seven screens");
    else
        for (const engine::PlistValue& screen : staff.array())
            if (!screen.isArray() || screen.array().empty())
                wrong("staffRoll", "a screen without lines");

    const engine::PlistValue& books = valueAt(root, "books");
    // An empty array passes: there may be no books at all, but one that is listed needs its four
    // texts.
    if (!books.isArray() || books.array().size() > 4)
        wrong("books", "expected up to four entries");
    else
        for (const engine::PlistValue& book : books.array())
            for (const char* key : {"title", "author", "publisher", "year"})
                if (!valueAt(book, key).isString() || valueAt(book, key).string().empty())
                    wrong("books", std::string("an entry lacks \"") + key + "\"");

    // The titles are compared for exact equality, spaces included, so changing one in the plist
    // means changing it here too. Row 0 is the prologue, rows 1 to 10 the numbered chapters and
    // row 11 the epilogue.
    const std::pair<const char*, const char*> titles[] = {{"プロローグ", "魅惑の女性とロクサ老師"},
                                                          {"第 1 話", "初めての瞑想"},
                                                          {"第 2 話", "執着出現"},
                                                          {"第 3 話", "出家、そして混乱"},
                                                          {"第 4 話", "妄想の奴隷"},
                                                          {"第 5 話", "死体と不浄観"},
                                                          {"第 6 話", "鎖につながれた虎"},
                                                          {"第 7 話", "日本から来た女性"},
                                                          {"第 8 話", "トラウマの理由"},
                                                          {"第 9 話", "葬儀、そして解放"},
                                                          {"第 10 話", "本当の魔法"},
                                                          {"エピローグ", "別れと旅立ち"}};
    const engine::PlistValue& chapterTitles = valueAt(root, "chapterTitles");
    if (!chapterTitles.isArray() || chapterTitles.array().size() != 12) {
        wrong("chapterTitles", "expected twelve entries");
    } else {
        for (std::size_t i = 0; i < 12; ++i)
            if (valueAt(chapterTitles.array()[i], "title").string() != titles[i].first ||
                valueAt(chapterTitles.array()[i], "subtitle").string() != titles[i].second)
                wrong("chapterTitles[" + std::to_string(i) + "]",
                      std::string("expected ") + titles[i].first + " / " + titles[i].second);
    }
}

// Collects the staging values whose effect would show, then reports each wanted value that was not
// met. Pages are taken in file order, both branches included, so the page before the first no page
// is the last yes page.
void ContentChecker::checkStagingCoverage() {
    const std::string file = "chapter/script_*.plist";
    std::set<int> bgfades, productions, bgms, ses, charas;
    bool charafade = false, waittime = false, faceChange = false;
    for (const auto& [chapter, pages] : m_Chapters) {
        // Starts anew in each chapter, so the loop has to be stopped in the chapter that started
        // it.
        bool riverRunning = false;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const StoryPage& p = pages[i];
            const StoryPage* prev = i > 0 ? &pages[i - 1] : nullptr;
            // A transition only runs when the background changes on a page after the first.
            if (prev && p.bg != prev->bg && p.bgfade != 0)
                bgfades.insert(p.bgfade);
            // Production 10 counts just on a page with a character; the other values count
            // wherever they stand.
            if (p.production != 10 || p.chara != 0)
                productions.insert(p.production);
            bgms.insert(p.bgm);
            ses.insert(p.se);
            charas.insert(p.chara);
            waittime = waittime || p.waittime > 0;
            // The delay belongs to the page being left: it counts when that page had a character,
            // the next one shows another or none, and the background stays. With a background
            // change, the page is not counted.
            if (prev && prev->charafade > 0 && prev->chara != 0 && p.chara != prev->chara && p.bg == prev->bg)
                charafade = true;
            // The same character has to stand on both pages; a different one arriving with another
            // face is not a face change.
            if (prev && p.chara != 0 && p.chara == prev->chara && p.face != prev->face)
                faceChange = true;
            if (p.se == 106)
                riverRunning = true;
            if (p.se == 107)
                riverRunning = false;
        }
        // Tells how the last start or stop left the loop: 106 on page 4 and 107 on page 9 end
        // stopped, while another 106 on page 12 would have to be stopped again.
        if (riverRunning)
            fault(chapterFile("script_%d.plist", chapter), "file", "coverage",
                  "the river loop (se 106) is never stopped with se 107");
    }
    auto expectAll = [&](const std::set<int>& used, std::vector<int> wanted, const std::string& what) {
        for (int value : wanted)
            if (!used.contains(value))
                fault(file, "story", "coverage", what + " " + std::to_string(value) + " is never used");
    };
    // The value 0 is left out of the wanted lists, here and below, although the script check
    // accepts it: it is the setting of a page that asks for nothing. A value added to the scene
    // has to be added both to the script check and to its list here.
    expectAll(bgfades, {1, 2, 3, 4, 5, 6, 7}, "bgfade (on a background change)");
    expectAll(productions, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "production");
    expectAll(bgms, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20}, "bgm");
    expectAll(ses, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}, "se");
    expectAll(charas, {kTeacherChara, kMaraChara}, "chara (the ones drawn with an offset)");
    if (!charafade)
        fault(file, "story", "coverage", "no charafade before a character leaves");
    if (!waittime)
        fault(file, "story", "coverage", "no waittime");
    if (!faceChange)
        fault(file, "story", "coverage", "no face change of a character on screen");
}
