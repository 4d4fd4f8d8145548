#pragma once

#include "Harness.h"
#include "engine/Image.h"
#include "engine/SdlRenderer.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace engine {
inline std::ostream& operator<<(std::ostream& out, Color4B c) {
    return out << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace engine

namespace gfx {

// A harness with a headless SDL renderer of the harness's frame size installed in the director.
// Texture and font caches are emptied on both ends, so pictures of one test never reach another.
class HeadlessScreen {
public:
    explicit HeadlessScreen(harness::Harness::Options options = defaultOptions());
    ~HeadlessScreen();

    static harness::Harness::Options defaultOptions();

    harness::Harness& harness() { return *m_harness; }
    engine::SdlRenderer& renderer() { return *m_renderer; }
    const std::string& dir() const { return m_harness->dataDirectory(); }
    // The last frame drawn.
    engine::Image frame();

private:
    std::unique_ptr<harness::Harness> m_harness;
    std::unique_ptr<engine::SdlRenderer> m_renderer;
};

// Writes a PNG (or JPEG by extension) whose pixels come from the function.
void writePicture(const std::string& path, int width, int height,
                  const std::function<engine::Color4B(int x, int y)>& pixel);

engine::Color4B at(const engine::Image& image, int x, int y);
// Largest channel difference, alpha included.
int distance(engine::Color4B a, engine::Color4B b);

} // namespace gfx
