/*
 * Makes text labels and checks their size, line breaks and drawn pixels. What needs no drawing is
 * read from the label straight after it is created or changed. To check ink, a test puts the label
 * into a scene, hands the scene to the director, steps one frame and reads that frame back from
 * the headless screen, in this order, since the frame read is the last one drawn. The bitmap font
 * tests first write their own glyph picture and .fnt text into the screen's data directory and
 * then load them by relative name.
 */
#include "engine/Label.h"

#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <fstream>
#include <gtest/gtest.h>

using engine::Label;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace {

// Binary mode keeps "\n" as one byte on every platform. The stream is a temporary, so it is
// flushed and closed when the statement ends and the file is complete before a label loads it. A
// stream creates no folders, so the folder has to exist before the call.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Three glyphs of 16 x 16 side by side: "A" (65), "×" (215) and a space (32) that has no picture.
const char* const GoodFnt = R"(info face="Test" size=16 bold=0 italic=0 charset="" unicode=1
common lineHeight=20 base=16 scaleW=48 scaleH=16 pages=1 packed=0
page id=0 file="glyphs.png"
chars count=3
char id=65 x=0 y=0 width=16 height=16 xoffset=0 yoffset=2 xadvance=18 page=0 chnl=15
char id=215 x=16 y=0 width=16 height=16 xoffset=1 yoffset=2 xadvance=17 page=0 chnl=15
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15
kernings count=1
kerning first=65 second=215 amount=-3
)";

// Googletest builds a new fixture object for each test, so each one starts with its own harness,
// renderer and data directory.
class LabelTest : public ::testing::Test {
protected:
    // Constructed before the test body and destroyed after it, so labels made in a body are used
    // only while the renderer is installed.
    gfx::HeadlessScreen screen;
};

TEST_F(LabelTest, SystemFontMeasuresWithTheRealFont) {
    // The same glyph on one line and on two: the height should double while the width stays the
    // same.
    Label* one = Label::createWithSystemFont("仮", "any", 26);
    Label* two = Label::createWithSystemFont("仮\n仮", "any", 26);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    const Size a = one->contentSize();
    const Size b = two->contentSize();
    // A 26-unit CJK glyph: a line is at least the em and at most about twice it.
    EXPECT_GE(a.height, 26);
    // 52 is twice the font size of 26. The range is wide because the line height comes from the
    // font that is really loaded.
    EXPECT_LE(a.height, 52);
    EXPECT_NEAR(a.width, 26, 4);
    EXPECT_NEAR(b.height, 2 * a.height, 1);
    EXPECT_EQ(b.width, a.width);
    // Labels are anchored at their centre unless told otherwise. The drawing tests that set only a
    // position rely on this.
    EXPECT_EQ(one->anchorPoint(), (engine::Vec2{0.5f, 0.5f}));

    // Twice the font size gives twice the line height; the 2 units of slack leave room for
    // rounding.
    Label* big = Label::createWithSystemFont("仮", "any", 52);
    EXPECT_NEAR(big->contentSize().height, 2 * a.height, 2);
    // Empty text still gives a label, of size zero, whereas a font size of zero gives null.
    Label* empty = Label::createWithSystemFont("", "any", 26);
    EXPECT_EQ(empty->contentSize(), (Size{0, 0}));
    EXPECT_EQ(Label::createWithSystemFont("x", "any", 0), nullptr);
}

