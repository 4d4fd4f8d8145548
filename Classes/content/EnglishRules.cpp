/*
 * Holds texts to four kinds of rule: typography, a glossary of refused wordings, the size of the
 * box a text is drawn in, and the presence of an English text where the Japanese has one. The
 * single-text checks each return a list of readable details, empty when the text passes.
 * uiTextFaults runs them over a whole table of interface texts: first the box measurements, in
 * whatever language it is given, then for English every text in the table, turning each detail
 * into a fault with an entry name and a rule. Nothing is kept between calls except constant
 * tables, so the checks can run in any order.
 */
#include "content/EnglishRules.h"

#include "engine/Label.h"
#include "engine/TextWrap.h"
#include "text/UiText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// The code point at text[i] and its length; a broken sequence reads as one byte of U+FFFD.
uint32_t codePointAt(const std::string& text, size_t i, size_t& length) {
    // The cast matters where char is signed: a byte such as 0xE7 would otherwise be negative and
    // pass the test for ASCII below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte alone gives the length. For 経, the bytes E7 B5 8C, 0xE7 lies below 0xF0 and so
    // announces three bytes.
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Two cases count as broken here: a sequence cut off by the end of the text, and a
    // continuation byte (0x80 to 0xBF) standing where a lead byte should be. The length falls back
    // to 1 so that a caller stepping through the text still advances, and no byte past the end is
    // read.
    if (i + length > text.size() || (lead >= 0x80 && lead < 0xC0)) {
        length = 1;
        return 0xFFFD;
    }
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Each following byte then adds its low six bits. For E7 B5 8C the value goes 0x7,
    // 0x1F5, 0x7D4C, which is 経.
    uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    return point;
}

// Kana, kanji and the full-width forms: what an English text must not hold.
bool isJapanese(uint32_t point) {
    // The first range also takes in the ideographic space and marks such as 、 and 。. The ellipsis
    // U+2026 and the bar U+2015 lie outside both ranges, which is why typographyFaults looks for
    // them separately. U+FFFD is outside too, so a broken byte is not reported as Japanese.
    return (point >= 0x3000 && point <= 0x9FFF) || (point >= 0xFF00 && point <= 0xFFEF);
}

// The hyphen counts as part of a word, so a refused term inside a hyphenated compound does not
// match: “Dharma” is not found in “Dharma-talk”.
bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Finds the word only where it stands on its own, with upper and lower case distinguished. “Sutra”
// is not found in “Sutras”, because the s that follows is a word byte; the glossary therefore
// lists the plural as its own row. The word must not be empty, since its first and last characters
// are read.
bool containsWord(const std::string& text, const std::string& word) {
    // The search goes on after a rejected hit, so in “Sutras and a Sutra” the second occurrence is
    // still found.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordByte(text[at - 1]) || !isWordByte(word.front());
        const size_t end = at + word.size();
        // A boundary is asked for only where the word's own edge is a word byte. “Abhi.” ends in a
        // full stop, so it matches whatever comes after it.
        const bool endsWord = end >= text.size() || !isWordByte(text[end]) || !isWordByte(word.back());
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

std::string quoted(const std::string& text) {
    return "\xE2\x80\x9C" + text + "\xE2\x80\x9D";
}

// Rounds up, so that a measure just over its limit never prints as equal to it: 396.2 in a box of
// 396 is reported as 397, at most 396.
int rounded(float value) {
    return static_cast<int>(std::ceil(value));
}

} // namespace

