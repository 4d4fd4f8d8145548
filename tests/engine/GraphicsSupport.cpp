/*
 * Sets up and tears down a screen without a window for drawing tests, writes their pictures and
 * reads back what was drawn. The director, file utilities and caches are shared by the whole
 * process, so the order of construction and destruction matters: the harness comes first, then the
 * renderer, which the director holds only as a plain pointer.
 */
#include "GraphicsSupport.h"

#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace gfx {

// Frame and design have the same size, so one design unit is one pixel and tests can use the same
// numbers for both.
harness::Harness::Options HeadlessScreen::defaultOptions() {
    harness::Harness::Options options;
    options.framePixels = {288, 512};
    options.designSize = {288, 512};
    return options;
}

HeadlessScreen::HeadlessScreen(harness::Harness::Options options) {
    engine::TextureCache::instance().removeAll();
    engine::BitmapFont::clearCache();
    const engine::Size frame = options.framePixels;
    // Only when the caller named no search paths is the harness's own directory used.
    const bool searchOwnDirectory = options.searchPaths.empty();
    m_harness = std::make_unique<harness::Harness>(options);
    if (searchOwnDirectory) {
        // Fixtures are written into the harness's own directory.
        engine::FileUtils::instance().setSearchPaths({m_harness->dataDirectory()});
    }
    m_renderer = engine::SdlRenderer::createHeadless(frame);
    if (!m_renderer) {
        throw std::runtime_error("HeadlessScreen: no headless renderer");
    }
    engine::Director::instance().setRenderer(m_renderer.get());
}

HeadlessScreen::~HeadlessScreen() {
    // Scenes end while the renderer still exists. Then the director's pointer is cleared and the
    // caches are emptied, before the renderer itself goes last.
    engine::Director::instance().end();
    engine::Director::instance().setRenderer(nullptr);
    engine::TextureCache::instance().removeAll();
    engine::BitmapFont::clearCache();
    m_harness.reset();
    m_renderer.reset();
}

engine::Image HeadlessScreen::frame() {
    engine::Image image;
    if (!m_renderer->readPixels(image.rgba, image.width, image.height)) {
        // This marks the test as failed but does not stop it, so the caller still gets an image.
        ADD_FAILURE() << "the frame cannot be read";
    }
    return image;
}

void writePicture(const std::string& path, int width, int height,
                  const std::function<engine::Color4B(int x, int y)>& pixel) {
    engine::Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = pixel(x, y);
            uint8_t* p = image.pixel(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    if (!engine::saveImageFile(path, image, error)) {
        throw std::runtime_error("cannot write fixture " + path + ": " + error);
    }
}

engine::Color4B at(const engine::Image& image, int x, int y) {
    // Coordinates outside are moved to the nearest edge: x = 288 in a 288-wide image reads column
    // 287. The image must hold at least one pixel.
    const uint8_t* p = image.pixel(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
    return {p[0], p[1], p[2], p[3]};
}

int distance(engine::Color4B a, engine::Color4B b) {
    // Channels widen to int before the subtraction, so 10 - 250 gives -240 and counts as 240.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

} // namespace gfx
