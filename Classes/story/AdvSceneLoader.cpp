// Loading a chapter's story files into the page model, with the content checks of the shipped
// story files. A broken file is reported and the load goes on inside the table's bounds.
#include "engine/Assert.h"
#include "engine/Log.h"
#include "content/TranslationRules.h"
#include "engine/Plist.h"
#include "story/AdvScene.h"
#include "text/Language.h"

#include <algorithm>
#include <functional>

std::array<std::array<int32_t, AdvScene::FieldCount>, AdvScene::MaxPages> AdvScene::assetData{};

namespace {

// The root array of a story file; null (and reported) when the file is missing, broken or not an array.
const engine::PlistValue* loadArray(const std::string& file, engine::PlistLoad& load,
                                    const std::function<void(const std::string&)>& report) {
    load = engine::loadPlistFile(file);
    if (!load) {
        report("cannot read " + file + ": " + load.error);
        return nullptr;
    }
    if (!load.root->isArray()) {
        report(file + ": the root is not an array");
        return nullptr;
    }
    return &*load.root;
}

// The longest delay a page may ask for (waittime, charafade), in fiftieths of a second: 10 s.
constexpr int64_t kLongestDelay = 500;
// Rewards beyond this are a typing error in the file, not a gift.
constexpr int64_t kMostFeathers = 99;

bool anyInt(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}
bool knownFlow(int64_t v) {
    return v >= 0 && v <= 3;
}
bool knownBg(int64_t v) {
    return v >= 0 && v <= 999;
}
// Pictures are numbered chara + 10 x face and tagged 120 + face: both stay single digits.
bool knownDigit(int64_t v) {
    return v >= 0 && v <= 9;
}
bool knownProduction(int64_t v) {
    return v >= 0 && v <= 10;
}
bool knownBgFade(int64_t v) {
    return v >= 0 && v <= 7;
}
bool knownDelay(int64_t v) {
    return v >= 0 && v <= kLongestDelay;
}
bool knownBgm(int64_t v) {
    return (v >= 0 && v <= 13) || v == 20;
}
bool knownSe(int64_t v) {
    return v == 0 || (v >= 101 && v <= 111);
}
bool knownSpeaker(int64_t v) {
    return v >= 0 && v <= 8;
}
bool knownFeather(int64_t v) {
    return v >= 0 && v <= kMostFeathers;
}

// The length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one (overlong
// forms, surrogates and code points beyond U+10FFFF included).
size_t utf8SequenceAt(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return overlong || surrogate || point > 0x10FFFF ? 0 : length;
}

} // namespace

std::string AdvScene::sanitizeLine(const std::string& text, bool& invalid, bool& cut, int maxBytes) {
    invalid = false;
    cut = false;
    std::string clean;
    clean.reserve(std::min(text.size(), static_cast<size_t>(maxBytes)));
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceAt(text, i);
        if (length == 0) {
            invalid = true;
            ++i;
            continue;
        }
        // The line ends at the last whole character within the limit.
        if (clean.size() + length > static_cast<size_t>(maxBytes)) {
            cut = true;
            for (size_t j = i; j < text.size() && !invalid;
                 j += std::max<size_t>(1, utf8SequenceAt(text, j))) {
                invalid = utf8SequenceAt(text, j) == 0;
            }
            break;
        }
        clean.append(text, i, length);
        i += length;
    }
    return clean;
}

void AdvScene::reportContent(const std::string& message) {
    engine::reportAssert(AssertSource, LoadFunction, message);
}

int AdvScene::pageValue(int page, PageField field) {
    if (page < 0 || page >= MaxPages || field < 0 || field >= FieldCount) {
        return 0;
    }
    return assetData[page][field];
}

const std::string& AdvScene::text(int page, int line) const {
    static const std::string empty;
    if (page < 0 || page >= MaxPages || line < 0 || line >= MaxLines) {
        return empty;
    }
    return m_Text[page][line];
}

void AdvScene::flowEnglishPages(int pages) {
    for (int page = 0; page < pages; ++page) {
        auto& lines = m_Text[static_cast<size_t>(page)];
        std::vector<std::string> flowed =
            TranslationRules::flowPage(std::vector<std::string>(lines.begin(), lines.end()));
        if (flowed.size() > static_cast<size_t>(MaxLines)) {
            reportContent("chapter " + std::to_string(m_SelectChapter) + ": English page " +
                          std::to_string(page) + " takes " + std::to_string(flowed.size()) +
                          " lines in the window (at most " + std::to_string(MaxLines) +
                          "); the lines past the third are not shown");
        }
        flowed.resize(MaxLines);
        std::copy(flowed.begin(), flowed.end(), lines.begin());
    }
}

