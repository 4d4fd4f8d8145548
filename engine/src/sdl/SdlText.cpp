/*
 * Finds one font file, wraps UTF-8 text to a pixel width and paints the lines into an RGBA byte
 * block through SDL_ttf. Measuring, wrapping and painting draw on one table of open fonts, keyed
 * by size and outline, so the widths used to break lines match what is painted. The usual path is
 * wrapText, then rasterizeLines with the lines it returned. The font file is looked up once, on
 * first need, and SDL_ttf is started then too. The table has no lock, so calls must not overlap
 * between threads.
 */
#include "sdl/SdlText.h"

#include "engine/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifndef SORAHAMI_NO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <map>
#include <string_view>

namespace engine::sdl {
namespace {

FontFile findSystemFont() {
    FontFile file;
    // A non-empty variable wins in every build and is taken as it stands; a wrong path shows up
    // only when openFont tries it.
    if (const char* overridden = std::getenv("SORAHAMI_FONT"); overridden && *overridden) {
        file.path = overridden;
        return file;
    }
#ifdef SORAHAMI_NO_FONTCONFIG
    // A build without fontconfig (the web edition) names its font file when it is built.
    file.path = SORAHAMI_FONT_FILE;
    logInfo("Label: font %s (face %d)", file.path.c_str(), file.index);
    return file;
#else
    if (!FcInit()) {
        logError("Label: fontconfig cannot start; no system font");
        return file;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    // Both substitutions must run before FcFontMatch: they fill the pattern with the configured
    // rules and defaults that the match relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            // The string belongs to match, so it is copied into file.path before the pattern is
            // destroyed.
            file.path = reinterpret_cast<const char*>(path);
        }
        // A font collection holds several faces in one file; the index tells TTF_OpenFontIndex
        // which one matched.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            file.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (file.path.empty()) {
        logError("Label: fontconfig finds no Japanese font (install fonts-noto-cjk or set SORAHAMI_FONT)");
    } else {
        logInfo("Label: system font %s (face %d)", file.path.c_str(), file.index);
    }
    return file;
#endif
}

// The outline is part of the key because TTF_SetFontOutline changes the font object itself: plain
// and outlined text of one size need two open fonts. The ordering serves std::map.
struct FontKey {
    int pixelSize;
    int outline;
    auto operator<=>(const FontKey&) const = default;
};

// Fonts stay open for the life of the program: labels of a few sizes are made again and again.
// The table is never destroyed, so the fonts stay reachable to the very end.
TTF_Font* openFont(int pixelSize, int outline) {
    static auto& fonts = *new std::map<FontKey, TTF_Font*>;
    static bool reportedFailure = false;
    const FontKey key{pixelSize, outline};
    if (auto it = fonts.find(key); it != fonts.end()) {
        return it->second;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logError("Label: SDL_ttf cannot start: %s", TTF_GetError());
        return nullptr;
    }
    const FontFile& file = systemFontFile();
    // No message here, since findSystemFont has already logged the failed search.
    if (file.path.empty()) {
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), std::max(1, pixelSize), file.index);
    if (!font) {
        // Failures are not stored in the table, so each later call tries again; the flag keeps the
        // log to one message.
        if (!reportedFailure) {
            logError("Label: cannot open font %s: %s", file.path.c_str(), TTF_GetError());
            reportedFailure = true;
        }
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    fonts.emplace(key, font);
    return font;
}

// Byte length of a character, read from its first byte: 0xE3, which starts "あ", gives 3. A stray
// continuation byte counts as 1, so a loop over broken text still moves forward.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// Byte offset after `chars` UTF-8 characters of text.
size_t byteOffsetOfChars(std::string_view text, int chars) {
    size_t offset = 0;
    for (int i = 0; i < chars && offset < text.size(); ++i) {
        offset += utf8Length(static_cast<unsigned char>(text[offset]));
    }
    // A character cut off at the end of the text can push the offset past it, hence the clamp.
    return std::min(offset, text.size());
}

// Characters that must not begin a line in Japanese text.
bool isClosingPunctuation(std::string_view text, size_t offset) {
    static constexpr std::string_view closing[] = {"、", "。", "，", "．", "」", "』", "）", "！", "？", "ー",
                                                   "…",  "っ", "ゃ", "ゅ", "ょ", ",",  ".",  "!",  "?",  ")"};
    for (std::string_view c : closing) {
        if (text.substr(offset, c.size()) == c) {
            return true;
        }
    }
    return false;
}

// Characters that must not end a line in Japanese text: an opening mark goes down with what it opens.
bool endsWithOpeningPunctuation(std::string_view text, size_t end) {
    static constexpr std::string_view opening[] = {"「", "『", "（", "(", "〈", "《", "【"};
    for (std::string_view c : opening) {
        // The size test comes first because end - c.size() would wrap around for a mark longer
        // than the text before end.
        if (end >= c.size() && text.substr(end - c.size(), c.size()) == c) {
            return true;
        }
    }
    return false;
}

// Letters, digits and the ASCII marks that belong to a word in Latin text ("don't", "well-being",
// "Mara's,"): a line never breaks between two of them. Japanese characters are not ASCII.
bool isLatinWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
}

