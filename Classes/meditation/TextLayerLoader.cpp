// Loading a chapter's dialogue file into the page tables, with the content checks of the shipped
// dialogues. A broken file is reported; the pages that are sound are kept, and nothing is stored
// past the tables.
#include "content/TranslationRules.h"
#include "engine/Assert.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "meditation/TextLayer.h"
#include "story/TextReveal.h"
#include "text/Language.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace engine;

// Files each message under the fixed AssertSource and LoadFunction labels, so a problem found in
// flowEnglishPages is also reported as one of loadTextData.
void TextLayer::reportContent(const std::string& message) {
    reportAssert(AssertSource, LoadFunction, message);
}

// The result is a reference, so the out-of-range answer needs a string that outlives the call; the
// static one does. The check is against the table size, not m_LastPage: a page past the last one
// reads the empty lines the loader left there.
const std::string& TextLayer::message(int page, int line) const {
    static const std::string empty;
    if (page < 0 || page >= MaxPages || line < 0 || line >= MaxLines) {
        return empty;
    }
    return m_Message[static_cast<size_t>(page)][static_cast<size_t>(line)];
}

int TextLayer::chara(int page) const {
    return page >= 0 && page < MaxPages ? m_Chara[static_cast<size_t>(page)] : 0;
}

int TextLayer::speaker(int page) const {
    return page >= 0 && page < MaxPages ? m_Speaker[static_cast<size_t>(page)] : 0;
}

// Needs m_LastPage to be set already, because it bounds the loop. All three lines of a page go in,
// empty ones too, and any number may come back. The resize drops extra lines and pads missing ones
// with "", so the copy overwrites every old line of the page.
void TextLayer::flowEnglishPages(const std::string& file) {
    for (int page = 0; page <= m_LastPage && page < MaxPages; ++page) {
        auto& lines = m_Message[static_cast<size_t>(page)];
        std::vector<std::string> flowed =
            TranslationRules::flowPage(std::vector<std::string>(lines.begin(), lines.end()));
        if (flowed.size() > static_cast<size_t>(MaxLines)) {
            reportContent(file + ": page " + std::to_string(page) + " takes " + std::to_string(flowed.size()) +
                          " lines in the window (at most " + std::to_string(MaxLines) +
                          "); the lines past the third are not shown");
        }
        flowed.resize(MaxLines);
        std::copy(flowed.begin(), flowed.end(), lines.begin());
    }
}

// The callback sends whatever storyFile has to say about its choice of file into the same content
// reports as the load itself.
bool TextLayer::loadTextData() {
    return loadTextData(
        Language::storyFile("meiso", m_Chapter, [this](const std::string& why) { reportContent(why); }));
}

