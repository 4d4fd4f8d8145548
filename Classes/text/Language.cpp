/*
 * Keeps the saved language setting and turns it into picture search paths and story file names.
 * The setting lives in the store, and current() reads it afresh on each call, so a change must be
 * stored before apply() runs. Picture paths are rebuilt from the list the engine already holds,
 * while storyFile() picks between a chapter's two files and falls back to the Japanese one. The
 * system's language name is held apart from the setting and serves only to work out a default.
 */
#include "text/Language.h"

#include "content/TranslationRules.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "text/UiText.h"

#include <cstdio>

namespace {

std::string& systemLanguageName() {
    static std::string name;
    return name;
}

} // namespace

GameLanguage Language::current() {
    if (!engine::Store::hasShared()) {
        return GameLanguage::Japanese;
    }
    const int saved = engine::Store::shared().getInt(StoreKey);
    if (saved == static_cast<int>(GameLanguage::English)) {
        return GameLanguage::English;
    }
    if (saved != static_cast<int>(GameLanguage::Japanese)) {
        // Remembers the last bad value, so repeated calls log it once. Starting at 0 hides
        // nothing, since 0 is Japanese and never gets here.
        static int reported = 0;
        if (reported != saved) {
            reported = saved;
            engine::logError(
                "Language: saved \"%s\" %d is neither 0 (Japanese) nor 1 (English); Japanese is used",
                StoreKey, saved);
        }
    }
    return GameLanguage::Japanese;
}

void Language::set(GameLanguage language) {
    engine::Store& store = engine::Store::shared();
    store.setInt(StoreKey, static_cast<int>(language));
    store.flush();
    // apply() reads the language back through current(), so it has to follow setInt().
    apply();
}

void Language::setSystemLanguage(const std::string& name) {
    systemLanguageName() = name;
}

GameLanguage Language::defaultFor(const std::string& systemLanguage) {
    // "ja", "ja_JP.UTF-8", "ja-JP", "ja_JP@…": the language is what comes before the territory.
    const std::string language = systemLanguage.substr(0, systemLanguage.find_first_of("_-.@"));
    if (language.empty() || language == "C" || language == "POSIX" || language == "ja") {
        return GameLanguage::Japanese;
    }
    return GameLanguage::English;
}

GameLanguage Language::systemDefault() {
    return defaultFor(systemLanguageName());
}

std::vector<std::string> Language::searchPaths(const std::vector<std::string>& resourcePaths,
                                               GameLanguage language) {
    const std::string folder = std::string("/") + EnglishFolder;
    std::vector<std::string> paths;
    for (std::string path : resourcePaths) {
        // Trailing slashes go first, so that "resources-large/en/" is recognised as a language
        // folder below.
        while (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        // Dropping old language folders lets apply() feed its own result back in: {"a/en/", "a/"}
        // gives {"a"} in Japanese and {"a/en", "a"} in English, never "a/en/en".
        if (path == EnglishFolder || path.ends_with(folder)) {
            continue;
        }
        if (language == GameLanguage::English) {
            paths.push_back(path.empty() ? std::string(EnglishFolder) : path + folder);
        }
        paths.push_back(path);
    }
    return paths;
}

void Language::apply() {
    // The store's notices to the player (saving stopped, saving again) speak the language too.
    UiText::applyStoreNotices();
    engine::FileUtils& files = engine::FileUtils::instance();
    std::vector<std::string> paths = searchPaths(files.searchPaths(), current());
    for (std::string& path : paths) {
        path += path.empty() ? "" : "/"; // as FileUtils keeps them
    }
    // Equal lists mean the pictures already match the language, so the cache is kept. The slashes
    // must be back on by now, or the lists would differ every time.
    if (paths == files.searchPaths()) {
        return;
    }
    files.setSearchPaths(std::move(paths));
    // Pictures are cached by name: the next lookups must find the other language's files (after a
    // switch in the options, or a data reset that brought the other one back). Pictures on screen
    // stay until their sprites go.
    engine::TextureCache::instance().removeAll();
}

std::string Language::chapterFile(const char* stem, int chapter, GameLanguage language) {
    char name[64];
    std::snprintf(name, sizeof name,
                  language == GameLanguage::English ? "chapter/en/%s_%d.plist" : "chapter/%s_%d.plist", stem,
                  chapter);
    return name;
}

// Goes by the file's path, not the current language, so a Japanese file shown as a fallback in
// English still gets the Japanese limit.
int Language::lineByteLimit(const std::string& file) {
    return file.starts_with(std::string("chapter/") + EnglishFolder + "/") ? EnglishLineBytes
                                                                           : JapaneseLineBytes;
}

bool Language::isEnglishFile(const std::string& file) {
    return file.starts_with(std::string("chapter/") + EnglishFolder + "/");
}

// A missing twin is only logged; an unreadable or differing one goes to `report`, which must hold
// a callable.
std::string Language::storyFile(const char* stem, int chapter,
                                const std::function<void(const std::string&)>& report) {
    const std::string japanese = chapterFile(stem, chapter, GameLanguage::Japanese);
    if (current() != GameLanguage::English) {
        return japanese;
    }
    const std::string english = chapterFile(stem, chapter, GameLanguage::English);
    if (!engine::FileUtils::instance().isFileExist(english)) {
        engine::logWarning("Language: %s is missing; the Japanese file is shown instead", english.c_str());
        return japanese;
    }
    const engine::PlistLoad mine = engine::loadPlistFile(english);
    const engine::PlistLoad theirs = engine::loadPlistFile(japanese);
    if (!mine) {
        report("cannot read " + english + ": " + mine.error + "; the Japanese file is shown instead");
        return japanese;
    }
    if (!theirs) {
        // The Japanese file's own loader reports it; the English one is all there is.
        return english;
    }
    // Both roots are dereferenced here, so both loads must have been checked first.
    const auto faults = TranslationRules::structureFaults(*mine.root, *theirs.root);
    if (faults.empty()) {
        return english;
    }
    // Only the first fault is spelled out; three faults end in "(and 2 more)".
    report(english + ": " + TranslationRules::describe(faults.front()) +
           (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) + " more)" : "") +
           "; its pages differ from " + japanese + ", which is shown instead");
    return japanese;
}
