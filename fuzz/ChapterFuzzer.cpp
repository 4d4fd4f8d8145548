// The story scene on a damaged chapter: the first byte picks the chapter (bits 2 and up, modulo 12)
// and which of its three files the rest of the input replaces (bits 0-1: message, script, choices);
// the other two are the shipped ones. The scene is built and played for a few taps.
#include "FuzzSupport.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Store.h"
#include "story/AdvScene.h"

#include <cstdio>
#include <filesystem>

namespace {

std::string shipped(const std::string& name) {
    return fuzz::readFile(std::string(SORAHAMI_RESOURCES) + "/chapter/" + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    harness::Harness::Options options;
    options.searchPaths = {"", std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness& h = fuzz::harnessFor(options, 100);
    // The chapter files are looked up in the harness's own directory first.
    const std::string chapterDir = h.dataDirectory() + "/chapter";
    engine::FileUtils::instance().setSearchPaths(
        {h.dataDirectory(), std::string(SORAHAMI_ASSET_DIR) + "/resources-large"});
    std::filesystem::create_directories(chapterDir);

    const int chapter = (data[0] >> 2) % 12;
    const int replaced = data[0] & 3;
    const std::string names[3] = {"message_" + std::to_string(chapter) + ".plist",
                                  "script_" + std::to_string(chapter) + ".plist", "choices.plist"};
    for (int i = 0; i < 3; ++i) {
        fuzz::writeFile(chapterDir + "/" + names[i],
                        i == replaced ? fuzz::bytes(data + 1, size - 1) : shipped(names[i]));
    }

    DataManager* manager = DataManager::sharedDataManager();
    manager->firstPlayProcess();
    manager->m_CurrentChapter = chapter;
    manager->m_ReplayMode = false;
    h.store().setInt("StoryPage", 0);
    h.store().setBool("ChoiceFlag", false);
    h.store().flush();
    engine::Director::instance().replaceScene(AdvScene::createScene());
    h.stepFrames(2);
    // Past the title card, through a few pages, both answers of a question if one is asked.
    const float taps[][2] = {{0.5f, 0.92f},  {0.5f, 0.92f}, {0.75f, 0.45f}, {0.5f, 0.92f},
                             {0.25f, 0.45f}, {0.5f, 0.92f}, {0.5f, 0.92f}};
    for (const auto& tap : taps) {
        h.advanceSeconds(0.5);
        h.tap(tap[0], tap[1]);
    }
    h.advanceSeconds(1.0);
    h.audio().clearCalls();
    return 0;
}
