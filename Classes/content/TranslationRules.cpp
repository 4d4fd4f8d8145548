/*
 * Checks an English story or dialogue file against its Japanese twin and lays out its pages as
 * wrapped lines. Both checks first cut a root array into pages of entry indices. The structure
 * check then pairs pages and lines by position and compares their keys, while the length check
 * gathers each page's messages, flows them into lines and measures these. Nothing is kept between
 * calls: faults come back as a list in page order, empty when the file keeps the rules.
 */
#include "content/TranslationRules.h"

#include "engine/Label.h"
#include "engine/TextWrap.h"

#include <algorithm>
#include <cmath>

using engine::PlistValue;

namespace {

// The entries of each page, by index into the root array.
std::vector<std::vector<size_t>> pagesOf(const PlistValue& root) {
    // One page is open from the start, so back() is valid for the first entry.
    std::vector<std::vector<size_t>> pages(1);
    for (size_t i = 0; i < root.size(); ++i) {
        pages.back().push_back(i);
        const PlistValue* breakValue = root.at(i)->find("break");
        // The entry with the break has already been added, so it closes its own page. With a break
        // on the second of three entries the pages are {0, 1} and {2}. Only an integer counts: a
        // real or boolean "break" ends nothing.
        if (breakValue && breakValue->isInteger() && breakValue->integer() >= 1) {
            pages.emplace_back();
        }
    }
    // A break on the last entry leaves an opened page with nothing in it, and an empty root leaves
    // the first one so. Dropping it means that no returned page is empty and that an empty root
    // has zero pages.
    if (pages.back().empty()) {
        pages.pop_back();
    }
    return pages;
}

// Only a count of 1 stays singular: 1 gives "1 page", 0 gives "0 pages".
std::string counted(size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string where(size_t page, size_t line, size_t entry) {
    return "page " + std::to_string(page) + ", line " + std::to_string(line) + " (entry " +
           std::to_string(entry) + ")";
}

// Strings are quoted so that the string "1" and the integer 1 look different in a fault.
std::string shown(const PlistValue& value) {
    switch (value.type()) {
    case PlistValue::Type::Integer:
        return std::to_string(value.integer());
    case PlistValue::Type::String:
        return "\"" + value.string() + "\"";
    case PlistValue::Type::Bool:
        return value.boolean() ? "true" : "false";
    case PlistValue::Type::Real:
        return std::to_string(value.real());
    default:
        return value.isDict() ? "a dictionary" : "an array";
    }
}

// Types must match before values are looked at, so the integer 1 and the real 1.0 count as
// different.
bool sameValue(const PlistValue& a, const PlistValue& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case PlistValue::Type::Integer:
        return a.integer() == b.integer();
    case PlistValue::Type::String:
        return a.string() == b.string();
    case PlistValue::Type::Bool:
        return a.boolean() == b.boolean();
    case PlistValue::Type::Real:
        return a.real() == b.real();
    default:
        // Story lines hold no nested values; one that does is compared by its shape alone.
        return a.size() == b.size();
    }
}

// The differences of one English line from its Japanese twin, in the key order of the Japanese line.
void compareLine(const PlistValue& english, const PlistValue& japanese, const std::string& entry,
                 std::vector<TranslationRules::Fault>& faults) {
    const auto fault = [&](std::string detail) {
        faults.push_back({entry, TranslationRules::StructureRule, std::move(detail)});
    };
    if (!english.isDict() || !japanese.isDict()) {
        // Two entries that are both something other than dictionaries pass without a fault, as
        // there are no keys to compare.
        if (english.isDict() != japanese.isDict()) {
            fault(english.isDict() ? "the Japanese entry is not a dictionary" : "not a dictionary");
        }
        return;
    }
    for (const auto& [key, value] : japanese.dict()) {
        if (key == "message") {
            continue;
        }
        const PlistValue* mine = english.find(key);
        if (!mine) {
            fault("lacks \"" + key + "\" (" + shown(value) + " in Japanese)");
        } else if (!sameValue(*mine, value)) {
            fault("\"" + key + "\" is " + shown(*mine) + ", the Japanese line has " + shown(value));
        }
    }
    // "message" is not skipped here, so an English message on a line whose twin has none is
    // reported as an extra key.
    for (const auto& [key, value] : english.dict()) {
        if (!japanese.find(key)) {
            fault("has \"" + key + "\", which the Japanese line does not");
        }
    }
    const PlistValue* message = english.find("message");
    // The text itself is never compared, only that it is there and is a string. An empty string
    // passes.
    if (japanese.find("message") && (!message || !message->isString())) {
        fault(message ? "\"message\" is not a string" : "lacks \"message\"");
    }
}

} // namespace

