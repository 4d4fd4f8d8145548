/*
 * Checks how sprites and sprite batches load, cut, transform, tint, order and draw their pictures.
 * A typical test opens a headless screen, writes tiny pictures into its directory, builds a
 * running scene, steps a frame and reads single pixels back. The screen has to come first, because
 * the pictures are looked up in its directory. Other checks rely on the harness log or on the
 * renderer's counters, which are reset just before the frames to be counted.
 */
#include "engine/Sprite.h"

#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <gtest/gtest.h>

using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Sprite;

namespace {

constexpr Color4B Red{255, 0, 0, 255};
constexpr Color4B Blue{0, 0, 255, 255};
constexpr Color4B White{255, 255, 255, 255};
// Also the expected colour wherever nothing was drawn, which is how the tests prove that a point
// is uncovered.
constexpr Color4B Black{0, 0, 0, 255};

// Cells of a 4 x 2 atlas, row 0 at the top.
Color4B cellColor(int column, int row) {
    // Used both to paint the atlas and to state what a cell should look like. Neighbours differ by
    // 60 in red or 200 in green, far more than the tolerance of 2, so a wrong cell cannot pass.
    // Column 3 of row 1 gives red 220 and green 200.
    return {static_cast<uint8_t>(40 + column * 60), static_cast<uint8_t>(row * 200), 90, 255};
}

void writeAtlas(const std::string& dir) {
    // Ten pixels to a cell: pixel (25, 12) belongs to column 2 of row 1.
    gfx::writePicture(dir + "/atlas.png", 40, 20, [](int x, int y) { return cellColor(x / 10, y / 10); });
}

// The scene is already running when it is returned, and the tests add their nodes to it
// afterwards, before stepping a frame.
engine::Scene* runScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    return scene;
}

// Design (x, y up) to the frame pixel of the 288 x 512 test screen.
Color4B pixelAt(const engine::Image& frame, float x, float y) {
    // Image rows count from the top, so y = 0 reads row 511 and y = 256 reads row 255. This holds
    // only while one design unit is one frame pixel, and for y from 0 to 511.
    return gfx::at(frame, static_cast<int>(x), 511 - static_cast<int>(y));
}

