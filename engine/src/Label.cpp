/*
 * Lays out and draws a text label in one of two ways, chosen at creation. With a bitmap font the
 * layout yields placed glyph quads, which draw() transforms and colours. With the system font the
 * layout wraps and measures the lines in frame pixels, and draw() turns them into a texture when
 * that is marked dirty. Setters that affect geometry call relayout(), which marks the texture and
 * rebuilds the lines and the content size; a new text colour only marks the texture.
 */
#include "engine/Label.h"

#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "sdl/SdlText.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// These are the alignment numbers handed to the rasteriser. The last return covers a value outside
// the enum.
int alignIndex(TextHAlignment h) {
    switch (h) {
    case TextHAlignment::Left:
        return 0;
    case TextHAlignment::Center:
        return 1;
    case TextHAlignment::Right:
        return 2;
    }
    return 0;
}

// Multiplies the text colour by the inherited tint and opacity, rounding down: 200 * 128 / 255
// gives 100.
Color4B modulate(Color4B text, const DrawState& state) {
    return {static_cast<uint8_t>(text.r * state.color.r / 255),
            static_cast<uint8_t>(text.g * state.color.g / 255),
            static_cast<uint8_t>(text.b * state.color.b / 255),
            static_cast<uint8_t>(text.a * state.opacity / 255)};
}

// Uses one to four bytes by the size of the code point; U+20AC becomes E2 82 AC. The value is not
// checked, since the caller passes what decodeUtf8() returned.
std::string encodeUtf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   Size dimensions, TextHAlignment h, TextVAlignment v) {
    (void)fontName; // every name maps to the one configured system font
    // Written as a negation so that NaN is refused too; fontSize <= 0 would let it through.
    if (!(fontSize > 0)) {
        logError("Label::createWithSystemFont: font size %g for \"%s\"", static_cast<double>(fontSize),
                 text.c_str());
        return nullptr;
    }
    // Only asks whether the font is available before a label is made; the line skip itself is not
    // used here.
    int lineSkip = 0;
    if (!sdl::fontLineSkip(std::max(1, static_cast<int>(std::lround(fontSize))), lineSkip)) {
        logError("Label::createWithSystemFont: no system font for \"%s\"", text.c_str());
        return nullptr;
    }
    Label* label = createAndInit<Label>();
    if (label) {
        // Sets the fields directly and lays out once at the end, where the setters would lay out
        // each time.
        label->m_text = text;
        label->m_fontSize = fontSize;
        label->m_dimensions = dimensions;
        label->m_hAlign = h;
        label->m_vAlign = v;
        label->relayout();
    }
    return label;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment h) {
    std::shared_ptr<const BitmapFont> font = BitmapFont::load(fntFile);
    if (!font) {
        logError("Label::createWithBMFont: cannot use %s", fntFile.c_str());
        return nullptr;
    }
    Label* label = createAndInit<Label>();
    if (label) {
        // Must be set before relayout(), which picks the kind of layout by it.
        label->m_bitmapFont = std::move(font);
        label->m_text = text;
        label->m_hAlign = h;
        label->relayout();
    }
    return label;
}

Label::Label() = default;
Label::~Label() = default;

bool Label::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Measures at the rounded font size without the frame scale, so the result is in design units and
// can differ slightly from a layout on a scaled frame.
float Label::systemFontTextWidth(const std::string& text, float fontSize) {
    return static_cast<float>(sdl::textWidthPixels(text, static_cast<int>(std::lround(fontSize))));
}

void Label::setString(const std::string& text) {
    // Setting the same text on every frame thus costs neither a layout nor a new texture.
    if (text == m_text) {
        return;
    }
    m_text = text;
    relayout();
}

void Label::setTextColor(Color4B color) {
    if (color == m_textColor) {
        return;
    }
    m_textColor = color;
    // Colour changes no measurement, so no layout is needed. System text has the colour in its
    // texture, while bitmap glyphs read it as they are drawn.
    m_textureDirty = true;
}

void Label::enableOutline(Color4B color, int width) {
    if (m_bitmapFont) {
        // Warns once per label, so repeated calls do not flood the log.
        if (!m_reportedBitmapOutline) {
            logWarning("Label: bitmap-font labels have no outline (\"%s\")", m_text.c_str());
            m_reportedBitmapOutline = true;
        }
        return;
    }
    m_outlineColor = color;
    m_outlineWidth = std::max(0, width);
    relayout();
}

