#pragma once

#include "engine/Ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture;

// Pictures by name, decoded once and shared by every sprite that shows them. A picture nobody but the
// cache holds is unused: all of those go when a scene ends, and while a scene runs (a story swapping
// backgrounds and characters) the least recently asked for go whenever a new picture comes in and the
// unused ones take more than the budget.
class TextureCache {
public:
    static TextureCache& instance();

    // The picture found by FileUtils under that name, sized in design units with the director's content
    // scale factor. Null (and logged) when the file is missing or cannot be decoded.
    Texture* addImage(const std::string& name);
    // addImage for each name, the pictures not cached yet decoded at once on the decoding threads and
    // this one: a scene that is about to show several pictures (the first one, at start-up) names them
    // here first.
    void addImages(const std::vector<std::string>& names);
    // Queues the pictures not cached yet for the few decoding threads and returns at once: a scene
    // names what it will show after a transition, and addImage then finds them decoded (or waits for
    // the rest of a decode, or decodes one not started yet itself). Missing names are logged when
    // addImage asks for them.
    void prefetch(const std::vector<std::string>& names);
    // Already loaded under that name, or null; never loads.
    Texture* textureForName(const std::string& name) const;
    // Drops the cache's references; textures still shown by sprites live on until those go.
    void removeAll();
    // Drops the pictures nobody but the cache holds (the director calls it when a scene has ended).
    // Returns how many went.
    size_t removeUnusedTextures();
    size_t size() const { return m_textures.size(); }
    // The pixels of the cached pictures, 4 bytes each (whether the picture or the renderer holds them).
    size_t pixelBytes() const;

    // About one full-screen picture of the larger set: a background shown again soon is not decoded
    // again, and the peak over the whole story stays low.
    static constexpr size_t DefaultUnusedBudgetBytes = 12u << 20;
    void setUnusedBudgetBytes(size_t bytes) { m_unusedBudgetBytes = bytes; }
    size_t unusedBudgetBytes() const { return m_unusedBudgetBytes; }

private:
    TextureCache();
    ~TextureCache();
    // Background: named ahead of need, decoded one at a time; Urgent: the caller waits for them all.
    enum class Need { Background, Urgent };
    // Queues the pictures not cached or queued yet.
    void startDecoding(const std::vector<std::string>& names, Need need);
    // Drops unused pictures, least recently asked for first, until those left take at most the budget.
    size_t trimUnused(size_t budgetBytes);

    struct Entry {
        RefPtr<Texture> texture;
        uint64_t lastUse = 0;
    };
    std::unordered_map<std::string, Entry> m_textures;
    struct Decoding;
    // Pictures being decoded by prefetch, by name.
    std::unordered_map<std::string, std::shared_ptr<Decoding>> m_decoding;
    uint64_t m_generation = 0;
    uint64_t m_useClock = 0;
    size_t m_unusedBudgetBytes = DefaultUnusedBudgetBytes;
};

} // namespace engine
