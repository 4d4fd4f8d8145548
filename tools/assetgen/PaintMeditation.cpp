#include "Audio.h"
#include "Painters.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// The orb of a thought (radius 36 in its 112-unit picture) is crossed by its word at the cell's middle,
// where a line of text 0.6 of the cell high meets a chord of about 68 units: with the outline, an
// English word stays inside the orb within 60.
constexpr float kOrbTextWidth = 60.0f;
// A skill's name is centred at 0.4 of its 120-unit button and its level number starts at 0.65: the
// name ends 3 units short of it within 54.
constexpr float kIconNameWidth = 54.0f;

// Picture 0 has its own colour; 1 to 4 take ranks 0 to 3 and 5 to 8 repeat them, so 2 and 6 both
// give rank 1. The number must not be negative, because % keeps the sign and could index before
// the array.
Rgba thoughtColour(int picture) {
    if (picture == 0) {
        return palette::kMara;
    }
    return palette::kRank[(picture - 1) % 4];
}

void framedIcon(Canvas& c, Rgba top, Rgba bottom) {
    panel(c, 3, 3, c.width() - 3, c.height() - 3, 18, top, bottom, withAlpha(palette::kGold, 0.95f), 3);
}

} // namespace

void paintMeditationBackground(Canvas& c, PaintContext&, int number) {
    // 1: dusk in the temple garden; 2: night under the stars; 3: dawn over the mountains.
    Rgba top = number == 1 ? rgb(64, 60, 120) : number == 2 ? rgb(14, 18, 46) : rgb(90, 110, 170);
    Rgba mid = number == 1 ? rgb(196, 126, 140) : number == 2 ? rgb(40, 46, 96) : rgb(236, 190, 160);
    Rgba low = number == 1 ? rgb(60, 44, 70) : number == 2 ? rgb(20, 22, 48) : rgb(86, 80, 110);
    float h = c.height(), w = c.width();
    c.fillAll([=](float, float y) {
        float t = y / h;
        // Two gradients that meet at mid, 0.6 of the way down, so there is no step between them: t
        // = 0.3 is halfway from top to mid, t = 0.8 halfway from mid to low.
        return t < 0.6f ? mix(top, mid, t / 0.6f) : mix(mid, low, (t - 0.6f) / 0.4f);
    });
    Box all{0, 0, w, h};
    if (number == 2) {
        starField(c, 42, 260, h * 0.75f, 1.0f);
    } else {
        // Dusk and dawn get fewer, dimmer stars, kept to the top 35% of the sky. The seeds 44 and
        // 46 give the two different patterns.
        starField(c, 43 + static_cast<uint32_t>(number), 60, h * 0.35f, 0.5f);
    }
    c.glow(circle(w / 2, h * 0.42f, 150), withAlpha(palette::kGold, 0.16f), 260, all);
    Random r(static_cast<uint32_t>(number) * 31u);
    // Back to front: each layer sits 8% of the height lower, has 12 units less amplitude and is
    // mixed further into night, so the nearest hills are the flattest and darkest. Reversing the
    // loop would let the far hills cover the near ones.
    for (int layer = 0; layer < 3; ++layer) {
        float base = h * (0.62f + 0.08f * static_cast<float>(layer));
        float amp = 50.0f - 12.0f * static_cast<float>(layer);
        float p = r.range(0, 6);
        Rgba col = mix(mid, palette::kNight, 0.35f + 0.2f * static_cast<float>(layer));
        c.fill(
            [=](float x, float y) {
                // The height of the ridge at x minus y: negative below the ridge, so the fill runs
                // from there to the bottom of the canvas. Both waves use the layer's one random
                // phase p.
                return base - amp * std::sin(x * 0.006f + p) - amp * 0.4f * std::sin(x * 0.017f + p * 2) - y;
            },
            col, all);
    }
    c.fill(ellipse(w / 2, h * 0.81f, 250, 40), withAlpha(palette::kNight, 0.35f), all, 20);
    lotusMotif(c, w * 0.16f, h * 0.9f, 40, withAlpha(palette::kLotus, 0.5f));
    lotusMotif(c, w * 0.84f, h * 0.92f, 34, withAlpha(palette::kLotus, 0.45f));
}