// The tables and m_LastPage are reset before the file is read. A failed reload therefore leaves no
// pages at all instead of the previous dialogue.
bool TextLayer::loadTextData(const std::string& file) {
    for (auto& page : m_Message) {
        page.fill(std::string());
    }
    m_Chara.fill(0);
    m_Speaker.fill(0);
    m_LastPage = -1;

    const PlistLoad load = loadPlistFile(file);
    if (!load) {
        reportContent("cannot read " + file + ": " + load.error);
        return false;
    }
    if (!load.root->isArray()) {
        reportContent(file + ": the root is not an array");
        return false;
    }

    // A required value of element `index`; missing or mistyped values are reported and read as 0 or
    // "", so that the element still takes its place and the page numbering stays as written.
    const auto integerOf = [&](const PlistValue& element, const char* key, size_t index) -> int {
        const PlistValue* value = element.find(key);
        if (!value || !value->isInteger()) {
            reportContent(file + ": element " + std::to_string(index) +
                          (value ? " has a non-integer \"" : " lacks \"") + key + "\"");
            return 0;
        }
        // The clamp comes before the narrowing so that a huge number keeps its sign. A "break" of
        // 3000000000 becomes 2147483647 and still ends the page; a plain cast would usually give
        // -1294967296 and leave it open.
        return static_cast<int>(std::clamp<int64_t>(value->integer(), INT32_MIN, INT32_MAX));
    };

    const PlistValue& root = *load.root;
    int page = 0;
    int line = 0;
    // Starts out true so that an empty array is not reported as an unfinished page; the check for
    // no pages at the end covers it.
    bool lastLineClosed = true;
    for (size_t i = 0; i < root.size(); ++i) {
        const PlistValue& element = *root.at(i);
        // Only a page end raises the page number, so it reaches 30 once page 29 is closed. Testing
        // before anything is stored keeps every table index below within 0 to 29. A file of
        // exactly 30 pages leaves the loop without this report.
        if (page >= MaxPages) {
            reportContent(file + ": more than " + std::to_string(MaxPages) + " pages; element " +
                          std::to_string(i) + " and the rest are ignored");
            lastLineClosed = true;
            break;
        }
        // A skipped element takes no line and cannot end a page, so the next dictionary continues
        // the page that is open.
        if (!element.isDict()) {
            reportContent(file + ": element " + std::to_string(i) + " is not a dictionary; it is ignored");
            continue;
        }
        std::string text;
        const PlistValue* value = element.find("message");
        if (!value || !value->isString()) {
            reportContent(file + ": element " + std::to_string(i) + (value ? " has a non-string" : " lacks") +
                          " \"message\"");
        } else {
            text = value->string();
        }
        const int byteLimit = Language::lineByteLimit(file);
        if (text.size() > static_cast<size_t>(byteLimit)) {
            // The window is sized for 60 bytes: the rest would run past its edge.
            reportContent(file + ": element " + std::to_string(i) + " is " + std::to_string(text.size()) +
                          " bytes long (at most " + std::to_string(byteLimit) +
                          "); it is cut to its first whole characters within the limit");
            text = utf8Prefix(text, byteLimit);
        }
        const int charaValue = integerOf(element, "chara", i);
        const int speakerValue = integerOf(element, "speaker", i);
        const int breakValue = integerOf(element, "break", i);

        // Only the text of a fourth element is dropped. Its "chara", "speaker" and "break" still
        // count, so an overlong page ends where the file says.
        if (line >= MaxLines) {
            reportContent(file + ": page " + std::to_string(page) + " has more than " +
                          std::to_string(MaxLines) + " lines; element " + std::to_string(i) +
                          " is not shown");
        } else {
            m_Message[static_cast<size_t>(page)][static_cast<size_t>(line)] = text;
        }
        // Every element of a page overwrites these two, so the last one decides: "chara" values 2,
        // 2, 5 give the page 5.
        m_Chara[static_cast<size_t>(page)] = charaValue;
        m_Speaker[static_cast<size_t>(page)] = speakerValue;
        // Zero, negative and missing values keep the page open. Breaks of 0, 0, 1, 1 give page 0
        // three lines and page 1 one line, and m_LastPage becomes 1.
        if (breakValue >= 1) {
            ++page;
            line = 0;
            lastLineClosed = true;
        } else {
            ++line;
            lastLineClosed = false;
        }
    }
    if (!lastLineClosed) {
        reportContent(file + ": the last element does not end its page; page " + std::to_string(page) +
                      " is never shown");
        // Lines after the last page end do not form a page; leave nothing of them behind.
        if (page < MaxPages) {
            m_Message[static_cast<size_t>(page)].fill(std::string());
            m_Chara[static_cast<size_t>(page)] = 0;
            m_Speaker[static_cast<size_t>(page)] = 0;
        }
    }
    // Here page is the number of closed pages, so an unfinished last page is not counted and a
    // file without a page end gives -1.
    m_LastPage = page - 1;
    if (Language::isEnglishFile(file)) {
        flowEnglishPages(file);
    }
    logInfo("最終ページ:%d", m_LastPage);
    if (m_LastPage < 0) {
        reportContent(file + ": no page ends in the file");
        return false;
    }
    return true;
}
