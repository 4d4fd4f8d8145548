/*
 * Draws the shared panels, bars, lotus and stars, and sets the type styles and caption sizes that
 * the painters build on. Shapes are functions of a point that are negative inside, so an outline
 * is made by taking the absolute value of a shape and subtracting half the line's width. Later
 * fills lie over earlier ones, which makes the order of calls part of the look. Caption fitting
 * runs in two passes: the first finds the row's common size, the second chooses the line breaks at
 * that size.
 */
#include "PaintKit.h"

#include "Audio.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

void panel(Canvas& c, float x0, float y0, float x1, float y1, float radius, Rgba top, Rgba bottom,
           Rgba border, float borderWidth) {
    Box b = boundsOf(x0, y0, x1, y1);
    c.fill(roundedRect(x0, y0, x1, y1, radius), linear(0, y0, top, 0, y1, bottom), b);
    if (borderWidth > 0) {
        // The stroke is centred half its width inside the edge, so it ends on the panel's own
        // edge: a width of 4 gives h = 2 and a band from 0 to 4 units in. The radius shrinks by
        // the same h to keep the corners concentric.
        float h = borderWidth / 2;
        Shape outer = roundedRect(x0 + h, y0 + h, x1 - h, y1 - h, std::max(1.0f, radius - h));
        c.fill([outer, h](float x, float y) { return std::abs(outer(x, y)) - h; }, border, b);
    }
}

void paperPanel(Canvas& c, float x0, float y0, float x1, float y1, float radius) {
    Box b = boundsOf(x0, y0, x1, y1);
    // Must come before the panel, which is 2 units smaller on each side and leaves this ink
    // showing as a rim.
    c.fill(roundedRect(x0, y0, x1, y1, radius), withAlpha(palette::kInk, 0.35f), b, 3.0f);
    panel(c, x0 + 2, y0 + 2, x1 - 2, y1 - 2, radius, palette::kPaper, palette::kPaperShade, palette::kGold,
          4.0f);
    // The gold border covers 2 to 6 units from the edge; this 1.2-unit line at 9 leaves a gap of
    // paper between them.
    float inset = 9;
    Shape inner = roundedRect(x0 + inset, y0 + inset, x1 - inset, y1 - inset, std::max(2.0f, radius - inset));
    c.fill([inner](float x, float y) { return std::abs(inner(x, y)) - 0.6f; },
           withAlpha(palette::kSaffron, 0.5f), b);
}

void tintableBar(Canvas& c, float x0, float y0, float x1, float y1, float radius) {
    Box b = boundsOf(x0, y0, x1, y1);
    c.fill(roundedRect(x0, y0, x1, y1, radius),
           linear(0, y0, rgb(255, 255, 255, 0.95f), 0, y1, rgb(226, 226, 232, 0.9f)), b);
    Shape inner = roundedRect(x0 + 4, y0 + 4, x1 - 4, y1 - 4, std::max(2.0f, radius - 4));
    c.fill([inner](float x, float y) { return std::abs(inner(x, y)) - 1.0f; }, rgb(160, 160, 170, 0.9f), b);
}

void lotusMotif(Canvas& c, float cx, float cy, float size, Rgba colour) {
    Box b = boundsOf(cx - size, cy - size, cx + size, cy + size * 0.5f);
    for (int k = -2; k <= 2; ++k) {
        // The five petals fan from -0.84 to 0.84 radians around upright.
        float ang = static_cast<float>(k) * 0.42f;
        float px = cx + std::sin(ang) * size * 0.45f;
        float py = cy - std::cos(ang) * size * 0.45f;
        Shape petal = [=](float x, float y) {
            float dx = x - px, dy = y - py;
            // Turns the point into the petal's own axes, where the petal is an ellipse 0.2 by 0.5
            // of size. The result is a true distance only along the short axis, and size must not
            // be zero.
            float rx = std::cos(ang) * dx + std::sin(ang) * dy;
            float ry = -std::sin(ang) * dx + std::cos(ang) * dy;
            return (std::sqrt((rx / (size * 0.2f)) * (rx / (size * 0.2f)) +
                              (ry / (size * 0.5f)) * (ry / (size * 0.5f))) -
                    1.0f) *
                   size * 0.2f;
        };
        c.fill(petal, withAlpha(colour, colour.a * (k == 0 ? 1.0f : 0.8f)), b);
    }
    c.fill(ellipse(cx, cy + size * 0.05f, size * 0.6f, size * 0.12f), withAlpha(colour, colour.a * 0.7f), b);
}

