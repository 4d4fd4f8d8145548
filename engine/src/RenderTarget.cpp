/*
 * Redirects a renderer's drawing into a texture of the frame's pixel size between begin and end. A
 * non-null m_renderer marks the pair as open, so each successful begin needs an end before the
 * next begin.
 */
#include "engine/RenderTarget.h"

#include "engine/Log.h"

#include <cmath>

namespace engine {

bool RenderTarget::begin(Renderer& renderer, Fill fill) {
    if (m_renderer) {
        logError("RenderTarget::begin: already begun");
        return false;
    }
    const Size frame = renderer.framePixels();
    const int width = static_cast<int>(std::lround(frame.width));
    const int height = static_cast<int>(std::lround(frame.height));
    // The texture is reused until the rounded frame size changes; a width of 1279.6 counts as
    // 1280.
    if (!m_texture || m_texture->pixelsWide() != width || m_texture->pixelsHigh() != height) {
        m_texture = Texture::createRenderTarget(width, height);
    }
    if (!m_texture || !renderer.pushRenderTarget(m_texture.get())) {
        return false;
    }
    // Stored only once the push has succeeded, so an end after a failed begin pops nothing.
    m_renderer = &renderer;
    m_designRect = renderer.frameRectInDesign();
    if (fill == Fill::OpaqueBlack) {
        const Rect& r = m_designRect;
        const Color4B black{0, 0, 0, 255};
        const Vertex quad[4] = {{{r.minX(), r.minY()}, black, {}},
                                {{r.maxX(), r.minY()}, black, {}},
                                {{r.maxX(), r.maxY()}, black, {}},
                                {{r.minX(), r.maxY()}, black, {}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        renderer.drawTriangles(nullptr, quad, 4, indices, 6, BlendMode::Normal);
    }
    return true;
}

void RenderTarget::end() {
    if (!m_renderer) {
        logError("RenderTarget::end: not begun");
        return;
    }
    m_renderer->popRenderTarget();
    m_renderer = nullptr;
}

} // namespace engine