TEST(Sprite, SizeComesFromTheFileDividedByTheContentScale) {
    for (float scale : {1.0f, 2.0f}) {
        auto options = gfx::HeadlessScreen::defaultOptions();
        options.contentScaleFactor = scale;
        gfx::HeadlessScreen screen(options);
        gfx::writePicture(screen.dir() + "/pic.png", 40, 20, [](int, int) { return White; });
        Sprite* sprite = Sprite::create("pic.png");
        ASSERT_NE(sprite, nullptr);
        // At content scale 2 the 40 by 20 file measures 20 by 10 units, while the texture still
        // reports its real pixels.
        EXPECT_EQ(sprite->contentSize(), (Size{40 / scale, 20 / scale})) << "content scale " << scale;
        EXPECT_EQ(sprite->texture()->pixelsWide(), 40);
        EXPECT_EQ(sprite->texture()->pixelsHigh(), 20);
        EXPECT_EQ(sprite->anchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    }
}

TEST(Sprite, MissingOrUndecodablePictureGivesNullAndALogLine) {
    gfx::HeadlessScreen screen;
    {
        std::FILE* f = std::fopen((screen.dir() + "/broken.png").c_str(), "wb");
        std::fputs("this is not a picture", f);
        // Closing the file writes out the buffered text, so the loader finds the full content
        // below.
        std::fclose(f);
    }
    // A missing file and an undecodable one leave different traces: the first is logged by its
    // name, the second as a decoding failure. Both give null rather than an empty sprite.
    EXPECT_EQ(Sprite::create("nowhere.png"), nullptr);
    EXPECT_TRUE(screen.harness().logged("nowhere.png"));
    EXPECT_EQ(Sprite::create("broken.png"), nullptr);
    EXPECT_TRUE(screen.harness().logged("cannot decode"));
    EXPECT_EQ(engine::SpriteBatchNode::create("broken.png"), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
}

TEST(Sprite, TextureRectCutsTheCellInDesignUnitsFromTheTopLeft) {
    struct Case {
        float contentScale;
        Rect rect;
        int column, row;
    };
    // At content scale 2 the rect {5, 5, 5, 5} covers pixels 10 to 20 in both directions, which is
    // the same cell that {10, 10, 10, 10} cuts at scale 1.
    for (const Case& c : {Case{1, {10, 10, 10, 10}, 1, 1}, Case{1, {30, 0, 10, 10}, 3, 0},
                          Case{2, {5, 5, 5, 5}, 1, 1}, Case{2, {0, 0, 5, 5}, 0, 0}}) {
        auto options = gfx::HeadlessScreen::defaultOptions();
        options.contentScaleFactor = c.contentScale;
        gfx::HeadlessScreen screen(options);
        writeAtlas(screen.dir());
        Sprite* cell = Sprite::create("atlas.png", c.rect);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->contentSize(), c.rect.size);
        EXPECT_EQ(cell->textureRect(), c.rect);
        // Brings cells of 10 and of 5 units to the same 60 units, by factors of 6 and 12. Centred
        // on (144, 256), the square spans 114 to 174 across and 226 to 286 up, so the sample
        // points below suit every case.
        cell->setScale(60 / c.rect.size.width);
        cell->setPosition(144, 256);
        runScene()->addChild(cell);
        screen.harness().stepFrames(1);
        const engine::Image frame = screen.frame();
        const Color4B expected = cellColor(c.column, c.row);
        // The whole 60 x 60 square shows that one cell (a pixel in from each edge).
        for (float x : {116.0f, 144.0f, 172.0f}) {
            for (float y : {228.0f, 256.0f, 284.0f}) {
                EXPECT_LE(gfx::distance(pixelAt(frame, x, y), expected), 2)
                    << "scale " << c.contentScale << " rect at " << c.rect.minX() << "," << c.rect.minY()
                    << " point " << x << "," << y << " shows " << pixelAt(frame, x, y);
            }
        }
        // Four units left of the square's edge at 114: the cell must not spill over its size.
        EXPECT_EQ(pixelAt(frame, 110, 256), Black);
    }
}

TEST(Sprite, RectReachingOutsideThePictureIsClippedAndLogged) {
    gfx::HeadlessScreen screen;
    writeAtlas(screen.dir());
    Sprite* sprite = Sprite::create("atlas.png", Rect{30, 10, 30, 30});
    ASSERT_NE(sprite, nullptr);
    // The picture ends at 40 by 20, so of the 30 units asked for from (30, 10), 10 remain in each
    // direction.
    EXPECT_EQ(sprite->textureRect(), (Rect{30, 10, 10, 10}));
    EXPECT_TRUE(screen.harness().logged("clipped"));
}

TEST(Sprite, TransformMirrorTintAndCascadedOpacity) {
    gfx::HeadlessScreen screen;
    // Left half red, right half blue.
    gfx::writePicture(screen.dir() + "/halves.png", 20, 10, [](int x, int) { return x < 10 ? Red : Blue; });
    gfx::writePicture(screen.dir() + "/white.png", 8, 8, [](int, int) { return White; });
    engine::Scene* scene = runScene();

    Sprite* plain = Sprite::create("halves.png");
    // 20 by 10 becomes 80 by 40. Points 20 to either side of the centre then fall in the middle of
    // a half, well away from the seam and the edges.
    plain->setScale(4);
    plain->setPosition(72, 400);
    Sprite* mirrored = Sprite::create("halves.png");
    mirrored->setScale(4);
    mirrored->setPosition(216, 400);
    mirrored->setFlippedX(true);
    Sprite* turned = Sprite::create("halves.png");
    turned->setScale(4);
    turned->setRotation(90); // clockwise: the left half ends on top
    turned->setPosition(72, 200);
    Sprite* tinted = Sprite::create("white.png");
    tinted->setScale(5);
    tinted->setPosition(216, 250);
    tinted->setColor({0, 255, 0});
    // The parent draws nothing itself and stays at the origin, so the child's position is still a
    // scene position and its opacity is the only thing passed down.
    auto* parent = engine::Node::create();
    parent->setOpacity(128);
    Sprite* faded = Sprite::create("white.png");
    faded->setScale(5);
    faded->setOpacity(128);
    faded->setPosition(216, 150);
    parent->addChild(faded);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one.
    for (engine::Node* node :
         {static_cast<engine::Node*>(plain), static_cast<engine::Node*>(mirrored),
          static_cast<engine::Node*>(turned), static_cast<engine::Node*>(tinted), parent}) {
        scene->addChild(node);
    }
    screen.harness().stepFrames(1);
    const engine::Image frame = screen.frame();

    EXPECT_EQ(pixelAt(frame, 72 - 20, 400), Red);
    EXPECT_EQ(pixelAt(frame, 72 + 20, 400), Blue);
    EXPECT_EQ(pixelAt(frame, 216 - 20, 400), Blue);
    EXPECT_EQ(pixelAt(frame, 216 + 20, 400), Red);
    // After a quarter turn the halves lie above and below the centre, so the samples move
    // vertically instead of sideways.
    EXPECT_EQ(pixelAt(frame, 72, 200 + 20), Red);
    EXPECT_EQ(pixelAt(frame, 72, 200 - 20), Blue);
    EXPECT_EQ(pixelAt(frame, 72 - 30, 200), Black) << "the turned sprite is 20 wide, no longer 80";
    EXPECT_EQ(pixelAt(frame, 216, 250), (Color4B{0, 255, 0, 255}));
    // 128/255 of 128/255 of white over black.
    EXPECT_LE(gfx::distance(pixelAt(frame, 216, 150), Color4B{64, 64, 64, 255}), 2)
        << pixelAt(frame, 216, 150);
}

TEST(Sprite, DrawOrderFollowsZThenArrival) {
    gfx::HeadlessScreen screen;
    gfx::writePicture(screen.dir() + "/red.png", 10, 10, [](int, int) { return Red; });
    gfx::writePicture(screen.dir() + "/blue.png", 10, 10, [](int, int) { return Blue; });
    engine::Scene* scene = runScene();
    auto place = [&](const char* file, float x, int z) {
        Sprite* s = Sprite::create(file);
        s->setPosition(x, 256);
        scene->addChild(s, z);
    };
    // Blue arrives first here but has the higher z, so ordering by arrival alone would put red on
    // top. The second pair shares one z, which leaves arrival to decide.
    place("blue.png", 50, 1);
    place("red.png", 50, 0); // under: lower z
    place("red.png", 150, 0);
    place("blue.png", 150, 0); // over: same z, later
    screen.harness().stepFrames(1);
    const engine::Image frame = screen.frame();
    EXPECT_EQ(pixelAt(frame, 50, 256), Blue);
    EXPECT_EQ(pixelAt(frame, 150, 256), Blue);
}

TEST(Sprite, ATextureIsDecodedOnceAndUploadedOnce) {
    gfx::HeadlessScreen screen;
    gfx::writePicture(screen.dir() + "/red.png", 10, 10, [](int, int) { return Red; });
    engine::Texture* first = engine::TextureCache::instance().addImage("red.png");
    EXPECT_EQ(engine::TextureCache::instance().addImage("red.png"), first);
    engine::Scene* scene = runScene();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::create("red.png");
        EXPECT_EQ(s->texture(), first);
        s->setPosition(40.0f + 30 * i, 100);
        scene->addChild(s);
    }
    // The texture is already loaded by now, yet the upload is counted after this reset, so it
    // happens while drawing. Three frames with one upload show that it is not repeated.
    screen.renderer().resetStats();
    screen.harness().stepFrames(3);
    EXPECT_EQ(screen.renderer().stats().textureUploads, 1u);
    // Three sprites over three frames. The calls are counted in every step, although nothing in
    // the scene moves.
    EXPECT_EQ(screen.renderer().stats().drawCalls, 9u);
}

