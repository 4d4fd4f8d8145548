/*
 * Paints the pictures of the story scenes: numbered backgrounds, chapter titles, text windows,
 * choice buttons and small icons. A background's number selects its theme, its sky and the seeds
 * of its random parts, so a picture can be painted again from the number alone. The helpers each
 * add one layer, and paintStoryBackground calls them from the sky to the nearest hills. The other
 * painters stand alone and combine panels, lines and text from the context. Random values are
 * drawn in a fixed order, so an extra draw in a helper changes what follows it in that picture.
 */
#include "Audio.h"
#include "Painters.h"

#include <cmath>
#include <cstdio>

namespace assetgen {

namespace {

// The height of a hill line at x, made of a long and a short wave. The generator is seeded again
// on each call, so all points of one hill share the same waves. The weights 0.6 and 0.4 add up to
// 1, which keeps the result within amplitude of base.
float ridge(float x, float base, float amplitude, uint32_t seed) {
    Random r(seed);
    float a1 = r.range(0.004f, 0.009f), a2 = r.range(0.011f, 0.02f), p1 = r.range(0, 6), p2 = r.range(0, 6);
    return base - amplitude * (0.6f * std::sin(x * a1 + p1) + 0.4f * std::sin(x * a2 + p2));
}

// Fills everything below the ridge. The box starts at 1.2 amplitudes above base, higher than the
// ridge can reach: base 400 and amplitude 60 give a ridge between 340 and 460 and a box from 328.
// Raising the wave weights in ridge would need a taller box.
void hills(Canvas& c, float base, float amplitude, Rgba colour, uint32_t seed) {
    c.fill([=](float x, float y) { return ridge(x, base, amplitude, seed) - y; },
           linear(0, base - amplitude, colour, 0, c.height(), mix(colour, palette::kNight, 0.5f)),
           {0, base - amplitude * 1.2f, c.width(), c.height()});
}

struct Sky {
    Rgba top, middle, bottom;
};

Sky skyFor(int variant) {
    switch (variant % 4) {
    case 0:
        return {rgb(96, 140, 196), rgb(178, 204, 226), rgb(244, 228, 200)}; // day
    case 1:
        return {rgb(70, 64, 130), rgb(214, 130, 140), rgb(250, 200, 140)}; // dusk
    case 2:
        return {rgb(18, 22, 54), rgb(40, 48, 96), rgb(80, 86, 130)}; // night
    default:
        return {rgb(120, 160, 190), rgb(230, 214, 190), rgb(250, 236, 210)}; // morning
    }
}

void paintSky(Canvas& c, const Sky& sky) {
    float h = c.height();
    c.fillAll([=](float, float y) {
        float t = y / h;
        // Both gradients reach the middle colour at 0.55 of the height, so they join without a
        // visible step.
        return t < 0.55f ? mix(sky.top, sky.middle, t / 0.55f)
                         : mix(sky.middle, sky.bottom, (t - 0.55f) / 0.45f);
    });
}

void temple(Canvas& c, Rgba colour) {
    // All parts hang from the centre and the ground line, but their sizes are fixed: the roof's
    // tip is 400 units above the ground at any canvas size.
    float cx = c.width() / 2, base = c.height() * 0.78f;
    Box b{0, 0, c.width(), c.height()};
    c.fill(
        polygon(
            {{cx - 230, base - 250}, {cx + 230, base - 250}, {cx + 150, base - 330}, {cx - 150, base - 330}}),
        colour, b);
    c.fill(polygon({{cx - 40, base - 330}, {cx + 40, base - 330}, {cx, base - 400}}), colour, b);
    // Seven columns, 60 apart, from -180 to 180. They run from the roof's lower edge at base - 250
    // down to the ground.
    for (int i = -3; i <= 3; ++i) {
        float x = cx + static_cast<float>(i) * 60;
        c.fill(roundedRect(x - 9, base - 250, x + 9, base, 3), colour, b);
    }
    c.fill(roundedRect(cx - 250, base - 12, cx + 250, base + 10, 4), colour, b);
}

void forest(Canvas& c, Rgba colour, uint32_t seed) {
    Random r(seed);
    Box b{0, 0, c.width(), c.height()};
    for (int i = 0; i < 16; ++i) {
        float x = r.range(0, c.width()), h = r.range(180, 360), base = c.height() * r.range(0.72f, 0.82f);
        // The trunk ends at half the tree's height and the crown starts at 0.35 of it, so they
        // overlap. With h = 200 the trunk is 100 high and the crown spans 70 to 210 above the
        // ground.
        c.fill(roundedRect(x - 6, base - h * 0.5f, x + 6, base, 2), colour, b);
        c.fill(ellipse(x, base - h * 0.7f, h * 0.22f, h * 0.35f), withAlpha(colour, 0.92f), b);
    }
}

void village(Canvas& c, Rgba colour, uint32_t seed) {
    Random r(seed);
    Box b{0, 0, c.width(), c.height()};
    // Starts left of the canvas so that the first house is cut by the edge and the row seems to go
    // on.
    float x = -20;
    while (x < c.width()) {
        float w = r.range(80, 140), h = r.range(90, 170), base = c.height() * 0.8f;
        c.fill(roundedRect(x, base - h, x + w, base, 2), colour, b);
        // The roof juts out 10 units on both sides while the gap between houses can be as small as
        // 6, so neighbouring roofs may overlap.
        c.fill(polygon({{x - 10, base - h}, {x + w + 10, base - h}, {x + w / 2, base - h - w * 0.45f}}),
               colour, b);
        c.fill(roundedRect(x + w * 0.35f, base - h * 0.6f, x + w * 0.6f, base - h * 0.35f, 2),
               rgb(255, 214, 140, 0.8f), b);
        // Moves on by at least 86 units, the narrowest house plus the smallest gap, so the loop
        // always ends.
        x += w + r.range(6, 30);
    }
}

void river(Canvas& c, Sky sky) {
    float top = c.height() * 0.66f;
    c.fill([=](float, float y) { return top - y; },
           linear(0, top, mix(sky.middle, palette::kTeal, 0.5f), 0, c.height(),
                  mix(palette::kIndigo, palette::kTeal, 0.3f)),
           {0, top, c.width(), c.height()});
    // A fixed seed: every river has the same ripples on a canvas of the same size, whatever the
    // background's number.
    Random r(91);
    for (int i = 0; i < 40; ++i) {
        float x = r.range(0, c.width()), y = r.range(top + 10, c.height());
        float w = r.range(20, 70);
        // The ripple's own small box saves testing the whole canvas for each of the 40 lines; 3
        // units above and below leave room for its thickness.
        c.fill(segment(x, y, x + w, y, 1.2f), rgb(255, 255, 255, 0.25f), boundsOf(x, y - 3, x + w, y + 3));
    }
}

void room(Canvas& c, int variant) {
    Rgba wall = variant % 2 ? rgb(196, 170, 134) : rgb(170, 150, 128);
    // The wall covers the whole canvas, and the floor is then laid over its lower part.
    c.fillAll(linear(0, 0, mix(wall, palette::kWhite, 0.2f), 0, c.height(), mix(wall, palette::kInk, 0.5f)));
    Box b{0, 0, c.width(), c.height()};
    float floorY = c.height() * 0.72f;
    c.fill([=](float, float y) { return floorY - y; },
           linear(0, floorY, rgb(120, 92, 70), 0, c.height(), rgb(70, 52, 42)), b);
    // The window's place follows the canvas, but its size stays 200 by 230. The pane is inset by
    // 10 on each side and the bar at 96 to 104 splits it in the middle.
    float wx = c.width() * 0.58f, wy = c.height() * 0.18f;
    c.fill(roundedRect(wx, wy, wx + 200, wy + 230, 6), rgb(74, 58, 48), b);
    c.fill(roundedRect(wx + 10, wy + 10, wx + 190, wy + 220, 4),
           linear(0, wy, rgb(150, 190, 220), 0, wy + 220, rgb(250, 226, 190)), b);
    c.fill(roundedRect(wx + 96, wy + 10, wx + 104, wy + 220, 1), rgb(74, 58, 48), b);
    // Comes after the pane and frame so that the light spills over them into the room, and before
    // the furniture so that this stays unlit.
    c.glow(roundedRect(wx + 10, wy + 10, wx + 190, wy + 220, 4), rgb(255, 240, 200, 0.25f), 120, b);
    // Crosses the floor line, 60 units above it and 10 below, which makes it look as if it stands
    // on the floor.
    c.fill(roundedRect(c.width() * 0.12f, floorY - 60, c.width() * 0.42f, floorY + 10, 6), rgb(96, 70, 52),
           b);
}

void market(Canvas& c, uint32_t seed) {
    Random r(seed);
    Box b{0, 0, c.width(), c.height()};
    float base = c.height() * 0.8f;
    for (int i = 0; i < 6; ++i) {
        // Stalls are 130 wide and 140 apart, and each may shift by 10 either way, so the gap
        // between two varies and they can even overlap a little.
        float x = static_cast<float>(i) * 140 - 20 + r.range(-10, 10);
        Rgba cloth = i % 2 ? palette::kSaffron : palette::kLotus;
        c.fill(polygon({{x, base - 150}, {x + 130, base - 150}, {x + 65, base - 220}}),
               withAlpha(cloth, 0.9f), b);
        c.fill(roundedRect(x + 10, base - 150, x + 120, base, 3), rgb(110, 80, 60), b);
        // Painted after the stall's body, as it lies across it like a counter and juts out 5 units
        // on both sides.
        c.fill(roundedRect(x + 5, base - 70, x + 125, base - 55, 3), withAlpha(cloth, 0.9f), b);
    }
}

} // namespace

void paintStoryBackground(Canvas& c, PaintContext& ctx, int number) {
    // The remainder picks the scenery and the quotient shifts the sky, so adding 8 keeps the
    // scenery and moves the sky one step. Number 13 has theme 5, a village, and sky 1 + 5 = 6,
    // which skyFor reduces to 2, night.
    int theme = number % 8;
    Sky sky = skyFor(number / 8 + (theme == 6 ? 2 : theme));
    Box all{0, 0, c.width(), c.height()};
    // Tested before the theme, because 0 would otherwise count as theme 0 and get a sky with
    // hills.
    if (number == 0) {
        c.fillAll(linear(0, 0, rgb(30, 30, 44), 0, c.height(), rgb(8, 8, 14)));
    } else if (theme == 3) {
        room(c, number);
    } else {
        paintSky(c, sky);
        // Decides by the sky's colour and not by its variant, so changing the top colours in
        // skyFor can change which backgrounds get stars and the small moon.
        if (sky.top.b < 0.3f) {
            starField(c, 100u + static_cast<uint32_t>(number), 120, c.height() * 0.5f, 0.9f);
            c.glow(circle(c.width() * 0.7f, c.height() * 0.16f, 26), rgb(255, 246, 220, 0.9f), 50, all);
        } else {
            c.glow(circle(c.width() * 0.3f, c.height() * 0.2f, 34), rgb(255, 250, 230, 0.7f), 110, all);
        }
        // Two ridges behind the scenery and one in front, each lower and flatter than the one
        // before. The seed offsets 7, 17 and 27 give the three different outlines.
        hills(c, c.height() * 0.5f, 60, mix(sky.top, palette::kViolet, 0.4f),
              7u + static_cast<uint32_t>(number));
        hills(c, c.height() * 0.64f, 40, mix(sky.top, palette::kIndigo, 0.6f),
              17u + static_cast<uint32_t>(number));
        Rgba silhouette = mix(palette::kNight, sky.top, 0.25f);
        switch (theme) {
        case 1:
            temple(c, silhouette);
            break;
        case 2:
            forest(c, silhouette, static_cast<uint32_t>(number));
            break;
        case 4:
            // The water comes first, so that the trees, rooted between 0.72 and 0.82 of the
            // height, stand in front of it.
            river(c, sky);
            forest(c, withAlpha(silhouette, 0.8f), 3u + static_cast<uint32_t>(number));
            break;
        case 5:
            village(c, silhouette, static_cast<uint32_t>(number));
            break;
        case 6:
            temple(c, silhouette);
            break;
        case 7:
            market(c, static_cast<uint32_t>(number));
            break;
        // Theme 0 ends up here, as with numbers 8 and 16: open hills with no building or trees.
        default:
            break;
        }
        hills(c, c.height() * 0.86f, 16, mix(palette::kNight, sky.bottom, 0.2f),
              27u + static_cast<uint32_t>(number));
    }
    // A discreet number so testers can tell which background a page asked for; placed where
    // both the 9:16 and the 3:4 crops still show it, above the text window.
    char label[32];
    // The longest int takes 11 characters, so with the prefix and the closing zero the label needs
    // at most 15 of the 32.
    std::snprintf(label, sizeof label, "bg %d", number);
    TextStyle s = captionStyle(16);
    s.colour = rgb(255, 255, 255, 0.55f);
    s.shadow = 0;
    s.outline = 1;
    s.outlineColour = rgb(0, 0, 0, 0.35f);
    ctx.text.draw(c, label, s, c.width() - 190, 200);
}

void paintChapterTitleBg(Canvas& c, PaintContext&) {
    c.fillAll(
        radial(c.width() / 2, c.height() * 0.45f, c.height() * 0.7f, rgb(60, 56, 110), palette::kNight));
    // Uses the full height as its limit, so stars reach the bottom edge but are dimmer there. The
    // rings and the flower are painted over them.
    starField(c, 11, 160, c.height(), 0.6f);
    Box all{0, 0, c.width(), c.height()};
    c.fill(ringShape(c.width() / 2, c.height() * 0.43f, 250, 1.2f), withAlpha(palette::kGold, 0.45f), all);
    c.fill(ringShape(c.width() / 2, c.height() * 0.43f, 262, 0.6f), withAlpha(palette::kGold, 0.3f), all);
    lotusMotif(c, c.width() / 2, c.height() * 0.72f, 70, withAlpha(palette::kLotus, 0.35f));
}

void paintChapterTitle(Canvas& c, PaintContext& ctx, int chapter) {
    // Chapters index the list directly from 0, so the number must be within the content's titles.
    const ChapterTitle& t = ctx.content.chapterTitles()[static_cast<size_t>(chapter)];
    TextStyle title = captionStyle(56);
    title.face = FontFace::SerifBold;
    title.colour = palette::kGold;
    title.size = ctx.text.fitSize(t.title, title, c.width() - 20);
    ctx.text.draw(c, t.title, title, c.width() / 2, 70);
    c.fill(segment(80, 128, c.width() - 80, 128, 1.0f), withAlpha(palette::kGold, 0.7f),
           {0, 120, c.width(), 136});
    TextStyle sub = captionStyle(34);
    sub.face = FontFace::Serif;
    // Fitted on its own, so a long title does not shrink the subtitle or the other way round.
    sub.size = ctx.text.fitSize(t.subtitle, sub, c.width() - 20);
    ctx.text.draw(c, t.subtitle, sub, c.width() / 2, 170);
}

void paintChapterStartAdvise(Canvas& c, PaintContext& ctx) {
    ctx.text.draw(c, ctx.say("画面をタップしてください"), captionStyle(28), c.width() / 2, c.height() / 2);
}

void paintBarBase(Canvas& c, PaintContext&) {
    c.fillAll(linear(0, 0, rgb(54, 52, 96), 0, c.height(), rgb(20, 22, 44)));
    Box all{0, 0, c.width(), c.height()};
    c.fill(segment(0, 2, c.width(), 2, 1.2f), withAlpha(palette::kGold, 0.8f), all);
    c.fill(segment(0, 7, c.width(), 7, 0.5f), withAlpha(palette::kGold, 0.4f), all);
}

void paintNextIndicator(Canvas& c, PaintContext&, bool lit) {
    float cx = c.width() / 2, cy = c.height() / 2;
    // Both states use the same triangle, so switching between them changes the light but not the
    // position.
    Shape tri = polygon({{cx - 20, cy - 10}, {cx + 20, cy - 10}, {cx, cy + 14}});
    Box all{0, 0, c.width(), c.height()};
    if (lit) {
        c.glow(tri, withAlpha(palette::kGold, 0.8f), 12, all);
        c.fill(tri, linear(0, cy - 10, rgb(255, 240, 190), 0, cy + 14, palette::kGold), all);
    } else {
        c.fill(tri, rgb(120, 120, 150, 0.7f), all);
    }
}

void paintMenuTab(Canvas& c, PaintContext&) {
    // Flat at the left (the screen edge), rounded at the right.
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The left corners curve between x = -40 and -10, outside the canvas, which leaves a straight
    // edge at x = 0.
    Shape tab = roundedRect(-40, 4, w - 2, h - 4, 30);
    c.fill(tab, linear(0, 0, rgb(96, 92, 150), 0, h, rgb(40, 40, 80)), all);
    c.fill([tab](float x, float y) { return std::abs(tab(x, y) + 1.5f) - 1.2f; },
           withAlpha(palette::kGold, 0.9f), all);
}

void paintMenuIcon(Canvas& c, PaintContext&) {
    // The coordinates here are fixed and centred on (24, 24), as in paintLogIcon and paintCross,
    // so the three icons suit a canvas of 48 by 48 and do not grow with a larger one.
    Box all{0, 0, c.width(), c.height()};
    for (int i = 0; i < 3; ++i) {
        float y = 14 + static_cast<float>(i) * 10;
        c.fill(segment(10, y, 38, y, 2.6f), palette::kWhite, all);
    }
}

void paintLogIcon(Canvas& c, PaintContext&) {
    Box all{0, 0, c.width(), c.height()};
    c.fill(roundedRect(10, 6, 38, 42, 4), withAlpha(palette::kWhite, 0.95f), all);
    for (int i = 0; i < 3; ++i) {
        float y = 16 + static_cast<float>(i) * 8;
        c.fill(segment(16, y, 32, y, 1.4f), palette::kIndigo, all);
    }
}

void paintCross(Canvas& c, PaintContext&) {
    Box all{0, 0, c.width(), c.height()};
    c.fill(unite(segment(12, 12, 36, 36, 3), segment(36, 12, 12, 36, 3)), palette::kWhite, all);
}

void paintAdBand(Canvas& c, PaintContext& ctx) {
    c.fillAll(linear(0, 0, rgb(40, 40, 50), 0, c.height(), rgb(24, 24, 30)));
    TextStyle s = captionStyle(18);
    s.colour = rgb(200, 200, 210);
    ctx.text.draw(c, ctx.say("広告"), s, c.width() / 2, c.height() / 2);
}

void paintTalkWindow(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    c.fill(roundedRect(0, 0, w, h, 18), linear(0, 0, rgb(30, 34, 70, 0.86f), 0, h, rgb(16, 18, 40, 0.9f)),
           all);
    Shape edge = roundedRect(4, 4, w - 4, h - 4, 15);
    c.fill([edge](float x, float y) { return std::abs(edge(x, y)) - 1.0f; }, withAlpha(palette::kGold, 0.85f),
           all);
    // The second, fainter line lies 6 units inside the first. Its smaller radius lets the two
    // curves run side by side at the corners.
    Shape inner = roundedRect(10, 10, w - 10, h - 10, 10);
    c.fill([inner](float x, float y) { return std::abs(inner(x, y)) - 0.5f; },
           withAlpha(palette::kGold, 0.35f), all);
}

void paintSpeakerWindow(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    c.fill(roundedRect(0, 0, w, h, 12), linear(0, 0, rgb(92, 78, 140, 0.95f), 0, h, rgb(44, 48, 92, 0.95f)),
           all);
    Shape edge = roundedRect(3, 3, w - 3, h - 3, 10);
    c.fill([edge](float x, float y) { return std::abs(edge(x, y)) - 0.9f; }, withAlpha(palette::kGold, 0.9f),
           all);
}

void paintSpeakerNames(Canvas& c, PaintContext& ctx) {
    // One strip for each of seven speakers, in the order of the content's list, which must hold at
    // least seven names.
    float strip = c.height() / 7;
    TextStyle s;
    s.face = FontFace::SansBold;
    s.colour = palette::kWhite;
    for (int i = 0; i < 7; ++i) {
        const std::string& name = ctx.content.speakers()[static_cast<size_t>(i)];
        TextStyle fit = s;
        // The fit is measured with a style of the same face at size 24, because s is given no size
        // of its own here.
        fit.size = ctx.text.fitSize(name, TextStyle{s.face, 24}, c.width() - 24);
        ctx.text.draw(c, name, fit, c.width() / 2, strip * (static_cast<float>(i) + 0.5f));
    }
}

void paintWhiteChip(Canvas& c, PaintContext&) {
    c.fillAll(solid(palette::kWhite));
}

void paintChoiceButton(Canvas& c, PaintContext&, bool yes) {
    float w = c.width(), h = c.height();
    Rgba top = yes ? rgb(250, 214, 150) : rgb(180, 200, 240);
    Rgba bottom = yes ? rgb(226, 150, 80) : rgb(110, 130, 196);
    Box all{0, 0, w, h};
    // The shadow ends 6 units below the button, so only its lower edge shows once the panel covers
    // the rest.
    c.fill(roundedRect(4, 8, w - 4, h - 2, 24), rgb(0, 0, 0, 0.35f), all, 6);
    panel(c, 4, 4, w - 4, h - 8, 22, top, bottom, withAlpha(palette::kWhite, 0.9f), 3);
}

void paintChoiceMessage(Canvas& c, PaintContext& ctx, int chapter) {
    ChoiceTexts t = ctx.content.choice(chapter);
    TextStyle s = inkStyle(30);
    s.face = FontFace::SansBold;
    s.colour = palette::kNight;
    float half = c.height() / 2;
    // These point into the local t, so they stay valid only until this function returns.
    const std::string* texts[2] = {&t.yes, &t.no};
    for (int i = 0; i < 2; ++i) {
        TextStyle fit = s;
        fit.size = ctx.text.fitSize(*texts[i], s, c.width() - 16);
        // The yes text is centred in the upper half and the no text in the lower, at a quarter and
        // three quarters of the height.
        ctx.text.draw(c, *texts[i], fit, c.width() / 2, half * (static_cast<float>(i) + 0.5f));
    }
}

void paintTutorialInfo(Canvas& c, PaintContext& ctx) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The pointer starts 2 units inside the bubble and is joined to it as one shape. Two separate
    // fills of this translucent colour would show a darker patch where they overlap.
    c.fill(unite(roundedRect(4, 4, w - 4, h - 20, 20),
                 polygon({{w / 2 - 16, h - 22}, {w / 2 + 16, h - 22}, {w / 2, h - 2}})),
           rgb(255, 250, 235, 0.96f), all);
    c.fill(roundedRect(4, 4, w - 4, h - 20, 20), withAlpha(palette::kGold, 0.0f), all);
    TextStyle s = inkStyle(26);
    s.face = FontFace::SansBold;
    // The middle of the bubble without its pointer: it spans 4 to h - 20, whose centre equals (h -
    // 20) / 2 + 2.
    ctx.text.draw(c, ctx.say("はじめての操作です！"), s, w / 2, (h - 20) / 2 + 2);
}

void paintTutorialTap(Canvas& c, PaintContext& ctx) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 28, rgb(255, 230, 160), palette::kSaffron, palette::kWhite,
          3);
    ctx.text.draw(c, ctx.say("遊び方を見る"), captionStyle(26), c.width() / 2, c.height() / 2);
}

} // namespace assetgen