void starField(Canvas& c, uint32_t seed, int count, float maxY, float brightness) {
    Random rnd(seed);
    for (int i = 0; i < count; ++i) {
        // The draws from rnd follow a fixed order; adding or moving one changes the stars that
        // come after it.
        float x = rnd.range(0, c.width());
        float y = rnd.range(0, maxY);
        float r = rnd.range(0.6f, 1.6f);
        // Stars fade towards the lower limit: the last factor is 1 at y = 0 and 0.3 at maxY, so
        // maxY must be above zero.
        float a = brightness * rnd.range(0.3f, 1.0f) * (1.0f - y / maxY * 0.7f);
        c.glow(circle(x, y, r * 0.4f), rgb(255, 250, 235, a), r * 2.2f, boundsOf(x - 5, y - 5, x + 5, y + 5));
    }
}

TextStyle captionStyle(float size) {
    TextStyle s;
    s.face = FontFace::SansBold;
    s.size = size;
    s.colour = palette::kWhite;
    // Outline and shadow are worked out from this size once; a caller that changes the size
    // afterwards keeps these widths.
    s.outline = std::max(1.0f, size * 0.07f);
    s.outlineColour = withAlpha(palette::kNight, 0.85f);
    s.shadow = size * 0.12f;
    s.shadowColour = withAlpha(palette::kNight, 0.5f);
    return s;
}

namespace {

// Latin letters that reach below the line take a smaller share of a box's height, so that their tails
// and outline stay inside it.
float oneLineCap(const std::string& caption, float boxHeight) {
    const bool descends = caption.find_first_of("gjpqy") != std::string::npos;
    return boxHeight * (descends ? 0.5f : 0.62f);
}

struct Fitted {
    float size = 0;
    std::string text;
};

// The caption on one line, and the best break at a space onto two, each at its largest size.
Fitted bestFit(TextRenderer& text, const std::string& caption, const TextStyle& style, float maxWidth,
               float boxHeight) {
    Fitted best{std::min(text.fitSize(caption, style, maxWidth), oneLineCap(caption, boxHeight)), caption};
    // Two lines take the first line's pitch and one more line: size * (lineSpacing + 1) of the height,
    // with the share a descender leaves.
    const float twoLineCap = oneLineCap(caption, boxHeight) * 2.0f / (style.lineSpacing + 1.0f);
    // A break at a space drops the space; one after a hyphen keeps the hyphen on the first line.
    for (size_t at = caption.find_first_of(" -"); at != std::string::npos;
         at = caption.find_first_of(" -", at + 1)) {
        const bool hyphen = caption[at] == '-';
        // "Abhi-dhamma" becomes "Abhi-" over "dhamma". Each candidate starts from the whole
        // caption, so there are never more than two lines.
        const std::string broken = caption.substr(0, hyphen ? at + 1 : at) + "\n" + caption.substr(at + 1);
        const float size = std::min(text.fitSize(broken, style, maxWidth), twoLineCap);
        // Strictly greater, so on a tie the single line, or the earlier break, stays.
        if (size > best.size) {
            best = {size, broken};
        }
    }
    return best;
}

} // namespace

CaptionRow fitCaptionRow(TextRenderer& text, const std::vector<std::string>& captions, TextStyle style,
                         float maxWidth, float boxHeight) {
    CaptionRow row;
    row.size = style.size;
    // The caption that fits worst sets the size for the whole row; with no captions the style's
    // size stands.
    for (const std::string& caption : captions) {
        row.size = std::min(row.size, bestFit(text, caption, style, maxWidth, boxHeight).size);
    }
    style.size = row.size;
    for (const std::string& caption : captions) {
        // A caption whose best size came from a break still stays whole if one line reaches the
        // row's size: with 14 on one line and 18 on two, it breaks in a row of 16 but not in a row
        // of 14.
        const bool oneLine =
            text.fitSize(caption, style, maxWidth) >= row.size && oneLineCap(caption, boxHeight) >= row.size;
        // One text per caption, in the same order: callers look them up by index.
        row.texts.push_back(oneLine ? caption : bestFit(text, caption, style, maxWidth, boxHeight).text);
    }
    return row;
}

TextStyle inkStyle(float size) {
    TextStyle s;
    s.face = FontFace::SerifBold;
    s.size = size;
    s.colour = palette::kInk;
    return s;
}

} // namespace assetgen
