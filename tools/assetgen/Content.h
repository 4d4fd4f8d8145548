#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace assetgen {

struct ChoiceTexts {
    std::string question;
    std::string yes;
    std::string no;
};

struct CharacterNote {
    std::string name;
    std::string note;
};

struct ChapterTitle {
    std::string title;
    std::string subtitle;
};

// What the authored content asks of the pictures: which numbered pictures exist and what
// the captions say. Missing or broken files leave the built-in texts in place and are
// reported in warnings(); the tool still produces a full tree.
class Content {
public:
    static Content read(const std::string& resourcesDir);
    // Reads another texts file over these texts (another language's): what it holds replaces them,
    // what it leaves out stays.
    void overlayTexts(const std::string& path) { readTexts(path); }

    const std::set<int>& backgrounds() const { return m_Backgrounds; }
    const std::set<int>& characterPictures() const { return m_CharacterPictures; }
    const std::set<int>& choiceChapters() const { return m_ChoiceChapters; }
    const std::array<std::string, 7>& speakers() const { return m_Speakers; }
    const std::map<int, CharacterNote>& characters() const { return m_Characters; }
    ChoiceTexts choice(int chapter) const;
    const std::array<std::vector<std::string>, 7>& staffRoll() const { return m_StaffRoll; }
    const std::array<ChapterTitle, 12>& chapterTitles() const { return m_ChapterTitles; }
    const std::array<std::array<std::string, 4>, 5>& thoughtWords() const { return m_ThoughtWords; }
    const std::array<std::string, 5>& thoughtFamilies() const { return m_ThoughtFamilies; }
    const std::vector<std::string>& warnings() const { return m_Warnings; }
    // The files read, for the log.
    const std::vector<std::string>& sources() const { return m_Sources; }

private:
    Content();
    void readTexts(const std::string& path);
    void readScript(const std::string& path);
    void readDialogue(const std::string& path);

    std::set<int> m_Backgrounds;
    std::set<int> m_CharacterPictures;
    std::set<int> m_ChoiceChapters;
    std::array<std::string, 7> m_Speakers;
    std::map<int, CharacterNote> m_Characters;
    std::map<int, ChoiceTexts> m_Choices;
    std::array<std::vector<std::string>, 7> m_StaffRoll;
    std::array<ChapterTitle, 12> m_ChapterTitles;
    std::array<std::array<std::string, 4>, 5> m_ThoughtWords;
    std::array<std::string, 5> m_ThoughtFamilies;
    std::vector<std::string> m_Warnings;
    std::vector<std::string> m_Sources;
};

} // namespace assetgen
