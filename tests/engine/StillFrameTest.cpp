/*
 * Checks that the renderer rasterises a frame again only when something in it has changed, and
 * that splitting the work among threads leaves the pixels alone. The fixture starts a small page
 * and lets it settle; its helpers then count the frames rasterised while a test steps, taps or
 * starts an action. The expected counts rest on a step of 0.02 seconds, so a move of 0.2 seconds
 * takes 10 frames. The banded test works without the fixture and redraws one moment of a busy
 * scene with several thread counts.
 */
#include "GraphicsSupport.h"
#include "engine/ActionsInterval.h"
#include "engine/Director.h"
#include "engine/GridNode.h"
#include "engine/Label.h"
#include "engine/Liquid.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"

#include <fstream>
#include <gtest/gtest.h>

using engine::Color4B;

namespace {

constexpr Color4B Red{255, 0, 0, 255};
constexpr Color4B Blue{0, 0, 255, 255};

// A short burst of soft dots that removes itself when its last dot has died.
const char* const BurstPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>20</real><key>duration</key><real>0.2</real>
<key>particleLifespan</key><real>0.3</real><key>emissionRate</key><real>100</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>180</real><key>speed</key><real>40</real>
<key>startParticleSize</key><real>12</real><key>finishParticleSize</key><real>4</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real><key>startColorBlue</key><real>1</real>
<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>dot.png</string>
</dict></plist>
)";

void writeDot(const std::string& dir) {
    gfx::writePicture(dir + "/dot.png", 32, 32, [](int x, int y) {
        const int dx = x - 16, dy = y - 16;
        // Opacity falls with the squared distance from the centre, to 127 at 16 pixels. In the
        // corner (0, 0) the formula gives 255 - 256 = -1, which without the lower bound would wrap
        // to fully opaque.
        return Color4B{255, 200, 120, uint8_t(std::max(0, 255 - (dx * dx + dy * dy) / 2))};
    });
}

// A page: a picture and a line of text, with a tap that turns the text red.
class StillFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::writePicture(screen.dir() + "/page.png", 96, 96, [](int x, int y) {
            return Color4B{uint8_t(x * 2), uint8_t(y * 2), 90, 255};
        });
        writeDot(screen.dir());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a particle system reads it.
        std::ofstream(screen.dir() + "/burst.plist") << BurstPlist;
        scene = engine::Scene::create();
        engine::Sprite* picture = engine::Sprite::create("page.png");
        picture->setPosition(144, 300);
        scene->addChild(picture);
        text = engine::Label::createWithSystemFont("静かな頁", "any", 24);
        text->setPosition(144, 120);
        scene->addChild(text);
        auto* listener = engine::TouchListener::create();
        // Only the first tap changes anything visible: text that is already red stays as it is.
        listener->onTouchBegan = [this](engine::Touch&) {
            text->setColor({255, 0, 0});
            return true;
        };
        engine::Director::instance().eventDispatcher().addTouchListener(listener, scene);
        engine::Director::instance().replaceScene(scene);
        // Lets the new scene draw and settle, so that the tests start counting from a still page.
        screen.harness().stepFrames(2);
    }
    // Frames rasterised while the function runs (its last frame included).
    template <typename F> uint64_t drawnDuring(F&& run) {
        // The first flush keeps a frame still in progress from being counted, and the second
        // brings in the last one the function caused. The function must not reset the statistics,
        // because the result is the difference of two readings.
        screen.renderer().flush();
        const uint64_t before = screen.renderer().stats().framesDrawn;
        run();
        screen.renderer().flush();
        return screen.renderer().stats().framesDrawn - before;
    }
    uint64_t drawnOver(int steps) {
        return drawnDuring([&] { screen.harness().stepFrames(steps); });
    }

    gfx::HeadlessScreen screen;
    // Null until SetUp has run. The tests use both pointers only while this scene is the one on
    // show.
    engine::Scene* scene = nullptr;
    engine::Label* text = nullptr;
};

TEST_F(StillFrameTest, AStillPageIsNotDrawnAgainAndShowsTheSamePixels) {
    const engine::Image before = screen.frame();
    EXPECT_EQ(drawnOver(100), 0u);
    // Each of the 100 steps has to be recorded as unchanged, so the page was looked at every time
    // and merely not rasterised.
    EXPECT_GT(screen.renderer().stats().framesUnchanged, 99u);
    const engine::Image after = screen.frame();
    EXPECT_EQ(after.rgba, before.rgba);
    // Two blank frames would be equal as well. This point is the centre of the page picture, so it
    // cannot be black if the page was drawn.
    EXPECT_NE(gfx::at(after, 144, 512 - 300), (Color4B{0, 0, 0, 255})) << "the page was drawn";
}

