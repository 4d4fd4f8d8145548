// The meditation dialogue driven headless: typing and taps, page turns and their posts, character
// changes, name plates and text colours, staging effects. Pages come from tests/data/meiso/meiso_flow.plist:
//   0: "あいう" / "かき" (two lines), chara 3, speaker 2      4: three lines, Mara (5), speaker 1
//   1: chara 3, speaker 8                                  5-7: Mara, speaker 7 (7 is the last page)
//   2: chara 4, speaker 7                                  3: no chara, speaker 0 (narration)
#include "GameAssets.h"
#include "TextLayerHarness.h"
#include "app/Notifications.h"
#include "engine/Image.h"
#include "engine/RecordingAudio.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using dialogue::lineText;
using dialogue::posted;
using dialogue::tapScreen;
using dialogue::waitPageEnd;

namespace {

constexpr const char* kFlow = "meiso_flow.plist";

int effectsPlayed(const harness::Harness& h, const std::string& name) {
    int count = 0;
    for (const RecordingAudio::Call& call : h.audio().calls()) {
        count += call.op == "playEffect" && call.name == name;
    }
    return count;
}

TEST(TextLayerTest, TypesOneCharacterPerStepAndPassesAnEmptyLineInOneStep) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 1, 0, kFlow);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(lineText(layer, 0), "") << "typing waits for the character's fade-in";

    // Frame numbers at which each shown state first appears.
    int firstA = -1, firstAI = -1, lineTwo = -1, pageEnd = -1;
    for (int frame = 0; frame < 100 && pageEnd < 0; ++frame) {
        h.stepFrames(1);
        if (firstA < 0 && lineText(layer, 0) == "あ")
            firstA = frame;
        if (firstAI < 0 && lineText(layer, 0) == "あい")
            firstAI = frame;
        if (lineTwo < 0 && layer->lineNum() == 2)
            lineTwo = frame;
        if (layer->isPageEnd())
            pageEnd = frame;
    }
    ASSERT_GE(firstA, 0);
    ASSERT_GT(firstAI, firstA);
    const int step = firstAI - firstA;
    EXPECT_EQ(step, 3) << "one character every 0.06 s";
    EXPECT_EQ(lineText(layer, 0), "あいう");
    EXPECT_EQ(lineText(layer, 1), "かき");
    EXPECT_EQ(lineText(layer, 2), "");
    ASSERT_GT(lineTwo, 0);
    EXPECT_EQ(pageEnd - lineTwo, step) << "the empty third line takes one step";
    EXPECT_EQ(posted(Notification::CheckScenario), 0);
}

// The reader's text speed of the options sets the dialogue's typing as the story's.
TEST(TextLayerTest, TypingFollowsTheReadersTextSpeed) {
    struct Case {
        int step;
        float secondsPerCharacter;
    };
    int previousFrames = 1000;
    for (const Case& c : {Case{0, 0.1f}, Case{1, 0.06f}, Case{2, 0.03f}, Case{3, 0.0f}}) {
        SCOPED_TRACE(c.step);
        harness::Harness h(largeAssetOptions());
        h.store().setInt("TextSpeed", c.step);
        h.store().flush();
        TextLayer* layer = dialogue::open(h, 1, 0, kFlow);
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->textSpeed(), c.secondsPerCharacter);
        int frames = 0;
        for (; frames < 200 && !layer->isPageEnd(); ++frames)
            h.stepFrames(1);
        ASSERT_TRUE(layer->isPageEnd());
        EXPECT_LT(frames, previousFrames) << "each step is quicker than the one before";
        previousFrames = frames;
        EXPECT_EQ(lineText(layer, 1), "かき");
    }
}

