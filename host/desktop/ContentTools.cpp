#include "ContentTools.h"

#include "app/DataManager.h"
#include "content/ContentChecker.h"
#include "engine/Assert.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "meditation/GameScene.h"
#include "meditation/TextLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <unordered_map>

#ifndef SORAHAMI_SOURCE_RESOURCES
// Without a path from the build, the empty string makes defaultResources() return "".
#define SORAHAMI_SOURCE_RESOURCES ""
#endif

namespace contenttools {

namespace {

// Splits the checker's report into one entry per line; check() counts these entries as its number
// of faults.
std::vector<std::string> faultLines(const ContentChecker& checker) {
    std::vector<std::string> lines;
    std::istringstream report(checker.report());
    for (std::string line; std::getline(report, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Looks only at the scene's direct children and returns the first of type T. A null scene is
// searched as an empty list, so callers need not test for it.
template <typename T> T* layerIn(engine::Scene* scene) {
    for (engine::Node* child : scene ? scene->children() : std::vector<engine::Node*>{}) {
        if (auto* layer = dynamic_cast<T*>(child)) {
            return layer;
        }
    }
    return nullptr;
}

// A directory named on the command line, made absolute: the game's reader looks relative names up
// through its search paths (under the asset tree), not from the working directory.
std::string absoluteDirectory(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    return error ? directory : absolute.lexically_normal().string();
}

// The files a reload may read from the writer's tree: those the check passed, and only while the
// scene reads them again. Everything else (choices, pictures, the next chapter) comes from the game's
// own tree as before.
class CheckedFiles {
public:
    CheckedFiles(const std::string& resources, const std::vector<std::string>& names) {
        std::unordered_map<std::string, std::string> overrides;
        for (const std::string& name : names) {
            std::error_code error;
            const std::filesystem::path path = std::filesystem::path(resources) / name;
            if (std::filesystem::is_regular_file(path, error)) {
                overrides.emplace(name, path.string());
            }
        }
        engine::FileUtils::instance().setOverrides(std::move(overrides));
    }
    ~CheckedFiles() { engine::FileUtils::instance().setOverrides({}); }
    CheckedFiles(const CheckedFiles&) = delete;
    CheckedFiles& operator=(const CheckedFiles&) = delete;
};

// Every chapter through the story scene's own loader and every dialogue through the meditation
// dialogue's, as the content tests load them; what they report is a fault too. The scenes are made
// on a director of their own, with a store in a scratch directory: the player's save is not touched.
std::vector<std::string> loaderFaults(const std::string& resources, const ContentChecker& checker) {
    std::error_code error;
    char pattern[] = "/tmp/sorahami-check-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (!scratch) {
        return {"(the game's loaders were not run: no scratch directory)"};
    }
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setSearchPaths({resources});
    files.setWritablePath(scratch);
    engine::Store::setShared(engine::Store::open(scratch));
    engine::Director& director = engine::Director::instance();
    engine::GLView* view = engine::GLView::create("check");
    view->setFrameSize({640, 1136});
    view->setDesignResolutionSize(577, 1024, engine::ResolutionPolicy::NoBorder);
    director.setOpenGLView(view);

    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    // A replay writes no progress, and a fresh store holds no answers: every chapter loads from page 0.
    data->m_ReplayMode = true;
    std::vector<std::string> lines;
    std::set<std::string> seen; // choices.plist is read with every chapter: its reports once
    const auto collect = [&] {
        for (const engine::AssertReport& report : engine::assertReports()) {
            // The loaders' reports start with the file they are about.
            const size_t colon = report.message.find(": ");
            const bool named = report.message.rfind("chapter/", 0) == 0 && colon != std::string::npos;
            const std::string line =
                named ? report.message.substr(0, colon) +
                            ": [loader] the game's loader reports: " + report.message.substr(colon + 2)
                      : "[loader] the game's loader reports: " + report.message;
            if (seen.insert(line).second) {
                lines.push_back(line);
            }
        }
        engine::clearAssertReports();
    };
    // Files the rules found missing are named already; the loaders would only say so again.
    const auto missing = [&](const std::string& file) {
        for (const char* rule : {"file", "file-bounds"}) {
            const std::vector<ContentFault> faults = checker.faultsOf(rule);
            if (std::any_of(faults.begin(), faults.end(),
                            [&](const ContentFault& f) { return f.file == file; }))
                return true;
        }
        return false;
    };
    engine::clearAssertReports();
    for (int chapter = 0; chapter <= DataManager::LastChapter; ++chapter) {
        const std::string n = std::to_string(chapter);
        if (missing("chapter/message_" + n + ".plist") || missing("chapter/script_" + n + ".plist")) {
            continue;
        }
        data->m_CurrentChapter = chapter;
        data->m_ReplayPage = 0;
        engine::RefPtr<engine::Scene> scene(AdvScene::createScene());
        collect();
    }
    for (int chapter = 1; chapter <= 10; ++chapter) {
        if (missing("chapter/meiso_" + std::to_string(chapter) + ".plist")) {
            continue;
        }
        data->m_CurrentChapter = chapter;
        engine::RefPtr<TextLayer> dialogue(TextLayer::create());
        collect();
    }
    director.end();
    engine::ReleasePool::drain();
    director.setOpenGLView(nullptr);
    engine::TextureCache::instance().removeAll();
    engine::Store::setShared(nullptr);
    std::filesystem::remove_all(scratch, error);
    return lines;
}

std::string chapterFiles(int chapter) {
    const std::string n = std::to_string(chapter);
    return "chapter/message_" + n + ".plist, chapter/script_" + n + ".plist";
}

} // namespace

// The path was fixed at build time, so it counts only if it still holds a chapter directory on
// this machine.
std::string defaultResources() {
    std::error_code error;
    const std::string tree = SORAHAMI_SOURCE_RESOURCES;
    return !tree.empty() && std::filesystem::is_directory(std::filesystem::path(tree) / "chapter", error)
               ? tree
               : "";
}

int check(const std::string& named, std::FILE* out) {
    std::error_code error;
    const std::string resources = named.empty() ? named : absoluteDirectory(named);
    if (resources.empty() || !std::filesystem::is_directory(resources, error)) {
        std::fprintf(out, "%s: no such directory\n",
                     resources.empty() ? "(no resource directory)" : resources.c_str());
        return 1;
    }
    // The faults say what the reader's own lines would say about a missing or broken file, and more.
    engine::setLogToStderr(false);
    ContentChecker checker(resources);
    checker.checkEverything();
    std::vector<std::string> lines = faultLines(checker);
    const std::vector<std::string> loaded = loaderFaults(resources, checker);
    lines.insert(lines.end(), loaded.begin(), loaded.end());
    engine::setLogToStderr(true);
    for (const std::string& line : lines) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    const size_t faults = lines.size();
    if (faults == 0) {
        std::fprintf(out,
                     "%s: clean (12 chapters, 10 meditation dialogues, the choices and the picture texts)\n",
                     resources.c_str());
    } else {
        std::fprintf(out, "%s: %zu fault%s\n", resources.c_str(), faults, faults == 1 ? "" : "s");
    }
    return faults == 0 ? 0 : 1;
}

ReloadResult reloadRunning(const std::string& named) {
    ReloadResult result;
    const std::string resources = named.empty() ? named : absoluteDirectory(named);
    engine::Director& director = engine::Director::instance();
    std::error_code error;
    if (resources.empty() || !std::filesystem::is_directory(resources, error)) {
        result.messages.push_back("再読み込みできません: リソースのフォルダがありません (--resources DIR)");
        return result;
    }
    engine::Scene* scene = director.isInTransition() ? nullptr : director.runningScene();
    AdvScene* story = layerIn<AdvScene>(scene);
    TextLayer* dialogue = nullptr;
    if (GameScene* meditation = layerIn<GameScene>(scene)) {
        dialogue = dynamic_cast<TextLayer*>(meditation->getChildByTag(GameScene::TagTextLayer));
    }
    if (!story && !dialogue) {
        result.messages.push_back("再読み込みできるのは物語と瞑想の会話だけです");
        return result;
    }

    ContentChecker checker(resources);
    const int chapter = story ? story->selectChapter() : DataManager::sharedDataManager()->m_CurrentChapter;
    if (story) {
        checker.checkChapter(chapter);
    } else {
        checker.checkDialogue(chapter);
    }
    // The English twin is held to the file it translates, whichever language is being played.
    checker.checkTranslation(story ? "message" : "meiso", chapter);
    if (!checker.faults().empty()) {
        result.messages.push_back("再読み込みを中止しました（" + std::to_string(checker.faults().size()) +
                                  " 件の問題）:");
        for (const std::string& line : faultLines(checker)) {
            engine::logError("reload: %s", line.c_str());
            result.messages.push_back(line);
        }
        return result;
    }
    const std::string n = std::to_string(chapter);
    const CheckedFiles checked(
        resources,
        story
            ? std::vector<std::string>{"chapter/message_" + n + ".plist", "chapter/script_" + n + ".plist",
                                       "chapter/en/message_" + n + ".plist"}
            : std::vector<std::string>{"chapter/meiso_" + n + ".plist", "chapter/en/meiso_" + n + ".plist"});
    if (story) {
        story->reloadChapter();
        result.messages.push_back("再読み込みしました: " + chapterFiles(chapter));
    } else {
        dialogue->reloadDialogue();
        result.messages.push_back("再読み込みしました: chapter/meiso_" + std::to_string(chapter) + ".plist");
    }
    engine::logInfo("reload: %s from %s", result.messages.back().c_str(), resources.c_str());
    result.reloaded = true;
    return result;
}

} // namespace contenttools
