/*
 * Draws pictures for boxes, a book, a log and the tutorial, and pictures divided into equal bands
 * of captions. The painters take their measurements from the canvas size and lay shapes from back
 * to front, so the order of the fills decides what stays visible. Text goes through ctx.say before
 * it is fitted or drawn, because a translation has a width of its own. Only the banded captions
 * branch on the language: paintBands hands English over to paintEnglishBands.
 */
#include "Painters.h"

#include <cmath>

namespace assetgen {

void paintBoxButtonBase(Canvas& c, PaintContext&) {
    tintableBar(c, 2, 2, c.width() - 2, c.height() - 2, 22);
}

// Splits the height evenly and centres one caption in each band: a height of 300 with three
// captions gives bands of 100 and centres at 50, 150 and 250. `size` is an upper limit, and
// `sameSizeAs` has an effect only in English.
void paintBands(Canvas& c, PaintContext& ctx, const std::vector<std::string>& captions, float size, bool ink,
                const std::vector<std::string>& sameSizeAs) {
    float band = c.height() / static_cast<float>(captions.size());
    if (ctx.language == TextLanguage::English) {
        paintEnglishBands(c, ctx, captions, size, ink, sameSizeAs);
        return;
    }
    for (size_t i = 0; i < captions.size(); ++i) {
        // Built anew on each pass, because the size is lowered below and must not carry over to
        // the next caption.
        TextStyle s = ink ? inkStyle(size) : captionStyle(size);
        if (ink) {
            s.face = FontFace::SansBold;
            s.colour = palette::kNight;
        }
        // Fits inside its band on both axes, so no caption bleeds into the next cut.
        const std::string caption = ctx.say(captions[i]);
        // Latin letters that reach below the line take a smaller share of the band, so that their
        // tails and outline stay inside it.
        const bool descends = caption.find_first_of("gjpqy") != std::string::npos;
        // The smaller of the width limit and the height limit wins. In a band of 60 a caption gets
        // at most 37.2, or 30 with descenders; the 12 leaves 6 units free at each side.
        s.size = std::min(ctx.text.fitSize(caption, s, c.width() - 12), band * (descends ? 0.5f : 0.62f));
        ctx.text.draw(c, caption, s, c.width() / 2, band * (static_cast<float>(i) + 0.5f));
    }
}

void paintEnglishBands(Canvas& c, PaintContext& ctx, const std::vector<std::string>& captions, float size,
                       bool ink, const std::vector<std::string>& sameSizeAs) {
    const float band = c.height() / static_cast<float>(captions.size());
    TextStyle s = ink ? inkStyle(size) : captionStyle(size);
    if (ink) {
        s.face = FontFace::SansBold;
        s.colour = palette::kNight;
    }
    // The bands of a picture are shown together (a menu's plates, a grid of options), with those of
    // `sameSizeAs` (another picture of the same grid): one size for all of them.
    std::vector<std::string> english;
    for (const std::string& caption : captions) {
        english.push_back(ctx.say(caption));
    }
    // The drawn captions come first in the row, so index i means the same caption in `english` and
    // in the fitted texts.
    std::vector<std::string> row = english;
    for (const std::string& caption : sameSizeAs) {
        row.push_back(ctx.say(caption));
    }
    const CaptionRow fitted = fitCaptionRow(ctx.text, row, s, c.width() - 12, band);
    s.size = fitted.size;
    // Stops at the end of `english`: the captions from `sameSizeAs` influence the common size but
    // are not drawn.
    for (size_t i = 0; i < english.size(); ++i) {
        ctx.text.draw(c, fitted.texts[i], s, c.width() / 2, band * (static_cast<float>(i) + 0.5f));
    }
}

void paintLogLabel(Canvas& c, PaintContext& ctx) {
    TextStyle s = captionStyle(34);
    s.face = FontFace::SerifBold;
    s.colour = palette::kGold;
    ctx.text.draw(c, ctx.say("ログ"), s, c.width() / 2, c.height() / 2);
}

void paintLogFrameTop(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The gradient starts faint at the left edge and reaches full gold at the middle, where the
    // diamond covers the line.
    c.fill(segment(10, h / 2, w - 10, h / 2, 1.2f),
           linear(0, 0, withAlpha(palette::kGold, 0.1f), w / 2, 0, palette::kGold), all);
    c.fill(polygon({{w / 2 - 8, h / 2}, {w / 2, 1}, {w / 2 + 8, h / 2}, {w / 2, h - 1}}), palette::kGold,
           all);
}

void paintBox(Canvas& c, PaintContext&) {
    paperPanel(c, 4, 4, c.width() - 4, c.height() - 4, 24);
    // High and small: the level-up box sets its title close under the top edge.
    lotusMotif(c, c.width() / 2, 24, 14, withAlpha(palette::kLotus, 0.5f));
}

void paintBoxSelect(Canvas& c, PaintContext&) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 26, rgb(120, 104, 180), palette::kIndigo,
          withAlpha(palette::kGold, 0.95f), 2.5f);
}

void paintBookBase(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The shadow comes first and ends 6 units lower than the cover (h - 2 against h - 8), so a
    // strip of it shows beneath the book.
    c.fill(roundedRect(4, 8, w - 4, h - 2, 24), rgb(0, 0, 0, 0.4f), all, 8);
    panel(c, 4, 4, w - 4, h - 8, 22, rgb(150, 70, 70), rgb(96, 40, 50), palette::kGold, 3);
    // The paper is inset 14 units from the cover on all four sides, which leaves the cover visible
    // as a border.
    paperPanel(c, 18, 18, w - 18, h - 22, 16);
    c.fill(segment(w / 2, 30, w / 2, h - 36, 0.8f), withAlpha(palette::kPaperShade, 0.9f), all);
}

