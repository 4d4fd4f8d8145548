// Frames drawn only where they changed hold the bytes of a whole redraw: a page with a bobbing picture,
// text that changes, particles in both blends and a fading colour layer, then a Liquid grid, then every
// transition style (fades, tiles, progress) into another such page, at three frame shapes.

#include "FullRedrawCheck.h"
#include "GraphicsSupport.h"
#include "engine/ActionsComposite.h"
#include "engine/ActionsInterval.h"
#include "engine/Director.h"
#include "engine/GridNode.h"
#include "engine/Label.h"
#include "engine/Liquid.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"

#include <fstream>
#include <gtest/gtest.h>

using engine::Color4B;

namespace {

constexpr float DesignWidth = 577;
constexpr float DesignHeight = 1024;

// An endless fountain of soft dots.
std::string fountainPlist(bool additive) {
    // The flag changes only the destination blend factor, so both fountains emit alike. With 60
    // particles a second living 0.6 s, about 36 are alive at once, under the maximum of 40.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>40</real><key>duration</key><real>-1</real>
<key>particleLifespan</key><real>0.6</real><key>emissionRate</key><real>60</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>60</real><key>speed</key><real>90</real>
<key>startParticleSize</key><real>18</real><key>finishParticleSize</key><real>6</real>
<key>rotationStart</key><real>0</real><key>rotationEnd</key><real>180</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.8</real><key>startColorBlue</key><real>0.5</real>
<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>)") +
           (additive ? "1" : "771") + R"(</integer>
<key>textureFileName</key><string>dot.png</string>
</dict></plist>
)";
}

struct Shape {
    int width, height;
};

class DamagedFrameTest : public ::testing::TestWithParam<Shape> {
protected:
    // Static, because it runs while the fixture's members are still being built. The design size
    // stays fixed while the frame varies, so the same page is drawn at different scales.
    static harness::Harness::Options options() {
        harness::Harness::Options o;
        o.framePixels = {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
        o.designSize = {DesignWidth, DesignHeight};
        return o;
    }
    void SetUp() override {
        const std::string& dir = screen.dir();
        // A gradient with a 16-pixel checkerboard in blue, so a misplaced or stale patch shows up
        // in the bytes. x * 2 ends at 254 and does not wrap.
        gfx::writePicture(dir + "/page.png", 128, 224, [](int x, int y) {
            return Color4B{uint8_t(x * 2), uint8_t(y), uint8_t((x / 16 + y / 16) % 2 ? 150 : 90), 255};
        });
        // Same size as page.png, so swapping the textures later leaves the sprite's corners where
        // they were.
        gfx::writePicture(dir + "/page2.png", 128, 224, [](int x, int y) {
            return Color4B{uint8_t(255 - x), uint8_t(y), 60, 255};
        });
        gfx::writePicture(dir + "/dot.png", 32, 32, [](int x, int y) {
            const int dx = x - 16, dy = y - 16;
            // Alpha falls with the squared distance: 255 in the middle, 127 at the middle of the
            // left edge, and 255 - 256 = -1 in the corner, which max() lifts to 0 before the cast
            // could wrap it to 255.
            return Color4B{255, 220, 160, uint8_t(std::max(0, 255 - (dx * dx + dy * dy) / 2))};
        });
        std::ofstream(dir + "/fountain_add.plist") << fountainPlist(true);
        std::ofstream(dir + "/fountain_over.plist") << fountainPlist(false);
    }

    // A page: a still background, a picture that bobs and turns, text that changes every few frames,
    // two fountains and a colour layer that fades in and out, all inside a grid node.
    engine::Scene* page(const std::string& text, engine::GridNode** gridOut = nullptr,
                        engine::Sprite** backgroundOut = nullptr) {
        engine::Scene* scene = engine::Scene::create();
        engine::GridNode* grid = engine::GridNode::create();
        scene->addChild(grid);
        engine::Sprite* background = engine::Sprite::create("page.png");
        background->setPosition(DesignWidth / 2, DesignHeight / 2);
        // The scale of about 4.57 makes the 128-pixel picture some 585 wide, enough to cover the
        // design width of 577.
        background->setScale(DesignHeight / 224);
        grid->addChild(background);
        engine::Sprite* thought = engine::Sprite::create("dot.png");
        thought->setPosition(150, 600);
        thought->setScale(3.3f);
        // The two moves cancel out, but the 20 degree turn is not undone, so the picture comes
        // back to its place at a new angle each round. The fractional distances put its edges
        // between whole pixels.
        thought->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::Spawn::create(engine::MoveBy::create(0.7f, {7.3f, 31.7f}),
                                                           engine::RotateBy::create(0.7f, 20)),
                                     engine::MoveBy::create(0.7f, {-7.3f, -31.7f}))));
        grid->addChild(thought);
        engine::Label* label = engine::Label::createWithSystemFont(text, "any", 30);
        label->setPosition(300, 200);
        grid->addChild(label);
        int count = 0;
        label->schedule(
            [label, text, count](float) mutable {
                // The text is cut by bytes, three to a character, so it must hold only three-byte
                // UTF-8 characters. The lengths run 6, 9, 12, 3 and repeat, that is 2, 3, 4 and 1
                // characters; the count lives in the mutable lambda.
                label->setString(text.substr(0, static_cast<size_t>(++count % 4 + 1) * 3));
            },
            "type", 0.1f);
        for (const char* file : {"fountain_add.plist", "fountain_over.plist"}) {
            engine::ParticleSystem* fountain = engine::ParticleSystem::create(file);
            // Index 9 is the first letter after "fountain_": 'a' for the additive file, 'o' for
            // the other.
            fountain->setPosition(file[9] == 'a' ? 420 : 120, 300);
            grid->addChild(fountain);
        }
        engine::LayerColor* veil = engine::LayerColor::create({40, 90, 200, 0}, 200, 120);
        veil->setPosition(330, 760);
        // The layer starts fully transparent and returns to that once a second, so the damage must
        // also be right as it appears and vanishes.
        veil->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeTo::create(0.5f, 160), engine::FadeTo::create(0.5f, 0))));
        grid->addChild(veil);
        // Both pointers are written when gridOut is given, so a caller must pass the two together.
        if (gridOut) {
            *gridOut = grid;
            *backgroundOut = background;
        }
        return scene;
    }

    gfx::HeadlessScreen screen{options()};
};