// Each row refuses one wording, so a term with several wrong forms has several rows. Matching is
// case-sensitive, and some rows rely on it: “book of thoughts” is refused while “the Book of
// Thoughts” passes.
const std::vector<EnglishRules::GlossaryTerm>& EnglishRules::glossary() {
    // The one English form of each term that the edition names in several places; Pali throughout.
    static const std::vector<GlossaryTerm> terms = {
        {"執着 (the demon)", "Mara", "Attachment"},
        {"執着の念", "Mara’s thoughts", "thoughts of attachment"},
        {"念図鑑", "the Book of Thoughts", "book of thoughts"},
        {"念図鑑", "the Book of Thoughts", "Thought Book"},
        {"経", "Sutta", "Sutra"},
        {"経", "Sutta", "Sutras"},
        {"論", "Abhidhamma", "Abhidharma"},
        {"論", "Abhidhamma", "Abhi."},
        {"法", "Dhamma", "Dharma"},
        {"羽根ペン", "feather pen", "quill"},
        {"出家", "be ordained, ordination", "entered the monastery"},
        {"出家", "be ordained, ordination", "enter the monastery"},
        {"SNS", "social media", "SNS"},
    };
    return terms;
}

// The checks are independent, so one text can collect several faults; a line opening on ― is
// reported both for its opening and for the bar. Repeats of the same mark are reported once.
std::vector<std::string> EnglishRules::typographyFaults(const std::string& text) {
    std::vector<std::string> faults;
    if (text.find('"') != std::string::npos) {
        faults.push_back("a straight double quote: write “ and ”");
    }
    if (text.find('\'') != std::string::npos) {
        faults.push_back("a straight apostrophe or single quote: write ’ (or ‘ and ’)");
    }
    // The game's font sets the ellipsis character as Japanese does, centred between the lines: in English
    // it would float above the baseline, so English writes its one ellipsis as three full stops.
    if (text.find("…") != std::string::npos) {
        faults.push_back("the ellipsis character …, which the game's font draws centred: write three full stops ...");
    }
    // Four dots in a row are enough to match, which covers any longer run; exactly three pass.
    if (text.find("....") != std::string::npos) {
        faults.push_back("more than three dots: write one ellipsis ...");
    }
    // A line that opens on a mark copied from the Japanese (……, ――) rather than on its word; a line
    // that is nothing but a silence ("…") is left alone.
    for (const char* mark : {"…", "...", "—", "―"}) {
        const std::string opening = mark;
        // The size test spares a text that is just the mark: “...” passes, “... Yes” is reported.
        if (text.size() > opening.size() && text.starts_with(opening)) {
            faults.push_back("opens with " + opening + " copied from the Japanese: open on the word");
        }
    }
    if (text.find("--") != std::string::npos || text.find("―") != std::string::npos) {
        faults.push_back("a dash of hyphens or the Japanese bar ―: write the dash — (or – between numbers)");
    }
    // Steps by whole characters, so that the quoted piece is a complete character and not a stray
    // byte of one. It stops at the first hit: a text left entirely in Japanese gives one fault,
    // not one for each character.
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        if (isJapanese(codePointAt(text, i, length))) {
            faults.push_back("Japanese left in the English: " + quoted(text.substr(i, length)));
            break;
        }
        i += length;
    }
    return faults;
}

// Gives one fault for each refused wording present, however often it occurs in the text.
std::vector<std::string> EnglishRules::glossaryFaults(const std::string& text) {
    std::vector<std::string> faults;
    for (const GlossaryTerm& term : glossary()) {
        if (containsWord(text, term.refused)) {
            faults.push_back(quoted(term.refused) + ": write " + quoted(term.english) + " (" + term.japanese +
                             ")");
        }
    }
    return faults;
}

// Each line that is too wide is its own fault, and the height is judged once for all lines
// together, so one text can fail both ways. A text that exactly fills the box passes.
std::vector<std::string> EnglishRules::boxFaults(const std::string& text, const UiBox& box) {
    std::vector<std::string> faults;
    const std::vector<std::string> lines = engine::wrapText("", box.fontSize, text, 0);
    for (const std::string& line : lines) {
        const float width = engine::Label::systemFontTextWidth(line, box.fontSize);
        if (width > box.width) {
            faults.push_back("a line " + std::to_string(rounded(width)) + " wide at " +
                             std::to_string(rounded(box.fontSize)) + " px in the " + box.name + " (at most " +
                             std::to_string(rounded(box.width)) + "): " + quoted(line));
        }
    }
    // Uses the same font name and size as the wrapping above, so that the line count and the line
    // height belong to the same setting of the text.
    const float height = static_cast<float>(lines.size()) * engine::textLineHeight("", box.fontSize);
    if (height > box.height) {
        faults.push_back(std::to_string(lines.size()) + " lines, " + std::to_string(rounded(height)) +
                         " high at " + std::to_string(rounded(box.fontSize)) + " px in the " + box.name +
                         " (at most " + std::to_string(rounded(box.height)) + ")");
    }
    return faults;
}

