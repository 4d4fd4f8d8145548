#pragma once

#include "Canvas.h"

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace assetgen {

enum class FontFace { Sans, SansBold, Serif, SerifBold };
enum class Align { Left, Centre };

struct TextStyle {
    FontFace face = FontFace::Sans;
    float size = 26.0f; // design units
    Rgba colour{1, 1, 1, 1};
    float outline = 0.0f; // design units
    Rgba outlineColour{0, 0, 0, 1};
    float shadow = 0.0f; // blur radius in design units; 0 draws none
    Rgba shadowColour{0, 0, 0, 0.6f};
    float lineSpacing = 1.3f; // multiple of the size
};

// Japanese text through SDL_ttf with fonts found by fontconfig. One instance per thread:
// font handles are not shared.
class TextRenderer {
public:
    explicit TextRenderer(float scale);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The text on a transparent canvas just big enough for it, its outline and shadow.
    Canvas render(const std::string& text, const TextStyle& style, Align align = Align::Centre);
    // Draws the text centred on (cx, cy) in design units.
    void draw(Canvas& target, const std::string& text, const TextStyle& style, float cx, float cy,
              Align align = Align::Centre);
    // Same, with its left edge at x.
    void drawLeft(Canvas& target, const std::string& text, const TextStyle& style, float x, float cy);
    float measureWidth(const std::string& text, const TextStyle& style);
    // The largest size not above style.size at which the widest line fits maxWidth.
    float fitSize(const std::string& text, TextStyle style, float maxWidth);

    // Whether any text was drawn or measured since the last call: a picture that shows no text is
    // the same in every language.
    bool takeUsed() {
        const bool used = m_Used;
        m_Used = false;
        return used;
    }

    // Path and face index of the font file used for a face (for the log).
    static std::pair<std::string, int> fontFile(FontFace face);

private:
    TTF_Font* font(FontFace face, int pixelSize);

    float m_Scale;
    bool m_Used = false;
    std::map<std::pair<int, int>, TTF_Font*> m_Fonts;
};

std::vector<std::string> splitLines(const std::string& text);

} // namespace assetgen
