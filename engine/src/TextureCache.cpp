#include "engine/TextureCache.h"

#include "DecodePool.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "sdl/ImageIO.h"
#include "sdl/SdlMemory.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

struct TextureCache::Decoding {
    // removeUnusedTextures calls before this one was asked for.
    uint64_t generation = 0;
    std::string path;
    sdl::DecodedImage image;
    std::string error;
    bool decoded = false;
    std::shared_ptr<DecodePool::Job> job;
};

// The pool is made first, so that it is still there when the cache goes. The surfaces SDL_image decodes
// into are as large as the pictures, and made on the pool's threads (the routing is in place from the
// engine's load on; the call keeps SdlMemory.cpp, and so that, in every program that decodes).
TextureCache::TextureCache() {
    sdl::routeLargeSdlBlocksToPages();
    DecodePool::shared();
}

TextureCache::~TextureCache() {
    for (auto& [name, decoding] : m_decoding) {
        DecodePool::shared().cancel(*decoding->job);
    }
}

void TextureCache::prefetch(const std::vector<std::string>& names) {
    startDecoding(names, Need::Background);
}

void TextureCache::startDecoding(const std::vector<std::string>& names, Need need) {
    for (const std::string& name : names) {
        if (name.empty() || m_textures.count(name) || m_decoding.count(name)) {
            continue;
        }
        // A missing picture is logged when addImage asks for it.
        if (!FileUtils::instance().isFileExist(name)) {
            continue;
        }
        std::string path = FileUtils::instance().fullPathForFilename(name);
        auto decoding = std::make_shared<Decoding>();
        decoding->generation = m_generation;
        decoding->path = std::move(path);
        // Every decoding leaves m_decoding through wait or cancel, so it outlives its job.
        Decoding* d = decoding.get();
        decoding->job = DecodePool::shared().submit(
            [d] { d->decoded = sdl::decodeImageFile(d->path, d->image, d->error); },
            need == Need::Urgent ? DecodePool::Priority::Urgent : DecodePool::Priority::Background);
        m_decoding.emplace(name, std::move(decoding));
    }
}

void TextureCache::addImages(const std::vector<std::string>& names) {
    startDecoding(names, Need::Urgent);
    std::vector<DecodePool::Job*> jobs;
    for (const std::string& name : names) {
        if (auto it = m_decoding.find(name); it != m_decoding.end()) {
            jobs.push_back(it->second->job.get());
        }
    }
    DecodePool::shared().runQueued(jobs);
    for (const std::string& name : names) {
        addImage(name);
    }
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
    std::string path;
    sdl::DecodedImage image;
    std::string error;
    bool decoded = false;
    if (auto it = m_decoding.find(name); it != m_decoding.end()) {
        const std::shared_ptr<Decoding> d = it->second;
        m_decoding.erase(it);
        DecodePool::shared().wait(*d->job);
        decoded = d->decoded;
        path = std::move(d->path);
        image = std::move(d->image);
        error = std::move(d->error);
    } else {
        // FileUtils logs a missing name once.
        path = FileUtils::instance().fullPathForFilename(name);
        if (path.empty()) {
            return nullptr;
        }
        decoded = sdl::decodeImageFile(path, image, error);
    }
    if (!decoded) {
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

size_t TextureCache::pixelBytes() const {
    size_t total = 0;
    for (const auto& [name, entry] : m_textures) {
        total += static_cast<size_t>(entry.texture->pixelsWide()) *
                 static_cast<size_t>(entry.texture->pixelsHigh()) * 4;
    }
    return total;
}

void TextureCache::removeAll() {
    // Decodes not started yet never start; those running finish before the pictures go.
    for (auto& [name, decoding] : m_decoding) {
        DecodePool::shared().cancel(*decoding->job);
    }
    m_decoding.clear();
    m_textures.clear();
}

size_t TextureCache::removeUnusedTextures() {
    // A picture prefetched for a scene that never asked for it goes after two scene changes (one is
    // the very transition it was prefetched for).
    ++m_generation;
    for (auto it = m_decoding.begin(); it != m_decoding.end();) {
        if (it->second->generation + 2 <= m_generation) {
            DecodePool::shared().cancel(*it->second->job);
            it = m_decoding.erase(it);
        } else {
            ++it;
        }
    }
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
