#pragma once

#include "engine/Plist.h"

#include <string>
#include <vector>

// The rules an English story or dialogue file keeps against its Japanese twin, as plain functions
// that the loaders and the content checkers share. They are named so that a checker can list them
// among its own: "translation-structure" and "translation-page-lines".
class TranslationRules {
public:
    struct Fault {
        std::string entry; // "page 12", "page 12, line 2 (entry 40)"
        std::string rule;
        std::string detail;
    };

    static constexpr const char* StructureRule = "translation-structure";
    static constexpr const char* PageLinesRule = "translation-page-lines";

    // The talk window's text width at the game's font size, in design units (pixels at 26 px), and the
    // lines it holds.
    static constexpr float LineFontSize = 26.0f;
    static constexpr float LineWidthLimit = 520.0f;
    static constexpr int PageLineLimit = 3;

    // An English page as the talk window shows it: its entries joined by one space (an empty entry adds
    // nothing) and wrapped inside the window's width at the game's font, so that writers write
    // sentences and the width decides where lines break. The story scene, its log and rollback, the
    // meditation dialogue and the check all read a page through this.
    static std::vector<std::string> flowPage(const std::vector<std::string>& entries);

    // Page by page (a page ends at a line whose "break" is 1 or more): the same pages, each with the
    // same number of lines, and on every line every key but "message" present with the same value,
    // and no other key. Comparing stops at the first page whose lines differ in number (the pages
    // after it are out of step). Both roots are the files' arrays; a root that is not one is a fault.
    static std::vector<Fault> structureFaults(const engine::PlistValue& english,
                                              const engine::PlistValue& japanese);

    // Every page whose flowed text takes more lines than the window holds, or holds a line wider than
    // the window (a word too long to break), measured by the engine as it draws it.
    static std::vector<Fault> pageLineFaults(const engine::PlistValue& english);

    // "page 3, line 1 (entry 7): ..." for the log.
    static std::string describe(const Fault& fault);
};
