/*
 * Draws the characters and the seated player from geometric shapes. A picture number splits into a
 * character (last digit) and a face (the rest); the content's note turns the face into an
 * expression, and a branch for the character queues shapes in a Figure, which paints them either
 * finished or as a pencil sketch. Queuing order is stacking order for parts, while lines land on
 * top of all of them. Heights are mostly fixed numbers and x positions hang from the canvas
 * centre, so a canvas of another height crops or strands the figure. The player skips Figure and
 * fills the canvas directly.
 */
#include "Painters.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

namespace {

// The order matters: a face missing from the note is cast from face % 5, which reaches Calm to
// Surprised. Sly and Back come only from words in the note, so a new value belongs after
// Surprised.
enum class Expression { Calm, Smile, Stern, Sad, Surprised, Sly, Back };

// The content's note lists the faces as "表情 0穏やか 1笑顔 ..."; the word after each number
// picks the expression drawn for that face.
Expression expressionFor(const std::string& note, int face) {
    std::string key = std::to_string(face);
    size_t at = note.find("表情");
    size_t pos = std::string::npos;
    // The search starts at the heading when there is one, so that digits earlier in the note are
    // not taken for faces. A digit right after the key rejects the match: face 1 does not stop at
    // "10".
    for (size_t i = at == std::string::npos ? 0 : at; i + key.size() <= note.size(); ++i) {
        if (note.compare(i, key.size(), key) == 0 &&
            (i + key.size() >= note.size() ||
             !std::isdigit(static_cast<unsigned char>(note[i + key.size()])))) {
            pos = i + key.size();
            break;
        }
    }
    // A face the note does not list still gets a fixed expression: face 6 gives 6 % 5 = 1, Smile.
    if (pos == std::string::npos) {
        return face == 0 ? Expression::Calm : static_cast<Expression>(face % 5);
    }
    // The word runs to the next space. For face 1 in "表情 0穏やか 1笑顔" it is "笑顔", which gives Smile.
    // With no space left, the length is huge and substr cuts it at the end of the note.
    std::string word = note.substr(pos, note.find(' ', pos) - pos);
    auto has = [&](const char* w) { return word.find(w) != std::string::npos; };
    // The first match wins, so a word that mentions the back gives Back even if it also names a
    // mood. Words that match nothing, such as "穏やか", end as Calm.
    if (has("背"))
        return Expression::Back;
    if (has("笑") || has("微笑") || has("穏やかに伏せる"))
        return Expression::Smile;
    if (has("驚"))
        return Expression::Surprised;
    if (has("怒") || has("厳") || has("唸") || has("牙"))
        return Expression::Stern;
    if (has("寂") || has("涙") || has("苦"))
        return Expression::Sad;
    if (has("誘") || has("嘲"))
        return Expression::Sly;
    return Expression::Calm;
}

// A shape is a function of x and y that is negative inside, zero on the edge and positive outside;
// the outlines in render() depend on this.
struct Part {
    Shape shape;
    Rgba colour;
};

// Draws parts as a finished (coloured, shaded, inked) or rough (pencil lines, light wash) picture.
class Figure {
public:
    // The canvas is held by reference and must outlive the figure. Nothing is painted until
    // render().
    Figure(Canvas& c, bool finished) : m_Canvas(c), m_Finished(finished) {}

    // Parts get shading and an outline of their own, and hide what was added before them. Lines
    // are flat details such as eyes and brows, and may be queued before the part they lie on.
    void add(Shape s, Rgba colour) { m_Parts.push_back({std::move(s), colour}); }
    void line(Shape s, Rgba colour) { m_Lines.push_back({std::move(s), colour}); }

