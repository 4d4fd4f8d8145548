#pragma once

#include "engine/PixelMemory.h"
#include "engine/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::sdl {

// The system font: $SORAHAMI_FONT when set, else the Japanese sans-serif font fontconfig picks (a
// build without fontconfig, SORAHAMI_NO_FONTCONFIG, takes the file SORAHAMI_FONT_FILE instead).
// Empty when there is none (logged once).
struct FontFile {
    std::string path;
    int index = 0;
};
const FontFile& systemFontFile();

// All sizes in pixels. False (logged) when the font cannot be opened at that size.
bool fontLineSkip(int pixelSize, int& lineSkip);
int textWidthPixels(const std::string& utf8, int pixelSize);
// Splits at "\n", then wraps each paragraph to maxWidthPixels (no wrapping when 0 or less): at the last
// space when the line holds one, else between any two characters, keeping closing punctuation with the
// text before it (the Japanese rules); a Latin word that alone is wider than the line is not broken
// but runs past the width.
std::vector<std::string> wrapText(const std::string& utf8, int pixelSize, int maxWidthPixels);

// Draws the lines into an RGBA picture (straight alpha) heightPixels high, the first line's top at
// topPixels, each line placed by hAlign (0 left, 1 centre, 2 right) within a box widthPixels wide; the
// outline grows every glyph by outlinePixels on each side and the block is inset by it. The picture is
// the box, widened on either side to hold any line that passes it (closing punctuation hanging past the
// wrap width): pictureWidth is its width and boxLeft the column where the box starts in it.
bool rasterizeLines(const std::vector<std::string>& lines, int pixelSize, int outlinePixels,
                    Color4B textColor, Color4B outlineColor, int hAlign, int widthPixels, int heightPixels,
                    int topPixels, PixelBytes& rgba, int& pictureWidth, int& boxLeft);

} // namespace engine::sdl
