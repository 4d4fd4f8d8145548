#pragma once

// What a player does in the meditation scene, through the harness: find the thought field's
// thoughts by tag and touch or drag across them, read the dialogue, win the swipe fight.
#include "Harness.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "meditation/TextLayer.h"

#include <functional>
#include <vector>

namespace meditation {

using harness::layerOf;

inline GameScene* scene(const harness::Harness& h) {
    return layerOf<GameScene>(h);
}

inline SatiLayer* field(const harness::Harness& h) {
    GameScene* meditation = scene(h);
    return meditation ? dynamic_cast<SatiLayer*>(meditation->getChildByTag(GameScene::TagSatiLayer))
                      : nullptr;
}

// A meditation part of `chapter` started straight away (as start-up does), after `setup` has
// written what an earlier play left in the store.
inline GameScene* start(harness::Harness& h, int chapter,
                        const std::function<void(engine::Store&)>& setup = {}) {
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    const engine::Size frame = engine::Director::instance().openGLView()->frameSize();
    data->m_SizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
    data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
    data->m_AdHeightCorrection = GameApplication::adHeightCorrection(data->m_SizeCorrection, frame.height);
    h.store().setInt("SaveDay", data->getDay());
    if (setup) {
        setup(h.store());
    }
    h.store().flush();
    data->m_CurrentChapter = chapter;
    engine::Director::instance().runWithScene(GameScene::createScene());
    h.stepFrames(1);
    return scene(h);
}

inline TextLayer* dialogue(const harness::Harness& h) {
    GameScene* meditation = scene(h);
    return meditation ? dynamic_cast<TextLayer*>(meditation->getChildByTag(GameScene::TagTextLayer))
                      : nullptr;
}

// The first node with the tag anywhere below `root`, depth first.
inline engine::Node* findDeep(engine::Node* root, int tag) {
    if (!root) {
        return nullptr;
    }
    for (engine::Node* child : root->children()) {
        if (child->tag() == tag) {
            return child;
        }
        if (engine::Node* found = findDeep(child, tag)) {
            return found;
        }
    }
    return nullptr;
}

// A world point as the fractions of the visible area the harness taps at.
inline engine::Vec2 fractionOf(engine::Vec2 world) {
    const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
    const engine::Size size = engine::Director::instance().visibleSize();
    return {(world.x - origin.x) / size.width, (world.y - origin.y) / size.height};
}

inline void tapWorld(harness::Harness& h, engine::Vec2 world) {
    const engine::Vec2 f = fractionOf(world);
    h.tap(f.x, f.y);
}

inline void tapNode(harness::Harness& h, const engine::Node* node) {
    const engine::Size size = node->contentSize();
    tapWorld(h, node->convertToWorldSpace({size.width / 2, size.height / 2}));
}

// Thoughts on the field that a touch would dissolve now, as world points.
inline std::vector<engine::Vec2> touchableThoughts(const harness::Harness& h) {
    std::vector<engine::Vec2> points;
    SatiLayer* layer = field(h);
    if (!layer) {
        return points;
    }
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        engine::Node* thought = layer->getChildByTag(SatiLayer::SatiTag + slot);
        if (thought && layer->checkTouchSprite(thought->position()) == SatiLayer::SatiTag + slot) {
            points.push_back(layer->convertToWorldSpace(thought->position()));
        }
    }
    return points;
}

// Touches one touchable thought; false when there is none.
inline bool touchThought(harness::Harness& h) {
    const std::vector<engine::Vec2> points = touchableThoughts(h);
    if (points.empty()) {
        return false;
    }
    tapWorld(h, points.front());
    return true;
}

// Drags from the first touchable thought through the others; the number of thoughts on the path.
inline int dragAcrossThoughts(harness::Harness& h) {
    const std::vector<engine::Vec2> points = touchableThoughts(h);
    if (points.empty()) {
        return 0;
    }
    engine::Vec2 at = fractionOf(points.front());
    h.touchDown(at.x, at.y);
    h.stepFrames(1);
    for (size_t i = 1; i < points.size(); ++i) {
        const engine::Vec2 to = fractionOf(points[i]);
        for (int step = 1; step <= 4; ++step) {
            const float t = static_cast<float>(step) / 4;
            h.touchMove(at.x + (to.x - at.x) * t, at.y + (to.y - at.y) * t);
            h.stepFrames(1);
        }
        at = to;
    }
    h.touchUp(at.x, at.y);
    h.stepFrames(1);
    return static_cast<int>(points.size());
}

// The dialogue waits for an upward swipe (the last chapter's fight).
inline bool wantsSwipe(const harness::Harness& h) {
    TextLayer* text = dialogue(h);
    engine::Node* arrow = text ? text->getChildByTag(TextLayer::TagSwipeArrow) : nullptr;
    engine::Node* window = text ? text->getChildByTag(TextLayer::TagWindowLayer) : nullptr;
    return arrow && arrow->isVisible() && window && !window->isVisible();
}

// One step of reading: a quick upward swipe when the fight asks for one, else a tap (which finishes
// the typing or turns the page).
inline void readOn(harness::Harness& h) {
    if (wantsSwipe(h)) {
        h.drag(0.5f, 0.3f, 0.5f, 0.62f, 0.2);
    } else {
        h.tap(0.5f, 0.5f);
    }
}

// Presses the button with the tag inside `root` (a menu item anywhere below it); false when absent.
inline bool pressButton(harness::Harness& h, engine::Node* root, int tag) {
    auto* item = dynamic_cast<engine::MenuItemSprite*>(findDeep(root, tag));
    if (!item || !item->isVisible()) {
        return false;
    }
    const engine::Rect r = item->worldRect();
    tapWorld(h, {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
    return true;
}

} // namespace meditation
