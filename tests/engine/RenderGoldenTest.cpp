/*
 * Draws a set of fixed scenes on a headless screen and compares the resulting frames with
 * reference pictures, pixel by pixel. The test walks a table whose entries pair a name with a
 * function that starts a scene and steps it to the moment of interest. For an entry it opens a new
 * screen, writes the fixture pictures into that screen's directory, runs the function and hands
 * the screen to the comparison. That order matters, because the scene builders load the fixtures
 * by bare file name. Two builders serve more than one entry, so a change in them can alter several
 * reference pictures at once.
 */
#include "GoldenTolerance.h"
#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/GridNode.h"
#include "engine/Label.h"
#include "engine/Liquid.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Transition.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

// Frames compared with stored pictures in tests/data/golden. SORAHAMI_UPDATE_GOLDEN=1 writes them anew
// (look at each before committing it). A mismatch leaves <name>.actual.png and <name>.diff.png in the
// test's working directory.

using engine::Color4B;

namespace {

using harness::ChannelTolerance;
using harness::DifferentShareAllowed;

void writeFixtures(const std::string& dir) {
    // A disc with a radial gradient and a notch, so rotation and mirroring show.
    gfx::writePicture(dir + "/disc.png", 64, 64, [](int x, int y) {
        // The centre 31.5 lies between pixels 31 and 32, which keeps the disc symmetrical in its
        // 64 pixels. A corner is at r = 1.39 and so stays transparent.
        const float dx = static_cast<float>(x) - 31.5f;
        const float dy = static_cast<float>(y) - 31.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 32;
        if (r > 1) {
            return Color4B{0, 0, 0, 0};
        }
        // The notch sits to the right of the centre only, at x 41 to 63 and y 27 to 37. Being off
        // the axis of symmetry, it tells a mirrored disc from a plain one.
        if (x > 40 && y > 26 && y < 38) {
            return Color4B{30, 30, 30, 255};
        }
        // Opacity is full up to r = 0.875 and then falls to zero at the rim, so r = 0.95 gives
        // about 102. Red drops from 255 to 135 on the way out while green climbs to 200.
        return Color4B{static_cast<uint8_t>(255 - 120 * r), static_cast<uint8_t>(200 * r), 90,
                       static_cast<uint8_t>(255 * std::min(1.0f, (1 - r) * 8))};
    });
    // A checkerboard with a colour ramp.
    gfx::writePicture(dir + "/checker.png", 144, 256, [](int x, int y) {
        const bool dark = ((x / 16) + (y / 16)) % 2;
        // The height of 256 lets y fill the byte exactly, and x + 100 ends at 243, so neither ramp
        // wraps round.
        return Color4B{static_cast<uint8_t>(dark ? 40 : 230), static_cast<uint8_t>(y),
                       static_cast<uint8_t>(x + 100), 255};
    });
    // A 4 x 2 atlas of coloured cells with a white frame each.
    gfx::writePicture(dir + "/atlas.png", 64, 32, [](int x, int y) {
        if (x % 16 == 0 || y % 16 == 0 || x % 16 == 15 || y % 16 == 15) {
            return Color4B{255, 255, 255, 255};
        }
        // Cells count from left to right and then down: pixel (40, 20) is in column 2 of row 1,
        // cell 6, and gets red 180, green 75 and blue 60. The last cell, 7, reaches 210, still
        // within a byte.
        const int cell = x / 16 + 4 * (y / 16);
        return Color4B{static_cast<uint8_t>(cell * 30), static_cast<uint8_t>(255 - cell * 30),
                       static_cast<uint8_t>(cell % 2 ? 255 : 60), 255};
    });
}

// Serves both as a picture of its own and as the incoming scene of the tile transition, so an edit
// here touches two reference pictures.
engine::Scene* spritesScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerGradient::create({30, 40, 90, 255}, {200, 120, 60, 255}));
    struct Place {
        float x, y, scaleX, scaleY, rotation;
        bool flipped;
        Color4B tint;
        engine::BlendMode blend;
    };
    // The rows cover plain, mirrored, unevenly scaled and turned, translucent, and additive
    // drawing. The last two discs are 160 across with centres 130 apart, so they overlap by up to
    // 30 and show the additive sum.
    const Place places[] = {
        {140, 820, 2, 2, 0, false, {255, 255, 255, 255}, engine::BlendMode::Normal},
        {430, 820, 2, 2, 0, true, {255, 255, 255, 255}, engine::BlendMode::Normal},
        {140, 520, 3, 1.5f, 30, false, {120, 255, 120, 255}, engine::BlendMode::Normal},
        {430, 520, 2, 2, -75, false, {255, 255, 255, 110}, engine::BlendMode::Normal},
        {200, 220, 2.5f, 2.5f, 0, false, {255, 255, 255, 255}, engine::BlendMode::Additive},
        {330, 220, 2.5f, 2.5f, 0, false, {90, 90, 255, 200}, engine::BlendMode::Additive},
    };
    for (const Place& p : places) {
        engine::Sprite* s = engine::Sprite::create("disc.png");
        s->setPosition(p.x, p.y);
        s->setScale(p.scaleX, p.scaleY);
        s->setRotation(p.rotation);
        s->setFlippedX(p.flipped);
        // The tint travels in two parts: its colour goes in without alpha, and the alpha becomes
        // the sprite's opacity.
        s->setColor({p.tint.r, p.tint.g, p.tint.b});
        s->setOpacity(p.tint.a);
        s->setBlendMode(p.blend);
        scene->addChild(s);
    }
    return scene;
}

