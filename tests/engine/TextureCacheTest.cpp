#include "engine/TextureCache.h"

#include "../../engine/src/DecodePool.h"
#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using engine::Color4B;
using engine::TextureCache;

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
            gfx::writePicture(screen.dir() + "/" + name, 64, 64, [](int x, int y) {
                return Color4B{uint8_t(x * 4), uint8_t(y * 4), 40, 255};
            });
        }
    }
    engine::Scene* sceneShowing(std::initializer_list<const char*> pictures) {
        engine::Scene* scene = engine::Scene::create();
        for (const char* name : pictures) {
            engine::Sprite* sprite = engine::Sprite::create(name);
            sprite->setPosition(144, 256);
            scene->addChild(sprite);
        }
        return scene;
    }
    void TearDown() override {
        TextureCache::instance().setUnusedBudgetBytes(TextureCache::DefaultUnusedBudgetBytes);
    }
    static bool cached(const char* name) { return TextureCache::instance().textureForName(name) != nullptr; }

    gfx::HeadlessScreen screen;
};

TEST_F(TextureCacheTest, EndingASceneFreesThePicturesNoOtherSceneShows) {
    engine::Director& director = engine::Director::instance();
    director.replaceScene(sceneShowing({"a.png", "b.png"}));
    screen.harness().stepFrames(2);
    EXPECT_EQ(TextureCache::instance().size(), 2u);

    // b is shown by the next scene too, and a node kept by the game keeps c alive.
    engine::RefPtr<engine::Sprite> kept = engine::Sprite::create("c.png");
    director.replaceScene(sceneShowing({"b.png", "d.png"}));
    screen.harness().stepFrames(1);
    EXPECT_EQ(TextureCache::instance().size(), 3u);
    EXPECT_FALSE(cached("a.png"));
    EXPECT_TRUE(cached("b.png") && cached("c.png") && cached("d.png"));

    // Through a transition both scenes keep their pictures until it has ended.
    director.replaceScene(engine::TransitionScene::create(engine::TransitionStyle::FadeThroughBlack, 0.2f,
                                                          sceneShowing({"a.png"})));
    screen.harness().stepFrames(3);
    EXPECT_TRUE(cached("a.png") && cached("b.png") && cached("d.png"));
    screen.harness().stepFrames(10);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(TextureCache::instance().size(), 2u);
    EXPECT_TRUE(cached("a.png") && cached("c.png"));
    EXPECT_NE(gfx::at(screen.frame(), 144, 256), (Color4B{0, 0, 0, 255})) << "a is on screen";
}

TEST_F(TextureCacheTest, WhileASceneRunsUnusedPicturesPastTheBudgetGoLeastRecentlyUsedFirst) {
    TextureCache& cache = TextureCache::instance();
    cache.setUnusedBudgetBytes(64 * 64 * 4); // one of these pictures
    engine::Director::instance().replaceScene(sceneShowing({"a.png"}));
    screen.harness().stepFrames(1);
    // Shown for a moment each (the release pool lets go of them at the end of the frame).
    auto glimpse = [&](const char* name) {
        ASSERT_NE(cache.addImage(name), nullptr);
        screen.harness().stepFrames(1);
    };
    glimpse("b.png");
    glimpse("c.png");
    EXPECT_TRUE(cached("b.png") && cached("c.png")) << "b was unused alone when c came in";
    glimpse("b.png"); // asked for again: c is now the one least recently used
    glimpse("d.png");
    EXPECT_FALSE(cached("c.png"));
    EXPECT_TRUE(cached("a.png") && cached("b.png") && cached("d.png"));

    // A transition starting holds two scenes' pictures at once: the unused ones go, within budget or not.
    engine::Director::instance().replaceScene(engine::TransitionScene::create(
        engine::TransitionStyle::FadeThroughBlack, 0.5f, sceneShowing({"d.png"})));
    screen.harness().stepFrames(1);
    EXPECT_TRUE(engine::Director::instance().isInTransition());
    EXPECT_FALSE(cached("b.png"));
    EXPECT_TRUE(cached("a.png") && cached("d.png"));
}