void paintThought(Canvas& c, PaintContext&, int picture) {
    // A glowing orb with trailing bubbles that point to the figure: downward for the centre
    // column (pictures 1-4), to the lower right for the sides (5-8, mirrored on the right).
    float w = c.width(), cx = w / 2, cy = 50;
    Rgba col = thoughtColour(picture);
    Box all{0, 0, w, c.height()};
    bool mara = picture == 0;
    // Painted before the orb, which then covers the middle and leaves only the halo around its
    // rim.
    c.glow(circle(cx, cy, 34), withAlpha(col, mara ? 0.75f : 0.55f), 18, all);
    Rgba inner = mara ? palette::kMaraDeep : mix(col, palette::kWhite, 0.65f);
    // The light centre sits up and to the left of the orb's own centre, which makes the flat
    // circle look round.
    c.fill(circle(cx, cy, 36), radial(cx - 8, cy - 10, 44, inner, withAlpha(col, 0.92f)), all);
    c.fill(ringShape(cx, cy, 35, 1.2f), withAlpha(mara ? rgb(255, 80, 90) : palette::kWhite, 0.7f), all);
    if (mara) {
        for (int k = 0; k < 6; ++k) {
            // 1.047 is about a sixth of a full turn, so the six spikes stand evenly around the
            // orb. They start on its rim at 36 and end at 46.
            float a = static_cast<float>(k) * 1.047f + 0.3f;
            c.fill(segment(cx + std::cos(a) * 36, cy + std::sin(a) * 36, cx + std::cos(a) * 46,
                           cy + std::sin(a) * 46, 2.2f),
                   withAlpha(palette::kMara, 0.9f), all);
        }
    }
    bool side = picture >= 5;
    for (int k = 0; k < 2; ++k) {
        // With t = 1 and 2 the bubbles lie at y = 102 and 114 with radii 6.5 and 4, so they shrink
        // as they leave the orb. Side pictures move them right by 36 and 46; the centre ones swing
        // from +6 to -4.
        float t = static_cast<float>(k + 1);
        float bx = side ? cx + 26 + 10 * t : cx + (k == 0 ? 6.0f : -4.0f);
        float by = cy + 40 + 12 * t;
        float br = 7 - 2.5f * t + 2;
        c.fill(circle(bx, by, br), withAlpha(mix(col, palette::kWhite, mara ? 0.0f : 0.4f), 0.85f), all);
    }
}

void paintWordAtlas(Canvas& c, PaintContext& ctx) {
    float cw = c.width() / 4, ch = c.height() / 8;
    // Outline only, no shadow: a word must stay inside its cell or a neighbour's edge shows.
    TextStyle s = captionStyle(22);
    s.shadow = 0;
    s.outline = 2;
    const auto& words = ctx.content.thoughtWords();
    // English words are longer than the orb's two or three characters and several show at once: one
    // size for every word, the one at which the longest fits inside the orb (a chord of its circle
    // through the word's line), not only inside its cell.
    CaptionRow english;
    if (ctx.language == TextLanguage::English) {
        std::vector<std::string> all;
        for (const auto& family : words) {
            all.insert(all.end(), family.begin(), family.end());
        }
        TextStyle fit = s;
        fit.size = std::min(s.size, ch * 0.6f);
        english = fitCaptionRow(ctx.text, all, fit, kOrbTextWidth, ch);
    }
    for (int type = 0; type < 5; ++type) {
        int column = type < 4 ? type : 0;
        for (int word = 0; word < 4; ++word) {
            int row = type < 4 ? word : word + 4;
            const std::string& text = words[static_cast<size_t>(type)][static_cast<size_t>(word)];
            TextStyle fit = s;
            fit.size = std::min(ctx.text.fitSize(text, s, cw - 10), ch * 0.6f);
            std::string shown = text;
            if (!english.texts.empty()) {
                fit.size = english.size;
                shown = english.texts[static_cast<size_t>(4 * type + word)];
            }
            if (type == 4) {
                fit.outlineColour = withAlpha(palette::kMaraDeep, 0.95f);
            }
            ctx.text.draw(c, shown, fit, cw * (static_cast<float>(column) + 0.5f),
                          ch * (static_cast<float>(row) + 0.5f));
        }
    }
}