TEST(TextLayerTest, TapsFinishTheTypingThenTurnThePageAndTheLastPagePostsEndText) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 1, 4, kFlow);
    ASSERT_NE(layer, nullptr);

    // Two taps during Mara's fade-in: the page is to come at once, nothing more.
    tapScreen(h);
    tapScreen(h);
    EXPECT_TRUE(layer->isSkipping());
    EXPECT_EQ(layer->getPageNum(), 4);
    EXPECT_EQ(lineText(layer, 0), "");
    h.stepFrames(8); // the fade-in ends: the whole page at once
    EXPECT_TRUE(layer->isPageEnd());
    EXPECT_EQ(lineText(layer, 0), "はひふ");
    EXPECT_EQ(lineText(layer, 2), "まみむ");
    EXPECT_EQ(effectsPlayed(h, "se_next_page.mp3"), 0);

    tapScreen(h);
    EXPECT_EQ(layer->getPageNum(), 5);
    EXPECT_EQ(effectsPlayed(h, "se_next_page.mp3"), 1);
    EXPECT_EQ(posted(Notification::CheckScenario), 1);
    EXPECT_FALSE(layer->isSkipping());
    EXPECT_FLOAT_EQ(layer->textSpeed(), 0.06f);

    // Mara stays: typing begins at once, and a tap in the middle finishes the page in that frame.
    for (int frame = 0; frame < 10 && lineText(layer, 0).empty(); ++frame)
        h.stepFrames(1);
    EXPECT_EQ(lineText(layer, 0), "や");
    tapScreen(h);
    EXPECT_EQ(lineText(layer, 0), "やゆよ");
    EXPECT_TRUE(layer->isPageEnd());
    EXPECT_EQ(layer->getPageNum(), 5);

    tapScreen(h); // 6
    ASSERT_TRUE(waitPageEnd(h, layer));
    tapScreen(h); // 7, the last page
    ASSERT_TRUE(waitPageEnd(h, layer));
    EXPECT_EQ(posted(Notification::EndText), 0);
    tapScreen(h);
    EXPECT_EQ(posted(Notification::EndText), 1);
    EXPECT_EQ(posted(Notification::CheckScenario), 3);
    EXPECT_EQ(layer->getPageNum(), 7);
    EXPECT_EQ(effectsPlayed(h, "se_next_page.mp3"), 4);
}

TEST(TextLayerTest, KeepsTheSameCharacterAndFadesAnotherOutBeforeTheNextComesIn) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 1, 0, kFlow);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(waitPageEnd(h, layer));
    // Held here: the picture that leaves is released at the end of its frame.
    RefPtr<Node> held(layer->getChildByTag(TextLayer::TagCharacter));
    Node* three = held.get();
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->opacity(), 255);

    // 3 -> 3: the same picture, typing at once.
    tapScreen(h);
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter), three);
    EXPECT_EQ(three->opacity(), 255);
    h.stepFrames(3);
    EXPECT_NE(lineText(layer, 0), "");
    ASSERT_TRUE(waitPageEnd(h, layer));

    // 3 -> 4: 3 fades out over 0.2 s, then 4 fades in over 0.2 s, then the text.
    tapScreen(h);
    h.stepFrames(3);
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter), three);
    EXPECT_GT(three->opacity(), 0);
    EXPECT_LT(three->opacity(), 255);
    h.stepFrames(8);
    Node* four = layer->getChildByTag(TextLayer::TagCharacter);
    ASSERT_NE(four, nullptr);
    EXPECT_NE(four, three);
    EXPECT_EQ(three->parent(), nullptr);
    EXPECT_LT(four->opacity(), 255);
    EXPECT_EQ(lineText(layer, 0), "");
    h.stepFrames(10);
    EXPECT_EQ(four->opacity(), 255);
    ASSERT_TRUE(waitPageEnd(h, layer));
    EXPECT_EQ(lineText(layer, 0), "たちつ");

    // 4 -> none: 4 fades out, nothing comes in, and the text follows the fade.
    tapScreen(h);
    h.stepFrames(3);
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter), four);
    h.stepFrames(10);
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter), nullptr);
    ASSERT_TRUE(waitPageEnd(h, layer));
    EXPECT_EQ(lineText(layer, 0), "なにぬ");
}

TEST(TextLayerTest, CharacterPictureFollowsTheToneTheChapterAndMara) {
    struct Case {
        int chapter;
        int page;
        bool finished; // "AnimeToneFlag"
        const char* picture;
        const char* mask; // "" when not Mara
        int opacity;
        float bottom; // share of the visible height
    };
    const Case cases[] = {
        {1, 0, false, "character_1_rough.png", "", 255, 0.0f},
        {1, 0, true, "character_1.png", "", 255, 0.0f},
        {10, 7, true, "character_1.png", "", 180, 0.0f}, // the teacher stands translucent
        {2, 6, false, "character_5_rough.png", "character_5_mask_rough.png", 255, 0.41f},
        {10, 0, true, "character_5.png", "character_5_mask.png", 255, 0.41f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " in chapter " + std::to_string(c.chapter));
        harness::Harness h(largeAssetOptions());
        h.store().setBool("AnimeToneFlag", c.finished);
        TextLayer* layer = dialogue::open(h, c.chapter, c.page);
        ASSERT_NE(layer, nullptr);
        h.stepFrames(12);
        auto* picture = dynamic_cast<Sprite*>(layer->getChildByTag(TextLayer::TagCharacter));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->texture()->path().ends_with(c.picture)) << picture->texture()->path();
        EXPECT_EQ(picture->opacity(), c.opacity);
        const Size visible = Director::instance().visibleSize();
        const float base = Director::instance().visibleOrigin().y + c.bottom * visible.height;
        EXPECT_NEAR(picture->positionY(), base, 0.1f * visible.height * 0.08f);
        auto* mask = dynamic_cast<Sprite*>(picture->getChildByTag(TextLayer::TagStrikeMask));
        EXPECT_EQ(mask != nullptr, *c.mask != 0);
        if (!mask)
            continue;
        EXPECT_TRUE(mask->texture()->path().ends_with(c.mask)) << mask->texture()->path();
        EXPECT_FALSE(mask->isVisible());
        // Mara bobs: up by 0.08 of her scaled height in 2 s, eased, and back in 2 s.
        const float rise = 0.08f * picture->contentSize().height * picture->scaleY();
        h.advanceSeconds(2.0);
        EXPECT_NEAR(picture->positionY(), base + rise, 0.05f * rise);
        h.advanceSeconds(2.0);
        EXPECT_NEAR(picture->positionY(), base, 0.05f * rise);
    }
}

