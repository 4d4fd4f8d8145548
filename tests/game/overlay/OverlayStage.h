/*
 * Sets up a running scene in which a MenuLayer can be opened and tapped, with helpers to read the
 * results. The constructor resets the shared data and starts the scene, open() adds the overlay
 * and clears the records, and tapItem() then sends touches through the harness. The harness is
 * held by reference and must outlive the stage.
 */
#pragma once

#include "Harness.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "overlay/MenuLayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A scene with a layer below that counts the touches it is offered, and the overlay opened on top
// with the creator's tag and z-order (400 story, 900 meditation, 1000 chapter select).
struct OverlayStage {
    explicit OverlayStage(harness::Harness& h, float sizeCorrection = 0.9f, int overlayTag = 400)
        : h(h), overlayTag(overlayTag) {
        DataManager* data = DataManager::sharedDataManager();
        // The data manager is shared between tests, so each stage starts from known values; tests
        // rely on the replay page being 6.
        data->m_SizeCorrection = sizeCorrection;
        data->m_InSelectScene = false;
        data->m_ReplayPage = 6;
        scene = engine::Scene::create();
        engine::Layer* below = engine::Layer::create();
        engine::TouchListener* listener = engine::TouchListener::create();
        // The lambda keeps a pointer to this stage, so the object must stay where it was built.
        listener->onTouchBegan = [this](engine::Touch&) {
            ++touchesBelow;
            return true;
        };
        engine::Director::instance().eventDispatcher().addTouchListener(listener, below);
        scene->addChild(below, 0);
        engine::Director::instance().runWithScene(scene.get());
        h.stepFrames(1);
    }
    MenuLayer* open() {
        MenuLayer* overlay = MenuLayer::create();
        EXPECT_NE(overlay, nullptr);
        overlay->setPosition(0, 0);
        scene->addChild(overlay, overlayTag, overlayTag);
        // Forgets what was posted and played so far, so tests see only what follows the opening.
        engine::NotificationCenter::instance().clearPostedNames();
        h.audio().clearCalls();
        return overlay;
    }
    // Null once the overlay has been removed. It searches the stage's scene even if another one is
    // running.
    MenuLayer* overlay() const { return dynamic_cast<MenuLayer*>(scene->getChildByTag(overlayTag)); }
    // Taps the middle of a button.
    void tapItem(const engine::MenuItemSprite* item) {
        const engine::Rect r = item->worldRect();
        const engine::Vec2 centre{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
        const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
        const engine::Size size = engine::Director::instance().visibleSize();
        // The harness takes fractions of the visible area: with origin 0 and width 640, a centre
        // at 320 becomes 0.5.
        h.tap((centre.x - origin.x) / size.width, (centre.y - origin.y) / size.height);
    }

    harness::Harness& h;
    int overlayTag;
    // Kept alive past a replacement of the scene by an observer.
    engine::RefPtr<engine::Scene> scene;
    int touchesBelow = 0;
};

inline std::vector<std::string> postedNotifications() {
    return engine::NotificationCenter::instance().postedNames();
}

// Looks at direct children only and keeps their order, which callers use to pick the first match.
template <typename T> std::vector<T*> childrenOf(const engine::Node* node) {
    std::vector<T*> found;
    for (engine::Node* child : node->children()) {
        if (auto* typed = dynamic_cast<T*>(child)) {
            found.push_back(typed);
        }
    }
    return found;
}
