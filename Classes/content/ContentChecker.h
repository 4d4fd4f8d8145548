#pragma once

#include "engine/Plist.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One broken rule: which file, which entry (line, page or key) and which rule of the table.
struct ContentFault {
    std::string file;
    std::string entry;
    std::string rule;
    std::string detail;
};

// A story page as the story scene sees it after loading (one record per script entry).
struct StoryPage {
    std::vector<std::string> lines;
    int speaker = 0;
    int flow = 0, page = 0, bg = 0, chara = 0, face = 0, production = 0, bgfade = 0;
    int charafade = 0, waittime = 0, bgm = 0, se = 0;
};

struct DialoguePage {
    std::vector<std::string> lines;
    int chara = 0;
    int speaker = 0;
};

// Checks the story files ("chapter/message_%d.plist", "chapter/script_%d.plist",
// "chapter/choices.plist"), the meditation dialogues ("chapter/meiso_%d.plist") and the picture
// texts under one resource directory, and the English twins of the story files, reading them with
// the engine's plist reader as the game does. Every check appends to faults(); nothing stops at the
// first. A new rule is a name and a sentence in the rule table of ContentChecker.cpp and a check that
// reports faults under that name.
class ContentChecker {
public:
    explicit ContentChecker(std::filesystem::path resources);

    // Loads and checks one chapter's message and script files; the pages stay available.
    void checkChapter(int chapter);
    void checkDialogue(int chapter);
    // The English twins "chapter/en/<stem>_<n>.plist" of a chapter's story ("message") or of its
    // dialogue ("meiso"): page for page their Japanese file's structure, every page flowed within the
    // talk window at the game's font (TranslationRules), every line in the edition's typography and
    // glossary (EnglishRules). A twin that does not exist is no fault.
    void checkTranslation(const char* stem, int chapter);
    // Every string of en/picture_texts.plist but the artists' notes keeps the typography and the glossary
    // (EnglishRules); the twins' lines are held by checkTranslation.
    void checkEnglishText();
    // The texts that code shows, in both languages, measured against their boxes; in English each has its
    // English and keeps the typography and the glossary.
    void checkUiTexts();
    // Needs the chapters checked first: rewards exist exactly for chapters that ask a question.
    void checkChoices();
    void checkPictureTexts();
    // The whole story, taken together, uses every staging value the scene offers.
    void checkStagingCoverage();
    // Every rule over every file; the coverage only when every chapter's script could be read.
    void checkEverything();

    const std::vector<ContentFault>& faults() const { return m_Faults; }
    std::vector<ContentFault> faultsOf(const std::string& rule) const;
    std::string report() const;

    const std::vector<StoryPage>* chapterPages(int chapter) const;
    const std::vector<DialoguePage>* dialoguePages(int chapter) const;

    // Index of the page that asks the chapter's question, if it has one.
    static std::optional<int> questionPage(const std::vector<StoryPage>& pages);

private:
    void fault(const std::string& file, const std::string& entry, const std::string& rule,
               const std::string& detail);
    std::optional<engine::PlistValue> loadRoot(const std::string& file, engine::PlistValue::Type type);
    std::optional<engine::PlistValue> loadArray(const std::string& file);
    bool readInteger(const engine::PlistValue& dict, const std::string& key, const std::string& file,
                     const std::string& entry, int& out);
    // A story or dialogue line's message, its picture ("chara", dialogues only), speaker and break, each
    // reported where it is missing or wrong, and the message's bytes and the speaker's range; null when
    // a value the line needs is missing.
    struct LineValues {
        const std::string* text = nullptr;
        int chara = 0;
        int speaker = 0;
        int breakValue = 0;
    };
    std::optional<LineValues> readLine(const engine::PlistValue& line, const std::string& file,
                                       const std::string& entry, bool withChara);

    void checkMessages(int chapter, std::vector<StoryPage>& pages);
    void checkScript(int chapter, std::vector<StoryPage>& pages);
    void checkBranches(int chapter, const std::vector<StoryPage>& pages);
    void checkVersePage(const std::vector<StoryPage>& pages);
    void checkDecisionPages(int chapter, const std::vector<DialoguePage>& pages);
    void checkEnglishString(const std::string& file, const std::string& entry, const std::string& text);
    void checkEnglishMessages(const std::string& file, const engine::PlistValue& root);

    std::filesystem::path m_Resources;
    std::vector<ContentFault> m_Faults;
    std::map<int, std::vector<StoryPage>> m_Chapters;
    std::map<int, std::vector<DialoguePage>> m_Dialogues;
};