TEST_F(TextureCacheTest, ADrawnPictureKeepsOneCopyOfItsPixels) {
    engine::Director::instance().replaceScene(sceneShowing({"a.png"}));
    engine::Texture* picture = TextureCache::instance().textureForName("a.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->hasPixels()) << "not drawn yet";
    screen.harness().stepFrames(1);
    const engine::Image frame = screen.frame();
    EXPECT_FALSE(picture->hasPixels()) << "the renderer's copy is the only one";
    EXPECT_EQ(picture->pixelsWide(), 64);
    // The middle of the picture (texel 32, 32) lands at the middle of the frame.
    EXPECT_LE(gfx::distance(gfx::at(frame, 144, 256), {128, 128, 40, 255}), 4);
    // Later frames still draw it from that copy.
    screen.harness().stepFrames(3);
    EXPECT_EQ(screen.frame().rgba, frame.rgba);
}

TEST_F(TextureCacheTest, PrefetchedPicturesAreTheDecodedPicturesAndMissingOnesAreToldWhenAskedFor) {
    TextureCache& cache = TextureCache::instance();
    cache.prefetch({"a.png", "b.png", "missing.png", "a.png"});
    EXPECT_FALSE(cached("a.png")) << "a prefetch decodes, it does not cache yet";
    EXPECT_FALSE(screen.harness().logged("missing.png"))
        << "a missing name is told when it is asked for, not when prefetched";
    engine::Texture* a = cache.addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pixelsWide(), 64);
    ASSERT_TRUE(a->hasPixels());
    EXPECT_EQ(a->pixels()[4 * (3 * 64 + 5)], 5 * 4) << "red at (5, 3)";
    // b was never asked for: dropped after two scene changes; asked for later it is decoded again.
    cache.removeUnusedTextures();
    cache.removeUnusedTextures();
    engine::Texture* b = cache.addImage("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixelsHigh(), 64);
    cache.addImages({"c.png", "d.png", "c.png"});
    EXPECT_TRUE(cached("c.png") && cached("d.png"));
}

#if defined(__linux__)
size_t threadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST_F(TextureCacheTest, PrefetchingManyPicturesDecodesThemOnAFewThreads) {
    // Each thread that decodes gets an arena of its own from malloc, which keeps what it held resident.
    constexpr int Pictures = 12;
    std::vector<std::string> names;
    for (int i = 0; i < Pictures; ++i) {
        names.push_back("many_" + std::to_string(i) + ".png");
        gfx::writePicture(screen.dir() + "/" + names.back(), 384, 384, [i](int x, int) {
            return Color4B{uint8_t(i * 20), uint8_t(x % 256), 7, 255};
        });
    }
    TextureCache& cache = TextureCache::instance();
    // A thread started and ended first: a runtime that starts a helper of its own with the first thread
    // (ThreadSanitizer does) has it counted here.
    std::thread([] {}).join();
    const size_t threadsBefore = threadsOfThisProcess();
    cache.prefetch(names);
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + engine::DecodePool::MaxThreads);
    for (int i = 0; i < Pictures; ++i) {
        engine::Texture* picture = cache.addImage(names[static_cast<size_t>(i)]);
        ASSERT_NE(picture, nullptr) << names[static_cast<size_t>(i)];
        ASSERT_TRUE(picture->hasPixels());
        EXPECT_EQ(picture->pixels()[4 * (384 * 5 + 300)], i * 20) << names[static_cast<size_t>(i)];
        EXPECT_EQ(picture->pixels()[4 * (384 * 5 + 300) + 1], 300 % 256) << names[static_cast<size_t>(i)];
    }
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + engine::DecodePool::MaxThreads);
}

TEST_F(TextureCacheTest, ADroppedLargePictureGivesItsPagesBackToTheSystem) {
    // Once a block larger than a picture has been freed, malloc serves blocks of that size from its
    // arenas and keeps them there when they are freed: the state a game is in after its first scenes.
    void* large = std::malloc(24u << 20);
    ASSERT_NE(large, nullptr);
    static_cast<volatile char*>(large)[0] = 1;
    std::free(large);

    gfx::writePicture(screen.dir() + "/large.png", 1024, 1024, [](int x, int y) {
        return Color4B{uint8_t(x), uint8_t(y), 90, 255};
    });
    TextureCache& cache = TextureCache::instance();
    cache.prefetch({"large.png"}); // decoded on another thread than the one that drops it
    engine::Texture* picture = cache.addImage("large.png");
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->hasPixels());
    const long pageBytes = sysconf(_SC_PAGESIZE);
    const uintptr_t middle = reinterpret_cast<uintptr_t>(picture->pixels().data()) + (2u << 20);
    void* page = reinterpret_cast<void*>(middle - middle % static_cast<uintptr_t>(pageBytes));
    unsigned char resident = 0;
    ASSERT_EQ(mincore(page, static_cast<size_t>(pageBytes), &resident), 0) << "the picture's page is mapped";

    screen.harness().stepFrames(1); // the release pool lets go of it
    EXPECT_EQ(cache.removeUnusedTextures(), 1u);
    errno = 0;
    EXPECT_EQ(mincore(page, static_cast<size_t>(pageBytes), &resident), -1)
        << "the freed picture's pages are still mapped (resident: " << int(resident & 1) << ")";
    EXPECT_EQ(errno, ENOMEM);
}
#endif

} // namespace