namespace {

// The boxes of the overlay's texts, in design units, as MenuLayer lays them out on its pictures:
// the book's text space (440 x 150) holds a label from 0.05 of its width and 0.7 of its height down;
// the confirmation box (500 x 300) centres its message at 0.72 above the question at 0.48; the
// level-up box (500 x 380) centres its title at 0.87 and its description at 0.7 above the cost row at
// 0.48. Each height is what the label may take without reaching the next text or the picture's edge.
constexpr EnglishRules::UiBox kBookText{"book's text space", 20, 396, 100};
// The numbers after the name are font size, width and height. A width of 450 in a picture of 500
// leaves 25 free on each side of a centred text.
constexpr EnglishRules::UiBox kConfirmMessage{"confirmation box's message", 26, 450, 106};
constexpr EnglishRules::UiBox kConfirmQuestion{"confirmation box's question", 26, 450, 45};
constexpr EnglishRules::UiBox kLevelTitle{"level-up box's title", 30, 450, 50};
constexpr EnglishRules::UiBox kLevelDescription{"level-up box's description", 22, 450, 84};

// Borrows its text from the table and its box from the constants above, so it must not outlive the
// table. The text may be null; the caller handles that.
struct BoxedText {
    std::string entry;
    const char* text;
    const EnglishRules::UiBox* box;
};

// Pairs the texts that have a known box with that box; a table text not listed here is not
// measured. The entry names follow the same form as textName's, so a text's box faults and wording
// faults appear under one name.
std::vector<BoxedText> boxedTexts(const UiTextTable& table) {
    std::vector<BoxedText> texts;
    // Keeps the address of the box, so it must be given one of the constants above and not a
    // temporary.
    const auto add = [&](const char* name, const char* const* items, size_t count,
                         const EnglishRules::UiBox& box) {
        for (size_t i = 0; i < count; ++i) {
            texts.push_back({std::string(name) + "[" + std::to_string(i) + "]", items[i], &box});
        }
    };
    add("bookComment", table.bookComment, std::size(table.bookComment), kBookText);
    add("bookPageDescription", table.bookPageDescription, std::size(table.bookPageDescription), kBookText);
    texts.push_back({"bookUnconfirmed", table.bookUnconfirmed, &kBookText});
    add("confirmMessage", table.confirmMessage, std::size(table.confirmMessage), kConfirmMessage);
    add("confirmQuestion", table.confirmQuestion, std::size(table.confirmQuestion), kConfirmQuestion);
    add("levelTitle", table.levelTitle, std::size(table.levelTitle), kLevelTitle);
    add("levelDescription", table.levelDescription, std::size(table.levelDescription), kLevelDescription);
    return texts;
}

// The name of text `index` of the table ("posted", "bookComment[14]"), found by the fields' offsets so
// that a field added to the table reads as "text N" until it is named here.
std::string textName(size_t index) {
    // The offset is in bytes and the count is the number of texts in the field, 1 for a single
    // text. The count must follow the array's length in the table, or its last items lose their
    // names.
    struct Field {
        size_t offset;
        const char* name;
        size_t count;
    };
    static const Field fields[] = {
        {offsetof(UiTextTable, skipSign), "skipSign", 1},
        {offsetof(UiTextTable, autoSign), "autoSign", 1},
        {offsetof(UiTextTable, verse), "verse", 8},
        {offsetof(UiTextTable, bookLocked), "bookLocked", 1},
        {offsetof(UiTextTable, movieDuringMara), "movieDuringMara", 1},
        {offsetof(UiTextTable, movieDuringTutorial), "movieDuringTutorial", 1},
        {offsetof(UiTextTable, vinayaLocked), "vinayaLocked", 1},
        {offsetof(UiTextTable, movieNotReady), "movieNotReady", 1},
        {offsetof(UiTextTable, loginBonusText), "loginBonusText", 1},
        {offsetof(UiTextTable, loginBonusTitle), "loginBonusTitle", 1},
        {offsetof(UiTextTable, shareText), "shareText", 1},
        {offsetof(UiTextTable, shareHashtag), "shareHashtag", 1},
        {offsetof(UiTextTable, posted), "posted", 1},
        {offsetof(UiTextTable, shareBonusText), "shareBonusText", 1},
        {offsetof(UiTextTable, shareBonusTitle), "shareBonusTitle", 1},
        {offsetof(UiTextTable, reviewBonusText), "reviewBonusText", 1},
        {offsetof(UiTextTable, reviewBonusTitle), "reviewBonusTitle", 1},
        {offsetof(UiTextTable, yes), "yes", 1},
        {offsetof(UiTextTable, no), "no", 1},
        {offsetof(UiTextTable, confirmMessage), "confirmMessage", 5},
        {offsetof(UiTextTable, confirmQuestion), "confirmQuestion", 5},
        {offsetof(UiTextTable, levelTitle), "levelTitle", 3},
        {offsetof(UiTextTable, levelDescription), "levelDescription", 3},
        {offsetof(UiTextTable, featherCost), "featherCost", 1},
        {offsetof(UiTextTable, levelUpQuestion), "levelUpQuestion", 1},
        {offsetof(UiTextTable, bookPageDescription), "bookPageDescription", 5},
        {offsetof(UiTextTable, bookComment), "bookComment", 20},
        {offsetof(UiTextTable, bookUnconfirmed), "bookUnconfirmed", 1},
        {offsetof(UiTextTable, samadhiReminder), "samadhiReminder", 1},
        {offsetof(UiTextTable, maraReminder), "maraReminder", 1},
        {offsetof(UiTextTable, appName), "appName", 1},
        {offsetof(UiTextTable, dataReset), "dataReset", 1},
        {offsetof(UiTextTable, bonusLocked), "bonusLocked", 1},
        {offsetof(UiTextTable, resetDialogTitle), "resetDialogTitle", 1},
        {offsetof(UiTextTable, resetDialogText), "resetDialogText", 1},
        {offsetof(UiTextTable, resetDialogCancel), "resetDialogCancel", 1},
        {offsetof(UiTextTable, resetDialogConfirm), "resetDialogConfirm", 1},
        {offsetof(UiTextTable, screenshotSaved), "screenshotSaved", 1},
        {offsetof(UiTextTable, screenshotFailed), "screenshotFailed", 1},
        {offsetof(UiTextTable, chapterTitle), "chapterTitle", 12},
        {offsetof(UiTextTable, chapterSubtitle), "chapterSubtitle", 12},
        {offsetof(UiTextTable, lockedSubtitle), "lockedSubtitle", 1},
        {offsetof(UiTextTable, lockedNumber), "lockedNumber", 1},
        {offsetof(UiTextTable, chapterLocked), "chapterLocked", 1},
        {offsetof(UiTextTable, tutorialUnseen), "tutorialUnseen", 1},
        {offsetof(UiTextTable, acknowledgement), "acknowledgement", 1},
        {offsetof(UiTextTable, authorRole), "authorRole", 1},
        {offsetof(UiTextTable, roleSeparator), "roleSeparator", 1},
        {offsetof(UiTextTable, bookTitleFormat), "bookTitleFormat", 1},
        {offsetof(UiTextTable, publisherFormat), "publisherFormat", 1},
        {offsetof(UiTextTable, pictureStyleUnlocked), "pictureStyleUnlocked", 1},
        {offsetof(UiTextTable, unsavedTitle), "unsavedTitle", 1},
        {offsetof(UiTextTable, readOnlyNotice), "readOnlyNotice", 1},
        {offsetof(UiTextTable, saveFailedNotice), "saveFailedNotice", 1},
        {offsetof(UiTextTable, savingAgainTitle), "savingAgainTitle", 1},
        {offsetof(UiTextTable, savingAgainNotice), "savingAgainNotice", 1},
    };
    // Turns a place in the table into a byte offset. With 8-byte pointers, text 64 lies at 512; if
    // bookComment began at 400, its 20 items would reach up to 560, and (512 - 400) / 8 gives
    // bookComment[14].
    const size_t offset = index * sizeof(const char*);
    for (const Field& field : fields) {
        if (offset >= field.offset && offset < field.offset + field.count * sizeof(const char*)) {
            const size_t item = (offset - field.offset) / sizeof(const char*);
            return field.count == 1 ? field.name : std::string(field.name) + "[" + std::to_string(item) + "]";
        }
    }
    return "text " + std::to_string(index);
}

} // namespace

