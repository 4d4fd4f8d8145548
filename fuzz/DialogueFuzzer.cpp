// The meditation dialogue on a damaged dialogue file: the first byte picks the chapter (modulo 10, plus 1)
// and, with its top bit, the final battle's swipe mode; the rest is the file. The layer is opened at its
// first page and played for a few taps (or swipes).
#include "FuzzSupport.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "meditation/TextLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness& h = fuzz::harnessFor(options, 100);
    const std::string file = h.dataDirectory() + "/fuzz_meiso.plist";
    fuzz::writeFile(file, fuzz::bytes(data + 1, size - 1));

    DataManager::sharedDataManager()->m_CurrentChapter = 1 + (data[0] & 0x7F) % 10;
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().replaceScene(scene);
    h.stepFrames(1);
    TextLayer* layer = TextLayer::create();
    if (!layer) {
        return 0;
    }
    layer->loadTextData(file);
    scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
    layer->setPageNum(0);
    const bool swipe = (data[0] & 0x80) != 0;
    if (swipe) {
        layer->swipeMara();
    }
    for (int turn = 0; turn < 6; ++turn) {
        h.advanceSeconds(0.6);
        if (swipe) {
            h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
        } else {
            h.tap(0.5f, 0.7f);
        }
    }
    if (swipe) {
        layer->releaseMara();
    }
    h.advanceSeconds(1.0);
    h.audio().clearCalls();
    return 0;
}
