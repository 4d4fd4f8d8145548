/*
 * Turns UTF-8 text into small canvases, with the glyphs, an outline and a blurred shadow laid over
 * one another. Sizes come in design units and are multiplied by the renderer's scale to open a
 * font in whole pixels; measured pixels are divided by it again. Font paths are looked up through
 * fontconfig and cached for the whole process under a mutex, while open font handles belong to one
 * renderer. SDL_ttf must be initialised before the first measure or render, and renderers must be
 * destroyed before it is shut down.
 */
#include "TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <mutex>

namespace assetgen {

namespace {

// Guards the path cache in fontFile and the opening and closing of fonts, which go through library
// state shared by all threads. It is not recursive, so code holding it must not call fontFile.
std::mutex g_FontMutex;

const char* patternFor(FontFace face) {
    switch (face) {
    case FontFace::Sans:
        return "Noto Sans CJK JP:style=Regular:lang=ja";
    case FontFace::SansBold:
        return "Noto Sans CJK JP:style=Bold:lang=ja";
    case FontFace::Serif:
        return "Noto Serif CJK JP:style=Regular:lang=ja";
    case FontFace::SerifBold:
        return "Noto Serif CJK JP:style=Bold:lang=ja";
    }
    return "sans:lang=ja";
}

// Asks fontconfig for the closest match, so a missing family can yield another font. The path
// stays empty if nothing matches, and font() then fails on opening it.
std::pair<std::string, int> lookUp(FontFace face) {
    std::pair<std::string, int> result{"", 0};
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternFor(face)));
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // with the configured rules and defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to the match, so it is copied before FcPatternDestroy.
            result.first = reinterpret_cast<const char*>(file);
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            result.second = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
}

} // namespace

// Keeps empty lines: "a\n\nb" gives "a", "" and "b". Empty text gives one empty line, so the
// result has at least one element and render can subtract 1 from its size.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::pair<std::string, int> TextRenderer::fontFile(FontFace face) {
    // Indexed by the value of FontFace, so both arrays must grow with that enum. A failed lookup
    // is cached too.
    static std::array<std::pair<std::string, int>, 4> cache;
    static std::array<bool, 4> known{};
    std::lock_guard<std::mutex> lock(g_FontMutex);
    auto i = static_cast<size_t>(face);
    if (!known[i]) {
        cache[i] = lookUp(face);
        known[i] = true;
    }
    return cache[i];
}

TextRenderer::TextRenderer(float scale) : m_Scale(scale) {}

TextRenderer::~TextRenderer() {
    std::lock_guard<std::mutex> lock(g_FontMutex);
    for (auto& [key, f] : m_Fonts) {
        TTF_CloseFont(f);
    }
}

// Opens a face once per pixel size and keeps the handle until the destructor. Failure ends the
// program with status 2, so callers need no null check.
TTF_Font* TextRenderer::font(FontFace face, int pixelSize) {
    auto key = std::make_pair(static_cast<int>(face), pixelSize);
    auto it = m_Fonts.find(key);
    if (it != m_Fonts.end()) {
        return it->second;
    }
    // Must stay ahead of the lock: fontFile takes the same mutex, and locking it twice in one
    // thread would deadlock.
    auto [file, index] = fontFile(face);
    std::lock_guard<std::mutex> lock(g_FontMutex);
    TTF_Font* f = TTF_OpenFontIndex(file.c_str(), pixelSize, index);
    if (!f) {
        std::fprintf(stderr, "assetgen: cannot open font %s (%d): %s\n", file.c_str(), index, TTF_GetError());
        std::exit(2);
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    m_Fonts[key] = f;
    return f;
}

float TextRenderer::measureWidth(const std::string& text, const TextStyle& style) {
    m_Used = true;
    // At scale 1.5 a size of 26 becomes 39 pixels; tiny results are raised to 4. render uses the
    // same formula, so widths measured here agree with what it draws.
    int px = std::max(4, static_cast<int>(std::lround(style.size * m_Scale)));
    TTF_Font* f = font(style.face, px);
    int widest = 0;
    for (const std::string& line : splitLines(text)) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) {
            widest = std::max(widest, w);
        }
    }
    return static_cast<float>(widest) / m_Scale;
}

float TextRenderer::fitSize(const std::string& text, TextStyle style, float maxWidth) {
    // Shrinks in steps of 1 and stops once the size is 8 or less, even if the text is still too
    // wide: 10.5 can go through 9.5 and 8.5 to 7.5.
    while (style.size > 8.0f && measureWidth(text, style) > maxWidth) {
        style.size -= 1.0f;
    }
    return style.size;
}

