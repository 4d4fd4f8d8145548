#pragma once

#include "engine/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture;

// An AngelCode bitmap font in its text form (.fnt: info, common, page, chars, char, kerning lines).
// Metrics are in the page pictures' pixels.
class BitmapFont {
public:
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;
        int xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };

    // Parsed once per path and shared. Null (and logged) when the file, a page picture or every glyph is
    // missing.
    static std::shared_ptr<const BitmapFont> load(const std::string& fntName);
    // Parses text; pages are looked up relative to directory. Null and error set on failure.
    static std::shared_ptr<const BitmapFont> parse(const std::string& text, const std::string& sourceName,
                                                   const std::string& directory, std::string& error);
    static void clearCache();

    int lineHeight() const { return m_lineHeight; }
    int base() const { return m_base; }
    const Glyph* glyph(uint32_t codePoint) const;
    int kerning(uint32_t first, uint32_t second) const;
    Texture* page(int index) const;
    size_t pageCount() const { return m_pages.size(); }
    // Pixels per design unit of the pages (their content scale).
    float contentScale() const;

private:
    int m_lineHeight = 0;
    int m_base = 0;
    std::unordered_map<uint32_t, Glyph> m_glyphs;
    std::unordered_map<uint64_t, int> m_kernings;
    std::vector<RefPtr<Texture>> m_pages;
};

// Decodes UTF-8; malformed bytes become U+FFFD, one per byte.
std::vector<uint32_t> decodeUtf8(const std::string& text);

} // namespace engine