void paintWordHidden(Canvas& c, PaintContext& ctx) {
    ctx.text.draw(c, ctx.say("？？？"), captionStyle(22), c.width() / 2, c.height() / 2);
}

void paintSelectionFrame(Canvas& c, PaintContext&) {
    float w = c.width();
    Box all{0, 0, w, c.height()};
    Shape frame = roundedRect(6, 6, w - 6, c.height() - 6, 20);
    // The glow follows the frame line and not the whole rectangle, so the middle stays clear. The
    // sharp line painted next is slightly wider and covers the glow's core.
    c.glow([frame](float x, float y) { return std::abs(frame(x, y)) - 2; }, withAlpha(palette::kGold, 0.6f),
           8, all);
    c.fill([frame](float x, float y) { return std::abs(frame(x, y)) - 2.5f; }, palette::kGold, all);
}

void paintMeditationMenu(Canvas& c, PaintContext& ctx) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 24, rgb(92, 78, 140), palette::kIndigo,
          withAlpha(palette::kGold, 0.9f), 2.5f);
    ctx.text.draw(c, ctx.say("メニュー"), captionStyle(24), c.width() / 2, c.height() / 2);
}

void paintFeather(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // A quill leaning to the right, vane in soft white and gold.
    auto vane = [=](float x, float y) {
        // Turns the point into the feather's axes, with the origin at (28, 110). As y grows
        // downward, u rises to the upper right: (98, 39) gives u of about 99 and v = 0, a point on
        // the shaft.
        float u = (x - 28) * 0.70f + (y - 110) * -0.71f; // along the shaft
        float v = (x - 28) * 0.71f + (y - 110) * 0.70f;  // across it
        float len = 120;
        // Cuts off both ends before the power below, since a negative t raised to 0.8 is not a
        // number. The 20 returned is just a positive value, meaning outside.
        if (u < 10 || u > len) {
            return 20.0f;
        }
        float t = (u - 10) / (len - 10);
        // Half the vane's width: zero at both ends and 24 at its widest. The power moves the
        // widest point from the middle to t of about 0.42, nearer the quill's lower end.
        float half = 24 * std::sin(3.14159f * std::pow(t, 0.8f));
        return std::abs(v) - half;
    };
    c.fill(vane, linear(20, 110, rgb(255, 250, 236), 110, 20, palette::kGold), all);
    c.fill(segment(24, 114, 104, 22, 1.6f), rgb(150, 110, 60), all);
    // Six barbs at sevenths of the shaft from (24, 114) to (104, 22); k leaves out 0 and 7, so
    // none grows from an end.
    for (int k = 1; k < 7; ++k) {
        float t = static_cast<float>(k) / 7.0f;
        float x = 24 + 80 * t, y = 114 - 92 * t;
        c.fill(segment(x, y, x + 14, y + 6, 0.6f), withAlpha(palette::kSaffron, 0.6f), all);
    }
}

void paintLoginButton(Canvas& c, PaintContext& ctx) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    c.glow(circle(w / 2, h / 2 - 8, 40), withAlpha(palette::kGold, 0.5f), 16, all);
    c.fill(roundedRect(24, 34, w - 24, 86, 6), rgb(232, 84, 110), all);
    // Overlaps the block below it from y = 34 to 42, so it has to come after that block and before
    // the gold strip that crosses both.
    c.fill(roundedRect(18, 24, w - 18, 42, 5), rgb(246, 110, 130), all);
    c.fill(roundedRect(w / 2 - 7, 24, w / 2 + 7, 86, 2), palette::kGold, all);
    c.fill(ellipse(w / 2 - 16, 18, 16, 9), palette::kGold, all);
    c.fill(ellipse(w / 2 + 16, 18, 16, 9), palette::kGold, all);
    TextStyle s = captionStyle(17);
    ctx.text.draw(c, ctx.say("ログボ"), s, w / 2, 102);
}

