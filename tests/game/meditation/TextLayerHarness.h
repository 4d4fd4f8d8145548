#pragma once

#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "meditation/TextLayer.h"

#include <algorithm>
#include <string>

// Opening the meditation dialogue in a bare scene, as the meditation scene does: created for the
// current chapter, added at (0, 0) with tag and z-order 700, then setPageNum at once.
namespace dialogue {

inline const std::string kFixtures = std::string(SORAHAMI_TEST_DATA) + "/meiso/";

// The layer for `chapter`'s shipped file, or for a fixture file under tests/data/meiso/ when one is
// named (loaded over the chapter's). Null when it cannot be made.
inline TextLayer* open(harness::Harness& h, int chapter, int page, const std::string& fixture = "") {
    DataManager::sharedDataManager()->m_CurrentChapter = chapter;
    engine::NotificationCenter::instance().clearPostedNames();
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    TextLayer* layer = TextLayer::create();
    if (!layer || (!fixture.empty() && !layer->loadTextData(kFixtures + fixture))) {
        return nullptr;
    }
    layer->setPosition(0, 0);
    scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
    layer->setPageNum(page);
    h.stepFrames(1);
    return layer;
}

// Steps until the page is typed out; false when it is not within the seconds.
inline bool waitPageEnd(harness::Harness& h, TextLayer* layer, double seconds = 5) {
    for (int frame = 0; frame < seconds * 50 && !layer->isPageEnd(); ++frame) {
        h.stepFrames(1);
    }
    return layer->isPageEnd();
}

inline engine::Node* window(const TextLayer* layer) {
    return layer->getChildByTag(TextLayer::TagWindowLayer);
}

inline const engine::Label* line(const TextLayer* layer, int i) {
    engine::Node* layerNode = window(layer);
    return layerNode
               ? dynamic_cast<const engine::Label*>(layerNode->getChildByTag(TextLayer::TagTextLine + i))
               : nullptr;
}

inline std::string lineText(const TextLayer* layer, int i) {
    const engine::Label* label = line(layer, i);
    return label ? label->string() : "<none>";
}

inline int posted(const char* name) {
    const auto& names = engine::NotificationCenter::instance().postedNames();
    return static_cast<int>(std::count(names.begin(), names.end(), std::string(name)));
}

// Where a tap lands on no part of the window (the layer takes taps anywhere).
inline void tapScreen(harness::Harness& h) {
    h.tap(0.5f, 0.7f);
}

} // namespace dialogue