// Each round appends one line and takes at least one byte off the paragraph, which is what ends
// the loop. A line may come out wider than maxWidth, through a long word or hanging punctuation.
void wrapParagraph(std::string_view paragraph, TTF_Font* font, int maxWidth, std::vector<std::string>& out) {
    while (!paragraph.empty()) {
        int extent = 0;
        int count = 0;
        // SDL_ttf needs a terminated string, and the view may stop in the middle of a larger text.
        const std::string copy(paragraph);
        if (TTF_MeasureUTF8(font, copy.c_str(), maxWidth, &extent, &count) != 0 || count <= 0) {
            // When not even one character fits, one is taken anyway; with zero the loop would
            // never advance.
            count = 1;
        }
        size_t cut = byteOffsetOfChars(paragraph, count);
        if (cut < paragraph.size()) {
            const size_t space = paragraph.substr(0, cut).find_last_of(' ');
            // Prefer the last space that fits. In "hello world" with 8 characters fitting, the cut
            // moves from 8 back to 5 and "world" goes down. If the cut already sits on a space,
            // the word is whole and nothing moves. A space at 0 is ignored, as it would give an
            // empty line.
            if (paragraph[cut] != ' ' && space != std::string_view::npos && space > 0) {
                cut = space;
            } else if (isLatinWordByte(paragraph[cut - 1]) && isLatinWordByte(paragraph[cut])) {
                // A Latin word longer than the whole line keeps its letters together and runs past
                // the width: English is never broken inside a word (nor hyphenated).
                while (cut < paragraph.size() && isLatinWordByte(paragraph[cut])) {
                    ++cut;
                }
            } else {
                // Closing punctuation hangs on the line it closes rather than starting the next one.
                const size_t fitted = cut;
                // With "です。」" and two characters fitting, the cut goes from 6 to 9 to 12, so both
                // marks stay on this line.
                while (cut < paragraph.size() && isClosingPunctuation(paragraph, cut)) {
                    cut += utf8Length(static_cast<unsigned char>(paragraph[cut]));
                }
                // An opening mark at the end of a full line starts the next one instead.
                if (cut == fitted && endsWithOpeningPunctuation(paragraph, cut)) {
                    size_t start = cut - 1;
                    // Step back over continuation bytes to the mark's first byte: in "あ「い" with a
                    // cut of 6, start goes 5, 4, 3. If the mark is alone on the line it stays,
                    // since moving it would leave nothing to emit.
                    while (start > 0 && (static_cast<unsigned char>(paragraph[start]) & 0xC0) == 0x80) {
                        --start;
                    }
                    if (start > 0) {
                        cut = start;
                    }
                }
            }
        }
        std::string_view line = paragraph.substr(0, cut);
        // Trailing spaces go only where the line was broken; the paragraph's last line keeps its
        // own.
        while (!line.empty() && line.back() == ' ' && cut < paragraph.size()) {
            line.remove_suffix(1);
        }
        out.emplace_back(line);
        paragraph.remove_prefix(cut);
        // Spaces at a break are dropped, while an indent at the paragraph's start survives because
        // the first line is already out.
        while (!paragraph.empty() && paragraph.front() == ' ') {
            paragraph.remove_prefix(1);
        }
    }
}

// Straight-alpha "over" of a rendered line into the block.
void compose(PixelBytes& rgba, int width, int height, SDL_Surface* line, int x0, int y0, unsigned alpha) {
    // RGBA32 fixes the byte order as R, G, B, A on any platform, matching the block. The caller
    // still owns and frees the original surface.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_RGBA32, 0);
    if (!converted) {
        return;
    }
    SDL_LockSurface(converted);
    for (int y = 0; y < converted->h; ++y) {
        const int dy = y0 + y;
        if (dy < 0 || dy >= height) {
            continue;
        }
        const auto* src =
            static_cast<const uint8_t*>(converted->pixels) + static_cast<ptrdiff_t>(converted->pitch) * y;
        for (int x = 0; x < converted->w; ++x) {
            const int dx = x0 + x;
            if (dx < 0 || dx >= width) {
                continue;
            }
            const uint8_t* s = src + x * 4;
            const unsigned sa = s[3] * alpha / 255;
            if (sa == 0) {
                continue;
            }
            uint8_t* d = rgba.data() +
                         (static_cast<size_t>(dy) * static_cast<size_t>(width) + static_cast<size_t>(dx)) * 4;
            const unsigned da = d[3];
            // Source 200 at alpha 128 over an opaque 100 gives outA 65025 and a colour of 150.
            // Over an empty pixel, da is 0 and the source colour comes through undarkened.
            const unsigned outA = sa * 255 + da * (255 - sa); // scaled by 255
            if (outA == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const unsigned value = (s[c] * sa * 255 + d[c] * da * (255 - sa)) / outA;
                d[c] = static_cast<uint8_t>(std::min(255u, value));
            }
            d[3] = static_cast<uint8_t>((outA + 127) / 255);
        }
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
}

} // namespace