void AdvScene::loadTextData() {
    const auto report = [this](const std::string& message) { reportContent(message); };
    // Stale records of a longer chapter loaded before must not stage this one's missing pages.
    for (auto& record : assetData) {
        record.fill(0);
    }
    for (auto& page : m_Text) {
        page.fill(std::string());
    }
    m_ChoiceFeather[0] = m_ChoiceFeather[1] = 0;
    m_YesPages = m_NoPages = 0;

    // A required integer of entry `index` ("where" names it: "entry 3", "page 12"), checked against what the
    // game can use; a missing, non-integer or unknown value is reported and `fallback` is used instead.
    const auto integerOf = [&](const engine::PlistValue& entry, const char* key, const std::string& file,
                               const std::string& where, bool (*known)(int64_t), int fallback = 0,
                               const char* expected = nullptr) -> int {
        const engine::PlistValue* value = entry.find(key);
        if (!value || !value->isInteger()) {
            report(file + ": " + where + (value ? " has a non-integer \"" : " lacks \"") + key + "\"");
            return fallback;
        }
        const int64_t number = value->integer();
        if (!anyInt(number) || !known(number)) {
            report(file + ": " + where + ": \"" + key + "\" is " + std::to_string(number) + ", " +
                   (expected && anyInt(number) ? expected : "outside what the game can use") + "; using " +
                   std::to_string(fallback));
            return fallback;
        }
        return static_cast<int>(number);
    };
    const auto entryName = [](size_t index) { return "entry " + std::to_string(index); };

    // 1. Choice rewards: the chapter's first entry pays for yes, the second for no.
    {
        const std::string file = "chapter/choices.plist";
        engine::PlistLoad load;
        if (const engine::PlistValue* root = loadArray(file, load, report)) {
            int slot = 0;
            for (size_t i = 0; i < root->size(); ++i) {
                const engine::PlistValue& entry = *root->at(i);
                if (integerOf(entry, "chapter", file, entryName(i), anyInt, -1) != m_SelectChapter) {
                    continue;
                }
                if (slot >= 2) {
                    report(file + ": chapter " + std::to_string(m_SelectChapter) +
                           " has more than two entries; entry " + std::to_string(i) + " is ignored");
                    continue;
                }
                m_ChoiceFeather[slot++] = integerOf(entry, "feather", file, entryName(i), knownFeather, 0,
                                                    "not a reward of 0 to 99 pens");
            }
        }
    }

    // 2. Messages: lines go onto the current page until a line with "break" 1 closes it.
    int pages = 0;
    bool englishPages = false;
    {
        const std::string file = Language::storyFile("message", m_SelectChapter, report);
        englishPages = Language::isEnglishFile(file);
        engine::PlistLoad load;
        const engine::PlistValue* root = loadArray(file, load, report);
        const size_t count = root ? root->size() : 0;
        engine::logInfo("メッセージの総数（行）:%d", static_cast<int>(count));
        int line = 0;
        bool reportedTooManyPages = false;
        bool reportedTooManyLines = false;
        for (size_t i = 0; i < count; ++i) {
            const engine::PlistValue& entry = *root->at(i);
            std::string message;
            const std::string where = entryName(i) + " (page " + std::to_string(pages) + ")";
            const engine::PlistValue* value = entry.find("message");
            if (!value || !value->isString()) {
                report(file + ": " + where + (value ? " has a non-string" : " lacks") + " \"message\"");
            } else {
                bool invalid = false;
                bool cut = false;
                message = sanitizeLine(value->string(), invalid, cut, Language::lineByteLimit(file));
                if (invalid) {
                    report(file + ": " + where + " is not valid UTF-8; the bytes that are not are left out");
                }
                if (cut) {
                    report(file + ": " + where + " is " + std::to_string(value->string().size()) +
                           " bytes long (at most " + std::to_string(Language::lineByteLimit(file)) +
                           "); cut to " + std::to_string(message.size()) + " bytes");
                }
            }
            const int speaker =
                integerOf(entry, "speaker", file, where, knownSpeaker, 0, "not a speaker of 0 to 8");
            const int breakValue = integerOf(entry, "break", file, where, anyInt);

            if (pages >= MaxPages) {
                if (!reportedTooManyPages) {
                    report(file + ": more than " + std::to_string(MaxPages) + " pages; entry " +
                           std::to_string(i) + " and the rest are ignored");
                    reportedTooManyPages = true;
                }
            } else if (line >= MaxLines) {
                if (!reportedTooManyLines) {
                    report(file + ": page " + std::to_string(pages) + " has more than " +
                           std::to_string(MaxLines) + " lines; entry " + std::to_string(i) + " is ignored");
                    reportedTooManyLines = true;
                }
            } else {
                m_Text[pages][line] = message;
            }
            if (pages < MaxPages) {
                assetData[pages][Speaker] = speaker;
            }
            if (breakValue == 1) {
                ++pages;
                line = 0;
                reportedTooManyLines = false;
            } else {
                ++line;
            }
        }
    }

    // An English page flows: its lines are joined and wrapped in the talk window, so that what the
    // window, the log and rollback show breaks where the width runs out, not where the file breaks.
    if (englishPages) {
        flowEnglishPages(std::min(pages, MaxPages));
    }

    // 3. Pages closed by a break; the resume page must be one of them.
    m_EndPageNum = std::min(pages, MaxPages) - 1;
    engine::logInfo("m_SelectChapter : %d", m_SelectChapter);
    engine::logInfo("m_PageNum : %d", m_PageNum);
    engine::logInfo("m_EndPageNum : %d", m_EndPageNum);
    // A writer's start page, or the page a reload stands on, past a chapter that is (now) shorter
    // asks for the chapter's end: not a damaged save.
    if (m_PageNum > m_EndPageNum && (m_StartedAtAskedPage || m_ReloadingChapter)) {
        engine::logWarning("AdvScene: chapter %d has pages 0 to %d; page %d is shown", m_SelectChapter,
                           m_EndPageNum, m_EndPageNum);
        m_PageNum = m_EndPageNum;
        if (m_StartedAtAskedPage) {
            m_AskedPage = m_PageNum;
        }
    } else if (m_PageNum > m_EndPageNum || m_PageNum < 0) {
        report("chapter " + std::to_string(m_SelectChapter) + ": resume page " + std::to_string(m_PageNum) +
               " is outside pages 0 to " + std::to_string(m_EndPageNum) + "; reading starts at page 0");
        m_PageNum = 0;
    }

    // 4. Script: one record per page, in page order.
    {
        const std::string file = Language::chapterFile("script", m_SelectChapter, GameLanguage::Japanese);
        engine::PlistLoad load;
        const engine::PlistValue* root = loadArray(file, load, report);
        const size_t count = root ? root->size() : 0;
        if (count > static_cast<size_t>(MaxPages)) {
            report(file + ": " + std::to_string(count) + " entries, more than " + std::to_string(MaxPages) +
                   "; the rest are ignored");
        }
        struct Rule {
            PageField field;
            const char* key;
            bool (*known)(int64_t);
            const char* expected;
        };
        static constexpr Rule rules[] = {
            {Flow, "flow", knownFlow, "not a flow of 0 to 3"},
            {PageLabel, "page", anyInt, nullptr},
            {Bg, "bg", knownBg, "not a background of 0 to 999"},
            {Chara, "chara", knownDigit, "not a character of 0 to 9"},
            {Face, "face", knownDigit, "not a face of 0 to 9"},
            {Production, "production", knownProduction, "not a production of 0 to 10"},
            {BgFade, "bgfade", knownBgFade, "not a background transition of 0 to 7"},
            {CharaFade, "charafade", knownDelay, "more than 10 s (500) or negative"},
            {WaitTime, "waittime", knownDelay, "more than 10 s (500) or negative"},
            {Bgm, "bgm", knownBgm, "not a music of 0 to 13 or 20"},
            {Se, "se", knownSe, "not a sound cue of 0 or 101 to 111"},
        };
        const size_t stored = std::min(count, static_cast<size_t>(MaxPages));
        for (size_t i = 0; i < stored; ++i) {
            const engine::PlistValue& entry = *root->at(i);
            const std::string where = "page " + std::to_string(i);
            for (const Rule& rule : rules) {
                // A background or music the game does not have keeps the previous page's: the page still
                // shows and sounds as the one before it did. Delays are held at the longest one.
                int fallback = 0;
                if ((rule.field == Bg || rule.field == Bgm) && i > 0) {
                    fallback = assetData[i - 1][rule.field];
                } else if (rule.field == CharaFade || rule.field == WaitTime) {
                    const engine::PlistValue* value = entry.find(rule.key);
                    fallback =
                        value && value->integer() > kLongestDelay ? static_cast<int>(kLongestDelay) : 0;
                }
                assetData[i][rule.field] =
                    integerOf(entry, rule.key, file, where, rule.known, fallback, rule.expected);
            }
            if (assetData[i][Flow] == FlowYes) {
                ++m_YesPages;
            } else if (assetData[i][Flow] == FlowNo) {
                ++m_NoPages;
            }
        }
        engine::logInfo("script page数:%d", static_cast<int>(count));
        if (static_cast<int>(stored) < m_EndPageNum + 1) {
            report(file + ": " + std::to_string(count) + " entries for " + std::to_string(m_EndPageNum + 1) +
                   " pages; the pages without an entry are staged empty");
        }
    }
}

bool AdvScene::chapterAsks(int chapter) {
    const engine::PlistLoad load =
        engine::loadPlistFile(Language::chapterFile("script", chapter, GameLanguage::Japanese));
    if (!load || !load.root->isArray()) {
        return false;
    }
    int previousFlow = -1;
    for (const engine::PlistValue& entry : load.root->array()) {
        const engine::PlistValue* flow = entry.find("flow");
        const int64_t value = flow && flow->isInteger() ? flow->integer() : -1;
        if (previousFlow == FlowOrdinary && value == FlowYes) {
            return true;
        }
        previousFlow = static_cast<int>(value);
    }
    return false;
}
