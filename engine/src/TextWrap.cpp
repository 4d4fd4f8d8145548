/*
 * Rounds the engine's float sizes to the whole pixels that the sdl text functions take; the font
 * name is ignored throughout.
 */
#include "engine/TextWrap.h"

#include "sdl/SdlText.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<std::string> wrapText(const std::string& /*fontName*/, float fontSize, const std::string& text,
                                  float maxWidth) {
    const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize)));
    // A limit of 0.3 rounds to 0 and is raised to 1, so 0 is passed only for a maxWidth of 0 or
    // less.
    const int widthPixels = maxWidth > 0 ? std::max(1, static_cast<int>(std::lround(maxWidth))) : 0;
    return sdl::wrapText(text, pixelSize, widthPixels);
}

float textLineHeight(const std::string& /*fontName*/, float fontSize) {
    int lineSkip = 0;
    if (!sdl::fontLineSkip(std::max(1, static_cast<int>(std::lround(fontSize))), lineSkip)) {
        return 0;
    }
    return static_cast<float>(lineSkip);
}

} // namespace engine