TEST_P(DamagedFrameTest, AnimatedPageGridAndEveryTransitionMatchAWholeRedraw) {
    engine::Director& director = engine::Director::instance();
    engine::GridNode* grid = nullptr;
    engine::Sprite* background = nullptr;
    director.runWithScene(page("静かな頁です", &grid, &background));
    const engine::Size frame{static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
    harness::FullRedrawCheck check(frame);
    // ASSERT ends the test at the first mismatch, as later stages build on the state left by this
    // one.
    ASSERT_TRUE(check.stepAndCompare(40));
    // Without this the comparison would prove nothing if each frame were simply redrawn whole. Ten
    // of the forty frames may still be.
    EXPECT_GE(check.framesDrawnInPart(), 30u) << "the animated page is drawn in part: " << check.summary();

    // Another picture in the very same place: the same corners, other pixels.
    background->setTexture(engine::TextureCache::instance().addImage("page2.png"));
    ASSERT_TRUE(check.stepAndCompare(3));

    grid->runAction(engine::Liquid::create(0.4f, {12, 20}, 2, 8));
    // The 26 frames run past the 0.4 s effect, so the return from the grid to plain drawing is
    // compared too.
    ASSERT_TRUE(check.stepAndCompare(26));

    for (engine::TransitionStyle style :
         {engine::TransitionStyle::FadeThroughBlack, engine::TransitionStyle::TilesFadeTopRight,
          engine::TransitionStyle::TilesTurnOffRandom, engine::TransitionStyle::TilesFadeUp,
          engine::TransitionStyle::TilesFadeDown, engine::TransitionStyle::ProgressInOut,
          engine::TransitionStyle::ProgressRadialCW}) {
        // Each new page replaces the one brought in by the previous round. From here on grid and
        // background must not be used: they point into the first page, which nothing in this test
        // keeps alive.
        director.replaceScene(engine::TransitionScene::create(style, 0.2f, page("次の頁です")));
        // Fourteen frames outlast the 0.2 s transition, so the handover to the incoming page is
        // compared as well.
        ASSERT_TRUE(check.stepAndCompare(14)) << "transition style " << static_cast<int>(style);
    }
    // The counter runs on over the whole test, so only the difference tells whether drawing in
    // part resumed once the transitions were over.
    const uint64_t partBefore = check.framesDrawnInPart();
    ASSERT_TRUE(check.stepAndCompare(10));
    EXPECT_GE(check.framesDrawnInPart() - partBefore, 8u) << "after the transitions: " << check.summary();
}

// The first shape matches the design one to one, the second scales it by a fraction, and the third
// is much taller for its width than the design.
INSTANTIATE_TEST_SUITE_P(Shapes, DamagedFrameTest,
                         ::testing::Values(Shape{577, 1024}, Shape{1080, 1920}, Shape{1080, 2400}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // Test names may hold only letters, digits and underscores, hence an
                             // "x" between the numbers.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
