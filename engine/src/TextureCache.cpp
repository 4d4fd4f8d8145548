#include "engine/TextureCache.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "sdl/ImageIO.h"

#include <algorithm>
#include <vector>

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
        it->second.lastUse = ++m_useClock;
        return it->second.texture.get();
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
    m_textures.emplace(name, Entry{texture, ++m_useClock});
    // The new picture is held by the release pool as well, so it is never among those dropped.
    trimUnused(m_unusedBudgetBytes);
    return texture;
}

Texture* TextureCache::textureForName(const std::string& name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.texture.get();
}

void TextureCache::removeAll() {
    m_textures.clear();
}

size_t TextureCache::removeUnusedTextures() {
    return trimUnused(0);
}

size_t TextureCache::trimUnused(size_t budgetBytes) {
    auto bytesOf = [](const Texture& texture) {
        return static_cast<size_t>(texture.pixelsWide()) * static_cast<size_t>(texture.pixelsHigh()) * 4;
    };
    std::vector<std::pair<uint64_t, const std::string*>> unused;
    size_t unusedBytes = 0;
    for (const auto& [name, entry] : m_textures) {
        if (entry.texture->referenceCount() == 1) {
            unused.emplace_back(entry.lastUse, &name);
            unusedBytes += bytesOf(*entry.texture);
        }
    }
    if (unusedBytes <= budgetBytes) {
        return 0;
    }
    std::sort(unused.begin(), unused.end());
    size_t removed = 0;
    for (const auto& [lastUse, name] : unused) {
        if (unusedBytes <= budgetBytes) {
            break;
        }
        auto it = m_textures.find(*name);
        unusedBytes -= bytesOf(*it->second.texture);
        m_textures.erase(it);
        ++removed;
    }
#if defined(__GLIBC__)
    // Pictures are megabytes each: hand the freed pages back to the system, or the heap keeps them and
    // the next pictures land beside them.
    malloc_trim(0);
#endif
    return removed;
}

} // namespace engine
