/*
 * Reads bitmap fonts from a line-based text description and looks up their glyphs, kernings and
 * page pictures. load answers from a cache keyed by the requested name, or else finds, reads and
 * parses the file; failures are not cached, so the next call tries again. parse gathers everything
 * first and then checks pages and glyph bounds, so a font it returns has its glyphs inside
 * existing pages. decodeUtf8 turns text into the code points by which glyphs and kernings are
 * found.
 */
#include "engine/BitmapFont.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <charconv>
#include <map>
#include <sstream>
#include <string_view>

namespace engine {
namespace {

std::map<std::string, std::shared_ptr<const BitmapFont>>& cache() {
    static std::map<std::string, std::shared_ptr<const BitmapFont>> fonts;
    return fonts;
}

// One line of the text format: a tag followed by key=value pairs, values optionally quoted.
struct FntLine {
    std::string tag;
    // std::less<> allows lookups by string_view without building a string for the key.
    std::map<std::string, std::string, std::less<>> values;

    // True only if the whole value is a number: "12" passes, while "12px" and an empty value fail.
    // A missing key leaves out untouched, so the caller's default stands.
    bool integer(std::string_view key, int& out) const {
        auto it = values.find(key);
        if (it == values.end()) {
            return false;
        }
        const std::string& text = it->second;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc{} && end == text.data() + text.size();
    }
};

// Does not reject anything: page id=0 file="my font.png" gives the tag page with id and file, the
// quotes removed so that the space survives. Each pass of the loop consumes at least one
// character, even for a lone '=', so it ends.
FntLine splitLine(std::string_view line) {
    FntLine out;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
    };
    skipSpaces();
    const size_t tagStart = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        ++i;
    }
    out.tag = std::string(line.substr(tagStart, i - tagStart));
    while (true) {
        skipSpaces();
        if (i >= line.size()) {
            break;
        }
        const size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        std::string key(line.substr(keyStart, i - keyStart));
        std::string value;
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                // A missing closing quote takes the rest of the line as the value, and i then
                // stops at the end instead of stepping past it.
                const size_t end = close == std::string_view::npos ? line.size() : close;
                value = std::string(line.substr(i + 1, end - i - 1));
                i = end == line.size() ? end : end + 1;
            } else {
                const size_t valueStart = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                    ++i;
                }
                value = std::string(line.substr(valueStart, i - valueStart));
            }
        }
        // A key without '=' gets an empty value, and a repeated key keeps its last one.
        out.values[std::move(key)] = std::move(value);
    }
    return out;
}

} // namespace

// The high bits of the lead byte give the sequence length, and each further byte adds six bits.
// For E2 82 AC the lead leaves 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is
// U+20AC.
std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead >> 5) == 0x6) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead >> 4) == 0xE) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead >> 3) == 0x1E) {
            length = 4;
            cp = lead & 0x07;
        }
        // The length is tested before any further byte is read, so a sequence cut off by the end
        // of the text is invalid rather than read past the end.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Skipping a single byte lets decoding pick up again at once: E2 41 gives U+FFFD
            // followed by the letter A.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::shared_ptr<const BitmapFont> BitmapFont::load(const std::string& fntName) {
    if (auto it = cache().find(fntName); it != cache().end()) {
        return it->second;
    }
    const std::string path = FileUtils::instance().fullPathForFilename(fntName);
    if (path.empty()) {
        return nullptr;
    }
    std::optional<std::string> text = FileUtils::instance().readFile(path);
    if (!text) {
        return nullptr;
    }
    const size_t slash = path.find_last_of('/');
    // Keeps the trailing slash, so that parse can append page names directly: fonts/a.fnt gives
    // fonts/.
    const std::string directory = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    std::string error;
    std::shared_ptr<const BitmapFont> font = parse(*text, path, directory, error);
    if (!font) {
        logError("BitmapFont: %s", error.c_str());
        return nullptr;
    }
    cache().emplace(fntName, font);
    return font;
}

