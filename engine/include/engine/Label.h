#pragma once

#include "engine/Node.h"
#include "engine/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class BitmapFont;
class Texture;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// Text drawn with the system font (SDL_ttf) or with a bitmap font (AngelCode .fnt). Anchor (0.5, 0.5).
// contentSize() is the measured text block, or the dimensions where they are set, measured with the
// real font: callers compute line pitches from it. Lines break at "\n" and, when a width is set,
// inside that width (at a space in Latin text, anywhere in Japanese).
class Label : public Node {
public:
    friend struct Construct;

    // Every fontName maps to the configured system font: $SORAHAMI_FONT (a path) when set, else the
    // Japanese sans-serif font fontconfig finds. fontSize in design units. Null when no font can be opened.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       Size dimensions = {}, TextHAlignment h = TextHAlignment::Left,
                                       TextVAlignment v = TextVAlignment::Top);
    // The width of one line of text in the system font at fontSize, in pixels of that size (design
    // units at content scale 1), as the label measures it; 0 when no font can be opened.
    static float systemFontTextWidth(const std::string& text, float fontSize);
    // Null when the .fnt file or its page picture cannot be read.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment h = TextHAlignment::Left);

    void setString(const std::string& text);
    const std::string& string() const { return m_text; }
    // The colour the glyphs are drawn in (white by default); the node's colour tints it further.
    void setTextColor(Color4B color);
    Color4B textColor() const { return m_textColor; }
    // System font only; width in design units.
    void enableOutline(Color4B color, int width);
    void disableOutline();
    // 0 in a direction means "as measured"; a width makes long lines wrap.
    void setDimensions(float width, float height);
    Size dimensions() const { return m_dimensions; }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, m_vAlign); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(m_hAlign, v); }
    TextHAlignment horizontalAlignment() const { return m_hAlign; }
    TextVAlignment verticalAlignment() const { return m_vAlign; }
    void setSystemFontSize(float fontSize);
    float systemFontSize() const { return m_fontSize; }
    bool isBitmapFont() const { return m_bitmapFont != nullptr; }
    // The text as laid out, one entry per line (after wrapping).
    const std::vector<std::string>& lines() const { return m_lines; }
    void setBlendMode(BlendMode blend) { m_blend = blend; }

    void draw(Renderer& renderer, const DrawState& state) override;
    std::string typeName() const override { return "Label"; }

protected:
    Label();
    ~Label() override;
    bool init() override;

private:
    struct Glyph {
        Rect local;  // design units, y up, in the label's content
        Rect source; // pixels in the page picture
        int page;
    };
    void relayout();
    void layoutSystem();
    void layoutBitmap();
    float renderScale() const;

    std::string m_text;
    float m_fontSize = 0;
    Size m_dimensions;
    TextHAlignment m_hAlign = TextHAlignment::Left;
    TextVAlignment m_vAlign = TextVAlignment::Top;
    Color4B m_textColor{255, 255, 255, 255};
    Color4B m_outlineColor{0, 0, 0, 255};
    int m_outlineWidth = 0;
    BlendMode m_blend = BlendMode::Normal;
    std::vector<std::string> m_lines;

    // System font: the text is rasterised at frame resolution when drawn after a change.
    RefPtr<Texture> m_textTexture;
    float m_textureScale = 1;
    float m_textureLeft = 0; // design units from the picture's left edge to the box's
    bool m_textureDirty = true;
    Size m_blockSize;

    std::shared_ptr<const BitmapFont> m_bitmapFont;
    std::vector<Glyph> m_glyphs;
    bool m_reportedBitmapOutline = false;
};

} // namespace engine
