// The high-contrast text window: the story's and the dialogue's windows get an opaque black panel
// inside their frame, which holds every line, and their text colours are lightened; the frames show it
// at two phone shapes (and again in English).
#include "Harness.h"
#include "LayoutChecks.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "meditation/TextLayer.h"
#include "story/AdvScene.h"

#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using namespace layout;

namespace {

// Puts a story page or a dialogue page on screen at each phone shape and measures the window, its
// black panel and the labels as world boxes; the story test also reads the colour of one pixel
// back from a saved frame. The contrast setting goes into the harness's store before the scene or
// layer is created, and frames are then stepped until the page is complete. The story test runs
// with the setting off as well, so the usual window is the control for the opaque one. The colour
// test shows no page: it flips the stored setting and asks Accessibility for the same colours
// again.
constexpr Frame kPhones[] = {{640, 1136}, {1080, 2400}};

// A null scene is searched as an empty list, so the frame loop can call this before there is a
// story and get null back.
AdvScene* storyIn(Scene* scene) {
    for (Node* child : scene ? scene->children() : std::vector<Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

// The frame's pixel at a design point.
const uint8_t* pixelAt(const Image& image, Vec2 design) {
    // Node boxes are in design units while the image is in frame pixels, so the point is converted
    // first and then cut down to whole pixels.
    const Vec2 frame = Director::instance().openGLView()->designToFrame(design);
    return image.pixel(static_cast<int>(frame.x), static_cast<int>(frame.y));
}

// Takes the picture through a file: the frame is saved, then loaded again as an image. The checks
// are EXPECT because an ASSERT cannot be used in a function that returns a value, so after a
// failure the caller still gets an image.
Image savedFrame(harness::Harness& h, const std::string& name) {
    const std::string file = keptFrame(name);
    EXPECT_TRUE(h.saveFrame(file));
    Image image;
    std::string error;
    EXPECT_TRUE(loadImageFile(file, image, error)) << error;
    return image;
}

TEST(HighContrastLayoutTest, TheStoryWindowIsOpaqueBlackAndHoldsItsLines) {
    for (const Frame frame : kPhones) {
        for (bool contrast : {false, true}) {
            const std::string name =
                frameName(frame, "resources-large") + (contrast ? "-contrast" : "-usual");
            SCOPED_TRACE(name);
            auto h = bootAt(frame, "resources-large");
            // Set before the scene is created, so that the story lays out its window with this
            // setting from the start.
            h->store().setBool(Accessibility::HighContrastKey, contrast);
            // Chapter 1, page 26: a speaker's three lines; page 0 of chapter 0 is narration.
            DataManager::sharedDataManager()->m_CurrentChapter = 1;
            h->store().setInt("StoryPage", 26);
            h->store().flush();
            Director::instance().runWithScene(AdvScene::createScene());
            AdvScene* story = nullptr;
            // The story is looked up again after each step, and the loop ends at the first frame
            // on which the page is complete, or after 600 frames.
            for (int f = 0; f < 600 && !(story && story->isNextReady()); ++f) {
                h->stepFrames(1);
                story = storyIn(h->scene());
            }
            // Tells a page that is complete from a loop that ran out of frames. The pixel and the
            // label boxes below mean something only once the lines are all shown.
            ASSERT_TRUE(story && story->isNextReady());
            const Node* text = story->getChildByTag(AdvScene::TagTextLayer);
            const Node* talk = text->getChildByTag(AdvScene::TagTalkWindow);
            const Node* panel = text->getChildByTag(AdvScene::TagContrastWindow);
            const Image image = savedFrame(*h, "contrast_page_" + name);
            const Rect window = worldBox(talk);
            // A point of the window's inside where no line runs: to the right, at the bottom.
            const Vec2 quiet{window.maxX() - 0.08f * window.size.width,
                             window.minY() + 0.08f * window.size.height};
            // The point lies 8% in from the right and bottom edges. For a window 500 by 200 with
            // its corner at (70, 100) that is x = 570 - 40 = 530 and y = 100 + 16 = 116.
            const uint8_t* p = pixelAt(image, quiet);
            if (!contrast) {
                EXPECT_EQ(panel, nullptr);
                // The sum of red, green and blue runs from 0 to 765, so more than 30 rules out
                // black and nearly black: 10 + 10 + 10 still fails.
                EXPECT_GT(p[0] + p[1] + p[2], 30) << "the usual window shows the picture through";
                // The checks below are about the panel, which the usual window does not have.
                continue;
            }
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->opacity(), 255);
            const Rect box = worldBox(panel);
            EXPECT_TRUE(inside(box, window)) << describe(box) << " " << describe(window);
            // A tiny panel would pass the inside check too; this makes it cover more than nine
            // tenths of the window's width.
            EXPECT_GT(box.size.width, 0.9f * window.size.width);
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << "opaque black under the text";
            // Every line's label must exist and lie on the panel, whether or not the page gives it
            // text.
            for (int line = 0; line < AdvScene::MaxLines; ++line) {
                const auto* label =
                    dynamic_cast<const Label*>(text->getChildByTag(AdvScene::TagTextLine + line));
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(inside(worldBox(label), box))
                    << "line " << line << " " << describe(worldBox(label));
            }
        }
    }
}

TEST(HighContrastLayoutTest, TextColoursAreLightenedTowardsWhite) {
    harness::Harness h;
    DataManager::sharedDataManager()->firstPlayProcess();
    struct Case {
        Color4B usual, contrast;
    };
    // Each channel moves half of its way to 255, with the fraction dropped: 38 + 217 / 2 = 146.5
    // gives 146, and 75 + 180 / 2 gives 165. A channel already at 255 stays, so white is
    // unchanged.
    const Case cases[] = {{{38, 178, 255, 255}, {146, 216, 255, 255}},
                          {{255, 75, 150, 255}, {255, 165, 202, 255}},
                          {{255, 255, 255, 255}, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        h.store().setBool(Accessibility::HighContrastKey, false);
        const Color4B off = Accessibility::textColor(c.usual);
        // Tied as tuples, the three channels are compared in one go; alpha is not part of the
        // check.
        EXPECT_EQ(std::tie(off.r, off.g, off.b), std::tie(c.usual.r, c.usual.g, c.usual.b));
        h.store().setBool(Accessibility::HighContrastKey, true);
        const Color4B on = Accessibility::textColor(c.usual);
        EXPECT_EQ(std::tie(on.r, on.g, on.b), std::tie(c.contrast.r, c.contrast.g, c.contrast.b));
    }
}

TEST(HighContrastLayoutTest, TheDialogueWindowIsOpaqueBlackToo) {
    for (const Frame frame : kPhones) {
        SCOPED_TRACE(frameName(frame, "resources-large"));
        auto h = bootAt(frame, "resources-large");
        h->store().setBool(Accessibility::HighContrastKey, true);
        DataManager::sharedDataManager()->m_CurrentChapter = 1;
        // The dialogue needs no game scene around it here: a bare scene holds the layer and the
        // test drives it directly.
        Scene* scene = Scene::create();
        Director::instance().runWithScene(scene);
        TextLayer* layer = TextLayer::create();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
        layer->setPageNum(0);
        for (int f = 0; f < 500 && !layer->isPageEnd(); ++f) {
            h->stepFrames(1);
        }
        const Node* window = layer->getChildByTag(TextLayer::TagWindowLayer);
        ASSERT_NE(window, nullptr);
        // The panel, the window's picture and the labels are children of the window layer, not of
        // the dialogue itself, so they are looked up there.
        const Node* panel = window->getChildByTag(TextLayer::TagContrastWindow);
        ASSERT_NE(panel, nullptr);
        const Rect box = worldBox(panel);
        EXPECT_TRUE(inside(box, worldBox(window->getChildByTag(TextLayer::TagTalkWindow))));
        for (int line = 0; line < TextLayer::MaxLines; ++line) {
            const auto* label =
                dynamic_cast<const Label*>(window->getChildByTag(TextLayer::TagTextLine + line));
            ASSERT_NE(label, nullptr);
            // A page need not use every line, so only labels with text are measured.
            if (!label->string().empty()) {
                EXPECT_TRUE(inside(worldBox(label), box))
                    << "line " << line << " " << describe(worldBox(label));
            }
        }
        EXPECT_TRUE(h->saveFrame(keptFrame("contrast_dialogue_" + frameName(frame, "resources-large"))));
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
