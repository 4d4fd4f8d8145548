#include "engine/TextureCache.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "sdl/ImageIO.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

Texture* TextureCache::addImage(const std::string& name) {
    if (auto it = m_textures.find(name); it != m_textures.end()) {
        return it->second.get();
    }
    if (name.empty()) {
        logError("TextureCache: empty picture name");
        return nullptr;
    }
    // FileUtils logs a missing name once.
    const std::string path = FileUtils::instance().fullPathForFilename(name);
    if (path.empty()) {
        return nullptr;
    }
    sdl::DecodedImage image;
    std::string error;
    if (!sdl::decodeImageFile(path, image, error)) {
        logError("TextureCache: cannot decode %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    Texture* texture = Texture::createWithPixels(image.width, image.height, std::move(image.rgba),
                                                 Director::instance().contentScaleFactor(), path);
    if (!texture) {
        return nullptr;
    }
    m_textures.emplace(name, texture);
    return texture;
}

Texture* TextureCache::textureForName(const std::string& name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeAll() {
    m_textures.clear();
}

size_t TextureCache::removeUnusedTextures() {
    const size_t before = m_textures.size();
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->referenceCount() == 1; });
    const size_t removed = before - m_textures.size();
#if defined(__GLIBC__)
    // Pictures are megabytes each: hand the freed pages back to the system, or the heap keeps them and
    // the next scene's pictures land beside them.
    if (removed > 0) {
        malloc_trim(0);
    }
#endif
    return removed;
}

} // namespace engine