void Label::disableOutline() {
    m_outlineWidth = 0;
    relayout();
}

void Label::setDimensions(float width, float height) {
    // Zero means no limit: a zero width turns wrapping off, and either zero lets the content size
    // follow the text.
    m_dimensions = {std::max(0.0f, width), std::max(0.0f, height)};
    relayout();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    m_hAlign = h;
    m_vAlign = v;
    relayout();
}

void Label::setSystemFontSize(float fontSize) {
    if (m_bitmapFont || !(fontSize > 0)) {
        return;
    }
    m_fontSize = fontSize;
    relayout();
}

float Label::renderScale() const {
    // Text is rasterised for the frame's pixels so it stays crisp on every screen.
    const GLView* view = Director::instance().openGLView();
    // Without a view, or with a scale that is not positive, text is laid out at one pixel per
    // design unit.
    const float scale = view ? view->scale() : 1.0f;
    return scale > 0 ? scale : 1.0f;
}

void Label::relayout() {
    m_textureDirty = true;
    if (m_bitmapFont) {
        layoutBitmap();
    } else {
        layoutSystem();
    }
}

void Label::layoutSystem() {
    const float scale = renderScale();
    m_textureScale = scale;
    // A 24 unit font at scale 1.5 is laid out at 36 pixels. draw() repeats this formula and the
    // next one and must stay in step, or lines wrapped for one size would be drawn at another.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * scale)));
    // An outline that was asked for never rounds away: width 1 at scale 0.3 still gives one pixel.
    const int outline =
        m_outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(m_outlineWidth * scale))) : 0;
    int lineSkip = 0;
    // With no font there are no lines, but a fixed box keeps its size.
    if (!sdl::fontLineSkip(pixelSize, lineSkip)) {
        m_lines.clear();
        m_blockSize = {};
        setContentSize(m_dimensions);
        return;
    }
    // The outline needs room on both sides: 200 units at scale 1.5 with a 3 pixel outline leave
    // 300 - 6 = 294 pixels to wrap in. Zero stands for no wrapping.
    const int wrapWidth =
        m_dimensions.width > 0
            ? std::max(1, static_cast<int>(std::lround(m_dimensions.width * scale)) - 2 * outline)
            : 0;
    m_lines = sdl::wrapText(m_text, pixelSize, wrapWidth);
    int widest = 0;
    for (const std::string& line : m_lines) {
        widest = std::max(widest, sdl::textWidthPixels(line, pixelSize));
    }
    // Empty text gets a block of zero size, without outline margins or a line height.
    const bool empty = m_text.empty();
    const float blockWidth = empty ? 0.0f : static_cast<float>(widest + 2 * outline) / scale;
    const float blockHeight =
        empty ? 0.0f : static_cast<float>(static_cast<int>(m_lines.size()) * lineSkip + 2 * outline) / scale;
    m_blockSize = {blockWidth, blockHeight};
    setContentSize({m_dimensions.width > 0 ? m_dimensions.width : blockWidth,
                    m_dimensions.height > 0 ? m_dimensions.height : blockHeight});
}