std::vector<TranslationRules::Fault> TranslationRules::structureFaults(const PlistValue& english,
                                                                       const PlistValue& japanese) {
    std::vector<Fault> faults;
    if (!english.isArray() || !japanese.isArray()) {
        faults.push_back(
            {"root", StructureRule,
             english.isArray() ? "the Japanese file's root is not an array" : "the root is not an array"});
        return faults;
    }
    const auto mine = pagesOf(english);
    const auto theirs = pagesOf(japanese);
    if (mine.size() != theirs.size()) {
        faults.push_back(
            {"file", StructureRule,
             counted(mine.size(), "page") + ", the Japanese file has " + counted(theirs.size(), "page")});
    }
    // When the page counts differ, the pages that both files have are still compared.
    for (size_t page = 0; page < std::min(mine.size(), theirs.size()); ++page) {
        if (mine[page].size() != theirs[page].size()) {
            // Every page after a moved break is out of step with its twin: one fault says it all.
            faults.push_back({"page " + std::to_string(page), StructureRule,
                              counted(mine[page].size(), "line") + ", the Japanese page has " +
                                  counted(theirs[page].size(), "line") +
                                  "; the pages after it are not compared"});
            break;
        }
        for (size_t line = 0; line < mine[page].size(); ++line) {
            const size_t entry = mine[page][line];
            // Every earlier page had equal line counts, so this line has the same entry index in
            // both files, and the number in the fault finds it in either.
            compareLine(*english.at(entry), *japanese.at(theirs[page][line]), where(page, line, entry),
                        faults);
        }
    }
    return faults;
}

std::vector<std::string> TranslationRules::flowPage(const std::vector<std::string>& entries) {
    std::string joined;
    for (const std::string& entry : entries) {
        if (entry.empty()) {
            continue;
        }
        // The space goes in only once there is text before it: "He sat.", "" and "He rose." become
        // "He sat. He rose." with no double space.
        joined += (joined.empty() ? "" : " ") + entry;
    }
    // A page without text has zero lines, not one empty line.
    if (joined.empty()) {
        return {};
    }
    return engine::wrapText("", LineFontSize, joined, LineWidthLimit);
}

std::vector<TranslationRules::Fault> TranslationRules::pageLineFaults(const PlistValue& english) {
    std::vector<Fault> faults;
    if (!english.isArray()) {
        // No fault is added here for a wrong root, since structureFaults reports it.
        return faults;
    }
    const auto pages = pagesOf(english);
    for (size_t page = 0; page < pages.size(); ++page) {
        std::vector<std::string> entries;
        for (const size_t entry : pages[page]) {
            // Entries without a string message add nothing to the page, but the page keeps its
            // number, so faults here and in structureFaults name the same page.
            const PlistValue* message = english.at(entry)->find("message");
            if (message && message->isString()) {
                entries.push_back(message->string());
            }
        }
        const std::vector<std::string> lines = flowPage(entries);
        const std::string entry = "page " + std::to_string(page);
        // More than PageLineLimit (3) lines guarantees that lines[3], the first one that does not
        // fit, exists. That index and the word "fourth" are written out, so they must change
        // together with the limit.
        if (static_cast<int>(lines.size()) > PageLineLimit) {
            faults.push_back({entry, PageLinesRule,
                              counted(lines.size(), "line") + " at " +
                                  std::to_string(static_cast<int>(LineFontSize)) + " px inside " +
                                  std::to_string(static_cast<int>(LineWidthLimit)) + " px (at most " +
                                  std::to_string(PageLineLimit) + "); the fourth begins \"" + lines[3] +
                                  "\""});
        }
        // Each line is measured even when the page already has too many, so one page can give both
        // kinds of fault, and one for each line that is too wide.
        for (const std::string& line : lines) {
            const float width = engine::Label::systemFontTextWidth(line, LineFontSize);
            if (width > LineWidthLimit) {
                // The width is rounded up, so 520.3 reads as 521 and not as the permitted 520.
                faults.push_back({entry, PageLinesRule,
                                  "a line " + std::to_string(static_cast<int>(std::ceil(width))) +
                                      " px wide at " + std::to_string(static_cast<int>(LineFontSize)) +
                                      " px (at most " + std::to_string(static_cast<int>(LineWidthLimit)) +
                                      "), a word too long to break: \"" + line + "\""});
            }
        }
    }
    return faults;
}

// The rule's name is not part of the text; a caller that wants it reads fault.rule.
std::string TranslationRules::describe(const Fault& fault) {
    return fault.entry + ": " + fault.detail;
}
