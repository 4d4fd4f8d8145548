#pragma once

// Shared by the tests of the chapter select and the options: running a front scene on the
// generated assets at a phone's shape, finding its layer, tapping its nodes, and where nodes end
// up on screen.
#include "GameAssets.h"
#include "Harness.h"
#include "LayoutChecks.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

namespace front {

// The generated assets at a frame size, with the correction factors start-up computes for it.
inline harness::Harness::Options shapeOptions(engine::Size framePixels, bool render = false) {
    harness::Harness::Options options = largeAssetOptions();
    options.framePixels = framePixels;
    options.render = render;
    return options;
}

inline void applyCorrections(engine::Size framePixels) {
    DataManager* data = DataManager::sharedDataManager();
    data->m_SizeCorrection = GameApplication::sizeCorrection(framePixels.width, framePixels.height);
    data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
    data->m_AdHeightCorrection =
        GameApplication::adHeightCorrection(data->m_SizeCorrection, framePixels.height);
}

using harness::layerOf;

// Where nodes end up on screen: the shared layout checks.
inline engine::Rect worldRect(const engine::Node* node) {
    return layout::worldBox(node);
}
using layout::overlap;
using layout::visibleRect;

// Inside the visible area, allowing for rounding.
inline bool insideVisibleArea(const engine::Rect& r) {
    return layout::inside(r, visibleRect());
}

// A world point as the harness's fractions of the visible area.
inline engine::Vec2 fractionOf(engine::Vec2 world) {
    const engine::Rect v = visibleRect();
    return {(world.x - v.minX()) / v.size.width, (world.y - v.minY()) / v.size.height};
}

inline engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Rect r = worldRect(node);
    return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
}

inline void tapNode(harness::Harness& h, const engine::Node* node) {
    ASSERT_NE(node, nullptr);
    const engine::Vec2 f = fractionOf(centreOf(node));
    h.tap(f.x, f.y);
}

// Screenshots stay in the test's working directory (the build tree), for people to look at.
inline std::string kept(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

inline std::string shapeName(engine::Size framePixels) {
    return std::to_string(static_cast<int>(framePixels.width)) + "x" +
           std::to_string(static_cast<int>(framePixels.height));
}

// The shapes a player's screen has: 9:16, 3:4 and 9:20.
inline constexpr engine::Size PhoneShapes[] = {{640, 1136}, {768, 1024}, {1080, 2400}};

} // namespace front

#endif // SORAHAMI_ASSET_DIR
