/*
 * Holds either a picture's RGBA bytes or just the size of a render target, each object numbered
 * from one shared counter. The factories check the size before they build an autoreleased object,
 * and a pixel texture then takes its bytes by move. Later the bytes can be dropped or replaced
 * while the object stays the same.
 */
#include "engine/Texture.h"

#include "engine/Log.h"

namespace engine {
namespace {
uint64_t g_nextTextureSerial = 1;
} // namespace

Texture* Texture::createWithPixels(int widthPixels, int heightPixels, PixelBytes rgba, float contentScale,
                                   std::string path) {
    // Widening to size_t before multiplying keeps large sizes from overflowing int; 2 x 3 pixels
    // must come with exactly 24 bytes.
    if (widthPixels <= 0 || heightPixels <= 0 ||
        rgba.size() != static_cast<size_t>(widthPixels) * static_cast<size_t>(heightPixels) * 4) {
        logError("Texture: %d x %d pixels with %zu bytes is not an RGBA picture", widthPixels, heightPixels,
                 rgba.size());
        return nullptr;
    }
    Texture* texture =
        makeAutoreleased<Texture>(Kind::Pixels, widthPixels, heightPixels, contentScale, std::move(path));
    texture->m_pixels = std::move(rgba);
    return texture;
}

Texture* Texture::createRenderTarget(int widthPixels, int heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        logError("Texture: a render target of %d x %d pixels", widthPixels, heightPixels);
        return nullptr;
    }
    return makeAutoreleased<Texture>(Kind::RenderTarget, widthPixels, heightPixels, 1.0f, std::string{});
}

Texture::Texture(Kind kind, int widthPixels, int heightPixels, float contentScale, std::string path)
    : m_kind(kind), m_widthPixels(widthPixels), m_heightPixels(heightPixels),
      m_contentScale(contentScale > 0 ? contentScale : 1), m_path(std::move(path)),
      m_serial(g_nextTextureSerial++) {}

Texture::~Texture() = default;

Size Texture::contentSize() const {
    // A width of 200 pixels at scale 2 gives 100. The constructor turns a scale of 0 or less into
    // 1, so the divisor is positive.
    return {static_cast<float>(m_widthPixels) / m_contentScale,
            static_cast<float>(m_heightPixels) / m_contentScale};
}

void Texture::releasePixels() const {
    // The temporary takes the old storage and frees it as the statement ends; width and height
    // stay valid.
    PixelBytes().swap(m_pixels);
}

bool Texture::setPixels(int widthPixels, int heightPixels, PixelBytes rgba) {
    if (m_kind != Kind::Pixels || widthPixels <= 0 || heightPixels <= 0 ||
        rgba.size() != static_cast<size_t>(widthPixels) * static_cast<size_t>(heightPixels) * 4) {
        logError("Texture::setPixels: %d x %d pixels with %zu bytes refused", widthPixels, heightPixels,
                 rgba.size());
        return false;
    }
    m_widthPixels = widthPixels;
    m_heightPixels = heightPixels;
    m_pixels = std::move(rgba);
    // The serial does not change here, so this count is what marks new contents; a refused call
    // leaves it and the old picture alone.
    ++m_version;
    return true;
}

} // namespace engine
