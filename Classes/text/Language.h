#pragma once

#include <functional>
#include <string>
#include <vector>

// The language the player reads the game in. Japanese is the game as written; English reads its
// story from chapter/en/ and its pictures from the resource set's en/ folder first.
enum class GameLanguage { Japanese = 0, English = 1 };

// The saved language setting ("Language": 0 Japanese, 1 English) and what follows from it.
class Language {
public:
    static constexpr const char* StoreKey = "Language";

    // The saved setting; a value outside the two is logged once and read as Japanese.
    static GameLanguage current();
    // Saves the setting (flushed) and points the search paths at its pictures (apply).
    static void set(GameLanguage language);

    // The language the system reports, as the host hands it over before launching ("ja_JP.UTF-8",
    // "en-US", "ja"); "" when it reported none.
    static void setSystemLanguage(const std::string& name);
    // What a first start (and a data reset) picks: Japanese for a Japanese system and for one that
    // names no language ("", "C", "POSIX"), English for any other.
    static GameLanguage defaultFor(const std::string& systemLanguage);
    static GameLanguage systemDefault();

    // The search paths for a language from those of the resource set (each path followed by, in
    // English, its language folder tried first): {"resources-large"} gives {"resources-large/en",
    // "resources-large"} in English. Language folders already in the list are left out first.
    static std::vector<std::string> searchPaths(const std::vector<std::string>& resourcePaths,
                                                GameLanguage language);
    // Points the engine's search paths at the current language's pictures and the store's notices at
    // its texts; when the paths change,
    // the picture cache is emptied so that the next scene loads the other language's pictures.
    static void apply();

    // "chapter/<stem>_<n>.plist", or its English twin "chapter/en/<stem>_<n>.plist" in English.
    static std::string chapterFile(const char* stem, int chapter, GameLanguage language);
    // The file to read in the current language. In English that is the twin when it exists and keeps
    // its Japanese file's structure (TranslationRules); otherwise the Japanese file, and `report` is
    // told why, so that a saved page always means the same page.
    static std::string storyFile(const char* stem, int chapter,
                                 const std::function<void(const std::string&)>& report);

    // The most bytes a line of a story or dialogue file may hold: 60 in Japanese (20 full-width
    // characters fill the window); an English line is held by its width instead (TranslationRules),
    // and this only bounds a broken one.
    static int lineByteLimit(const std::string& file);
    // A file of the English twins ("chapter/en/..."), whose pages flow (TranslationRules::flowPage).
    static bool isEnglishFile(const std::string& file);
    static constexpr int JapaneseLineBytes = 60;
    static constexpr int EnglishLineBytes = 240;

    // The folder of a resource set that holds English pictures, and of chapter/ that holds English story
    // files.
    static constexpr const char* EnglishFolder = "en";
};