    // Paints and then empties both queues. Effects that work on pixels, such as a blur or a fade,
    // must come after this call or they find nothing to change.
    void render() {
        Box all{0, 0, m_Canvas.width(), m_Canvas.height()};
        Rgba pencil = rgb(84, 66, 58, 0.9f);
        for (const Part& p : m_Parts) {
            if (m_Finished) {
                Rgba light = mix(p.colour, palette::kWhite, 0.18f);
                Rgba dark = mix(p.colour, palette::kNight, 0.3f);
                // The gradient spans the canvas, not the part, so all parts darken together
                // towards the bottom and a small part shows only a slice of it.
                m_Canvas.fill(p.shape, linear(0, 0, light, 0, m_Canvas.height(), dark), all);
                Shape s = p.shape;
                // The absolute distance to the edge minus 1.1 is negative in a band 2.2 wide
                // around the edge, which makes the ink line. It is drawn with its part, so later
                // parts can cover it.
                m_Canvas.fill([s](float x, float y) { return std::abs(s(x, y)) - 1.1f; },
                              rgb(40, 30, 40, 0.85f), all);
            } else {
                Rgba grey = mix(p.colour, rgb(230, 220, 200), 0.6f);
                m_Canvas.fill(p.shape, withAlpha(grey, 0.35f * p.colour.a), all);
                Shape s = p.shape;
                // Two strokes miss the true edge in opposite directions, this one 1.5 to the left
                // and 1 down, the fainter one 1 to the right and 1.2 up, which looks like a line
                // drawn twice by hand.
                m_Canvas.fill([s](float x, float y) { return std::abs(s(x + 1.5f, y - 1.0f)) - 0.9f; },
                              pencil, all);
                m_Canvas.fill([s](float x, float y) { return std::abs(s(x - 1.0f, y + 1.2f)) - 0.5f; },
                              withAlpha(pencil, 0.5f), all);
            }
        }
        for (const Part& p : m_Lines) {
            // A sketch drops the colour of a line and keeps just its alpha, so red eyes and white
            // brows all turn into pencil.
            m_Canvas.fill(p.shape, m_Finished ? p.colour : withAlpha(pencil, p.colour.a), all);
        }
        m_Parts.clear();
        m_Lines.clear();
    }

private:
    Canvas& m_Canvas;
    bool m_Finished;
    std::vector<Part> m_Parts;
    std::vector<Part> m_Lines;
};

// Spacing follows the head radius but the features keep a fixed size. For r = 62 the eyes sit
// about 23.6 to each side and 3.1 above the centre, and the mouth 26 below it. Everything is
// queued as lines, so it shows even if the head or a fringe is added later. Back adds nothing.
void faceFeatures(Figure& f, float cx, float cy, float r, Expression e, Rgba eyeColour) {
    Rgba ink = rgb(40, 28, 30);
    float ex = r * 0.38f, ey = cy - r * 0.05f;
    for (int side = -1; side <= 1; side += 2) {
        float x = cx + static_cast<float>(side) * ex;
        switch (e) {
        case Expression::Smile:
            // Keeping the ring only above ey + 4 leaves an upward arch, an eye closed by smiling.
            f.line(intersect(ringShape(x, ey + 6, 10, 1.8f), [ey](float, float y) { return y - (ey + 4); }),
                   ink);
            break;
        case Expression::Sly:
            f.line(segment(x - 10, ey, x + 10, ey - 1, 2.2f), ink);
            f.line(circle(x, ey + 3, 3.5f), eyeColour);
            break;
        case Expression::Surprised:
            f.line(ringShape(x, ey, 8, 1.6f), ink);
            f.line(circle(x, ey, 3.5f), eyeColour);
            break;
        case Expression::Back:
            break;
        default:
            f.line(ellipse(x, ey, 5.5f, 7.5f), eyeColour);
            break;
        }
        // Brows: raised when surprised, angled down to the centre when stern, up when sad.
        float tilt = e == Expression::Stern ? 6.0f : e == Expression::Sad ? -6.0f : 0.0f;
        float lift = e == Expression::Surprised ? 10.0f : 0.0f;
        if (e != Expression::Back) {
            f.line(segment(x - 12,
                           ey - 18 - lift - tilt * static_cast<float>(side) * -0.0f +
                               (side < 0 ? -tilt : tilt) * 0.0f,
                           x + 12, ey - 18 - lift, 2.0f),
                   ink);
            if (tilt != 0.0f) {
                // The inner end is the one nearer the nose: x + 12 for the left eye, x - 12 for
                // the right. Stern puts it at ey - 12 and the outer end at ey - 24; Sad swaps the
                // two heights.
                float inner = x - static_cast<float>(side) * 12;
                f.line(
                    segment(inner, ey - 18 + tilt, x + static_cast<float>(side) * 12, ey - 18 - tilt, 2.2f),
                    ink);
            }
        }
    }
    float my = cy + r * 0.42f;
    switch (e) {
    case Expression::Smile:
    case Expression::Sly:
        // The lower part of a ring, from my - 4 down to about my + 4, curves up at the ends. Sad
        // below uses the top of a ring instead, so its ends point down.
        f.line(intersect(ringShape(cx, my - 10, 14, 1.8f), [my](float, float y) { return (my - 4) - y; }),
               ink);
        break;
    case Expression::Stern:
        f.line(segment(cx - 14, my + 2, cx + 14, my - 2, 2.0f), ink);
        break;
    case Expression::Sad:
        f.line(intersect(ringShape(cx, my + 12, 14, 1.8f), [my](float, float y) { return y - (my + 6); }),
               ink);
        f.line(ellipse(cx + ex + 2, ey + 20, 3, 6), rgb(140, 200, 255, 0.9f));
        break;
    case Expression::Surprised:
        f.line(ellipse(cx, my, 7, 9), ink);
        break;
    case Expression::Back:
        break;
    case Expression::Calm:
        f.line(segment(cx - 10, my, cx + 10, my, 1.6f), ink);
        break;
    }
}

// Measures and colours for human(), which reads neither the hair colour nor draws a head; callers
// use these fields for that themselves.
struct Look {
    float headY, headR, shoulderY, shoulderW;
    Rgba skin, robe, hair;
};

// Adds robe and neck only. Hair that falls behind the body must be added before this call, and the
// head after it so that it covers the top of the neck.
void human(Figure& f, const Look& l, float w, float h) {
    float cx = w / 2;
    // The robe runs 40 below the canvas, which cuts off most of its lower rounded corners.
    f.add(roundedRect(cx - l.shoulderW, l.shoulderY, cx + l.shoulderW, h + 40, l.shoulderW * 0.5f), l.robe);
    f.add(roundedRect(cx - l.headR * 0.35f, l.headY + l.headR * 0.6f, cx + l.headR * 0.35f, l.shoulderY + 20,
                      8),
          l.skin);
    (void)h;
}

// A character missing from the content has an empty note, so its expression comes from the face
// number alone. Most branches leave rendering to the end of the function; those that change pixels
// afterwards render early and return.
void drawCharacter(Canvas& c, PaintContext& ctx, int chara, int face, bool finished) {
    float w = c.width(), h = c.height(), cx = w / 2;
    auto it = ctx.content.characters().find(chara);
    std::string note = it == ctx.content.characters().end() ? "" : it->second.note;
    Expression e = expressionFor(note, face);
    Figure f(c, finished);
    Rgba skin = rgb(236, 200, 170), dark = rgb(40, 30, 40);
    switch (chara) {
    case 1: { // small old monk: bald, white brows and beard, brown robe, staff
        Look l{330, 62, 420, 130, skin, rgb(132, 84, 52), dark};
        f.add(segment(cx + 170, 250, cx + 170, h, 6), rgb(120, 90, 60));
        f.add(ringShape(cx + 170, 236, 16, 3), rgb(200, 170, 90));
        human(f, l, w, h);
        f.add(polygon({{cx - 120, 440}, {cx + 20, 420}, {cx + 140, h}, {cx - 10, h}}), rgb(196, 120, 50));
        f.add(circle(cx, l.headY, l.headR), skin);
        f.add(polygon({{cx - 36, l.headY + 30},
                       {cx + 36, l.headY + 30},
                       {cx + 10, l.headY + 170},
                       {cx - 10, l.headY + 170}}),
              rgb(236, 236, 236));
        faceFeatures(f, cx, l.headY, l.headR, e, dark);
        // The white brows are queued after the face so that they lie over its dark ones.
        f.line(segment(cx - 40, l.headY - 22, cx - 12, l.headY - 18, 4), rgb(250, 250, 250));
        f.line(segment(cx + 12, l.headY - 18, cx + 40, l.headY - 22, 4), rgb(250, 250, 250));
        break;
    }
    case 2: { // dancer: long black hair with a flower, crimson garment, gold ornaments
        Look l{230, 66, 330, 120, skin, rgb(196, 30, 60), rgb(30, 24, 34)};
        f.add(roundedRect(cx - 92, l.headY - 60, cx + 92, 560, 70), l.hair);
        human(f, l, w, h);
        f.add(ringShape(cx, 350, 46, 3), rgb(240, 196, 90));
        f.add(circle(cx, l.headY, l.headR), skin);
        // The fringe goes over the head and ends at y 210. The brows, near y 209, still show
        // because lines are painted last.
        f.add(roundedRect(cx - 74, l.headY - 76, cx + 74, l.headY - 20, 30), l.hair);
        for (int k = 0; k < 5; ++k) {
            // 1.2566 radians is 72 degrees, so five petals close the circle.
            float a = static_cast<float>(k) * 1.2566f;
            f.add(circle(cx + 62 + std::cos(a) * 12, l.headY - 46 + std::sin(a) * 12, 9), rgb(250, 150, 190));
        }
        faceFeatures(f, cx, l.headY, l.headR, e, rgb(60, 30, 40));
        break;
    }
    case 3: { // tall young monk, orange robe, arms crossed
        Look l{170, 62, 270, 128, skin, rgb(232, 128, 40), dark};
        human(f, l, w, h);
        f.add(roundedRect(cx - 140, 430, cx + 140, 490, 28), mix(rgb(232, 128, 40), rgb(180, 80, 20), 0.5f));
        f.add(circle(cx, l.headY, l.headR), skin);
        faceFeatures(f, cx, l.headY, l.headR, e, dark);
        break;
    }
    case 4: { // woman from Japan: shoulder-length hair, white shirt, backpack straps
        Look l{240, 64, 340, 118, skin, rgb(246, 246, 240), rgb(70, 50, 40)};
        f.add(roundedRect(cx - 84, l.headY - 70, cx + 84, l.headY + 80, 50), l.hair);
        human(f, l, w, h);
        f.add(polygon({{cx - 34, 340}, {cx, 390}, {cx + 34, 340}}), rgb(220, 220, 210));
        f.add(segment(cx - 80, 360, cx - 96, h, 7), rgb(110, 130, 90));
        f.add(segment(cx + 80, 360, cx + 96, h, 7), rgb(110, 130, 90));
        f.add(circle(cx, l.headY, l.headR), skin);
        f.add(roundedRect(cx - 70, l.headY - 74, cx + 70, l.headY - 24, 30), l.hair);
        faceFeatures(f, cx, l.headY, l.headR, e, dark);
        break;
    }
    case 5: { // Mara: a floating demon wrapped in purple-black smoke, red eyes, horn ornaments
        Rgba smoke = rgb(70, 30, 80);
        f.add(polygon({{cx - 150, 260}, {cx + 150, 260}, {cx + 210, h}, {cx - 210, h}}),
              withAlpha(smoke, 0.9f));
        f.add(roundedRect(cx - 80, 90, cx + 80, 330, 60), rgb(40, 16, 46));
        f.add(polygon({{cx - 50, 110}, {cx - 100, 30}, {cx - 40, 80}}), rgb(120, 20, 40));
        f.add(polygon({{cx + 50, 110}, {cx + 100, 30}, {cx + 40, 80}}), rgb(120, 20, 40));
        f.add(circle(cx, 170, 60), rgb(214, 180, 200));
        faceFeatures(f, cx, 170, 60, e, rgb(230, 20, 40));
        f.render();
        // The hem dissolves into smoke.
        for (int py = 0; py < c.pixelHeight(); ++py) {
            float y = (static_cast<float>(py) + 0.5f) / c.scale();
            // Alpha falls from full at 200 units above the bottom to zero at the bottom edge; 100
            // units up, half remains. The loop runs over pixels, so the row is first converted to
            // canvas units with the scale.
            float keep = std::clamp((h - y) / 200.0f, 0.0f, 1.0f);
            for (int px = 0; px < c.pixelWidth(); ++px) {
                c.pixel(px, py).a *= keep;
            }
        }
        c.glow(circle(cx, 170, 70), rgb(180, 20, 60, 0.25f), 60, {0, 0, w, h});
        return;
    }
    case 6: { // mother, a faded memory: blue sari-like drape over the head, an old bag
        Rgba sari = rgb(120, 150, 196);
        Look l{250, 62, 350, 120, skin, sari, rgb(50, 40, 40)};
        f.add(roundedRect(cx - 90, l.headY - 86, cx + 90, 520, 70), mix(sari, palette::kWhite, 0.15f));
        human(f, l, w, h);
        f.add(segment(cx + 110, 360, cx + 150, 600, 5), rgb(140, 110, 80));
        f.add(roundedRect(cx + 120, 560, cx + 200, 640, 12), rgb(150, 120, 90));
        if (e != Expression::Back) {
            f.add(circle(cx, l.headY, l.headR), skin);
            faceFeatures(f, cx, l.headY, l.headR, e, dark);
        } else {
            // Seen from behind, the head takes the colour of the drape and so merges with it.
            f.add(circle(cx, l.headY, l.headR), mix(sari, palette::kWhite, 0.15f));
        }
        f.render();
        c.blur(3.0f);
        return;
    }
    case 7: { // chained tiger: growling, or lying down calmly
        // The tiger has two poses and its own eyes and mouth: Smile and Calm lie down, every other
        // expression growls. All its parts hang from hy, so the pose moves the whole body.
        bool lying = e == Expression::Smile || e == Expression::Calm;
        float hy = lying ? 330 : 220;
        Rgba fur = rgb(226, 140, 50);
        f.add(ellipse(cx, hy + 200, 200, lying ? 90 : 150), fur);
        f.add(circle(cx, hy, 96), fur);
        f.add(circle(cx - 70, hy - 78, 26), fur);
        f.add(circle(cx + 70, hy - 78, 26), fur);
        f.add(ellipse(cx, hy + 40, 50, 36), rgb(250, 236, 210));
        for (int k = -2; k <= 2; ++k) {
            f.line(segment(cx + static_cast<float>(k) * 26, hy - 90, cx + static_cast<float>(k) * 20, hy - 56,
                           4),
                   dark);
        }
        for (int k = 0; k < 7; ++k) {
            float x = cx - 90 + static_cast<float>(k) * 30;
            f.line(ringShape(x, hy + 116, 12, 3.5f), rgb(140, 140, 150));
        }
        if (lying) {
            f.line(segment(cx - 46, hy - 6, cx - 22, hy - 4, 3), dark);
            f.line(segment(cx + 22, hy - 4, cx + 46, hy - 6, 3), dark);
        } else {
            f.line(ellipse(cx - 36, hy - 8, 9, 7), rgb(250, 220, 60));
            f.line(ellipse(cx + 36, hy - 8, 9, 7), rgb(250, 220, 60));
            f.line(ellipse(cx, hy + 52, 30, 18), rgb(120, 20, 30));
            f.line(polygon({{cx - 22, hy + 38}, {cx - 12, hy + 38}, {cx - 17, hy + 58}}), palette::kWhite);
            f.line(polygon({{cx + 12, hy + 38}, {cx + 22, hy + 38}, {cx + 17, hy + 58}}), palette::kWhite);
        }
        break;
    }
    default: { // anyone else: a neutral silhouette in the palette's violet
        Look l{240, 64, 340, 120, skin, palette::kViolet, dark};
        human(f, l, w, h);
        f.add(circle(cx, l.headY, l.headR), skin);
        faceFeatures(f, cx, l.headY, l.headR, e, dark);
        break;
    }
    }
    f.render();
}

} // namespace

