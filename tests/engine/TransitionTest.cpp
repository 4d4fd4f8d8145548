/*
 * Runs transitions from a solid red scene to a solid blue one and reads the rendered pixels back,
 * so a pixel's colour tells which scene it shows. The first test walks a table of styles: it steps
 * frames until the wanted progress, checks single points and the blue area, then steps on until
 * blue alone is left. The second looks at one early frame of a tile style, which must still be all
 * red.
 */
#include "engine/Transition.h"

#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using engine::Color4B;
using engine::TransitionStyle;

namespace {

constexpr Color4B Red{255, 0, 0, 255};
constexpr Color4B Blue{0, 0, 255, 255};

engine::Scene* filledScene(Color4B color) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(color));
    return scene;
}

// Fraction of the frame in one colour.
float share(const engine::Image& frame, Color4B color) {
    int n = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            n += gfx::distance(gfx::at(frame, x, y), color) <= 2;
        }
    }
    return static_cast<float>(n) / static_cast<float>(frame.width * frame.height);
}

// Points as fractions of the frame from its top left, and the colour each shows.
struct Probe {
    float fx, fy;
    Color4B expected;
};

struct Case {
    TransitionStyle style;
    float progress;
    // Empty for the random tiles: no point has a predictable colour there, so blueShare alone
    // judges them.
    std::vector<Probe> probes;
    float blueShare; // < 0: not checked
};

TEST(Transition, EachStyleShowsBothScenesMidWay) {
    const Color4B black{0, 0, 0, 255};
    // The fade spends half its time on each scene: at 0.26 red is down to 1 - 2 * 0.26 = 0.48, and
    // 0.48 * 255 gives 122. ProgressInOut at 0.5 opens a centred box from 0.25 to 0.75 on both
    // axes, a quarter of the area, so 0.3 is inside and 0.2 outside.
    const std::vector<Case> cases = {
        {TransitionStyle::FadeThroughBlack, 0.5f, {{0.5f, 0.5f, black}}, -1},
        {TransitionStyle::FadeThroughBlack, 0.26f, {{0.5f, 0.5f, {122, 0, 0, 255}}}, -1},
        {TransitionStyle::FadeThroughBlack, 0.74f, {{0.5f, 0.5f, {0, 0, 122, 255}}}, -1},
        {TransitionStyle::TilesFadeTopRight, 0.5f, {{0.98f, 0.02f, Blue}, {0.02f, 0.98f, Red}}, -1},
        {TransitionStyle::TilesTurnOffRandom, 0.5f, {}, 0.5f},
        {TransitionStyle::TilesFadeUp, 0.5f, {{0.5f, 0.98f, Blue}, {0.5f, 0.02f, Red}}, -1},
        {TransitionStyle::TilesFadeDown, 0.5f, {{0.5f, 0.02f, Blue}, {0.5f, 0.98f, Red}}, -1},
        {TransitionStyle::ProgressInOut,
         0.5f,
         {{0.5f, 0.5f, Blue}, {0.3f, 0.3f, Blue}, {0.2f, 0.2f, Red}},
         0.25f},
        {TransitionStyle::ProgressRadialCW, 0.5f, {{0.75f, 0.5f, Blue}, {0.25f, 0.5f, Red}}, 0.5f},
        {TransitionStyle::ProgressRadialCW,
         0.26f,
         {{0.75f, 0.25f, Blue}, {0.75f, 0.75f, Red}, {0.25f, 0.25f, Red}},
         -1},
    };
    for (const Case& c : cases) {
        gfx::HeadlessScreen screen;
        engine::Director& director = engine::Director::instance();
        director.runWithScene(filledScene(Red));
        screen.harness().stepFrames(1);
        auto* transition = engine::TransitionScene::create(c.style, 1.0f, filledScene(Blue));
        director.replaceScene(transition);
        int frames = 0;
        // The 0.001 absorbs rounding in the summed progress, which could otherwise cost an extra
        // frame. The cap ends the loop if progress stalls, and the assertion below then fails.
        while (transition->progress() < c.progress - 0.001f && frames < 60) {
            screen.harness().stepFrames(1);
            ++frames;
        }
        ASSERT_NEAR(transition->progress(), c.progress, 0.011);
        const engine::Image frame = screen.frame();
        for (const Probe& p : c.probes) {
            const Color4B seen = gfx::at(frame, static_cast<int>(p.fx * 288), static_cast<int>(p.fy * 512));
            EXPECT_LE(gfx::distance(seen, p.expected), 3)
                << "style " << static_cast<int>(c.style) << " at " << c.progress << ", point " << p.fx << ","
                << p.fy << " shows " << seen << " not " << p.expected;
        }
        if (c.blueShare >= 0) {
            EXPECT_NEAR(share(frame, Blue), c.blueShare, 0.05) << "style " << static_cast<int>(c.style);
        }
        // Brings the total to 60 frames, a little more than the one-second transition needs.
        screen.harness().stepFrames(60 - frames);
        EXPECT_FALSE(director.isInTransition());
        EXPECT_EQ(gfx::at(screen.frame(), 144, 256), Blue) << "style " << static_cast<int>(c.style);
    }
}

TEST(Transition, TilesNeverShowASeamWhileWhole) {
    // At the very start every tile is whole: the outgoing picture must come through untouched.
    gfx::HeadlessScreen screen;
    engine::Director& director = engine::Director::instance();
    director.runWithScene(filledScene(Red));
    screen.harness().stepFrames(1);
    director.replaceScene(
        engine::TransitionScene::create(TransitionStyle::TilesFadeUp, 2.0f, filledScene(Blue)));
    // With a duration of 2 s, a single frame leaves progress near zero.
    screen.harness().stepFrames(1);
    // One stray pixel lowers the share by about 0.000007, already more than this comparison
    // tolerates.
    EXPECT_FLOAT_EQ(share(screen.frame(), Red), 1.0f);
}

} // namespace
