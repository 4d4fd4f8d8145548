// The renderer that draws into memory its caller owns (a host's frame buffer).

#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int W = 288;
constexpr int H = 512;
constexpr int Stride = 300; // rows with room after them, which must stay untouched
constexpr uint32_t Untouched = 0x12345678u;

// A rectangle off the origin, so that a frame drawn upside down or shifted shows.
engine::Scene* sceneWithARectangle() {
    engine::Scene* scene = engine::Scene::create();
    engine::LayerColor* rectangle = engine::LayerColor::create({200, 40, 90, 255}, 100, 80);
    rectangle->setPosition(20, 30);
    scene->addChild(rectangle);
    return scene;
}

// The buffer's frame against the RGBA frame, pixel for pixel; the room after each row untouched.
void expectBufferHolds(const std::vector<uint32_t>& buffer, const engine::Image& frame) {
    ASSERT_EQ(frame.width, W);
    ASSERT_EQ(frame.height, H);
    int wrong = 0, touched = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < Stride; ++x) {
            const uint32_t p = buffer[static_cast<size_t>(y) * Stride + static_cast<size_t>(x)];
            if (x >= W) {
                touched += p != Untouched;
                continue;
            }
            const engine::Color4B c = gfx::at(frame, x, y);
            const uint32_t expected = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                                      static_cast<uint32_t>(c.g) << 8 | c.b;
            wrong += p != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(touched, 0);
}

TEST(BufferRenderer, DrawsTheHeadlessFrameIntoTheCallersMemoryAndMovesToANewBuffer) {
    gfx::HeadlessScreen screen;
    engine::Director& director = engine::Director::instance();
    director.runWithScene(sceneWithARectangle());
    screen.harness().stepFrames(1);
    const engine::Image reference = screen.frame();
    ASSERT_EQ(gfx::at(reference, 20, H - 31), (engine::Color4B{200, 40, 90, 255})); // inside, y down
    ASSERT_EQ(gfx::at(reference, 19, H - 31), (engine::Color4B{0, 0, 0, 255}));

    std::vector<uint32_t> first(static_cast<size_t>(Stride) * H, Untouched);
    std::vector<uint32_t> second(first.size(), Untouched);
    std::unique_ptr<engine::SdlRenderer> buffered =
        engine::SdlRenderer::createForBuffer(first.data(), W, H, Stride);
    ASSERT_NE(buffered, nullptr);
    EXPECT_TRUE(buffered->isHeadless());
    EXPECT_EQ(buffered->framePixels(), (engine::Size{W, H}));
    director.setRenderer(buffered.get());
    screen.harness().stepFrames(1);
    expectBufferHolds(first, reference);

    // The next frame goes into the new memory; the old keeps what it had.
    ASSERT_TRUE(buffered->setFrameBuffer(second.data(), W, H, Stride));
    first[0] = Untouched;
    screen.harness().stepFrames(1);
    expectBufferHolds(second, reference);
    EXPECT_EQ(first[0], Untouched);
    // What the renderer reads back is what the caller holds.
    engine::Image read;
    ASSERT_TRUE(buffered->readPixels(read.rgba, read.width, read.height));
    EXPECT_EQ(read.rgba, reference.rgba);
    director.setRenderer(&screen.renderer());
}

// The host hands the same buffer back each frame: only what changed is drawn into it, and the host is
// told which rectangles to show.
TEST(BufferRenderer, TheSameBufferAgainGetsOnlyWhatChangedAndNamesIt) {
    gfx::HeadlessScreen screen;
    engine::Director& director = engine::Director::instance();
    engine::Scene* scene = sceneWithARectangle();
    director.runWithScene(scene);
    std::vector<uint32_t> memory(static_cast<size_t>(Stride) * H, Untouched);
    std::unique_ptr<engine::SdlRenderer> buffered =
        engine::SdlRenderer::createForBuffer(memory.data(), W, H, Stride);
    ASSERT_NE(buffered, nullptr);
    director.setRenderer(buffered.get());
    screen.harness().stepFrames(1);
    using Rect = engine::SdlRenderer::PixelRect;
    EXPECT_EQ(buffered->takeDamage(), (std::vector<Rect>{{0, 0, W, H}})) << "the first frame is all new";

    ASSERT_TRUE(buffered->setFrameBuffer(memory.data(), W, H, Stride));
    screen.harness().stepFrames(1);
    EXPECT_TRUE(buffered->takeDamage().empty()) << "the same frame again changes nothing";

    // The rectangle (100 x 80 at 20, 30, y up) moves right by 50: old and new places, a pixel to spare.
    scene->children()[0]->setPosition(70, 30);
    ASSERT_TRUE(buffered->setFrameBuffer(memory.data(), W, H, Stride));
    const uint64_t partBefore = buffered->stats().framesDrawnInPart;
    screen.harness().stepFrames(1);
    EXPECT_EQ(buffered->stats().framesDrawnInPart, partBefore + 1);
    const std::vector<Rect> damage = buffered->takeDamage();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_LE(damage[0].x, 20);
    EXPECT_GE(damage[0].x + damage[0].width, 170);
    EXPECT_LE(damage[0].y, H - 110);
    EXPECT_GE(damage[0].y + damage[0].height, H - 30);
    EXPECT_LT(damage[0].width * damage[0].height, W * H / 4);
    director.setRenderer(&screen.renderer());
    screen.harness().stepFrames(1);
    expectBufferHolds(memory, screen.frame());
}

TEST(BufferRenderer, RefusesMissingMemoryAndImpossibleSizes) {
    std::vector<uint32_t> memory(16 * 16, 0);
    EXPECT_EQ(engine::SdlRenderer::createForBuffer(nullptr, 16, 16, 16), nullptr);
    EXPECT_EQ(engine::SdlRenderer::createForBuffer(memory.data(), 0, 16, 16), nullptr);
    EXPECT_EQ(engine::SdlRenderer::createForBuffer(memory.data(), 16, 16, 15), nullptr);
    std::unique_ptr<engine::SdlRenderer> buffered =
        engine::SdlRenderer::createForBuffer(memory.data(), 16, 16, 16);
    ASSERT_NE(buffered, nullptr);
    EXPECT_FALSE(buffered->setFrameBuffer(memory.data(), 16, -1, 16));
    EXPECT_EQ(buffered->framePixels(), (engine::Size{16, 16}));
    // A renderer with a surface of its own has no caller's memory to move to.
    std::unique_ptr<engine::SdlRenderer> surface = engine::SdlRenderer::createHeadless({16, 16});
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->setFrameBuffer(memory.data(), 16, 16, 16));
}

} // namespace