std::shared_ptr<const BitmapFont> BitmapFont::parse(const std::string& text, const std::string& sourceName,
                                                    const std::string& directory, std::string& error) {
    auto font = std::make_shared<BitmapFont>();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool sawCommon = false;
    std::map<int, std::string> pageFiles;
    auto fail = [&](const std::string& what) {
        error = sourceName + ":" + std::to_string(lineNumber) + ": " + what;
        return nullptr;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        const FntLine fields = splitLine(line);
        if (fields.tag == "common") {
            if (!fields.integer("lineHeight", font->m_lineHeight) || font->m_lineHeight <= 0) {
                return fail("common line without a positive lineHeight");
            }
            fields.integer("base", font->m_base);
            sawCommon = true;
        } else if (fields.tag == "page") {
            int id = 0;
            auto file = fields.values.find("file");
            // The upper limit on the id also bounds the loop over pages below.
            if (!fields.integer("id", id) || id < 0 || id > 255 || file == fields.values.end() ||
                file->second.empty()) {
                return fail("page line needs an id (0-255) and a file");
            }
            pageFiles[id] = file->second;
        } else if (fields.tag == "char") {
            int id = 0;
            Glyph g;
            if (!fields.integer("id", id) || id < 0 || !fields.integer("x", g.x) ||
                !fields.integer("y", g.y) || !fields.integer("width", g.width) ||
                !fields.integer("height", g.height) || !fields.integer("xadvance", g.xAdvance)) {
                return fail("char line needs id, x, y, width, height and xadvance");
            }
            // These three are optional; without them the glyph keeps its default values.
            fields.integer("xoffset", g.xOffset);
            fields.integer("yoffset", g.yOffset);
            fields.integer("page", g.page);
            if (g.width < 0 || g.height < 0 || g.x < 0 || g.y < 0) {
                return fail("char " + std::to_string(id) + " has a negative size or position");
            }
            // The page is not checked yet, since its line may come later in the file. A repeated
            // id replaces the earlier glyph.
            font->m_glyphs[static_cast<uint32_t>(id)] = g;
        } else if (fields.tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            if (fields.integer("first", first) && fields.integer("second", second) &&
                fields.integer("amount", amount)) {
                // Packs the pair into one key, the first code point in the high 32 bits and the
                // second in the low ones. Going through uint32_t keeps a negative second value
                // from spreading its sign bits over the first. Incomplete kerning lines are
                // skipped without failing the font.
                font->m_kernings[(static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) |
                                 static_cast<uint32_t>(second)] = amount;
            }
        }
    }
    lineNumber = 0;
    if (!sawCommon) {
        return fail("no common line");
    }
    if (pageFiles.empty()) {
        return fail("no page line");
    }
    if (font->m_glyphs.empty()) {
        return fail("no char lines");
    }
    const int lastPage = pageFiles.rbegin()->first;
    // Page ids must run from 0 without gaps, because m_pages is indexed by them.
    for (int id = 0; id <= lastPage; ++id) {
        auto it = pageFiles.find(id);
        if (it == pageFiles.end()) {
            return fail("page " + std::to_string(id) + " is missing");
        }
        Texture* texture = TextureCache::instance().addImage(directory + it->second);
        if (!texture) {
            return fail("page picture " + it->second + " cannot be loaded");
        }
        font->m_pages.emplace_back(texture);
    }
    for (auto& [id, glyph] : font->m_glyphs) {
        const Texture* page = glyph.page >= 0 && glyph.page <= lastPage
                                  ? font->m_pages[static_cast<size_t>(glyph.page)].get()
                                  : nullptr;
        // A glyph may touch the edge but not cross it: on a page 256 pixels wide, x = 246 with
        // width 10 fits, while x = 250 ends at 260 and fails the font.
        if (!page || glyph.x + glyph.width > page->pixelsWide() ||
            glyph.y + glyph.height > page->pixelsHigh()) {
            return fail("char " + std::to_string(id) + " lies outside its page picture");
        }
    }
    return font;
}

// Fonts that callers still hold live on through their shared_ptr; the next load of a name reads
// its file again.
void BitmapFont::clearCache() {
    cache().clear();
}

// The pointer refers into the font's own map, so it must not be used after the font is gone. Null
// means the font lacks the character.
const BitmapFont::Glyph* BitmapFont::glyph(uint32_t codePoint) const {
    auto it = m_glyphs.find(codePoint);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(uint32_t first, uint32_t second) const {
    // Must pack the pair exactly as parse does. Order counts, and a pair that is not listed gets
    // 0.
    auto it = m_kernings.find((static_cast<uint64_t>(first) << 32) | second);
    return it == m_kernings.end() ? 0 : it->second;
}

Texture* BitmapFont::page(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_pages.size()
               ? m_pages[static_cast<size_t>(index)].get()
               : nullptr;
}

float BitmapFont::contentScale() const {
    // The first page's scale stands for the whole font.
    return m_pages.empty() ? 1.0f : m_pages.front()->contentScale();
}

} // namespace engine
