/*
 * Draws a fixed set of glyphs onto one page picture and writes the matching BMFont text. One loop
 * over kGlyphs does both: it paints each visible glyph in its own cell, copies the cell to the
 * page and records the same position in the fnt text, so picture and metrics agree. Both results
 * are returned as bytes in memory.
 */
#include "BitmapFont.h"

#include "TextRenderer.h"

#include <cstdio>
#include <string>

namespace assetgen {

namespace {

// The codepoint goes into the fnt text as the char id, while utf8 is what the text renderer draws;
// both must name the same character.
struct Glyph {
    int codepoint;
    const char* utf8;
    float width; // cell width = advance, in pixels
};

// Every glyph the game prints with this font: counts, levels ("%2d"), rewards ("×%d").
const Glyph kGlyphs[] = {{'0', "0", 40}, {'1', "1", 40}, {'2', "2", 40}, {'3', "3", 40},
                         {'4', "4", 40}, {'5', "5", 40}, {'6', "6", 40}, {'7', "7", 40},
                         {'8', "8", 40}, {'9', "9", 40}, {' ', " ", 20}, {0xD7, "×", 30}};
constexpr float kLineHeight = 64;
constexpr float kBase = 52;

} // namespace

std::vector<OutputFile> makeNumberFont(PaintContext& ctx, const std::string& fntName,
                                       const std::string& pageName) {
    TextRenderer text(1.0f);
    TextStyle s;
    s.face = FontFace::SansBold;
    s.size = 50;
    s.colour = rgb(255, 248, 226);
    s.outline = 3;
    s.outlineColour = rgb(60, 40, 30, 0.95f);
    float pageWidth = 512, pageHeight = 128;
    Canvas page(pageWidth, pageHeight, 1.0f);
    std::string fnt;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "info face=\"number_text\" size=%d bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=2,2\n",
        static_cast<int>(s.size));
    fnt += line;
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                  static_cast<int>(kLineHeight), static_cast<int>(kBase), static_cast<int>(pageWidth),
                  static_cast<int>(pageHeight));
    fnt += line;
    fnt += "page id=0 file=\"" + pageName + "\"\n";
    std::snprintf(line, sizeof line, "chars count=%zu\n", sizeof kGlyphs / sizeof kGlyphs[0]);
    fnt += line;
    float x = 0, y = 0;
    for (const Glyph& g : kGlyphs) {
        if (x + g.width > pageWidth) {
            x = 0;
            y += kLineHeight + 2;
        }
        // A space has no pixels to paint but still gets a char line below, since its advance moves
        // the text on.
        if (g.codepoint != ' ') {
            Canvas cell(g.width, kLineHeight, 1.0f);
            text.draw(cell, g.utf8, s, g.width / 2, kLineHeight / 2 - 2);
            page.draw(cell, x, y);
        }
        std::snprintf(
            line, sizeof line,
            "char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15\n",
            g.codepoint, static_cast<int>(x), static_cast<int>(y), static_cast<int>(g.width),
            static_cast<int>(kLineHeight), static_cast<int>(g.width));
        fnt += line;
        // Two pixels stay empty between cells, as spacing=2,2 declares, which keeps neighbours
        // apart under filtering. With these widths x ends at 472, inside the 512 pixel page.
        x += g.width + 2;
    }
    (void)ctx;
    return {{fntName, Bytes(fnt.begin(), fnt.end())}, {pageName, encodePng(page)}};
}

} // namespace assetgen
