/*
 * Paints the pictures for the title, chapter select, options and staff roll, plus two particle
 * textures. Each function fills a canvas supplied by its caller, back to front, so a later call
 * covers an earlier one. Sizes come from the canvas, mixed with fixed distances that suit the
 * intended picture size. Captions usually pass through the context's say() and are fitted to the
 * width where space is tight.
 */
#include "Audio.h"
#include "Painters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

void paintTitleBackground(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    c.fillAll([=](float, float y) {
        float t = y / h;
        // Both halves reach the same violet at t = 0.55, so there is no seam. At t = 0.775 the
        // lower half is midway to orange.
        return t < 0.55f ? mix(rgb(26, 30, 70), rgb(120, 90, 150), t / 0.55f)
                         : mix(rgb(120, 90, 150), rgb(240, 170, 130), (t - 0.55f) / 0.45f);
    });
    starField(c, 7, 200, h * 0.5f, 0.9f);
    Box all{0, 0, w, h};
    c.glow(circle(w / 2, h * 0.8f, 90), withAlpha(palette::kGold, 0.5f), 300, all);
    // The value is negative below the wavy skyline, so everything under it is filled. The hills
    // come after the glow and hide its lower part; the darker, nearer range then covers the foot
    // of the first.
    c.fill([=](float x,
               float y) { return h * 0.78f - 60 * std::sin(x * 0.008f + 1) - 25 * std::sin(x * 0.021f) - y; },
           rgb(60, 44, 86), all);
    c.fill([=](float x, float y) { return h * 0.86f - 30 * std::sin(x * 0.011f + 3) - y; }, rgb(34, 28, 58),
           all);
    lotusMotif(c, w / 2, h * 0.93f, 60, withAlpha(palette::kLotus, 0.55f));
}

void paintTitleLogo(Canvas& c, PaintContext& ctx) {
    Box all{0, 0, c.width(), c.height()};
    // The glow is centred on the same 0.42 of the height as the main caption; move both together.
    c.glow(roundedRect(110, c.height() * 0.42f - 30, c.width() - 110, c.height() * 0.42f + 30, 30),
           withAlpha(palette::kGold, 0.25f), 44, all);
    TextStyle s = captionStyle(96);
    s.face = FontFace::SerifBold;
    s.colour = rgb(255, 244, 214);
    s.outlineColour = withAlpha(rgb(120, 70, 40), 0.9f);
    ctx.text.draw(c, ctx.say("ソラハミ"), s, c.width() / 2, c.height() * 0.42f);
    TextStyle sub = captionStyle(24);
    sub.colour = palette::kGold;
    ctx.text.draw(c, ctx.say("〜 手放す生き方 〜"), sub, c.width() / 2, c.height() * 0.8f);
}

void paintTitleButton(Canvas& c, PaintContext&) {
    tintableBar(c, 4, 3, c.width() - 4, c.height() - 3, 20);
}

// Part 1 is the starry field without borders. Part 0 has its gold rules near the top edge and any
// other part near the bottom edge, each a strong rule at 3 units and a faint one at 9.
void paintSelectFrame(Canvas& c, PaintContext&, int part) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    if (part == 1) {
        c.fillAll(linear(0, 0, rgb(70, 62, 120), 0, h, rgb(40, 44, 90)));
        starField(c, 3, 120, h, 0.4f);
        lotusMotif(c, w / 2, h * 0.55f, 160, withAlpha(palette::kLotus, 0.08f));
        return;
    }
    c.fillAll(linear(0, 0, rgb(36, 34, 70), 0, h, rgb(22, 22, 46)));
    float edge = part == 0 ? 3 : h - 3;
    c.fill(segment(0, edge, w, edge, 1.5f), palette::kGold, all);
    c.fill(segment(0, part == 0 ? 9 : h - 9, w, part == 0 ? 9 : h - 9, 0.6f), withAlpha(palette::kGold, 0.5f),
           all);
}

void paintSelectPlate(Canvas& c, PaintContext&, bool open) {
    if (open) {
        paperPanel(c, 2, 2, c.width() - 2, c.height() - 2, 18);
    } else {
        // The closed plate keeps the size and corners of the open one, so that swapping them moves
        // nothing. Its greys are also used by the unseen help box.
        panel(c, 2, 2, c.width() - 2, c.height() - 2, 18, rgb(150, 146, 160), rgb(118, 114, 130),
              rgb(90, 88, 100), 3);
    }
}