engine::Scene* labelScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create({40, 90, 120, 255}));
    engine::Label* title = engine::Label::createWithSystemFont("手放す生き方\nソラハミ", "any", 56, {},
                                                               engine::TextHAlignment::Center);
    title->enableOutline({20, 10, 60, 255}, 4);
    title->setTextColor({255, 240, 200, 255});
    title->setPosition(288, 700);
    scene->addChild(title);
    // The title has no box and breaks where its text does, whereas this one has a box of 460 by
    // 300. Its 29 full-width characters at size 30 need roughly 870 units, so they cannot fit on
    // one line.
    engine::Label* body = engine::Label::createWithSystemFont(
        "念に気づいて、そっと手放す。呼吸とともに心を静めましょう。", "any", 30, {460, 300},
        engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    body->setPosition(288, 380);
    scene->addChild(body);
    return scene;
}

engine::Scene* batchScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create({20, 20, 30, 255}));
    auto* batch = engine::SpriteBatchNode::create("atlas.png");
    for (int i = 0; i < 17; ++i) {
        // The column repeats every 4 sprites and the row changes after 4, so sprite 6 takes column
        // 2 of row 1 and sprite 8 starts again at the first cell.
        engine::Sprite* s = engine::Sprite::createWithTexture(
            batch->texture(), {static_cast<float>(i % 4) * 16, static_cast<float>((i / 4) % 2) * 16, 16, 16});
        // A full turn split into 17 steps. Centres are about 73 apart on the ring, and a 64-wide
        // square measures 90 across its diagonal, so turned neighbours can overlap and the drawing
        // order becomes visible.
        const float angle = static_cast<float>(i) / 17 * 6.2832f;
        s->setPosition(288 + std::cos(angle) * 200, 512 + std::sin(angle) * 200);
        s->setScale(4);
        s->setRotation(static_cast<float>(i) * 21);
        s->setOpacity(static_cast<uint8_t>(140 + i * 6));
        // With z cycling through 0, 1 and 2, sprite 3 has to be drawn before sprite 1 although it
        // was added later. The largest opacity above is 236, so the cast loses nothing.
        batch->addChild(s, i % 3);
    }
    scene->addChild(batch);
    return scene;
}