// The search runs on the first call only and its result is kept, even a failed one, so later
// changes to SORAHAMI_FONT have no effect.
const FontFile& systemFontFile() {
    static const FontFile file = findSystemFont();
    return file;
}

bool fontLineSkip(int pixelSize, int& lineSkip) {
    TTF_Font* font = openFont(pixelSize, 0);
    if (!font) {
        return false;
    }
    lineSkip = TTF_FontLineSkip(font);
    return true;
}

// Width of the plain text without any outline; 0 stands for empty text and for failure alike.
int textWidthPixels(const std::string& utf8, int pixelSize) {
    TTF_Font* font = openFont(pixelSize, 0);
    if (!font || utf8.empty()) {
        return 0;
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

// Empty paragraphs are kept as empty lines: "a\n\nb" gives three lines, and empty text gives one.
// Without a font or a positive width, paragraphs pass through unwrapped.
std::vector<std::string> wrapText(const std::string& utf8, int pixelSize, int maxWidthPixels) {
    std::vector<std::string> lines;
    TTF_Font* font = openFont(pixelSize, 0);
    std::string_view rest = utf8;
    while (true) {
        const size_t newline = rest.find('\n');
        std::string_view paragraph = rest.substr(0, newline);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        if (paragraph.empty() || maxWidthPixels <= 0 || !font) {
            lines.emplace_back(paragraph);
        } else {
            wrapParagraph(paragraph, font, maxWidthPixels, lines);
        }
        if (newline == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(newline + 1);
    }
    return lines;
}

// On false the output arguments are left untouched. On true, boxLeft is the picture column where
// the box begins, and pictureWidth is at least widthPixels. The height never grows: rows outside
// it are clipped in compose.
bool rasterizeLines(const std::vector<std::string>& lines, int pixelSize, int outlinePixels,
                    Color4B textColor, Color4B outlineColor, int hAlign, int widthPixels, int heightPixels,
                    int topPixels, PixelBytes& rgba, int& pictureWidth, int& boxLeft) {
    TTF_Font* font = openFont(pixelSize, 0);
    TTF_Font* outlineFont = outlinePixels > 0 ? openFont(pixelSize, outlinePixels) : nullptr;
    if (!font || widthPixels <= 0 || heightPixels <= 0) {
        return false;
    }
    // Room for the outline on both sides of the box; if the outlined font cannot be opened, the
    // text is painted without one and needs no room.
    const int inset = outlineFont ? outlinePixels : 0;
    const int innerWidth = widthPixels - 2 * inset;
    // Each line's left edge in box columns; the picture spans the box and every line's ink.
    std::vector<int> lineX(lines.size(), 0);
    int left = 0;
    int right = widthPixels;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        const int lineWidth = textWidthPixels(lines[i], pixelSize);
        int x = inset;
        if (hAlign == 1) {
            x = inset + (innerWidth - lineWidth) / 2;
        } else if (hAlign == 2) {
            x = inset + innerWidth - lineWidth;
        }
        lineX[i] = x;
        // For a box of 100, an outline of 2 and a centred line of 120, x is 2 + (96 - 120) / 2 =
        // -10. Then left is -12, right is 112, boxLeft 12 and pictureWidth 124.
        left = std::min(left, x - inset);
        right = std::max(right, x + lineWidth + inset);
    }
    boxLeft = -left;
    pictureWidth = right - left;
    rgba.assign(static_cast<size_t>(pictureWidth) * static_cast<size_t>(heightPixels) * 4, 0);
    const int lineSkip = TTF_FontLineSkip(font);
    // Rendered fully opaque, because compose applies the colour's own alpha; passing it here too
    // would count it twice.
    const SDL_Color textSdl{textColor.r, textColor.g, textColor.b, 255};
    const SDL_Color outlineSdl{outlineColor.r, outlineColor.g, outlineColor.b, 255};
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        const int x = boxLeft + lineX[i];
        // The index counts empty lines as well, so a blank line keeps its row although nothing is
        // painted.
        const int y = topPixels + inset + static_cast<int>(i) * lineSkip;
        // The outline goes first so that the text covers its middle. Its surface is larger by
        // outlinePixels on each side, hence the shift up and left.
        if (outlineFont) {
            if (SDL_Surface* surface = TTF_RenderUTF8_Blended(outlineFont, lines[i].c_str(), outlineSdl)) {
                compose(rgba, pictureWidth, heightPixels, surface, x - outlinePixels, y - outlinePixels,
                        outlineColor.a);
                SDL_FreeSurface(surface);
            }
        }
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, lines[i].c_str(), textSdl)) {
            compose(rgba, pictureWidth, heightPixels, surface, x, y, textColor.a);
            SDL_FreeSurface(surface);
        }
    }
    return true;
}

} // namespace engine::sdl