// The height that the fixed coordinates are laid out for: pictures 5 and 15 are both character 5
// and get 560. A branch redrawn to another height needs its value changed here too.
float characterHeight(int picture) {
    int chara = picture % 10;
    return chara == 5 || chara == 7 ? 560.0f : 760.0f;
}

void paintCharacter(Canvas& c, PaintContext& ctx, int picture, bool finished) {
    // Picture 23 is character 3 with face 2; pictures below 10 show face 0.
    drawCharacter(c, ctx, picture % 10, picture / 10, finished);
}

void paintMaraMask(Canvas& c, PaintContext& ctx, bool finished) {
    // The figure is painted on a scratch canvas of equal size and scale, so the tint applies to
    // the complete picture and the glow added afterwards keeps its own colour.
    Canvas shape(c.width(), c.height(), c.scale());
    drawCharacter(shape, ctx, 5, 0, finished);
    c.drawTinted(shape, 0, 0, rgb(255, 236, 240));
    c.glow(circle(c.width() / 2, 170, 80), rgb(255, 200, 210, 0.6f), 80, {0, 0, c.width(), c.height()});
}

// Painted straight from back to front, so the order of the fills is the stacking: the body covers
// the legs, and the hands cover the body. The lowest shape reaches y 376.
void paintPlayer(Canvas& c, PaintContext&) {
    float w = c.width(), cx = w / 2;
    Box all{0, 0, w, c.height()};
    Rgba robe = rgb(232, 160, 70), robeDark = rgb(170, 96, 40), skin = rgb(236, 200, 170);
    c.glow(ellipse(cx, 220, 110, 130), rgb(255, 236, 180, 0.08f), 50, all);
    // Crossed legs, body, arms resting in the lap, head with closed eyes.
    c.fill(ellipse(cx, 330, 170, 46), linear(0, 290, robe, 0, 376, robeDark), all);
    c.fill(polygon({{cx - 96, 320}, {cx + 96, 320}, {cx + 66, 150}, {cx - 66, 150}}),
           linear(0, 150, robe, 0, 320, robeDark), all);
    c.fill(ellipse(cx, 150, 70, 36), robe, all);
    c.fill(polygon({{cx - 70, 160}, {cx + 10, 150}, {cx + 60, 330}, {cx + 20, 330}}),
           withAlpha(rgb(196, 110, 40), 0.9f), all);
    c.fill(ellipse(cx, 300, 44, 18), skin, all);
    c.fill(roundedRect(cx - 14, 92, cx + 14, 128, 6), skin, all);
    c.fill(circle(cx, 72, 44), skin, all);
    for (int side = -1; side <= 1; side += 2) {
        float x = cx + static_cast<float>(side) * 17;
        // Only the part of the ring above y 68 stays, which gives a lowered eyelid.
        c.fill(intersect(ringShape(x, 66, 8, 1.6f), [](float, float y) { return y - 68.0f; }),
               rgb(60, 40, 40), all);
    }
    c.fill(segment(cx - 6, 94, cx + 6, 94, 1.4f), rgb(150, 90, 80), all);
    c.glow(circle(cx, 195, 10), rgb(255, 240, 200, 0.5f), 30, all);
}

} // namespace assetgen
