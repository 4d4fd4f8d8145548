/*
 * Draws a picture, half red and half blue, inside a grid node and reads the pixels back while grid
 * effects run and after they end. showGrid puts the scene on screen; the tests then start an
 * action on the returned node, step the harness and sample the frame. Frame counts matter: an
 * effect has to be caught before its end, where the grid is dropped and the picture is flat again.
 */
#include "GraphicsSupport.h"
#include "engine/ActionsComposite.h"
#include "engine/ActionsInterval.h"
#include "engine/Director.h"
#include "engine/GridNode.h"
#include "engine/Liquid.h"
#include "engine/Scene.h"
#include "engine/ShuffleTiles.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <gtest/gtest.h>

using engine::Color4B;

namespace {

constexpr Color4B Red{255, 0, 0, 255};
constexpr Color4B Blue{0, 0, 255, 255};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Left half red, right half blue, the size of the screen.
        gfx::writePicture(screen.dir() + "/halves.png", 288, 512,
                          [](int x, int) { return x < 144 ? Red : Blue; });
    }
    // The picture is centred and fills the frame exactly. The step is needed because replaceScene
    // takes effect only in the next frame. The scene owns the returned node.
    engine::GridNode* showGrid() {
        engine::Scene* scene = engine::Scene::create();
        engine::GridNode* grid = engine::GridNode::create();
        engine::Sprite* picture = engine::Sprite::create("halves.png");
        picture->setPosition(144, 256);
        grid->addChild(picture);
        scene->addChild(grid);
        engine::Director::instance().replaceScene(scene);
        screen.harness().stepFrames(1);
        return grid;
    }
    int differingPixels(const engine::Image& a, const engine::Image& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                // Differences up to 2 are taken as rounding. Both images must have the same size,
                // since at() would otherwise compare against edge pixels.
                n += gfx::distance(gfx::at(a, x, y), gfx::at(b, x, y)) > 2;
            }
        }
        return n;
    }
    gfx::HeadlessScreen screen;
};

TEST_F(GridTest, WithoutAnEffectItDrawsLikeAPlainNodeAndUsesNoTarget) {
    showGrid();
    // The first frame is left out of the count. A single draw call then shows that the picture
    // went straight to the screen, with no second pass from a target.
    screen.renderer().resetStats();
    screen.harness().stepFrames(1);
    EXPECT_EQ(screen.renderer().stats().drawCalls, 1u);
    const engine::Image frame = screen.frame();
    EXPECT_EQ(gfx::at(frame, 10, 256), Red);
    EXPECT_EQ(gfx::at(frame, 278, 256), Blue);
}

TEST_F(GridTest, LiquidWavesMidWayKeepTheEdgesAndEndFlat) {
    engine::GridNode* grid = showGrid();
    const engine::Image flat = screen.frame();
    grid->runAction(engine::Liquid::create(1.0f, {15, 15}, 2, 10));
    // Thirteen frames are about a quarter of the one-second effect, so the waves are well under
    // way.
    screen.harness().stepFrames(13);
    ASSERT_NE(grid->activeEffect(), nullptr);
    const engine::Image waving = screen.frame();
    // The red/blue border sways: some rows show it moved, and the frame's edges show no black.
    EXPECT_GT(differingPixels(flat, waving), 500);
    for (int y = 0; y < 512; y += 7) {
        EXPECT_EQ(gfx::at(waving, 0, y), Red);
        EXPECT_EQ(gfx::at(waving, 287, y), Blue);
    }
    // Now 53 frames have run, past the end of the effect, so the picture must be flat again.
    screen.harness().stepFrames(40);
    EXPECT_EQ(grid->activeEffect(), nullptr);
    EXPECT_EQ(differingPixels(flat, screen.frame()), 0);
}

TEST_F(GridTest, ShuffleTilesMovesEveryTileToItsSeededPlace) {
    auto* a = engine::ShuffleTiles::create(1, {6, 4}, 50);
    auto* b = engine::ShuffleTiles::create(1, {6, 4}, 50);
    auto* c = engine::ShuffleTiles::create(1, {6, 4}, 51);
    EXPECT_EQ(a->destinations(), b->destinations());
    EXPECT_NE(a->destinations(), c->destinations());
    // Sorted, the 6 x 4 destinations must read 0 to 23, which proves that no place is used twice
    // or left out.
    std::vector<int> sorted = a->destinations();
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
    }

    // Two tiles: find a seed that swaps them and watch the halves trade places.
    uint32_t seed = 0;
    // With two tiles, a first tile going to place 1 means a swap. Searching for the seed keeps the
    // test free of one fixed number.
    while (engine::ShuffleTiles::create(1, {2, 1}, seed)->destinations()[0] != 1) {
        ++seed;
    }
    engine::GridNode* grid = showGrid();
    grid->runAction(engine::ShuffleTiles::create(1.0f, {2, 1}, seed));
    // One frame short of the end: the tiles have almost arrived, but the effect has not yet been
    // removed. The points at 72 and 216 are the middles of the halves.
    screen.harness().stepFrames(49);
    const engine::Image nearlyDone = screen.frame();
    EXPECT_EQ(gfx::at(nearlyDone, 72, 256), Blue);
    EXPECT_EQ(gfx::at(nearlyDone, 216, 256), Red);
}

TEST_F(GridTest, AGridEffectOnAnotherNodeIsLoggedAndHarmless) {
    engine::Node* plain = engine::Node::create();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(plain);
    engine::Director::instance().replaceScene(scene);
    plain->runAction(engine::Liquid::create(0.1f, {4, 4}, 1, 3));
    // Ten frames outlast the 0.1 s effect, so its start, updates and end all run on the wrong kind
    // of node.
    screen.harness().stepFrames(10);
    EXPECT_TRUE(screen.harness().logged("not a GridNode"));
    // A grid without columns or a negative duration yields null, not an action.
    EXPECT_EQ(engine::Liquid::create(1, {0, 4}, 1, 3), nullptr);
    EXPECT_EQ(engine::ShuffleTiles::create(-1, {4, 4}, 1), nullptr);
}

TEST_F(GridTest, LiquidTogetherWithAMoveCarriesTheChildren) {
    engine::GridNode* grid = showGrid();
    grid->runAction(engine::Spawn::create(
        {engine::Liquid::create(0.5f, {10, 10}, 1, 4), engine::MoveBy::create(0.5f, {0, -100})}));
    // Both actions last 0.5 s, which is 25 frames, so the move has arrived exactly. Design y runs
    // up, so -100 moves the picture down and image row 20 lies in the uncovered strip.
    screen.harness().stepFrames(25);
    EXPECT_EQ(grid->positionY(), -100);
    // The top 100 rows are uncovered once the picture has moved down (the frame top stays black).
    EXPECT_EQ(gfx::at(screen.frame(), 100, 20), (Color4B{0, 0, 0, 255}));
}

} // namespace
