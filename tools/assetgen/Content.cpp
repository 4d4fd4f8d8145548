/*
 * Collects the captions and picture numbers to generate, starting from built-in values and laying
 * the plist files over them. Content::read builds the defaults, applies the texts file, then walks
 * the chapter files in sorted order, where scripts and dialogues add picture numbers. Texts must
 * come before scripts, because a script fills in a default choice only for a chapter that has none
 * yet. An unreadable file does not stop the run: it leaves a warning and the values gathered so
 * far stay in place.
 */
#include "Content.h"

#include "Plist.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace assetgen {
namespace {

// The number of a file named <prefix><decimal>.plist, or -1.
int numberedFile(const std::string& name, const std::string& prefix) {
    const std::string suffix = ".plist";
    // The size test demands at least one character between prefix and suffix, so script_.plist
    // gives -1 while script_3.plist gives 3.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        !name.ends_with(suffix)) {
        return -1;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // At most six digits are accepted, which keeps std::stoi within the range of int and so from
    // throwing.
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return -1;
    }
    return std::stoi(digits);
}

} // namespace

Content::Content() {
    // Built-in texts: the chapter table and the book of thoughts' families and words, so that
    // every caption is real Japanese even before the content files exist.
    m_ChapterTitles = {{{"プロローグ", "魅惑の女性とロクサ老師"},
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
                        {"エピローグ", "別れと旅立ち"}}};
    m_ThoughtFamilies = {"煩悩", "雑念", "身随念", "心随念", "法随念"};
    m_ThoughtWords = {{{"眠気", "痺れ", "疲れ", "怠け"},
                       {"呼吸", "感覚", "集中", "観察"},
                       {"満足", "安楽", "喜び", "平静"},
                       {"因縁", "苦", "無我", "無常"},
                       {"恐怖", "緊張", "怒り", "不安"}}};
    // The sizes of these tables are repeated as limits in readTexts: 7 speakers and staff rolls,
    // 12 chapters, 5 families of 4 words. Change both together.
    m_Speakers = {"？？？", "？？？", "？？？", "？？？", "？？？", "執着", "？？？"};
    for (int i = 0; i < 7; ++i) {
        m_StaffRoll[static_cast<size_t>(i)] = {"Sorahami"};
    }
    // Pictures that code names with a fixed number.
    m_Backgrounds = {0, 7};
    // In the numbering readScript uses, 5 is chara 5 with face 0.
    m_CharacterPictures = {5};
}

// Looks up with find so that a const object can answer for any chapter; one without an entry gets
// an empty question and the default answers.
ChoiceTexts Content::choice(int chapter) const {
    auto it = m_Choices.find(chapter);
    if (it != m_Choices.end()) {
        return it->second;
    }
    return {"", "はい", "いいえ"};
}

Content Content::read(const std::string& resourcesDir) {
    Content c;
    fs::path root(resourcesDir);
    fs::path texts = root / "picture_texts.plist";
    if (fs::exists(texts)) {
        c.readTexts(texts.string());
    } else {
        c.m_Warnings.push_back("no " + texts.string() + ": built-in captions used");
    }
    fs::path chapters = root / "chapter";
    std::vector<fs::path> files;
    if (fs::is_directory(chapters)) {
        for (const auto& entry : fs::directory_iterator(chapters)) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting keeps sources and warnings in the same order on
    // every run. It compares text, not numbers: script_10 comes before script_2.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string name = f.filename().string();
        if (numberedFile(name, "script_") >= 0) {
            c.readScript(f.string());
        } else if (numberedFile(name, "meiso_") >= 0) {
            c.readDialogue(f.string());
        }
    }
    // Done last because readScript may have added choices of its own to those from the texts file.
    for (const auto& [chapter, texts] : c.m_Choices) {
        c.m_ChoiceChapters.insert(chapter);
    }
    return c;
}

