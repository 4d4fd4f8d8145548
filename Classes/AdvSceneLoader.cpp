// Loading a chapter's story files into the page model, with the content checks of the shipped
// story files. A broken file is reported and the load goes on inside the table's bounds.
#include "AdvScene.h"
#include "engine/Assert.h"
#include "engine/Log.h"
#include "engine/Plist.h"

#include <algorithm>
#include <cstdio>
#include <functional>

// One table shared by the whole class: a row per page, a column per PageField. loadTextData zeroes
// and refills it for the selected chapter, so it holds one chapter at a time.
std::array<std::array<int32_t, AdvScene::FieldCount>, AdvScene::MaxPages> AdvScene::assetData{};

namespace {

// chapterFile("message", 3) gives "chapter/message_3.plist". snprintf cuts a name that would not
// fit the 64 bytes instead of writing past them.
std::string chapterFile(const char* stem, int chapter) {
    char name[64];
    std::snprintf(name, sizeof name, "chapter/%s_%d.plist", stem, chapter);
    return name;
}

// The root array of a story file; null (and reported) when the file is missing, broken or not an array.
const engine::PlistValue* loadArray(const std::string& file, engine::PlistLoad& load,
                                    const std::function<void(const std::string&)>& report) {
    // The document is loaded into the caller's `load` because the returned pointer refers to its
    // root: `load` must outlive every use of the array.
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

} // namespace

void AdvScene::reportContent(const std::string& message) {
    engine::reportAssert(AssertSource, LoadFunction, message);
}

// A page or field outside the table reads as 0, the same value a cleared record holds, so callers
// cannot tell the two apart.
int AdvScene::pageValue(int page, PageField field) {
    if (page < 0 || page >= MaxPages || field < 0 || field >= FieldCount) {
        return 0;
    }
    return assetData[page][field];
}

// Returns a reference, so a place outside the table needs a string that outlives the call: the
// static empty one. A reference to a stored line sees its text change when the next chapter is
// loaded.
const std::string& AdvScene::text(int page, int line) const {
    static const std::string empty;
    if (page < 0 || page >= MaxPages || line < 0 || line >= MaxLines) {
        return empty;
    }
    return m_Text[page][line];
}

// Expects m_SelectChapter and m_PageNum to be set already. The messages are read before the script
// because they decide m_EndPageNum, against which the resume page and the script's length are
// checked.
void AdvScene::loadTextData() {
    // Wraps the member function so that loadArray, which is no member, can report through it.
    const auto report = [this](const std::string& message) { reportContent(message); };
    // Stale records of a longer chapter loaded before must not stage this one's missing pages.
    for (auto& record : assetData) {
        record.fill(0);
    }
    // The message loop writes just the lines the file has, so a line left over from before would
    // otherwise show up on a shorter page.
    for (auto& page : m_Text) {
        page.fill(std::string());
    }
    // The rewards stay 0 when the file has no entry for the chapter, and the page counts are only
    // incremented below, so they must start from 0 at each load.
    m_ChoiceFeather[0] = m_ChoiceFeather[1] = 0;
    m_YesPages = m_NoPages = 0;

    // A required integer of entry `index`; 0 and a report when it is missing or not an integer.
    const auto integerOf = [&](const engine::PlistValue& entry, const char* key, const std::string& file,
                               size_t index) -> int {
        const engine::PlistValue* value = entry.find(key);
        if (!value || !value->isInteger()) {
            report(file + ": entry " + std::to_string(index) +
                   (value ? " has a non-integer \"" : " lacks \"") + key + "\"");
            return 0;
        }
        return static_cast<int>(value->integer());
    };

    // 1. Choice rewards: the chapter's first entry pays for yes, the second for no.
    {
        const std::string file = "chapter/choices.plist";
        engine::PlistLoad load;
        if (const engine::PlistValue* root = loadArray(file, load, report)) {
            int slot = 0;
            for (size_t i = 0; i < root->size(); ++i) {
                const engine::PlistValue& entry = *root->at(i);
                // One file holds the rewards of all chapters, so other chapters' entries are
                // skipped. An entry lacking "chapter" reads as 0; the second test keeps it from
                // being taken for chapter 0.
                if (integerOf(entry, "chapter", file, i) != m_SelectChapter || !entry.find("chapter")) {
                    continue;
                }
                // m_ChoiceFeather is filled at 0 and 1 only; a third matching entry would be
                // written past them.
                if (slot >= 2) {
                    report(file + ": chapter " + std::to_string(m_SelectChapter) +
                           " has more than two entries; entry " + std::to_string(i) + " is ignored");
                    continue;
                }
                // The slot advances even when "feather" is missing and reads as 0, so a broken yes
                // entry does not move the no reward into its place.
                m_ChoiceFeather[slot++] = integerOf(entry, "feather", file, i);
            }
        }
    }

    // 2. Messages: lines go onto the current page until a line with "break" 1 closes it.
    int pages = 0;
    {
        const std::string file = chapterFile("message", m_SelectChapter);
        engine::PlistLoad load;
        const engine::PlistValue* root = loadArray(file, load, report);
        // An unreadable file counts as zero lines: the loop is skipped and no page is closed.
        const size_t count = root ? root->size() : 0;
        engine::logInfo("メッセージの総数（行）:%d", static_cast<int>(count));
        int line = 0;
        bool reportedTooManyPages = false;
        bool reportedTooManyLines = false;
        for (size_t i = 0; i < count; ++i) {
            const engine::PlistValue& entry = *root->at(i);
            std::string message;
            const engine::PlistValue* value = entry.find("message");
            if (!value || !value->isString()) {
                report(file + ": entry " + std::to_string(i) + (value ? " has a non-string" : " lacks") +
                       " \"message\"");
            } else {
                message = value->string();
            }
            // Reported only: the text is still stored at its full length.
            if (message.size() > static_cast<size_t>(MaxMessageBytes)) {
                report(file + ": entry " + std::to_string(i) + " is " + std::to_string(message.size()) +
                       " bytes long (at most " + std::to_string(MaxMessageBytes) + ")");
            }
            // Both integers are read before the bounds are checked, so entries that get ignored
            // still have their keys checked. A missing "break" reads as 0 and leaves the page
            // open.
            const int speaker = integerOf(entry, "speaker", file, i);
            const int breakValue = integerOf(entry, "break", file, i);

            // From here on entries are dropped, with one report for the whole file. `pages` can
            // still grow past MaxPages, which is why it is capped when m_EndPageNum is set.
            if (pages >= MaxPages) {
                if (!reportedTooManyPages) {
                    report(file + ": more than " + std::to_string(MaxPages) + " pages; entry " +
                           std::to_string(i) + " and the rest are ignored");
                    reportedTooManyPages = true;
                }
            } else if (line >= MaxLines) {
                // Reported once per page. The surplus line's text is dropped, but its speaker and
                // its break still count, so the page closes where the file says.
                if (!reportedTooManyLines) {
                    report(file + ": page " + std::to_string(pages) + " has more than " +
                           std::to_string(MaxLines) + " lines; entry " + std::to_string(i) + " is ignored");
                    reportedTooManyLines = true;
                }
            } else {
                m_Text[pages][line] = message;
            }
            // Each entry overwrites the page's speaker, so the last one before the break decides:
            // speakers 2, 2, 3 on a page leave 3.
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

    // 3. Pages closed by a break; the resume page must be one of them.
    m_EndPageNum = std::min(pages, MaxPages) - 1;
    engine::logInfo("m_SelectChapter : %d", m_SelectChapter);
    engine::logInfo("m_PageNum : %d", m_PageNum);
    engine::logInfo("m_EndPageNum : %d", m_EndPageNum);
    if (m_PageNum > m_EndPageNum || m_PageNum < 0) {
        report("chapter " + std::to_string(m_SelectChapter) + ": resume page " + std::to_string(m_PageNum) +
               " is outside pages 0 to " + std::to_string(m_EndPageNum) + "; reading starts at page 0");
        m_PageNum = 0;
    }

    // 4. Script: one record per page, in page order.
    {
        const std::string file = chapterFile("script", m_SelectChapter);
        engine::PlistLoad load;
        const engine::PlistValue* root = loadArray(file, load, report);
        const size_t count = root ? root->size() : 0;
        if (count > static_cast<size_t>(MaxPages)) {
            report(file + ": " + std::to_string(count) + " entries, more than " + std::to_string(MaxPages) +
                   "; the rest are ignored");
        }
        // Pairs each column with its key in the file. Speaker is absent because the message file
        // has already filled it; listing it here would overwrite that value.
        static constexpr std::pair<PageField, const char*> keys[] = {{Flow, "flow"},
                                                                     {PageLabel, "page"},
                                                                     {Bg, "bg"},
                                                                     {Chara, "chara"},
                                                                     {Face, "face"},
                                                                     {Production, "production"},
                                                                     {BgFade, "bgfade"},
                                                                     {CharaFade, "charafade"},
                                                                     {WaitTime, "waittime"},
                                                                     {Bgm, "bgm"},
                                                                     {Se, "se"}};
        // Entry i goes to row i, so the number of entries read is capped at the number of rows.
        const size_t stored = std::min(count, static_cast<size_t>(MaxPages));
        for (size_t i = 0; i < stored; ++i) {
            const engine::PlistValue& entry = *root->at(i);
            for (const auto& [field, key] : keys) {
                assetData[i][field] = integerOf(entry, key, file, i);
            }
            // Counts the pages of each answer's branch over all stored entries; a page with any
            // other flow counts for neither.
            if (assetData[i][Flow] == FlowYes) {
                ++m_YesPages;
            } else if (assetData[i][Flow] == FlowNo) {
                ++m_NoPages;
            }
        }
        engine::logInfo("script page数:%d", static_cast<int>(count));
        // With 40 entries for 42 pages, pages 40 and 41 keep the zeros written at the start, apart
        // from the speaker set by the messages. Entries beyond the last page are stored without a
        // report.
        if (static_cast<int>(stored) < m_EndPageNum + 1) {
            report(file + ": " + std::to_string(count) + " entries for " + std::to_string(m_EndPageNum + 1) +
                   " pages; the pages without an entry are staged empty");
        }
    }
}