void paintScrollBar(Canvas& c, PaintContext&) {
    c.fill(roundedRect(2, 2, c.width() - 2, c.height() - 2, 4), rgb(255, 255, 255, 0.8f),
           {0, 0, c.width(), c.height()});
}

void paintHelpBox(Canvas& c, PaintContext&, bool seen) {
    if (seen) {
        panel(c, 2, 2, c.width() - 2, c.height() - 2, 12, palette::kPaper, palette::kPaperShade,
              palette::kGold, 2.5f);
    } else {
        panel(c, 2, 2, c.width() - 2, c.height() - 2, 12, rgb(150, 146, 160), rgb(118, 114, 130),
              rgb(90, 88, 100), 2.5f);
    }
}

void paintTitleBack(Canvas& c, PaintContext& ctx) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // Starting at x -40 puts the left rounded corners outside the canvas, so the tab seems to grow
    // out of the screen edge.
    Shape tab = roundedRect(-40, 3, w - 3, h - 3, 28);
    c.fill(tab, linear(0, 0, rgb(96, 92, 150), 0, h, rgb(40, 40, 80)), all);
    // Adding 1.5 moves the gold line inwards: it covers 0.3 to 2.7 units inside the edge and never
    // spills over it.
    c.fill([tab](float x, float y) { return std::abs(tab(x, y) + 1.5f) - 1.2f; },
           withAlpha(palette::kGold, 0.9f), all);
    c.fill(polygon({{18, h / 2}, {34, h / 2 - 12}, {34, h / 2 + 12}}), palette::kWhite, all);
    // Narrow screens leave little room beside the chapter select's tutorial row: the caption fits the tab.
    TextStyle s = captionStyle(24);
    const std::string caption = ctx.say("タイトルへ");
    // The caption is centred 14 right of the middle and at most w - 44 wide, so it stays between x
    // 36 and w - 8, clear of the arrow that ends at 34. The minimum keeps a short caption from
    // growing past 24.
    s.size = std::min(s.size, ctx.text.fitSize(caption, s, w - 44));
    ctx.text.draw(c, caption, s, w / 2 + 14, h / 2);
}

void paintOptionBackground(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    c.fillAll(linear(0, 0, rgb(58, 66, 120), 0, h, rgb(30, 34, 70)));
    starField(c, 9, 100, h * 0.6f, 0.5f);
    Box all{0, 0, w, h};
    for (int k = 0; k < 4; ++k) {
        // Four faint rings with radii 200, 270, 340 and 410.
        c.fill(ringShape(w / 2, h * 0.5f, 200 + static_cast<float>(k) * 70, 0.6f),
               withAlpha(palette::kGold, 0.12f), all);
    }
}

void paintOptionPlate(Canvas& c, PaintContext&) {
    panel(c, 3, 3, c.width() - 3, c.height() - 3, 24, palette::kPaper, palette::kPaperShade, palette::kGold,
          3);
}