void Content::readTexts(const std::string& path) {
    std::string error;
    auto plist = Plist::load(path, &error);
    // Returning before anything is assigned leaves all the built-in captions intact.
    if (!plist || !plist->isDict()) {
        m_Warnings.push_back(path + ": unreadable (" + error + "), built-in captions used");
        return;
    }
    m_Sources.push_back(path);
    const Plist& p = *plist;
    const auto& speakers = p["speakers"].items();
    for (size_t i = 0; i < std::min<size_t>(7, speakers.size()); ++i) {
        // The current value is passed as the fallback, so an entry without a usable string keeps
        // its built-in text. Titles, words and families below work the same way.
        m_Speakers[i] = speakers[i].string(m_Speakers[i]);
    }
    if (speakers.size() != 7) {
        m_Warnings.push_back(path + ": speakers should hold 7 names");
    }
    for (const Plist& ch : p["characters"].items()) {
        int n = static_cast<int>(ch["chara"].integer(0));
        // Numbers start at 1, and 0 stands for a missing one. If a number occurs twice, the later
        // entry replaces the earlier.
        if (n > 0) {
            m_Characters[n] = {ch["name"].string(), ch["note"].string()};
        }
    }
    for (const auto& [key, value] : p["choices"].entries()) {
        int chapter = std::atoi(key.c_str());
        // Chapters run from 0, the prologue, to 11, the epilogue, matching the indices of
        // m_ChapterTitles.
        if (chapter < 0 || chapter > 11) {
            m_Warnings.push_back(path + ": choice for unknown chapter " + key);
            continue;
        }
        m_Choices[chapter] = {value["question"].string(), value["yes"].string("はい"),
                              value["no"].string("いいえ")};
    }
    const auto& rolls = p["staffRoll"].items();
    for (size_t i = 0; i < std::min<size_t>(7, rolls.size()); ++i) {
        std::vector<std::string> lines;
        for (const Plist& l : rolls[i].items()) {
            lines.push_back(l.string());
        }
        // A roll is replaced as a whole, and an empty one keeps the built-in line.
        if (!lines.empty()) {
            m_StaffRoll[i] = lines;
        }
    }
    const auto& titles = p["chapterTitles"].items();
    for (size_t i = 0; i < std::min<size_t>(12, titles.size()); ++i) {
        m_ChapterTitles[i] = {titles[i]["title"].string(m_ChapterTitles[i].title),
                              titles[i]["subtitle"].string(m_ChapterTitles[i].subtitle)};
    }
    const auto& words = p["thoughtWords"].items();
    for (size_t t = 0; t < std::min<size_t>(5, words.size()); ++t) {
        const auto& row = words[t].items();
        for (size_t w = 0; w < std::min<size_t>(4, row.size()); ++w) {
            m_ThoughtWords[t][w] = row[w].string(m_ThoughtWords[t][w]);
        }
    }
    const auto& families = p["thoughtFamilies"].items();
    for (size_t i = 0; i < std::min<size_t>(5, families.size()); ++i) {
        m_ThoughtFamilies[i] = families[i].string(m_ThoughtFamilies[i]);
    }
}

void Content::readScript(const std::string& path) {
    std::string error;
    auto plist = Plist::load(path, &error);
    if (!plist || !plist->isArray()) {
        m_Warnings.push_back(path + ": unreadable (" + error + "), skipped");
        return;
    }
    m_Sources.push_back(path);
    const int chapter = numberedFile(fs::path(path).filename().string(), "script_");
    // Starting at -1 means the first page can never look like the step from flow 0 to 1.
    long long previousFlow = -1;
    for (const Plist& page : plist->items()) {
        // The fallback is -1 because 0 is a real background number.
        long long bg = page["bg"].integer(-1);
        long long chara = page["chara"].integer(0);
        long long face = page["face"].integer(0);
        long long flow = page["flow"].integer(0);
        if (bg >= 0 && bg < 1000) {
            m_Backgrounds.insert(static_cast<int>(bg));
        }
        if (chara > 0 && chara < 10 && face >= 0 && face < 100) {
            // Chara and face share one number: chara 3 with face 2 becomes 23. Keeping chara
            // within 1 to 9 makes each pair unique, and face below 100 keeps the result at 999 or
            // less.
            m_CharacterPictures.insert(static_cast<int>(chara + 10 * face));
        } else if (chara != 0) {
            m_Warnings.push_back(path + ": chara/face out of range skipped");
        }
        // A page with flow 1 straight after one with flow 0 marks a choice, as in flows 0, 0, 1 at
        // the third page. Texts already loaded win, and storing the default here also limits the
        // warning to one per chapter.
        if (previousFlow == 0 && flow == 1 && chapter >= 0 && !m_Choices.count(chapter)) {
            m_Warnings.push_back(path + ": chapter has a choice but no texts; はい/いいえ used");
            m_Choices[chapter] = {"", "はい", "いいえ"};
        }
        previousFlow = flow;
    }
}

void Content::readDialogue(const std::string& path) {
    std::string error;
    auto plist = Plist::load(path, &error);
    if (!plist || !plist->isArray()) {
        m_Warnings.push_back(path + ": unreadable (" + error + "), skipped");
        return;
    }
    m_Sources.push_back(path);
    for (const Plist& line : plist->items()) {
        long long chara = line["chara"].integer(0);
        // Here chara is inserted as it stands, with no face to add, so the limit is the same 999
        // that readScript can reach. Other values are passed over without a warning.
        if (chara > 0 && chara < 1000) {
            m_CharacterPictures.insert(static_cast<int>(chara));
        }
    }
}

} // namespace assetgen