// A picture with features along both triangles' edges of a quad: a frame, a grid of thin lines, the
// diagonal from the top left to the bottom right, numbered-looking blocks beside it and a soft ramp.
// A triangle that maps its texture wrongly breaks the lines at the diagonal.
void writeFeaturePicture(const std::string& path, int width, int height) {
    // The tests below run from most to least important and the first match decides the pixel: the
    // frame covers the diagonal, which covers the grid, which covers the blocks and the ramp.
    gfx::writePicture(path, width, height, [width, height](int x, int y) {
        const float fx = static_cast<float>(x) / static_cast<float>(width);
        const float fy = static_cast<float>(y) / static_cast<float>(height);
        // Line width follows the picture size, with a floor of 2: a width of 1536 gives 9 pixels
        // and a width of 96 gives 2.
        const int line = std::max(2, width / 160);
        if (x < line * 2 || y < line * 2 || x >= width - line * 2 || y >= height - line * 2) {
            return Color4B{250, 250, 250, 255};
        }
        // Comparing the fractions rather than pixels makes the line run from corner to corner even
        // when the picture is not square.
        if (std::abs(fx - fy) * static_cast<float>(width) < static_cast<float>(line)) {
            return Color4B{255, 40, 40, 255};
        }
        // Cells are squares an eighth of the width, 192 pixels at 1536 and 12 at 96. The width
        // must be at least 8, or the remainders below would divide by zero.
        const int cell = width / 8;
        if (x % cell < line || y % cell < line) {
            return Color4B{10, 10, 10, 255};
        }
        const int cx = x / cell;
        const int cy = y / cell;
        if ((cx == cy + 1 || cx + 1 == cy) && x % cell > cell / 4 && x % cell < cell * 3 / 4 &&
            y % cell > cell / 3) {
            return Color4B{static_cast<uint8_t>(40 * cx), 230, static_cast<uint8_t>(255 - 30 * cy), 255};
        }
        return Color4B{static_cast<uint8_t>(60 + 150 * fx), static_cast<uint8_t>(80 + 120 * fy), 160, 255};
    });
}

// The picture as a full-width background: the way title and story screens show theirs.
engine::Scene* backgroundScene(const char* file, float frameWidth) {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* picture = engine::Sprite::create(file);
    // A picture that fails to load leaves the scene empty, and the mismatch then shows up in the
    // comparison.
    if (picture) {
        // Widths of 1536 and 96 both end up at 320, the first through a factor of about 0.21 and
        // the second through 3.33. Either way the picture is about 427 high, centred in 568, with
        // about 70 rows bare above and below.
        picture->setScale(frameWidth / picture->contentSize().width);
        picture->setPosition(frameWidth / 2, 568.0f / 2);
        scene->addChild(picture);
    }
    return scene;
}

engine::Scene* checkerScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* picture = engine::Sprite::create("checker.png");
    picture->setPosition(288, 512);
    // 144 by 256 becomes 576 by 1024, one unit narrower than the 577-wide design, so a thin strip
    // at the right stays uncovered.
    picture->setScale(4);
    scene->addChild(picture);
    return scene;
}

// The name is also the stem of the picture files. The function must leave the director on the
// exact frame to compare, since no further step is taken afterwards.
struct Golden {
    const char* name;
    std::function<void(harness::Harness&)> show;
    // Frame and design size; zero: the 288 x 512 frame showing a 577 x 1024 design.
    engine::Size framePixels{};
};

// The fatal assertions return from this function alone, so after a missing picture or a wrong size
// the caller's loop still goes on to the next entry.
void compareWithGolden(gfx::HeadlessScreen& screen, const std::string& name) {
    const engine::Image actual = screen.frame();
    const std::string goldenPath = std::string(SORAHAMI_TEST_DATA) + "/golden/" + name + ".png";
    std::string error;
    const char* update = std::getenv("SORAHAMI_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(engine::saveImageFile(goldenPath, actual, error)) << error;
        std::printf("wrote %s\n", goldenPath.c_str());
        return;
    }
    engine::Image golden;
    ASSERT_TRUE(engine::loadImageFile(goldenPath, golden, error))
        << "no golden picture " << goldenPath << " (" << error << "); make it with SORAHAMI_UPDATE_GOLDEN=1";
    // The loop below reads both pictures at the actual frame's coordinates, so the sizes have to
    // agree before it starts.
    ASSERT_EQ(golden.width, actual.width) << name;
    ASSERT_EQ(golden.height, actual.height) << name;
    engine::Image diff = actual;
    int different = 0;
    int worst = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const int d = gfx::distance(gfx::at(actual, x, y), gfx::at(golden, x, y));
            worst = std::max(worst, d);
            uint8_t* p = diff.pixel(x, y);
            // A distance equal to the tolerance still counts as a match. Rows are scanned from y =
            // 0, so the first position reported lies in the first row that has a difference.
            if (d > ChannelTolerance) {
                if (different++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
            } else {
                // Matching pixels keep a quarter of their brightness, 200 becoming 50, so the
                // frame stays recognisable behind the magenta marks.
                p[0] = static_cast<uint8_t>(p[0] / 4), p[1] = static_cast<uint8_t>(p[1] / 4),
                p[2] = static_cast<uint8_t>(p[2] / 4), p[3] = 255;
            }
        }
    }
    // The share is turned into a pixel count and cut to a whole number, so 14.7 would allow 14.
    // Only the count decides: the worst difference is reported but does not fail the test by
    // itself.
    const int allowed = static_cast<int>(DifferentShareAllowed * actual.width * actual.height);
    if (different > allowed) {
        const std::string actualPath = std::filesystem::absolute(name + ".actual.png").string();
        const std::string diffPath = std::filesystem::absolute(name + ".diff.png").string();
        engine::saveImageFile(actualPath, actual, error);
        engine::saveImageFile(diffPath, diff, error);
        ADD_FAILURE() << "frame \"" << name << "\" differs from " << goldenPath << ": " << different
                      << " pixels beyond " << ChannelTolerance << " per channel (allowed " << allowed
                      << "), worst difference " << worst << ", first at (" << firstX << ", " << firstY
                      << ").\n  actual: " << actualPath << "\n  diff (magenta = different): " << diffPath;
    }
}