void paintBookButton(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // Starting at -40 pushes the left corners, of radius 26, off the canvas, so the tab looks flat
    // at the left edge and round at the right.
    Shape tab = roundedRect(-40, 4, w - 4, h - 4, 26);
    c.fill(tab, linear(0, 0, rgb(92, 78, 140), 0, h, palette::kIndigo), all);
    // Adding 1.5 moves the line inward: it covers depths 0.3 to 2.7 inside the tab and never
    // crosses its edge.
    c.fill([tab](float x, float y) { return std::abs(tab(x, y) + 1.5f) - 1.2f; },
           withAlpha(palette::kGold, 0.9f), all);
    // A closed book above the plate.
    c.fill(roundedRect(36, 16, 98, 60, 4), rgb(150, 60, 60), all);
    c.fill(roundedRect(40, 20, 94, 56, 3), rgb(190, 80, 70), all);
    c.fill(roundedRect(64, 16, 70, 60, 1), palette::kGold, all);
}

void paintPlate(Canvas& c, PaintContext& ctx, const std::string& text) {
    panel(c, 1, 1, c.width() - 1, c.height() - 1, 10, palette::kPaper, palette::kPaperShade, palette::kGold,
          2.5f);
    TextStyle s = inkStyle(22);
    // Translated first, so that the fit below measures the text that is really drawn; the two
    // languages can differ in width.
    const std::string caption = ctx.say(text);
    s.size = ctx.text.fitSize(caption, s, c.width() - 14);
    ctx.text.draw(c, caption, s, c.width() / 2, c.height() / 2);
}

void paintShareButton(Canvas& c, PaintContext& ctx) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The mirror image of the book button's tab: here the right corners lie beyond the canvas.
    Shape tab = roundedRect(4, 4, w + 40, h - 4, 26);
    c.fill(tab, linear(0, 0, rgb(92, 78, 140), 0, h, palette::kIndigo), all);
    c.fill([tab](float x, float y) { return std::abs(tab(x, y) + 1.5f) - 1.2f; },
           withAlpha(palette::kGold, 0.9f), all);
    // Three joined dots: the usual share sign.
    float x0 = 40, y0 = 42;
    c.fill(unite(segment(x0, y0, x0 + 34, y0 - 16, 2.4f), segment(x0, y0, x0 + 34, y0 + 16, 2.4f)),
           palette::kWhite, all);
    c.fill(unite(circle(x0, y0, 8), unite(circle(x0 + 34, y0 - 16, 8), circle(x0 + 34, y0 + 16, 8))),
           palette::kWhite, all);
    ctx.text.draw(c, ctx.say("シェア"), captionStyle(18), w / 2 + 6, h - 20);
}

void paintIconButton(Canvas& c, PaintContext&) {
    // Glass over the emblem of its base; the dark strip at the bottom carries name and level.
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    c.fill(roundedRect(4, 4, w - 4, h - 4, 22), rgb(255, 255, 255, 0.12f), all);
    // The second shape is negative below 74% of the height. Intersecting it with the button's
    // rectangle gives a strip that keeps the rounded bottom corners.
    c.fill(intersect(roundedRect(4, 4, w - 4, h - 4, 22), [h](float, float y) { return (h * 0.74f) - y; }),
           rgb(20, 22, 48, 0.78f), all);
    Shape edge = roundedRect(5, 5, w - 5, h - 5, 21);
    c.fill([edge](float x, float y) { return std::abs(edge(x, y)) - 1.8f; }, palette::kGold, all);
}

void paintIconMovie(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    framedIcon(c, rgb(120, 100, 170), palette::kIndigo);
    c.fill(roundedRect(24, 22, w - 24, 78, 8), rgb(30, 30, 60), all);
    c.fill(polygon({{w / 2 - 12, 34}, {w / 2 - 12, 66}, {w / 2 + 16, 50}}), palette::kWhite, all);
    c.fill(intersect(roundedRect(4, 4, w - 4, h - 4, 22), [h](float, float y) { return (h * 0.74f) - y; }),
           rgb(20, 22, 48, 0.78f), all);
}