std::vector<EnglishRules::UiTextFault> EnglishRules::uiTextFaults(GameLanguage language) {
    return uiTextFaults(UiText::table(language), UiText::table(GameLanguage::Japanese), language);
}

// Takes the tables as arguments, so that tables other than the current ones can be checked by the
// same rules. The Japanese table is read only when the language is English, to tell a missing
// translation from a text that is empty in both.
std::vector<EnglishRules::UiTextFault> EnglishRules::uiTextFaults(const UiTextTable& table,
                                                                  const UiTextTable& japaneseTable,
                                                                  GameLanguage language) {
    std::vector<UiTextFault> faults;
    for (const BoxedText& text : boxedTexts(table)) {
        for (std::string& detail : boxFaults(text.text ? text.text : "", *text.box)) {
            faults.push_back({text.entry, UiBoxRule, std::move(detail)});
        }
    }
    if (language != GameLanguage::English) {
        return faults;
    }
    // The table holds only texts: every one is checked, named by its place in the table.
    constexpr size_t count = sizeof(UiTextTable) / sizeof(const char*);
    // Every field of the table must be a const char* or an array of them, because the copies below
    // read each pointer-sized piece as the address of a text.
    static_assert(sizeof(UiTextTable) == count * sizeof(const char*), "the table holds only texts");
    const char* english[count];
    const char* japanese[count];
    // Copies the pointers, not the strings, so the loop can reach every text by number without
    // naming the fields. Both tables have one layout, so the same index is the same text in both
    // languages.
    std::memcpy(english, &table, sizeof(UiTextTable));
    std::memcpy(japanese, &japaneseTable, sizeof(UiTextTable));
    for (size_t i = 0; i < count; ++i) {
        const std::string entry = textName(i);
        const std::string text = english[i] ? english[i] : "";
        const std::string theirs = japanese[i] ? japanese[i] : "";
        // A book by its own author has no role in English; "著" in Japanese.
        const bool mayBeEmpty = i == offsetof(UiTextTable, authorRole) / sizeof(const char*);
        // A null pointer counts as empty. A text that is empty in both languages is no fault.
        if (text.empty() && !theirs.empty() && !mayBeEmpty) {
            faults.push_back({entry, UiTextRule, "no English for " + quoted(theirs)});
            continue;
        }
        // Most typography details name only the mark, so the whole text is added to make the place
        // findable; a glossary detail already quotes the refused words.
        for (std::string& detail : typographyFaults(text)) {
            faults.push_back({entry, TypographyRule, detail + " in " + quoted(text)});
        }
        for (std::string& detail : glossaryFaults(text)) {
            faults.push_back({entry, GlossaryRule, detail});
        }
    }
    return faults;
}