TEST(TextLayerTest, NamePlateCellAndTextColourFollowTheSpeaker) {
    harness::Harness h(largeAssetOptions());
    struct Case {
        int page;
        int cell; // -1: no plate
        Color4B text;
    };
    const Color4B white{255, 255, 255, 255}, pink{255, 75, 150, 255}, blue{38, 178, 255, 255};
    const Case cases[] = {
        {0, 0, white}, // speaker 2
        {1, 6, pink},  // speaker 8
        {2, 5, pink},  // speaker 7
        {3, -1, blue}, // speaker 0: narration
        {4, -1, white} // speaker 1: unnamed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        TextLayer* layer = dialogue::open(h, 1, c.page, kFlow);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(waitPageEnd(h, layer));
        Node* windowLayer = dialogue::window(layer);
        ASSERT_NE(windowLayer, nullptr);
        EXPECT_TRUE(windowLayer->isVisible());
        Node* plate = windowLayer->getChildByTag(TextLayer::TagSpeakerPlate);
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->isVisible(), c.cell >= 0);
        for (int j = 0; j < TextLayer::SpeakerNameCount; ++j) {
            Node* name = plate->getChildByTag(TextLayer::TagSpeakerName + j);
            ASSERT_NE(name, nullptr) << "cell " << j;
            EXPECT_EQ(name->isVisible(), j == c.cell) << "cell " << j;
            const Color3B tint = j >= 5 ? Color3B{255, 75, 150} : Color3B{255, 255, 255};
            EXPECT_EQ(name->color(), tint) << "cell " << j;
        }
        const Color4B shown = dialogue::line(layer, 0)->textColor();
        EXPECT_EQ(shown, c.text);
    }
}

TEST(TextLayerTest, SetPageNumClampsAndASecondCallKeepsOneWindow) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 1, -1, kFlow);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPageNum(), 0) << "a page before the first";
    layer->setPageNum(99);
    EXPECT_EQ(layer->getPageNum(), 7) << "a page after the last";
    layer->setPageNum(7);
    int windows = 0;
    for (Node* child : layer->children())
        windows += child->tag() == TextLayer::TagWindowLayer;
    EXPECT_EQ(windows, 1);
    ASSERT_TRUE(waitPageEnd(h, layer));
    EXPECT_EQ(lineText(layer, 0), "わをん");
}