void paintIconBase(Canvas& c, PaintContext& ctx, int icon) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    Rgba colours[4] = {rgb(86, 160, 156), rgb(127, 120, 220), rgb(226, 140, 60), rgb(120, 100, 170)};
    // Icons count from 1, so icon 1 takes the first colour.
    Rgba col = colours[(icon - 1) % 4];
    c.glow(roundedRect(12, 12, w - 12, h - 12, 24), withAlpha(col, 0.6f), 10, all);
    c.fill(roundedRect(12, 12, w - 12, h - 12, 22),
           linear(0, 12, mix(col, palette::kWhite, 0.3f), 0, h - 12, mix(col, palette::kNight, 0.3f)), all);
    // The skills' emblems: one character, the initial of the basket's name in English.
    const bool english = ctx.language == TextLanguage::English;
    const char* glyph[4] = {english ? "S" : "経", english ? "A" : "論", english ? "V" : "律", ""};
    // Only icons 1 to 3 carry a character; icon 4 is left as a plain coloured base.
    if (icon <= 3) {
        TextStyle s = captionStyle(52);
        s.face = FontFace::SerifBold;
        s.colour = rgb(255, 250, 235, 0.95f);
        // Set above the middle so that the character clears the dark strip, which starts at 0.74
        // of the height in paintIconButton.
        ctx.text.draw(c, glyph[icon - 1], s, w / 2, h * 0.42f);
    }
}

void paintIconCover(Canvas& c, PaintContext&) {
    // The same rectangle and radius as the glass in paintIconButton, so the two outlines match
    // exactly.
    c.fill(roundedRect(4, 4, c.width() - 4, c.height() - 4, 22), palette::kWhite,
           {0, 0, c.width(), c.height()});
}

void paintIconMax(Canvas& c, PaintContext& ctx) {
    TextStyle s = captionStyle(28);
    s.colour = palette::kGold;
    ctx.text.draw(c, "MAX", s, c.width() / 2, c.height() / 2);
}

void paintIconLabel(Canvas& c, PaintContext& ctx) {
    const bool english = ctx.language == TextLanguage::English;
    const char* names[4] = {english ? "Sutta" : "経", english ? "Abhi-dhamma" : "論",
                            english ? "Vinaya" : "律", english ? "Video" : "動画"};
    float row = c.height() / 4;
    // English names are longer and reach below the line: one size for all four, at which the longest
    // ends clear of the level number beside it.
    CaptionRow fitted;
    TextStyle englishStyle = captionStyle(16);
    englishStyle.lineSpacing = 1.0f; // two lines of Latin letters in a row a third of a button high
    if (english) {
        // "Abhi-dhamma" is too long for one line at a readable size: it breaks after its hyphen. The
        // outline and the shadow reach past the advance width that the fit measures: room for both.
        fitted = fitCaptionRow(ctx.text, {names[0], names[1], names[2], names[3]}, englishStyle,
                               kIconNameWidth - 4, row);
    }
    for (int i = 0; i < 4; ++i) {
        TextStyle s = captionStyle(english ? 16 : 20);
        s.size = std::min(s.size, ctx.text.fitSize(names[i], s, c.width() - 4));
        std::string shown = names[i];
        if (english) {
            s = englishStyle;
            s.size = fitted.size;
            shown = fitted.texts[static_cast<size_t>(i)];
        }
        ctx.text.draw(c, shown, s, c.width() / 2, row * (static_cast<float>(i) + 0.5f));
    }
}

void paintLevelUp(Canvas& c, PaintContext& ctx) {
    TextStyle s = captionStyle(40);
    s.colour = palette::kGold;
    ctx.text.draw(c, "LEVEL UP!", s, c.width() / 2, c.height() / 2);
}