void Label::layoutBitmap() {
    const BitmapFont& font = *m_bitmapFont;
    const float unit = 1.0f / font.contentScale(); // design units per page pixel
    const float wrapWidth = m_dimensions.width;
    struct Placed {
        const BitmapFont::Glyph* glyph;
        int penX;
    };
    // These three vectors run in parallel, one entry per line, and must grow together. They start
    // with one line, so back() is valid from the first glyph on.
    std::vector<std::vector<Placed>> lines(1);
    std::vector<int> widths(1, 0);
    std::vector<std::string> texts(1);
    uint32_t previous = 0;
    int penX = 0;
    for (uint32_t cp : decodeUtf8(m_text)) {
        if (cp == '\n') {
            lines.emplace_back();
            widths.push_back(0);
            texts.emplace_back();
            penX = 0;
            previous = 0;
            continue;
        }
        const BitmapFont::Glyph* glyph = font.glyph(cp);
        // A missing glyph takes no space, and previous stays as it was, so the glyphs on either
        // side of the gap are kerned against each other.
        if (!glyph) {
            logWarning("Label: the bitmap font has no glyph U+%04X (\"%s\")", cp, m_text.c_str());
            continue;
        }
        int kern = previous ? font.kerning(previous, cp) : 0;
        // Breaks before the glyph that would pass the width, even inside a word. With unit 0.5,
        // width 100, pen 190 and advance 20, the end is 210 * 0.5 = 105, so a new line starts. The
        // check for penX > 0 avoids a break at the start of a line when a single glyph is wider
        // than the box. A space may run past the width instead of opening the next line.
        if (wrapWidth > 0 && penX > 0 &&
            static_cast<float>(penX + kern + glyph->xAdvance) * unit > wrapWidth && cp != ' ') {
            lines.emplace_back();
            widths.push_back(0);
            texts.emplace_back();
            penX = 0;
            // The left neighbour is now on the line above, so its kerning no longer applies.
            kern = 0;
        }
        penX += kern;
        lines.back().push_back({glyph, penX});
        texts.back() += encodeUtf8(cp);
        penX += glyph->xAdvance;
        // The width runs to the pen after the last advance, so trailing spaces count in the
        // alignment.
        widths.back() = penX;
        previous = cp;
    }
    m_lines = texts;
    int widest = 0;
    for (int w : widths) {
        widest = std::max(widest, w);
    }
    const float blockWidth = static_cast<float>(widest) * unit;
    const float blockHeight =
        m_text.empty() ? 0.0f : static_cast<float>(lines.size() * font.lineHeight()) * unit;
    m_blockSize = {blockWidth, blockHeight};
    const Size content{m_dimensions.width > 0 ? m_dimensions.width : blockWidth,
                       m_dimensions.height > 0 ? m_dimensions.height : blockHeight};
    setContentSize(content);

    // The y of the block's upper edge, with y growing upwards. Centring a block of 40 in a box of
    // 100 gives top = 70, so the text spans 70 down to 30.
    float top = content.height;
    if (m_vAlign == TextVAlignment::Center) {
        top = (content.height + blockHeight) / 2;
    } else if (m_vAlign == TextVAlignment::Bottom) {
        top = blockHeight;
    }
    m_glyphs.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const float lineWidth = static_cast<float>(widths[i]) * unit;
        // Goes negative when a centred or right-aligned line is wider than the box, and the line
        // then sticks out on the left.
        float x0 = 0;
        if (m_hAlign == TextHAlignment::Center) {
            x0 = (content.width - lineWidth) / 2;
        } else if (m_hAlign == TextHAlignment::Right) {
            x0 = content.width - lineWidth;
        }
        const float lineTop = top - static_cast<float>(i * font.lineHeight()) * unit;
        for (const Placed& placed : lines[i]) {
            const BitmapFont::Glyph& g = *placed.glyph;
            // Glyphs without a picture, such as a space, have done their work by moving the pen.
            if (g.width <= 0 || g.height <= 0) {
                continue;
            }
            const float x = x0 + static_cast<float>(placed.penX + g.xOffset) * unit;
            // yOffset counts down from the top of the line, while a Rect starts at its lower edge,
            // hence the further - h below.
            const float yTop = lineTop - static_cast<float>(g.yOffset) * unit;
            const float h = static_cast<float>(g.height) * unit;
            m_glyphs.push_back({Rect{x, yTop - h, static_cast<float>(g.width) * unit, h},
                                Rect{static_cast<float>(g.x), static_cast<float>(g.y),
                                     static_cast<float>(g.width), static_cast<float>(g.height)},
                                g.page});
        }
    }
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    if (state.opacity == 0 || m_text.empty()) {
        return;
    }
    // The system texture already carries the text colour, so only the inherited tint is applied
    // there; applying the text colour again would darken it.
    const Color4B color = m_bitmapFont ? modulate(m_textColor, state)
                                       : Color4B{state.color.r, state.color.g, state.color.b, state.opacity};
    // Shared by all labels to reuse the memory, so they are cleared before each use and drawing
    // must stay on one thread.
    static std::vector<Vertex> vertices;
    static std::vector<int> indices;
    // Adds the corners counter-clockwise from the lower left, as two triangles. Local y grows
    // upwards and texture rows run downwards, so the lower corners take v1.
    auto addQuad = [&](const Rect& local, float u0, float v0, float u1, float v1) {
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({state.world.apply({local.minX(), local.minY()}), color, {u0, v1}});
        vertices.push_back({state.world.apply({local.maxX(), local.minY()}), color, {u1, v1}});
        vertices.push_back({state.world.apply({local.maxX(), local.maxY()}), color, {u1, v0}});
        vertices.push_back({state.world.apply({local.minX(), local.maxY()}), color, {u0, v0}});
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(base + i);
        }
    };

    if (m_bitmapFont) {
        // A draw call takes one texture, so glyphs are batched page by page.
        for (size_t page = 0; page < m_bitmapFont->pageCount(); ++page) {
            Texture* texture = m_bitmapFont->page(static_cast<int>(page));
            const float pw = static_cast<float>(texture->pixelsWide());
            const float ph = static_cast<float>(texture->pixelsHigh());
            vertices.clear();
            indices.clear();
            for (const Glyph& glyph : m_glyphs) {
                if (glyph.page == static_cast<int>(page)) {
                    addQuad(glyph.local, glyph.source.minX() / pw, glyph.source.minY() / ph,
                            glyph.source.maxX() / pw, glyph.source.maxY() / ph);
                }
            }
            if (!indices.empty()) {
                renderer.drawTriangles(texture, vertices.data(), static_cast<int>(vertices.size()),
                                       indices.data(), static_cast<int>(indices.size()), m_blend);
            }
        }
        return;
    }

    if (renderScale() != m_textureScale) {
        // The frame changed size: lay out again at the new resolution.
        relayout();
    }
    // Read after the possible relayout, which can change the size slightly.
    const Size content = contentSize();
    if (m_textureDirty) {
        // Cleared before the attempt, so a failed rasterisation is not repeated on every frame but
        // waits for the next change.
        m_textureDirty = false;
        const float scale = m_textureScale;
        const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * scale)));
        const int outline =
            m_outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(m_outlineWidth * scale))) : 0;
        // Rounded up so that a part pixel at the edge is not cut off: 33.4 becomes 34.
        const int width = std::max(1, static_cast<int>(std::ceil(content.width * scale)));
        const int height = std::max(1, static_cast<int>(std::ceil(content.height * scale)));
        const int blockHeight = static_cast<int>(std::lround(m_blockSize.height * scale));
        // Counted in pixels down from the top of the picture, unlike in layoutBitmap(): a block of
        // 40 centred in 100 starts at 30.
        int top = 0;
        if (m_vAlign == TextVAlignment::Center) {
            top = (height - blockHeight) / 2;
        } else if (m_vAlign == TextVAlignment::Bottom) {
            top = height - blockHeight;
        }
        PixelBytes rgba;
        int pictureWidth = width;
        int boxLeft = 0;
        if (!sdl::rasterizeLines(m_lines, pixelSize, outline, m_textColor, m_outlineColor,
                                 alignIndex(m_hAlign), width, height, top, rgba, pictureWidth, boxLeft)) {
            m_textTexture.reset();
        } else if (m_textTexture && m_textTexture->pixelsWide() == pictureWidth &&
                   m_textTexture->pixelsHigh() == height) {
            m_textTexture->setPixels(pictureWidth, height, std::move(rgba));
        } else {
            m_textTexture = Texture::createWithPixels(pictureWidth, height, std::move(rgba), scale);
        }
        m_textureLeft = static_cast<float>(boxLeft) / scale;
    }
    if (!m_textTexture) {
        return;
    }
    vertices.clear();
    indices.clear();
    // The quad hangs from the top of the content box, so the extra from rounding the height up
    // falls below the bottom edge.
    const Size textureSize = m_textTexture->contentSize();
    // The picture may start left of the box (a right or centred line passing the width) and end right of it.
    addQuad({-m_textureLeft, content.height - textureSize.height, textureSize.width, textureSize.height}, 0,
            0, 1, 1);
    renderer.drawTriangles(m_textTexture.get(), vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()), m_blend);
}

} // namespace engine