TEST_F(StillFrameTest, ATapATimerAParticleAnActionAndATransitionDrawAgain) {
    // The counts below mean something only if the page is still to begin with.
    ASSERT_EQ(drawnOver(10), 0u);

    EXPECT_EQ(drawnDuring([&] { screen.harness().tap(0.5f, 0.5f); }), 1u) << "the tap turned the text red";
    EXPECT_EQ(drawnOver(20), 0u);

    // The timer fires after about 5 of the 20 steps. The steps before and after it must add no
    // frames.
    scene->scheduleOnce([this](float) { text->setString("次の頁"); }, "turn", 0.1f);
    EXPECT_EQ(drawnOver(20), 1u) << "the timer changed the text once";

    scene->addChild(engine::ParticleSystem::create("burst.plist"));
    // Dots are emitted for 0.2 seconds and live for 0.3, so the burst lasts about 25 steps. That
    // lies between the two bounds and leaves some of the 40 steps still.
    const uint64_t burst = drawnOver(40);
    EXPECT_GE(burst, 20u) << "a frame for each step the dots move";
    EXPECT_LT(burst, 40u) << "still again once the burst has gone";
    EXPECT_EQ(drawnOver(20), 0u);

    text->runAction(engine::MoveBy::create(0.2f, {30, 0}));
    EXPECT_EQ(drawnOver(20), 10u) << "a frame for each step of the move";

    engine::Scene* next = engine::Scene::create();
    next->addChild(engine::LayerColor::create(Blue));
    engine::Director::instance().replaceScene(
        engine::TransitionScene::create(engine::TransitionStyle::FadeThroughBlack, 0.5f, next));
    // Half a second is 25 steps, and the bound leaves room for one fewer. The remaining steps of
    // the 30 show the new scene at rest.
    EXPECT_GE(drawnOver(30), 24u) << "every frame of the fade";
    EXPECT_EQ(drawnOver(20), 0u);
    EXPECT_EQ(gfx::at(screen.frame(), 10, 10), Blue);
}

TEST_F(StillFrameTest, APixelAlignedNodeMovingSlowlyDrawsOnlyWhenItCrossesAPixel) {
    // Three pixels in a second: without alignment every one of the 50 steps draws.
    text->setPixelAligned(true);
    text->runAction(engine::MoveBy::create(1.0f, {3, 0}));
    const engine::Image before = screen.frame();
    const uint64_t drawn = drawnOver(50);
    // Design and frame are the same size, so three units are three pixel crossings. One further
    // frame is tolerated.
    EXPECT_GE(drawn, 3u);
    EXPECT_LE(drawn, 4u);
    // Its pixels moved by exactly three columns.
    const engine::Image after = screen.frame();
    int moved = 0, compared = 0;
    // Rows 372 to 411 surround the text at height 120 and stay clear of the picture, whose lowest
    // row is about 348 from the bottom's far side.
    for (int y = 512 - 140; y < 512 - 100; ++y) {
        for (int x = 100; x < 190; ++x) {
            ++compared;
            moved += gfx::at(after, x + 3, y) == gfx::at(before, x, y);
        }
    }
    EXPECT_EQ(moved, compared);
}

TEST_F(StillFrameTest, ACaptureReadsTheStillFrameAndANewRendererDrawsItAgain) {
    const engine::Image shown = screen.frame();
    screen.harness().stepFrames(5);
    EXPECT_EQ(screen.frame().rgba, shown.rgba);
    // Another renderer's frame buffer holds nothing yet: it draws.
    auto other = engine::SdlRenderer::createHeadless({288, 512});
    // The director now draws into a renderer with no earlier frame to reuse, so a scene that has
    // not changed must still be rasterised once.
    engine::Director::instance().setRenderer(other.get());
    screen.harness().stepFrames(1);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(other->readPixels(rgba, w, h));
    EXPECT_EQ(other->stats().framesDrawn, 1u);
    EXPECT_EQ(rgba, shown.rgba);
    // The director holds a plain pointer, so the fixture's renderer has to be back in place before
    // the other one is destroyed at the end of this body.
    engine::Director::instance().setRenderer(&screen.renderer());
}