TEST(SpriteBatchNode, DrawsAllItsSpritesInOneCallAndLooksTheSame) {
    gfx::HeadlessScreen screen;
    writeAtlas(screen.dir());
    // Builds the same 17 sprites either directly under the parent or under a batch node, so any
    // difference between the two frames comes from batching.
    auto build = [](engine::Node* parent, bool batched) {
        engine::Node* holder = parent;
        if (batched) {
            holder = engine::SpriteBatchNode::create("atlas.png");
            parent->addChild(holder);
        }
        for (int i = 0; i < 17; ++i) {
            // The cache returns the texture that the batch also uses. A sprite with another
            // texture would be skipped by the batch, as the last test shows.
            Sprite* s = Sprite::createWithTexture(
                engine::TextureCache::instance().addImage("atlas.png"),
                Rect{static_cast<float>(i % 4) * 10, static_cast<float>(i % 2) * 10, 10, 10});
            s->setPosition(20.0f + static_cast<float>(i % 6) * 45, 60.0f + static_cast<float>(i / 6) * 150);
            s->setScale(3);
            s->setRotation(static_cast<float>(i) * 20);
            s->setOpacity(static_cast<uint8_t>(255 - i * 8));
            // Overlapping neighbours show that the batch keeps the children's order.
            holder->addChild(s, (i * 7) % 5);
        }
    };
    engine::Scene* plain = runScene();
    build(plain, false);
    screen.harness().stepFrames(1);
    // The frame must be taken before the scene is replaced, since it is the reference for the
    // batched one.
    const engine::Image expected = screen.frame();

    engine::Scene* batchedScene = engine::Scene::create();
    build(batchedScene, true);
    engine::Director::instance().replaceScene(batchedScene);
    // Clears the calls made for the unbatched scene, so the count below belongs to the batched
    // frame alone.
    screen.renderer().resetStats();
    screen.harness().stepFrames(1);
    EXPECT_EQ(screen.renderer().stats().drawCalls, 1u);
    const engine::Image actual = screen.frame();
    int different = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            // The comparison adds 0 or 1. A distance of 1 is let through, anything more counts as
            // a different pixel.
            different += gfx::distance(gfx::at(actual, x, y), gfx::at(expected, x, y)) > 1;
        }
    }
    EXPECT_EQ(different, 0);
}

TEST(SpriteBatchNode, AChildThatIsNotOneOfItsSpritesIsLoggedAndSkipped) {
    gfx::HeadlessScreen screen;
    writeAtlas(screen.dir());
    gfx::writePicture(screen.dir() + "/red.png", 10, 10, [](int, int) { return Red; });
    engine::Scene* scene = runScene();
    auto* batch = engine::SpriteBatchNode::create("atlas.png");
    ASSERT_NE(batch, nullptr);
    Sprite* stranger = Sprite::create("red.png");
    stranger->setPosition(100, 100);
    batch->addChild(stranger);
    scene->addChild(batch);
    screen.harness().stepFrames(2);
    // The stranger is centred on this very point, so black here means that it was not drawn at
    // all.
    EXPECT_EQ(pixelAt(screen.frame(), 100, 100), Black);
    EXPECT_TRUE(screen.harness().logged("is not a sprite of"));
}

} // namespace
