#pragma once

#include "engine/Ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class Texture;

// Pictures by name, decoded once and shared by every sprite that shows them.
class TextureCache {
public:
    static TextureCache& instance();

    // The picture found by FileUtils under that name, sized in design units with the director's content
    // scale factor. Null (and logged) when the file is missing or cannot be decoded.
    Texture* addImage(const std::string& name);
    // Already loaded under that name, or null; never loads.
    Texture* textureForName(const std::string& name) const;
    // Drops the cache's references; textures still shown by sprites live on until those go.
    void removeAll();
    // Drops the pictures nobody but the cache holds (the director calls it when a scene has ended).
    // Returns how many went.
    size_t removeUnusedTextures();
    size_t size() const { return m_textures.size(); }

private:
    TextureCache() = default;
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
};

} // namespace engine