// Pictures, a gradient, text, particles in both blends, a grid effect and a transition in mid-fade
// (render targets): every band count gives the pixels of one thread, on heights that bands do not
// divide evenly.
TEST(BandedDrawing, MatchesOneThreadPixelForPixel) {
    // 1001 rows cannot be shared evenly by 2, 3 or 8 threads, nor 1024 rows by 3, so bands of
    // unequal height occur in both sizes.
    for (const engine::Size frame : {engine::Size{577, 1024}, engine::Size{300, 1001}}) {
        SCOPED_TRACE(std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height)));
        harness::Harness::Options options = gfx::HeadlessScreen::defaultOptions();
        options.framePixels = frame;
        options.designSize = {288, 512};
        gfx::HeadlessScreen screen(options);
        gfx::writePicture(screen.dir() + "/halves.png", 288, 512, [](int x, int y) {
            return x < 144 ? Red : Color4B{0, uint8_t(y / 2), 255, 255};
        });
        writeDot(screen.dir());
        std::ofstream(screen.dir() + "/burst.plist") << BurstPlist;

        engine::Scene* first = engine::Scene::create();
        first->addChild(engine::LayerGradient::create({20, 30, 70, 255}, {120, 80, 140, 255}));
        engine::GridNode* grid = engine::GridNode::create();
        engine::Sprite* back = engine::Sprite::create("halves.png");
        back->setPosition(144, 256);
        grid->addChild(back);
        first->addChild(grid);
        grid->runAction(engine::Liquid::create(2.0f, {15, 15}, 2, 10));
        // Dots and bursts are spread diagonally from the bottom to near the top, with dot scales
        // from 0.3 to 2.5, so that shapes are likely to cross the borders between bands.
        for (int i = 0; i < 12; ++i) {
            engine::Sprite* dot = engine::Sprite::create("dot.png");
            dot->setPosition(20.0f + float(i) * 22, 60.0f + float(i) * 35);
            dot->setRotation(float(i) * 17);
            dot->setScale(0.3f + float(i) * 0.2f);
            dot->setOpacity(uint8_t(120 + i * 10));
            first->addChild(dot);
            engine::ParticleSystem* burst = engine::ParticleSystem::create("burst.plist");
            burst->setPosition(24.0f * float(i), 40.0f * float(i));
            first->addChild(burst);
        }
        engine::Label* label = engine::Label::createWithSystemFont("サマーディ 42%", "any", 26);
        label->setPosition(144, 460);
        first->addChild(label);
        engine::Director::instance().replaceScene(first);
        screen.harness().stepFrames(8);

        engine::Scene* second = engine::Scene::create();
        second->addChild(engine::LayerColor::create(Blue));
        engine::Director::instance().replaceScene(
            engine::TransitionScene::create(engine::TransitionStyle::TilesTurnOffRandom, 1.0f, second));
        screen.harness().stepFrames(1);
        for (int step = 0; step < 2; ++step) {
            // Finishes outstanding work before the number of threads changes.
            screen.renderer().flush();
            std::vector<std::vector<uint8_t>> frames;
            for (int threads : {1, 2, 3, 8}) {
                screen.renderer().setDrawThreads(threads);
                // The same director frame drawn anew by each pool.
                screen.renderer().beginFrame();
                // Visiting the scene directly, instead of stepping, lets no time pass. Particles,
                // grid and tiles stay where they are, so the thread count is the only thing that
                // varies between the frames.
                engine::Director::instance().runningScene()->visit(screen.renderer(), engine::DrawState{});
                const uint64_t drawn = screen.renderer().stats().framesDrawn;
                frames.push_back(screen.frame().rgba);
                // Proves that the frame was rasterised anew. Had it been taken for an unchanged
                // one, the comparison would set the old pixels against themselves.
                EXPECT_EQ(screen.renderer().stats().framesDrawn, drawn + 1);
            }
            // Entry 0 is the single-threaded frame. The indices 1, 2 and 3 in a failure message
            // stand for 2, 3 and 8 threads.
            for (size_t i = 1; i < frames.size(); ++i) {
                EXPECT_TRUE(frames[i] == frames[0]) << "pool " << i << " differs from one thread";
            }
            screen.harness().stepFrames(20); // mid-way through the tiles
        }
    }
}

} // namespace
