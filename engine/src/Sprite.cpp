/*
 * Turns a rectangle of a texture into a textured quad and hands it to the renderer. The file-name
 * factories load through the texture cache, then share the texture factories, which return null
 * when there is no texture. Setting the rectangle clips it to the picture and makes the result the
 * node's content size, so the drawn area and the layout size agree. Drawing builds the quad in
 * world space through appendQuad, which SpriteBatchNode also calls to collect many sprites into
 * one draw.
 */
#include "engine/Sprite.h"

#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <algorithm>

namespace engine {

Sprite* Sprite::create(const std::string& filename) {
    Texture* texture = TextureCache::instance().addImage(filename);
    if (!texture) {
        logError("Sprite::create: no picture %s", filename.c_str());
        return nullptr;
    }
    return createWithTexture(texture);
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    Texture* texture = TextureCache::instance().addImage(filename);
    if (!texture) {
        logError("Sprite::create: no picture %s", filename.c_str());
        return nullptr;
    }
    return createWithTexture(texture, rect);
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) {
        logError("Sprite::createWithTexture: null texture");
        return nullptr;
    }
    const Size size = texture->contentSize();
    return createAndInit<Sprite>(texture, Rect{0, 0, size.width, size.height}, true);
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    if (!texture) {
        logError("Sprite::createWithTexture: null texture");
        return nullptr;
    }
    return createAndInit<Sprite>(texture, rect, false);
}

Sprite::Sprite(Texture* texture, const Rect& rect, bool wholeTexture)
    : m_texture(texture), m_rect(rect), m_wholeTexture(wholeTexture) {}

bool Sprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    // The constructor stored the rectangle unclipped; passing it through the setter clips it and
    // sets the content size.
    setTextureRect(m_rect);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    if (!m_texture) {
        m_rect = {};
        setContentSize({});
        return;
    }
    const Size whole = m_texture->contentSize();
    const float x0 = std::clamp(rect.minX(), 0.0f, whole.width);
    const float y0 = std::clamp(rect.minY(), 0.0f, whole.height);
    // The far edges are clamped from the near ones up, so a size can reach zero but not go
    // negative. On a picture 100 wide, x 90 with width 30 becomes 90 to 100, width 10; x 120 with
    // width 30 collapses to width 0 at 100, and appendQuad then adds nothing.
    const float x1 = std::clamp(rect.maxX(), x0, whole.width);
    const float y1 = std::clamp(rect.maxY(), y0, whole.height);
    const Rect clipped{x0, y0, x1 - x0, y1 - y0};
    if (!(clipped == rect)) {
        logWarning("Sprite: rect (%.1f, %.1f, %.1f, %.1f) reaches outside %s (%.1f x %.1f); clipped",
                   rect.minX(), rect.minY(), rect.size.width, rect.size.height, m_texture->path().c_str(),
                   whole.width, whole.height);
    }
    m_rect = clipped;
    setContentSize(m_rect.size);
}

void Sprite::setTexture(Texture* texture) {
    // Assigned first because setTextureRect clips against the current texture; null ends there
    // with an empty rectangle and size.
    m_texture = texture;
    m_wholeTexture = true;
    const Size size = texture ? texture->contentSize() : Size{};
    setTextureRect({0, 0, size.width, size.height});
}

void Sprite::appendQuad(const DrawState& state, std::vector<Vertex>& vertices,
                        std::vector<int>& indices) const {
    if (!m_texture || m_rect.size.width <= 0 || m_rect.size.height <= 0) {
        return;
    }
    const float scale = m_texture->contentScale();
    const float pw = static_cast<float>(m_texture->pixelsWide());
    const float ph = static_cast<float>(m_texture->pixelsHigh());
    // The rectangle is in content units, so the scale converts it to pixels before dividing. With
    // scale 2 and 200 pixels across, x 25 to 75 gives u 0.25 to 0.75.
    float u0 = m_rect.minX() * scale / pw;
    float u1 = m_rect.maxX() * scale / pw;
    float vTop = m_rect.minY() * scale / ph;
    float vBottom = m_rect.maxY() * scale / ph;
    // Flips swap texture coordinates, not corners, so the quad keeps its place and its vertex
    // order.
    if (m_flippedX) {
        std::swap(u0, u1);
    }
    if (m_flippedY) {
        std::swap(vTop, vBottom);
    }
    const Color4B color{state.color.r, state.color.g, state.color.b, state.opacity};
    const float w = m_rect.size.width;
    const float h = m_rect.size.height;
    const int base = static_cast<int>(vertices.size());
    // The rectangle's y runs down the picture while the node's runs up, so the corners at local y
    // 0 take the v of the rectangle's far edge.
    vertices.push_back({state.world.apply({0, 0}), color, {u0, vBottom}});
    vertices.push_back({state.world.apply({w, 0}), color, {u1, vBottom}});
    vertices.push_back({state.world.apply({w, h}), color, {u1, vTop}});
    vertices.push_back({state.world.apply({0, h}), color, {u0, vTop}});
    // Both triangles start at corner 0 and share the edge 0-2, the pattern
    // SoftwareRasterizer::startsQuad recognises as one quad. Adding the base lets quads follow one
    // another: a second one uses 4, 5, 6, 4, 6, 7.
    for (int i : {0, 1, 2, 0, 2, 3}) {
        indices.push_back(base + i);
    }
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    if (state.opacity == 0) {
        return;
    }
    // Reused buffers: sprites are the most common draw and should not allocate each frame.
    static std::vector<Vertex> quad;
    static std::vector<int> indices;
    // All sprites share these buffers, so two draws must not overlap. Clearing keeps their
    // capacity.
    quad.clear();
    indices.clear();
    appendQuad(state, quad, indices);
    if (!quad.empty()) {
        renderer.drawTriangles(m_texture.get(), quad.data(), static_cast<int>(quad.size()), indices.data(),
                               static_cast<int>(indices.size()), m_blend);
    }
}

} // namespace engine
