#pragma once

#include "Canvas.h"
#include "Content.h"
#include "TextRenderer.h"

#include <string>
#include <vector>

namespace assetgen {

enum class TextLanguage { Japanese, English };

// What a painter gets: the resource set's scale, a text renderer for that scale, the content (its
// texts in the language painted) and the language of the texts written in code.
struct PaintContext {
    float scale;
    TextRenderer& text;
    const Content& content;
    TextLanguage language = TextLanguage::Japanese;

    // A caption written in code, in the language painted: the Japanese text itself, or its English
    // phrase (EnglishPhrases.cpp); a Japanese caption with no phrase stays as it is.
    std::string say(const std::string& japanese) const;
};

// One palette for the whole game: dusk indigo, saffron gold, lotus pink, paper cream.
namespace palette {
inline const Rgba kNight = rgb(22, 26, 52);
inline const Rgba kIndigo = rgb(44, 48, 92);
inline const Rgba kViolet = rgb(92, 78, 140);
inline const Rgba kTeal = rgb(86, 160, 156);
inline const Rgba kGold = rgb(242, 196, 109);
inline const Rgba kSaffron = rgb(226, 140, 60);
inline const Rgba kLotus = rgb(232, 155, 181);
inline const Rgba kPaper = rgb(246, 238, 220);
inline const Rgba kPaperShade = rgb(222, 206, 176);
inline const Rgba kInk = rgb(58, 46, 42);
inline const Rgba kWhite = rgb(255, 255, 255);
inline const Rgba kBlack = rgb(0, 0, 0);
inline const Rgba kMara = rgb(138, 16, 32);
inline const Rgba kMaraDeep = rgb(52, 6, 18);
// Thought ranks 0..3: the higher the rank, the warmer and brighter.
inline const Rgba kRank[4] = {rgb(184, 188, 216), rgb(127, 214, 180), rgb(127, 184, 255), rgb(255, 211, 107)};
} // namespace palette

// A framed panel: vertical gradient fill with a border line inside its box.
void panel(Canvas& c, float x0, float y0, float x1, float y1, float radius, Rgba top, Rgba bottom,
           Rgba border, float borderWidth);
// Paper panel used by boxes, plates and the book.
void paperPanel(Canvas& c, float x0, float y0, float x1, float y1, float radius);
// A white translucent bar; the game tints it (white normal, gold selected).
void tintableBar(Canvas& c, float x0, float y0, float x1, float y1, float radius);
void lotusMotif(Canvas& c, float cx, float cy, float size, Rgba colour);
void starField(Canvas& c, uint32_t seed, int count, float maxY, float brightness);
// Caption text in the game's style: white with a soft dark outline.
TextStyle captionStyle(float size);
TextStyle inkStyle(float size);

// English captions seen side by side (a row of plates, the bubbles of the field) share one size, so
// that no caption reads smaller than its neighbours: the largest size, not above the style's, at which
// every caption fits the box (maxWidth by boxHeight) on one line, or on two lines broken at a space.
// A caption goes onto two lines only where one line would need a smaller size than the row's.
struct CaptionRow {
    float size = 0;
    std::vector<std::string> texts; // the captions, with "\n" where one breaks
};
CaptionRow fitCaptionRow(TextRenderer& text, const std::vector<std::string>& captions, TextStyle style,
                         float maxWidth, float boxHeight);

} // namespace assetgen