void paintOptionIcon(Canvas& c, PaintContext& ctx, OptionIcon icon) {
    // Silhouettes: the scene tints them black, so only the shape counts.
    float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2;
    Box all{0, 0, w, h};
    Rgba k = palette::kWhite;
    // Shared by the icons for a setting that is off; it runs from the bottom left to the top right
    // and is drawn after the symbol.
    auto slash = [&]() { c.fill(segment(18, h - 18, w - 18, 18, 5), k, all); };
    // Draws the speaker body, then one arc for each wave, or a cross when there are none.
    auto speaker = [&](int waves) {
        c.fill(unite(roundedRect(18, cy - 14, 38, cy + 14, 3),
                     polygon({{34, cy - 14}, {60, cy - 32}, {60, cy + 32}, {34, cy + 14}})),
               k, all);
        for (int i = 0; i < waves; ++i) {
            float r = 16 + static_cast<float>(i) * 12;
            // Keeping only x above 62 leaves the right half of each ring, so the waves spread away
            // from the cone. Their radii are 16, 28 and 40.
            c.fill(intersect(ringShape(58, cy, r, 3), [](float x, float) { return 62 - x; }), k, all);
        }
        if (waves == 0) {
            c.fill(unite(segment(70, cy - 14, 94, cy + 14, 4), segment(94, cy - 14, 70, cy + 14, 4)), k, all);
        }
    };
    switch (icon) {
    case OptionIcon::Sound0:
        speaker(0);
        break;
    case OptionIcon::Sound1:
        speaker(1);
        break;
    case OptionIcon::Sound2:
        speaker(2);
        break;
    case OptionIcon::Sound3:
        speaker(3);
        break;
    case OptionIcon::NotifyOn:
    case OptionIcon::NotifyOff:
        c.fill(unite(roundedRect(cx - 26, cy - 28, cx + 26, cy + 22, 22),
                     roundedRect(cx - 34, cy + 12, cx + 34, cy + 24, 5)),
               k, all);
        c.fill(circle(cx, cy + 32, 8), k, all);
        if (icon == OptionIcon::NotifyOff) {
            slash();
        }
        break;
    case OptionIcon::SkipOff:
    case OptionIcon::SkipOn:
        c.fill(unite(polygon({{20, cy - 26}, {52, cy}, {20, cy + 26}}),
                     polygon({{52, cy - 26}, {84, cy}, {52, cy + 26}})),
               k, all);
        c.fill(roundedRect(84, cy - 26, 92, cy + 26, 2), k, all);
        if (icon == OptionIcon::SkipOff) {
            slash();
        }
        break;
    case OptionIcon::AnimeRough:
        c.fill(ringShape(cx, cy - 8, 28, 2), k, all);
        c.fill(segment(cx - 40, cy + 40, cx + 40, cy + 40, 1.5f), k, all);
        c.fill(segment(60, 90, 96, 30, 5), k, all);
        break;
    case OptionIcon::AnimeFinished:
        c.fill(circle(cx, cy - 8, 30), k, all);
        c.fill(roundedRect(cx - 40, cy + 26, cx + 40, cy + 50, 12), k, all);
        break;
    case OptionIcon::Review: {
        std::vector<std::pair<float, float>> star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart, starting straight up, alternate between radius 42 and
            // 18, which gives five points. The centre sits 4 lower because a star with one point
            // up looks too high.
            float a = -1.5708f + static_cast<float>(i) * 0.62832f;
            float r = i % 2 ? 18.0f : 42.0f;
            star.push_back({cx + std::cos(a) * r, cy + 4 + std::sin(a) * r});
        }
        c.fill(polygon(star), k, all);
        break;
    }
    case OptionIcon::Social:
        c.fill(unite(circle(cx - 18, cy - 14, 14), circle(cx + 20, cy - 10, 12)), k, all);
        c.fill(unite(roundedRect(cx - 44, cy + 4, cx + 8, cy + 40, 18),
                     roundedRect(cx, cy + 8, cx + 44, cy + 40, 16)),
               k, all);
        break;
    case OptionIcon::Website:
        c.fill(ringShape(cx, cy, 36, 3), k, all);
        c.fill(ellipse(cx, cy, 14, 36), withAlpha(k, 0.0f), all);
        // The outline of an ellipse 16 by 36, the globe's meridian. Distance is measured in units
        // of the short axis: at the sides the line covers 13.5 to 18.5 from the centre, and at the
        // top and bottom it is 36/16 times thicker.
        c.fill([=](float x,
                   float y) { return std::abs(std::hypot((x - cx) / 16, (y - cy) / 36) * 16 - 16) - 2.5f; },
               k, all);
        c.fill(segment(cx - 36, cy, cx + 36, cy, 2.5f), k, all);
        c.fill(segment(cx - 30, cy - 18, cx + 30, cy - 18, 2), k, all);
        c.fill(segment(cx - 30, cy + 18, cx + 30, cy + 18, 2), k, all);
        break;
    case OptionIcon::Apps:
        for (int i = 0; i < 4; ++i) {
            // The remainder gives the column and the quotient the row. Tiles of 28 at a pitch of
            // 40 leave gaps of 12 and span 34 to each side of the centre.
            float x = cx - 34 + static_cast<float>(i % 2) * 40, y = cy - 34 + static_cast<float>(i / 2) * 40;
            c.fill(roundedRect(x, y, x + 28, y + 28, 7), k, all);
        }
        break;
    case OptionIcon::Hidden: {
        TextStyle s;
        s.face = FontFace::SansBold;
        s.size = 72;
        s.colour = k;
        ctx.text.draw(c, ctx.say("？"), s, cx, cy);
        break;
    }
    case OptionIcon::LanguageJapanese:
    case OptionIcon::LanguageEnglish: {
        // The language names skip say(), so each is shown as written here whatever the current
        // language.
        const std::string name = icon == OptionIcon::LanguageJapanese ? "日本語" : "English";
        TextStyle s;
        s.face = FontFace::SansBold;
        s.size = 34;
        s.colour = k;
        s.size = ctx.text.fitSize(name, s, w - 14);
        ctx.text.draw(c, name, s, cx, cy);
        break;
    }
    }
}