void paintBookSpace(Canvas& c, PaintContext&) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 12, rgb(255, 252, 244), rgb(240, 232, 214),
          withAlpha(palette::kSaffron, 0.6f), 1.5f);
}

void paintBookArrow(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    // The radius comes from the width alone, so the canvas must be at least w - 6 high to hold the
    // whole disc.
    c.fill(circle(w / 2, h / 2, w / 2 - 3), linear(0, 0, rgb(120, 104, 180), 0, h, palette::kIndigo), all);
    c.fill(ringShape(w / 2, h / 2, w / 2 - 4, 1.5f), palette::kGold, all);
    // The arrow points left, with its tip at x = 18 and its base at x = 40. These are fixed, while
    // its height follows the canvas.
    c.fill(polygon({{18, h / 2}, {40, 16}, {40, h - 16}}), palette::kWhite, all);
}

void paintTutorialScroll(Canvas& c, PaintContext&) {
    float w = c.width(), h = c.height();
    Box all{0, 0, w, h};
    c.fill(roundedRect(20, 16, w - 20, h - 16, 12), linear(0, 0, palette::kPaper, 0, h, palette::kPaperShade),
           all);
    // The rods are centred on the sheet's top and bottom edges and drawn after it, so they hide
    // its ends.
    for (float y : {16.0f, h - 16.0f}) {
        c.fill(roundedRect(4, y - 14, w - 4, y + 14, 14),
               linear(0, y - 14, rgb(170, 110, 60), 0, y + 14, rgb(110, 64, 36)), all);
        c.fill(circle(10, y, 12), palette::kGold, all);
        c.fill(circle(w - 10, y, 12), palette::kGold, all);
    }
}

// `kind` indexes the page table directly and must be 0, 1 or 2. Positions down the page are fixed,
// so the canvas has to be more than 600 units high for the picture at the bottom.
void paintTutorialPage(Canvas& c, PaintContext& ctx, int kind) {
    struct Page {
        const char* title;
        const char* body;
    };
    const Page pages[3] = {
        {"選択肢について", "物語の途中で、あなたに\n問いかけが出ることがあります。\n\n「はい」か「いいえ」を"
                           "選ぶと\n物語の流れが変わり、\n羽根ペンがもらえることも\nあります。"},
        {"瞑想のしかた", "座るあなたのまわりに\n念が浮かびます。\n\n念にふれて消すと\nサマーディがたまります"
                         "。\n指でなぞれば\nまとめて消せます。\n\nゲージが満ちれば\n物語が進みます。"},
        {"執着について", "放っておいた念は\nやがて執着の念に変わります。\n\n執着の念が増えると\n執着が現れ、"
                         "景色が赤く染まります。\n\n執着の念を消し続けて\n執着を追い払いましょう。"},
    };
    float w = c.width();
    TextStyle title = inkStyle(34);
    title.colour = rgb(150, 60, 60);
    ctx.text.draw(c, ctx.say(pages[kind].title), title, w / 2, 70);
    c.fill(segment(60, 108, w - 60, 108, 1.0f), palette::kSaffron, {0, 100, w, 116});
    TextStyle body = inkStyle(24);
    body.face = FontFace::Sans;
    body.lineSpacing = 1.5f;
    const std::string text = ctx.say(pages[kind].body);
    // Only the width is limited here. The body is centred on y = 340, so extra lines spread both
    // up towards the rule at 108 and down towards the picture.
    body.size = ctx.text.fitSize(text, body, w - 60);
    ctx.text.draw(c, text, body, w / 2, 340);
    // A small picture of what the page is about.
    Box all{0, 0, w, c.height()};
    float y = 570;
    // Each button is 130 wide, from 20 to 150 units off the middle, so its label is centred at 85.
    if (kind == 0) {
        c.fill(roundedRect(w / 2 - 150, y - 30, w / 2 - 20, y + 30, 14), rgb(180, 200, 240), all);
        c.fill(roundedRect(w / 2 + 20, y - 30, w / 2 + 150, y + 30, 14), rgb(250, 214, 150), all);
        ctx.text.draw(c, ctx.say("いいえ"), inkStyle(22), w / 2 - 85, y);
        ctx.text.draw(c, ctx.say("はい"), inkStyle(22), w / 2 + 85, y);
    } else {
        for (int k = 0; k < 3; ++k) {
            // Kind 1 shows three different ranks, entries 1 to 3 of the table; kind 2 repeats one
            // colour.
            Rgba col = kind == 2 ? palette::kMara : palette::kRank[k + 1];
            float x = w / 2 + static_cast<float>(k - 1) * 90;
            // The glow goes down before the disc, which then covers its inner part and leaves a
            // halo.
            c.glow(circle(x, y, 22), withAlpha(col, 0.6f), 14, all);
            c.fill(circle(x, y, 24),
                   radial(x - 6, y - 6, 30, mix(col, palette::kWhite, kind == 2 ? 0.1f : 0.6f), col), all);
        }
    }
}

void paintTutorialClose(Canvas& c, PaintContext& ctx) {
    panel(c, 2, 2, c.width() - 2, c.height() - 2, 26, rgb(255, 255, 255), rgb(226, 226, 232),
          rgb(160, 160, 170), 2);
    TextStyle s = inkStyle(26);
    s.face = FontFace::SansBold;
    ctx.text.draw(c, ctx.say("とじる"), s, c.width() / 2, c.height() / 2);
}

} // namespace assetgen
