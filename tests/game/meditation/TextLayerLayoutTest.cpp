// The dialogue's layout on every frame shape a player has (3:4, 9:16, 9:20), with the correction
// factors the game computes at start-up: the window, the name plate, the text lines, the character
// and the swipe signs sit inside the visible area, and the longest line inside the window. Frames
// of a dialogue page, a page with Mara and the swipe mode are kept in the test's working directory.
#include "GameAssets.h"
#include "TextLayerHarness.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "text/Language.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

std::string kept(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

Rect worldBox(const Node* node) {
    const Size size = node->contentSize();
    const Vec2 a = node->convertToWorldSpace({0, 0});
    const Vec2 b = node->convertToWorldSpace({size.width, size.height});
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// `inner` lies within `outer`, up to half a unit of rounding.
::testing::AssertionResult inside(const Rect& inner, const Rect& outer, const char* what) {
    constexpr float slack = 0.5f;
    if (inner.origin.x >= outer.origin.x - slack && inner.origin.y >= outer.origin.y - slack &&
        inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + slack &&
        inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + slack) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << what << " (" << inner.origin.x << ", " << inner.origin.y << ", " << inner.size.width << " x "
           << inner.size.height << ") leaves (" << outer.origin.x << ", " << outer.origin.y << ", "
           << outer.size.width << " x " << outer.size.height << ")";
}

struct Shape {
    const char* name;
    Size pixels;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class TextLayerLayoutTest : public ::testing::TestWithParam<Shape> {};

harness::Harness::Options shapeOptions(Size pixels) {
    harness::Harness::Options options = largeAssetOptions();
    options.framePixels = pixels;
    options.render = true;
    DataManager* data = DataManager::sharedDataManager();
    data->m_SizeCorrection = GameApplication::sizeCorrection(pixels.width, pixels.height);
    data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
    return options;
}

void expectWindowInside(const TextLayer* layer, const Rect& visible) {
    Node* windowLayer = dialogue::window(layer);
    ASSERT_NE(windowLayer, nullptr);
    Node* talk = windowLayer->getChildByTag(TextLayer::TagTalkWindow);
    Node* plate = windowLayer->getChildByTag(TextLayer::TagSpeakerPlate);
    ASSERT_NE(talk, nullptr);
    ASSERT_NE(plate, nullptr);
    const Rect talkBox = worldBox(talk);
    EXPECT_TRUE(inside(talkBox, visible, "the talk window"));
    EXPECT_TRUE(inside(worldBox(plate), visible, "the name plate"));
    EXPECT_GE(worldBox(plate).origin.y, talkBox.origin.y + talkBox.size.height - 0.5f)
        << "the plate sits on the window";
    // Every line, at the height a full line of text takes, inside the window.
    const float textHeight = layer->linePitch() / 1.2f;
    for (int i = 0; i < TextLayer::MaxLines; ++i) {
        const Label* label = dialogue::line(layer, i);
        ASSERT_NE(label, nullptr);
        const Vec2 topLeft = label->convertToWorldSpace({0, label->contentSize().height});
        const float width = label->contentSize().width * label->scaleX();
        EXPECT_TRUE(inside(Rect(topLeft.x, topLeft.y - textHeight, width, textHeight), talkBox,
                           ("text line " + std::to_string(i)).c_str()));
    }
}

TEST_P(TextLayerLayoutTest, WindowLinesCharacterAndSwipeSignsStayInside) {
    const Shape shape = GetParam();
    harness::Harness h(shapeOptions(shape.pixels));
    // The first start picks the language the tests run in (English in CTest's second run).
    DataManager::sharedDataManager()->firstPlayProcess();
    const bool japanese = Language::current() == GameLanguage::Japanese;
    const Size size = Director::instance().visibleSize();
    const Vec2 origin = Director::instance().visibleOrigin();
    const Rect visible(origin.x, origin.y, size.width, size.height);

    // Chapter 1, page 0: the teacher, name plate, a line of 60 bytes (in English, of its twin).
    TextLayer* layer = dialogue::open(h, 1, 0);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(dialogue::waitPageEnd(h, layer));
    if (japanese) {
        ASSERT_EQ(dialogue::lineText(layer, 1).size(), 60u);
    }
    expectWindowInside(layer, visible);
    Node* teacher = layer->getChildByTag(TextLayer::TagCharacter);
    ASSERT_NE(teacher, nullptr);
    EXPECT_GE(worldBox(teacher).origin.y, visible.origin.y - 0.5f);
    EXPECT_TRUE(h.saveFrame(kept(std::string("text_layer_page_") + shape.name + ".png")));

    // Chapter 2, page 10: Mara, in pink, with a line of 60 bytes; her picture bobs above the window.
    layer = dialogue::open(h, 2, 10);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(dialogue::waitPageEnd(h, layer));
    expectWindowInside(layer, visible);
    Node* mara = layer->getChildByTag(TextLayer::TagCharacter);
    ASSERT_NE(mara, nullptr);
    const Rect talkBox = worldBox(dialogue::window(layer)->getChildByTag(TextLayer::TagTalkWindow));
    EXPECT_GE(worldBox(mara).origin.y, talkBox.origin.y + talkBox.size.height - 0.5f)
        << "Mara stands above the window";
    EXPECT_TRUE(inside(worldBox(mara), visible, "Mara's picture"));
    EXPECT_TRUE(h.saveFrame(kept(std::string("text_layer_mara_") + shape.name + ".png")));

    // Chapter 10, page 2, in swipe mode: the arrow and the hint over Mara, the window hidden.
    layer = dialogue::open(h, 10, 2);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(dialogue::waitPageEnd(h, layer));
    layer->swipeMara();
    h.stepFrames(1);
    for (int tag : {TextLayer::TagSwipeArrow, TextLayer::TagSwipeHint}) {
        Node* sign = layer->getChildByTag(tag);
        ASSERT_NE(sign, nullptr);
        EXPECT_TRUE(
            inside(worldBox(sign), visible, tag == TextLayer::TagSwipeArrow ? "the arrow" : "the hint"));
    }
    EXPECT_TRUE(h.saveFrame(kept(std::string("text_layer_swipe_") + shape.name + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextLayerLayoutTest,
                         ::testing::Values(Shape{"640x1136", {640, 1136}}, Shape{"768x1024", {768, 1024}},
                                           Shape{"1080x2400", {1080, 2400}}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return name;
                         });

} // namespace

#endif