// The dots show marks out of markCount: zero marks gives only rings, and marks equal to or above
// markCount fills them all.
void paintOptionWordIcon(Canvas& c, PaintContext& ctx, const std::string& word, int marks, int markCount) {
    const float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    TextStyle s;
    s.face = FontFace::SansBold;
    s.colour = palette::kWhite;
    const std::string caption = ctx.say(word);
    s.size = std::min(44.0f, ctx.text.fitSize(caption, s, w - 16));
    ctx.text.draw(c, caption, s, w / 2, h * 0.4f);
    // Filled dots for the value, rings for the steps above it.
    const float pitch = 18, radius = 6;
    // Centres the row: three dots land at w / 2 - 18, w / 2 and w / 2 + 18.
    const float left = w / 2 - pitch * static_cast<float>(markCount - 1) / 2;
    for (int i = 0; i < markCount; ++i) {
        const float x = left + pitch * static_cast<float>(i);
        if (i < marks) {
            c.fill(circle(x, h * 0.78f, radius), palette::kWhite, all);
        } else {
            c.fill(ringShape(x, h * 0.78f, radius - 1, 1.5f), palette::kWhite, all);
        }
    }
}

void paintLongBar(Canvas& c, PaintContext&) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 30, palette::kPaper, palette::kPaperShade, rgb(200, 90, 90),
          3);
}

void paintStaffRoll(Canvas& c, PaintContext& ctx, int screen) {
    // Screens count from 1, and the index is not checked, so the caller must pass a number from 1
    // to the size of the staff roll.
    const std::vector<std::string>& lines = ctx.content.staffRoll()[static_cast<size_t>(screen - 1)];
    float lineHeight = 56;
    // Centres the block of lines: with three, they sit at -56, 0 and +56 from the middle.
    float top = c.height() / 2 - lineHeight * static_cast<float>(lines.size() - 1) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its row, since positions follow the index; it also
        // separates the groups.
        if (lines[i].empty()) {
            continue;
        }
        // A heading line is followed by a name line; names are larger.
        bool heading = lines.size() > 1 && (i + 1 < lines.size() && !lines[i + 1].empty()) &&
                       (i == 0 || lines[i - 1].empty());
        // For "A", "B", "", "C", A is a heading and B a name. C follows a blank but has nothing
        // after it, so it counts as a name, as does a line alone on its screen.
        TextStyle s = captionStyle(heading ? 26 : 36);
        s.face = heading ? FontFace::Sans : FontFace::SerifBold;
        if (heading) {
            s.colour = palette::kGold;
        }
        s.size = ctx.text.fitSize(lines[i], s, c.width() - 20);
        ctx.text.draw(c, lines[i], s, c.width() / 2, top + lineHeight * static_cast<float>(i));
    }
}

// Opacity is the square of the closeness to the centre: 1 in the middle, 0.25 halfway and 0 from
// the rim outwards, so the corners of the square stay clear. The centre is taken from the width
// alone, so the canvas must be square.
void paintParticleGlow(Canvas& c, PaintContext&) {
    float r = c.width() / 2;
    c.fillAll([r](float x, float y) {
        float d = std::hypot(x - r, y - r) / r;
        float a = std::max(0.0f, 1.0f - d);
        return Rgba{1, 1, 1, a * a};
    });
}

void paintParticleSpark(Canvas& c, PaintContext&) {
    float r = c.width() / 2;
    c.fillAll([r](float x, float y) {
        float dx = std::abs(x - r) / r, dy = std::abs(y - r) / r;
        float core = std::max(0.0f, 1.0f - std::hypot(dx, dy) * 1.6f);
        // The first term is narrow in x and long in y, the vertical ray; the second is the
        // horizontal one. Halfway up the middle the core gives 0.04 and the ray 0.5 * 0.6, in all
        // 0.34. At the centre the sum is 2.2, so it has to be capped at 1.
        float rays = std::max(0.0f, 1.0f - dx * 6 - dy) + std::max(0.0f, 1.0f - dy * 6 - dx);
        return Rgba{1, 1, 1, std::min(1.0f, core * core + rays * 0.6f)};
    });
}

} // namespace assetgen