TEST(TextLayerTest, FlashFadesAndRemovesItselfAndTheShakeReturnsTheWindowToRest) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 1, 0, kFlow);
    ASSERT_NE(layer, nullptr);
    Node* windowLayer = dialogue::window(layer);
    const Size visible = Director::instance().visibleSize();

    layer->setProduction(0);
    Node* flash = layer->getChildByTag(TextLayer::TagFlash);
    ASSERT_NE(flash, nullptr);
    EXPECT_NEAR(flash->boundingBox().size.width, visible.width, 0.5f);
    EXPECT_NEAR(flash->boundingBox().size.height, visible.height, 0.5f);
    h.stepFrames(4);
    ASSERT_EQ(layer->getChildByTag(TextLayer::TagFlash), flash);
    EXPECT_LT(flash->opacity(), 255);
    h.stepFrames(5); // 0.15 s in all
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagFlash), nullptr);
    EXPECT_EQ(windowLayer->position(), (Vec2{0, 0})) << "kind 0 does not shake";

    // Kind 1: nine moves of 0.0276 s between the corners (+-aW, +-aH), a = 0.011, the first to
    // (-aW, aH); no flash. Kind 2 interrupts it halfway: it starts again from the rest position,
    // with a = 0.01, and ends there.
    const auto sampleShake = [&](int frames, float amplitude) {
        float widest = 0, tallest = 0;
        Vec2 first{0, 0};
        for (int frame = 0; frame < frames; ++frame) {
            h.stepFrames(1);
            const Vec2 p = windowLayer->position();
            if (first == Vec2{0, 0})
                first = p;
            widest = std::max(widest, std::abs(p.x));
            tallest = std::max(tallest, std::abs(p.y));
        }
        EXPECT_LT(first.x, 0);
        EXPECT_GT(first.y, 0);
        EXPECT_LE(widest, amplitude * visible.width + 0.01f);
        EXPECT_GT(widest, 0.5f * amplitude * visible.width);
        EXPECT_LE(tallest, amplitude * visible.height + 0.01f);
        EXPECT_GT(tallest, 0.5f * amplitude * visible.height);
    };
    layer->setProduction(1);
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagFlash), nullptr);
    sampleShake(6, 0.011f);
    EXPECT_NE(windowLayer->position(), (Vec2{0, 0}));
    layer->setProduction(2);
    EXPECT_NE(layer->getChildByTag(TextLayer::TagFlash), nullptr);
    EXPECT_EQ(windowLayer->position(), (Vec2{0, 0}));
    sampleShake(14, 0.01f);
    EXPECT_EQ(windowLayer->position(), (Vec2{0, 0}));
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagFlash), nullptr);
}

// The veil and the flash are colour layers; they must draw what the white chip stretched over the
// visible area and tinted drew, over a real background, on a tablet and on a tall phone (where the
// visible area starts away from the frame's corner).
TEST(TextLayerTest, VeilAndFlashDrawWhatTheStretchedChipDrew) {
    struct Shape {
        Size frame;
        const char* name;
    };
    for (const Shape& shape : {Shape{{768, 1024}, "768x1024"}, Shape{{1080, 2400}, "1080x2400"}}) {
        SCOPED_TRACE(shape.name);
        harness::Harness::Options options = largeAssetOptions();
        options.framePixels = shape.frame;
        options.render = true;
        harness::Harness h(options);
        TextLayer* layer = dialogue::open(h, 1, 0, kFlow);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(waitPageEnd(h, layer));
        const Size visible = Director::instance().visibleSize();
        const Vec2 origin = Director::instance().visibleOrigin();
        if (Sprite* background = Sprite::create("meiso_haikei_2.jpg")) {
            background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
            layer->parent()->addChild(background, 0);
        }
        const auto shot = [&](const char* what) {
            const std::string file = (std::filesystem::current_path() /
                                      ("dialogue_veil_" + std::string(what) + "_" + shape.name + ".png"))
                                         .string();
            EXPECT_TRUE(h.saveFrame(file)) << file;
            Image image;
            std::string error;
            EXPECT_TRUE(loadImageFile(file, image, error)) << error;
            return image;
        };
        // The chip form: white_chip.png scaled to the visible size at its centre, tinted.
        const auto chip = [&](int tag, Color3B tint, uint8_t opacity) {
            layer->removeChildByTag(tag);
            Sprite* picture = Sprite::create("white_chip.png");
            ASSERT_NE(picture, nullptr);
            const Size size = picture->contentSize();
            picture->setScale(visible.width / size.width, visible.height / size.height);
            picture->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
            picture->setColor(tint);
            picture->setOpacity(opacity);
            layer->addChild(picture, tag, tag);
        };
        // Identical up to rounding, so well within the golden frames' tolerance (10 a channel).
        const auto expectSame = [](const Image& a, const Image& b, const char* what) {
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            int largest = 0;
            for (size_t i = 0; i < a.rgba.size(); ++i) {
                largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
            }
            EXPECT_LE(largest, 1) << what;
        };

        const Image veil = shot("layer");
        chip(TextLayer::TagDimVeil, Color3B::black(), 80);
        expectSame(veil, shot("chip"), "veil");

        // The flash, held halfway through its fade, over the veil.
        layer->setProduction(0);
        Node* flash = layer->getChildByTag(TextLayer::TagFlash);
        ASSERT_NE(flash, nullptr);
        flash->stopAllActions();
        flash->setOpacity(128);
        const Image flashed = shot("flash_layer");
        chip(TextLayer::TagFlash, Color3B::white(), 128);
        expectSame(flashed, shot("flash_chip"), "flash");

        // Not a blank frame: the veil dims the lit background.
        const uint8_t* centre = veil.pixel(veil.width / 2, veil.height / 3);
        EXPECT_GT(int(centre[0]) + int(centre[1]) + int(centre[2]), 0);
    }
}

} // namespace

#endif