void paintGauge(Canvas& c, PaintContext&) {
    // White with a soft highlight; 3 units of margin so the bar sits inside the frame.
    c.fill(roundedRect(3, 3, c.width() - 3, c.height() - 3, 8),
           linear(0, 3, rgb(255, 255, 255), 0, c.height() - 3, rgb(205, 205, 205)),
           {0, 0, c.width(), c.height()});
}

void paintGaugeFrame(Canvas& c, PaintContext&) {
    // A centre line at 1.5 with a half-width of 1.5 covers 0 to 3, ending just where the bar of
    // paintGauge begins.
    Shape edge = roundedRect(1.5f, 1.5f, c.width() - 1.5f, c.height() - 1.5f, 10);
    c.fill([edge](float x, float y) { return std::abs(edge(x, y)) - 1.5f; }, palette::kGold,
           {0, 0, c.width(), c.height()});
}

void paintGaugePlate(Canvas& c, PaintContext& ctx) {
    panel(c, 1, 1, c.width() - 1, c.height() - 1, 10, rgb(92, 78, 140), palette::kIndigo,
          withAlpha(palette::kGold, 0.9f), 2);
    ctx.text.draw(c, ctx.say("サマーディ"), captionStyle(18), c.width() / 2, c.height() / 2);
}

void paintClearLogo(Canvas& c, PaintContext& ctx) {
    Box all{0, 0, c.width(), c.height()};
    // Runs from 40 above the middle to 12 below it, so its centre is 14 above, the same height at
    // which the logo is drawn.
    c.glow(roundedRect(120, c.height() / 2 - 40, c.width() - 120, c.height() / 2 + 12, 26),
           withAlpha(palette::kGold, 0.3f), 36, all);
    TextStyle s = captionStyle(60);
    s.face = FontFace::SerifBold;
    s.colour = palette::kGold;
    const std::string logo = ctx.say("瞑想達成");
    s.size = ctx.text.fitSize(logo, s, c.width() - 24);
    ctx.text.draw(c, logo, s, c.width() / 2, c.height() / 2 - 14);
    ctx.text.draw(c, ctx.say("サマーディに至りました"), captionStyle(24), c.width() / 2, c.height() - 30);
}

void paintFieldHint(Canvas& c, PaintContext& ctx, bool swipe) {
    float w = c.width();
    Box all{0, 0, w, c.height()};
    Rgba finger = rgb(255, 250, 240, 0.95f);
    if (swipe) {
        c.fill(segment(60, 40, 200, 40, 3), withAlpha(palette::kGold, 0.9f), all);
        c.fill(polygon({{200, 28}, {222, 40}, {200, 52}}), palette::kGold, all);
    } else {
        c.fill(ringShape(w / 2, 34, 22, 2.5f), withAlpha(palette::kGold, 0.9f), all);
    }
    // Finger and hand come after the trail or ring, so they lie on top of the gesture they show.
    c.fill(roundedRect(w / 2 - 10, 30, w / 2 + 10, 80, 10), finger, all);
    c.fill(roundedRect(w / 2 - 24, 60, w / 2 + 22, 96, 14), finger, all);
    const std::string hint = ctx.say(swipe ? "なぞって消そう" : "念をタップ");
    TextStyle s = captionStyle(24);
    s.size = ctx.text.fitSize(hint, s, w - 8);
    ctx.text.draw(c, hint, s, w / 2, 112);
}

void paintHelpArrow(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    Shape arrow =
        unite(polygon({{w / 2, 4}, {w - 6, 60}, {6, 60}}), roundedRect(w / 2 - 16, 50, w / 2 + 16, h - 6, 6));
    c.glow(arrow, rgb(255, 255, 255, 0.5f), 6, all);
    c.fill(arrow, palette::kWhite, all);
}

void paintHelpSwipe(Canvas& c, PaintContext& ctx) {
    const std::string hint = ctx.say("上にスワイプして執着を払え！");
    TextStyle s = captionStyle(28);
    s.size = ctx.text.fitSize(hint, s, c.width() - 16);
    ctx.text.draw(c, hint, s, c.width() / 2, c.height() / 2);
}

} // namespace assetgen