TEST(RenderGolden, FramesMatchTheStoredPictures) {
    const Golden goldens[] = {
        {"sprites_transformed_tinted",
         [](harness::Harness& h) {
             engine::Director::instance().runWithScene(spritesScene());
             h.stepFrames(1);
         }},
        {"label_outline",
         [](harness::Harness& h) {
             engine::Director::instance().runWithScene(labelScene());
             h.stepFrames(1);
         }},
        {"batch_ring",
         [](harness::Harness& h) {
             engine::Director::instance().runWithScene(batchScene());
             h.stepFrames(1);
         }},
        {"grid_liquid_midway",
         [](harness::Harness& h) {
             engine::Scene* scene = engine::Scene::create();
             engine::GridNode* grid = engine::GridNode::create();
             grid->addChild(checkerScene());
             scene->addChild(grid);
             engine::Director::instance().runWithScene(scene);
             // One frame runs with the grid at rest before the effect starts. At 0.02 seconds a
             // step, the 20 steps that follow reach about 0.4 of the effect's 2 seconds.
             h.stepFrames(1);
             grid->runAction(engine::Liquid::create(2.0f, {30, 30}, 4, 14));
             h.stepFrames(20);
         }},
        {"transition_tiles_top_right_midway",
         [](harness::Harness& h) {
             engine::Director::instance().runWithScene(checkerScene());
             // The checkerboard must already be running when it is replaced, so that the
             // transition has a scene to leave. Fifty steps then come to about one second of its
             // two.
             h.stepFrames(1);
             engine::Director::instance().replaceScene(engine::TransitionScene::create(
                 engine::TransitionStyle::TilesFadeTopRight, 2.0f, spritesScene()));
             h.stepFrames(50);
         }},
        // A 1536 x 2048 picture shown 320 wide (down by 4.8), then a 96 x 128 one shown as wide (up by 3.3).
        {"background_downscaled",
         [](harness::Harness& h) {
             writeFeaturePicture(h.dataDirectory() + "/large.jpg", 1536, 2048);
             engine::Director::instance().runWithScene(backgroundScene("large.jpg", 320));
             h.stepFrames(1);
         },
         {320, 568}},
        {"background_upscaled",
         [](harness::Harness& h) {
             writeFeaturePicture(h.dataDirectory() + "/small.png", 96, 128);
             engine::Director::instance().runWithScene(backgroundScene("small.png", 320));
             h.stepFrames(1);
         },
         {320, 568}},
    };
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.name);
        auto options = gfx::HeadlessScreen::defaultOptions();
        options.designSize = {577, 1024};
        // A given size is used for both frame and design, so one unit is one pixel. The default
        // squeezes 577 units into 288 pixels, a ratio slightly off one half.
        if (golden.framePixels.width > 0) {
            options.framePixels = golden.framePixels;
            options.designSize = golden.framePixels;
        }
        gfx::HeadlessScreen screen(options);
        writeFixtures(screen.dir());
        golden.show(screen.harness());
        compareWithGolden(screen, golden.name);
    }
}

} // namespace