TEST_F(LabelTest, DimensionsWrapLongLinesAndFixTheSize) {
    // 25 full-width characters of about 20 units need about 500 units, so a width of 150 forces
    // more than three lines. The zero height leaves the height to the text.
    const std::string text = "これは長い日本語の文章です。折り返しを確かめます。";
    Label* label = Label::createWithSystemFont(text, "any", 20, Size{150, 0});
    ASSERT_NE(label, nullptr);
    ASSERT_GE(label->lines().size(), 3u);
    EXPECT_EQ(label->contentSize().width, 150);
    Label* single = Label::createWithSystemFont("仮", "any", 20);
    // With only the width fixed, the height is the number of lines times the height of a one-line
    // label; a single glyph provides that height.
    EXPECT_NEAR(label->contentSize().height,
                single->contentSize().height * static_cast<float>(label->lines().size()), 1);
    std::string joined;
    for (const std::string& line : label->lines()) {
        joined += line;
        // rfind with position 0 looks only at the start of the line, so this is a "starts with"
        // test.
        EXPECT_NE(line.rfind("。", 0), 0u) << "a line starts with a full stop: " << line;
    }
    // Japanese has no spaces to drop at a break, so joining the lines with nothing between them
    // must give back the text exactly.
    EXPECT_EQ(joined, text);

    // The space at which a line breaks belongs to neither line. Both loops below use front() and
    // back(), so an empty line would break them as well.
    Label* words = Label::createWithSystemFont("one two three four five six", "any", 20, Size{90, 0});
    for (const std::string& line : words->lines()) {
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
    }
    EXPECT_EQ(words->lines().front(), "one two");

    // English breaks at spaces only: every word comes out whole, even one wider than the line.
    const std::string sentence = "Let go of the thought, Saran. Notice it, and let it pass unhurriedly.";
    // Joining with one space puts back the space dropped at each break. A word cut in two would
    // gain a space inside it, and the comparison would fail at that width.
    for (float width : {60.0f, 120.0f, 240.0f}) {
        Label* english = Label::createWithSystemFont(sentence, "any", 20, Size{width, 0});
        std::string rejoined;
        for (const std::string& line : english->lines()) {
            rejoined += (rejoined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(rejoined, sentence) << "at width " << width << ", a line broke inside a word";
    }
    // The word is wider than 40 units and has no place to break, so it stays on one line and runs
    // over the width.
    Label* longWord = Label::createWithSystemFont("unhurriedly", "any", 20, Size{40, 0});
    EXPECT_EQ(longWord->lines(), std::vector<std::string>{"unhurriedly"});

    // With both dimensions set, the size is the box itself. New text is laid out again, as the
    // line count shows, but the size stays the same.
    label->setDimensions(300, 200);
    EXPECT_EQ(label->contentSize(), (Size{300, 200}));
    label->setString("短い");
    EXPECT_EQ(label->contentSize(), (Size{300, 200}));
    EXPECT_EQ(label->lines().size(), 1u);
}

TEST_F(LabelTest, OutlineGrowsTheBlockAndIsDrawnInItsColour) {
    Label* plain = Label::createWithSystemFont("仮名", "any", 40);
    Label* outlined = Label::createWithSystemFont("仮名", "any", 40);
    outlined->enableOutline({255, 0, 0, 255}, 3);
    // An outline of 3 units is added on both sides of each axis, so width and height each grow by
    // 3 + 3 = 6.
    EXPECT_NEAR(outlined->contentSize().width, plain->contentSize().width + 6, 0.5);
    EXPECT_NEAR(outlined->contentSize().height, plain->contentSize().height + 6, 0.5);

    // White glyph bodies and a red outline can be told apart by the green and blue channels, so
    // each is counted separately.
    outlined->setTextColor({255, 255, 255, 255});
    outlined->setPosition(144, 256);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(outlined);
    engine::Director::instance().runWithScene(scene);
    screen.harness().stepFrames(1);
    const engine::Image frame = screen.frame();
    int white = 0, red = 0;
    // A window of 128 x 112 pixels centred on (144, 256), where the label's centre stands. Two
    // 40-unit glyphs with their outline are about 86 wide, so they fit.
    for (int y = 200; y < 312; ++y) {
        for (int x = 80; x < 208; ++x) {
            const engine::Color4B c = gfx::at(frame, x, y);
            // A comparison adds 0 or 1. The strict limits leave out the blended pixels between
            // body, outline and background, so only clear white and clear red count.
            white += c.r > 240 && c.g > 240 && c.b > 240;
            red += c.r > 200 && c.g < 40 && c.b < 40;
        }
    }
    EXPECT_GT(white, 50);
    EXPECT_GT(red, 50);
}

TEST_F(LabelTest, BitmapFontLaysOutByCodePointWithKerning) {
    // The first two cells, x below 32, are opaque and the third is transparent. The font's page
    // line says just "glyphs.png", and the picture lies in the same folder as the .fnt.
    gfx::writePicture(screen.dir() + "/fonts/glyphs.png", 48, 16, [](int x, int) {
        return engine::Color4B{255, 255, 255, static_cast<uint8_t>(x < 32 ? 255 : 0)};
    });
    writeText(screen.dir() + "/fonts/test.fnt", GoodFnt);
    // "×" takes two bytes in UTF-8 but is one code point, 215. A layout that went by bytes would
    // look for two unknown glyphs.
    Label* label = Label::createWithBMFont("fonts/test.fnt", "A×\nA A", TextHAlignment::Center);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isBitmapFont());
    // Line 1: 18 - 3 (kerning) + 17 = 32; line 2: 18 + 8 + 18 = 44. Two lines of 20.
    EXPECT_EQ(label->contentSize(), (Size{44, 40}));
    // Without the "A" before it no kerning applies, so the width is the plain advance of 17.
    label->setString("×");
    EXPECT_EQ(label->contentSize(), (Size{17, 20}));
    // A character the font lacks is logged and takes no room: the width stays the 18 of "A".
    label->setString("A?");
    EXPECT_TRUE(screen.harness().logged("no glyph U+003F"));
    EXPECT_EQ(label->contentSize(), (Size{18, 20}));

    // One "A" is a block of 18 x 20. At scale 4 it covers 72 x 80 pixels, so its left edge is at
    // 144 - 36 = 108.
    label->setString("A");
    label->setScale(4);
    label->setPosition(144, 256);
    label->setTextColor({0, 255, 0, 255});
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(label);
    engine::Director::instance().runWithScene(scene);
    screen.harness().stepFrames(1);
    // The glyph box: x 0..16, y 2..18 from the top of a 18 x 20 block, times 4 around the centre.
    EXPECT_EQ(gfx::at(screen.frame(), 144, 256), (engine::Color4B{0, 255, 0, 255}));
    // 66 pixels from the left edge is 66 / 4 = 16.5 font units: past the 16-wide glyph but still
    // inside its advance of 18, so the background shows.
    EXPECT_EQ(gfx::at(screen.frame(), 144 - 36 + 66, 256), (engine::Color4B{0, 0, 0, 255}));
}

TEST_F(LabelTest, BrokenBitmapFontsGiveNullAndSayWhy) {
    gfx::writePicture(screen.dir() + "/glyphs.png", 48, 16, [](int, int) { return engine::Color4B{}; });
    // Each case leaves out or spoils one part of an otherwise usable font, and names a piece of
    // the message that should be logged.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const std::string common = "common lineHeight=20 base=16\n";
    const std::string page = "page id=0 file=\"glyphs.png\"\n";
    const std::string glyph =
        "char id=65 x=0 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=18 page=0\n";
    for (const Case& c : {
             Case{"no_common.fnt", page + glyph, "no common line"},
             Case{"no_page.fnt", common + glyph, "no page line"},
             Case{"no_chars.fnt", common + page, "no char lines"},
             Case{"bad_char.fnt", common + page + "char id=65 x=zero y=0 width=16 height=16 xadvance=18\n",
                  "bad_char.fnt:3: char line needs"},
             Case{"outside.fnt", common + page + "char id=65 x=40 y=0 width=16 height=16 xadvance=18\n",
                  "lies outside its page picture"},
             Case{"missing_page.fnt", common + "page id=0 file=\"nope.png\"\n" + glyph,
                  "nope.png cannot be loaded"},
             Case{"empty.fnt", "", "no common line"},
         }) {
        writeText(screen.dir() + "/" + c.name, c.text);
        // The name is relative to the data directory the file was just written to. A broken font
        // gives no label at all, not one without glyphs.
        EXPECT_EQ(Label::createWithBMFont(c.name, "A"), nullptr) << c.name;
        EXPECT_TRUE(screen.harness().logged(c.reason)) << c.name << " should log: " << c.reason;
    }
    EXPECT_EQ(Label::createWithBMFont("absent.fnt", "A"), nullptr);
}

TEST_F(LabelTest, AlignmentPlacesTheTextInsideTheBox) {
    engine::Scene* scene = engine::Scene::create();
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float expectX; // where the ink's centre should be, fraction of the box width
        float expectY; // fraction of the box height from the top
    };
    const Case cases[] = {{TextHAlignment::Left, TextVAlignment::Top, 0.1f, 0.1f},
                          {TextHAlignment::Center, TextVAlignment::Center, 0.5f, 0.5f},
                          {TextHAlignment::Right, TextVAlignment::Bottom, 0.9f, 0.9f}};
    for (const Case& c : cases) {
        Label* label = Label::createWithSystemFont("仮", "any", 20, Size{200, 200}, c.h, c.v);
        // Anchored at its corner, the box starts at the position itself, so the scan below can use
        // fixed limits.
        label->setAnchorPoint({0, 0});
        label->setPosition(44, 156);
        scene->addChild(label);
        engine::Director::instance().replaceScene(scene);
        screen.harness().stepFrames(1);
        const engine::Image frame = screen.frame();
        // Ink bounds inside the box (frame pixels: the box spans x 44..244, y 156..356 from the top).
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        for (int y = 156; y < 356; ++y) {
            for (int x = 44; x < 244; ++x) {
                // The background is black, so a bright red channel means ink. The bounds start
                // outside the box, so the first ink pixel replaces them all, and a maxX still at
                // -1 means nothing was drawn.
                if (gfx::at(frame, x, y).r > 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        ASSERT_GE(maxX, 0) << "no ink";
        // The middle of the ink as a fraction of the 200-unit box: ink from 46 to 62 has its
        // middle at 54, which gives (54 - 44) / 200 = 0.05.
        const float cx = (static_cast<float>(minX + maxX) / 2 - 44) / 200;
        const float cy = (static_cast<float>(minY + maxY) / 2 - 156) / 200;
        // A 20-unit glyph at the left edge has its middle near 0.05. The tolerance of 0.06 around
        // 0.1 accepts that and still tells the three alignments well apart.
        EXPECT_NEAR(cx, c.expectX, 0.06) << static_cast<int>(c.h);
        EXPECT_NEAR(cy, c.expectY, 0.06) << static_cast<int>(c.v);
        // Taken out of the scene so the next case finds only its own ink.
        label->removeFromParent();
    }
}

TEST_F(LabelTest, AnOpeningMarkNeverEndsALine) {
    // Four glyphs fill the 81-unit box: the bracket that would end the first line opens the second.
    Label* label = Label::createWithSystemFont("仮仮仮「仮」です", "any", 20, Size{81, 0});
    ASSERT_NE(label, nullptr);
    ASSERT_GE(label->lines().size(), 2u);
    // "「" would be the fourth glyph and would fit, but it moves on with the text it opens, which
    // leaves three glyphs on the first line.
    EXPECT_EQ(label->lines()[0], "仮仮仮");
    EXPECT_EQ(label->lines()[1].rfind("「", 0), 0u) << label->lines()[1];
    // A line of nothing but the mark keeps it: a line is never left empty.
    Label* alone = Label::createWithSystemFont("「仮仮仮仮", "any", 20, Size{20, 0});
    ASSERT_NE(alone, nullptr);
    for (const std::string& line : alone->lines()) {
        EXPECT_FALSE(line.empty());
    }
}

TEST_F(LabelTest, ClosingMarkHangingPastTheWidthIsDrawn) {
    // Four glyphs fill the 81-unit box; the bracket after them hangs on the first line, past the width.
    // Drawn, the hanging line must show the same ink as the same line in a label wide enough for it.
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    // Draws one label alone and counts bright pixels over the whole frame, not just its box, so
    // ink that hangs outside is counted too. The label is removed afterwards, so the counts do not
    // add up.
    auto inkOf = [&](Label* label) {
        label->setAnchorPoint({0, 0});
        label->setPosition(94, 156);
        scene->addChild(label);
        screen.harness().stepFrames(1);
        const engine::Image frame = screen.frame();
        int ink = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                ink += gfx::at(frame, x, y).r > 128;
            }
        }
        label->removeFromParent();
        return ink;
    };
    for (TextHAlignment h : {TextHAlignment::Left, TextHAlignment::Center, TextHAlignment::Right}) {
        Label* hanging =
            Label::createWithSystemFont("仮仮仮仮」仮", "any", 20, Size{81, 0}, h, TextVAlignment::Top);
        ASSERT_NE(hanging, nullptr);
        // The five glyphs need about 100 units and the box has 81, yet the closing bracket stays
        // on the first line, because it must not start the second.
        ASSERT_EQ(hanging->lines(), (std::vector<std::string>{"仮仮仮仮」", "仮"})) << static_cast<int>(h);
        EXPECT_EQ(hanging->contentSize().width, 81);
        const int drawn = inkOf(hanging);
        // The reference has the same two lines through an explicit line break, and an empty size,
        // so no width limits it.
        const int whole = inkOf(Label::createWithSystemFont("仮仮仮仮」\n仮", "any", 20, Size{}, h));
        // Without this, two labels that both drew nothing would count as equal.
        EXPECT_GT(whole, 0);
        EXPECT_EQ(drawn, whole) << "alignment " << static_cast<int>(h);
    }
}

} // namespace
