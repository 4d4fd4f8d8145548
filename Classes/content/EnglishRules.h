#pragma once

#include "text/Language.h"

struct UiTextTable;

#include <string>
#include <vector>

// The rules the English text keeps wherever it is written (the story and dialogue twins, the picture
// texts, the texts in code), as plain functions over one text, and the boxes the texts that code
// shows are drawn in. Resources/en/STYLE.md explains them to the translator.
class EnglishRules {
public:
    static constexpr const char* TypographyRule = "english-typography";
    static constexpr const char* GlossaryRule = "glossary";
    static constexpr const char* UiTextRule = "ui-text-english";
    static constexpr const char* UiBoxRule = "ui-text-box";

    // One English form for a term, and a form that is refused for it (one row per refused form).
    struct GlossaryTerm {
        const char* japanese;
        const char* english;
        const char* refused;
    };
    static const std::vector<GlossaryTerm>& glossary();

    // What is wrong with the marks of one English text: straight quotes or apostrophes, three dots
    // for an ellipsis, two hyphens or a Japanese dash for a dash. One sentence per fault.
    static std::vector<std::string> typographyFaults(const std::string& text);
    // The refused forms the text uses, as "“Abhidharma”: write “Abhidhamma” (論)". Forms are matched
    // as whole words, case and all.
    static std::vector<std::string> glossaryFaults(const std::string& text);

    // A box a text of code is drawn in: its font size and the space it has, in design units.
    struct UiBox {
        const char* name; // "book text"
        float fontSize;
        float width;
        float height;
    };
    // What does not fit: a line (split at "\n", as the label draws it) wider than the box, or more
    // lines than its height holds, measured with the game's font.
    static std::vector<std::string> boxFaults(const std::string& text, const UiBox& box);

    struct UiTextFault {
        std::string entry; // "bookComment[14]"
        std::string rule;
        std::string detail;
    };
    // Every text of the language's table that is drawn in a known box, measured against it; in English,
    // every text has its English (no empty text where the Japanese has one, no Japanese left in it) and
    // keeps the typography and the glossary.
    static std::vector<UiTextFault> uiTextFaults(GameLanguage language);
    // The same over any table in that language, beside the Japanese table it translates.
    static std::vector<UiTextFault> uiTextFaults(const UiTextTable& table, const UiTextTable& japanese,
                                                 GameLanguage language);
};