Canvas TextRenderer::render(const std::string& text, const TextStyle& style, Align align) {
    m_Used = true;
    int px = std::max(4, static_cast<int>(std::lround(style.size * m_Scale)));
    TTF_Font* f = font(style.face, px);
    std::vector<std::string> lines = splitLines(text);
    // Room on all four sides for the outline and the spread of the blur: outline 3 and shadow 4
    // give 3 + 8 + 2 = 13. drawLeft repeats this sum and must change with it.
    float pad = style.outline + style.shadow * 2.0f + 2.0f;
    float lineHeight = style.size * style.lineSpacing;
    float textWidth = measureWidth(text, style);
    float ascent = static_cast<float>(TTF_FontHeight(f)) / m_Scale;
    // The last line takes the font's full height, the ones before it a line step: three lines of
    // size 20 at spacing 1.3 need 52 plus that height.
    float textHeight = lineHeight * static_cast<float>(lines.size() - 1) + ascent;
    Canvas mask(textWidth + 2 * pad, textHeight + 2 * pad, m_Scale);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but still takes its step, since y is computed from i.
        if (lines[i].empty()) {
            continue;
        }
        SDL_Surface* raw = TTF_RenderUTF8_Blended(f, lines[i].c_str(), SDL_Color{255, 255, 255, 255});
        if (!raw) {
            continue;
        }
        // RGBA32 fixes the byte order as R, G, B, A on any machine, so alpha is the byte at offset
        // 3 below.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        float lineWidth = static_cast<float>(s->w) / m_Scale;
        float x = pad + (align == Align::Centre ? (textWidth - lineWidth) / 2.0f : 0.0f);
        float y = pad + lineHeight * static_cast<float>(i);
        int ox = static_cast<int>(std::lround(x * m_Scale));
        int oy = static_cast<int>(std::lround(y * m_Scale));
        auto* bytes = static_cast<const uint8_t*>(s->pixels);
        for (int sy = 0; sy < s->h; ++sy) {
            for (int sx = 0; sx < s->w; ++sx) {
                int tx = ox + sx, ty = oy + sy;
                if (tx < 0 || ty < 0 || tx >= mask.pixelWidth() || ty >= mask.pixelHeight()) {
                    continue;
                }
                float a = static_cast<float>(bytes[sy * s->pitch + sx * 4 + 3]) / 255.0f;
                Rgba& p = mask.pixel(tx, ty);
                // Glyph boxes of neighbouring lines may overlap when spacing is tight; the maximum
                // stops a transparent row from erasing the line above.
                p = {1, 1, 1, std::max(p.a, a)};
            }
        }
        SDL_FreeSurface(s);
    }
    Canvas out(mask.width(), mask.height(), m_Scale);
    if (style.shadow > 0.0f) {
        Canvas shadow = mask;
        // Stamps the mask at 16 angles, 22.5 degrees apart, so the shadow is as wide as the
        // outlined text and not just the bare glyphs.
        if (style.outline > 0.0f) {
            for (int k = 0; k < 16; ++k) {
                float ang = static_cast<float>(k) * 3.14159265f / 8.0f;
                shadow.draw(mask, std::cos(ang) * style.outline, std::sin(ang) * style.outline);
            }
        }
        shadow.blur(style.shadow);
        out.drawTinted(shadow, style.shadow * 0.3f, style.shadow * 0.4f, style.shadowColour);
    }
    if (style.outline > 0.0f) {
        int steps = 16;
        for (int k = 0; k < steps; ++k) {
            float ang = static_cast<float>(k) * 2.0f * 3.14159265f / static_cast<float>(steps);
            out.drawTinted(mask, std::cos(ang) * style.outline, std::sin(ang) * style.outline,
                           style.outlineColour);
        }
    }
    // The fill goes last, covering the part of the outline that falls inside the glyphs.
    out.drawTinted(mask, 0, 0, style.colour);
    return out;
}

void TextRenderer::draw(Canvas& target, const std::string& text, const TextStyle& style, float cx, float cy,
                        Align align) {
    Canvas c = render(text, style, align);
    target.draw(c, cx - c.width() / 2.0f, cy - c.height() / 2.0f);
}

void TextRenderer::drawLeft(Canvas& target, const std::string& text, const TextStyle& style, float x,
                            float cy) {
    Canvas c = render(text, style, Align::Left);
    float pad = style.outline + style.shadow * 2.0f + 2.0f;
    // Takes off the padding so that x is where the text starts, not the canvas edge.
    target.draw(c, x - pad, cy - c.height() / 2.0f);
}

} // namespace assetgen
