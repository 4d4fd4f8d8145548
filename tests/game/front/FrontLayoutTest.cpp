/*
 * Checks where the title's and the ending's nodes end up on screen, for every pairing of the
 * listed frames and resource sets. Each round boots a harness of its own, runs the scene through
 * runLayer and compares world boxes with the visible area and with one another. The title is
 * checked after a single frame, while the ending has to be tapped through from the book list to
 * the completion message, so its waits must cover the fades.
 */
#include "LayoutChecks.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "front/EndingScene.h"
#include "front/TitleScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using namespace layout;

namespace {

// Returns the scene's first child as T, or null when the scene is null or the child has another
// type, so callers assert on the result. The null scene is handled with EXPECT and a return
// because ASSERT cannot be used in a function that returns a value. The one frame stepped lets the
// scene start before anything is measured.
template <typename T> T* runLayer(harness::Harness& h, Scene* scene) {
    EXPECT_NE(scene, nullptr);
    if (!scene) {
        return nullptr;
    }
    Director::instance().runWithScene(scene);
    h.stepFrames(1);
    return dynamic_cast<T*>(scene->children().front());
}

// The caption band an entry carries (its child besides the normal and selected pictures).
const Node* captionOf(const MenuItemSprite* item) {
    // The caption is recognised by elimination, comparing pointers with the two pictures; an entry
    // without one gives null.
    for (const Node* child : item->children()) {
        if (child != item->normalImage() && child != item->selectedImage()) {
            return child;
        }
    }
    return nullptr;
}

TEST(FrontLayoutTest, TitleLogoAndEntriesStayWholeAndClearOfTheBandOnEveryFrame) {
    const int entries[] = {TitleScene::StartButtonTag, TitleScene::SelectButtonTag,
                           TitleScene::OptionButtonTag};
    for (const Frame frame : kFrames) {
        for (const char* set : kResourceSets) {
            const std::string name = frameName(frame, set);
            SCOPED_TRACE(name);
            auto h = bootAt(frame, set);
            // Something read: the first entry continues, the widest of its two captions.
            h->store().setInt("StoryPage", 3);
            // The page must be saved before the title is created, since it decides which caption
            // the first entry gets.
            h->store().flush();
            TitleScene* title = runLayer<TitleScene>(*h, TitleScene::createScene());
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(h->saveFrame(keptFrame("title_" + name)));
            const Rect visible = visibleRect();
            std::vector<Box> boxes = boxesOf(title, {{"logo", {TitleScene::LogoTag}},
                                                     {"start", {TitleScene::MenuTag, entries[0]}},
                                                     {"select", {TitleScene::MenuTag, entries[1]}},
                                                     {"options", {TitleScene::MenuTag, entries[2]}},
                                                     {"ad", {TitleScene::AdBandTag}}});
            for (int j = 0; j < 3; ++j) {
                const auto* item = dynamic_cast<const MenuItemSprite*>(
                    h->findFrom(title, {TitleScene::MenuTag, entries[j]}));
                ASSERT_NE(item, nullptr);
                const Node* caption = captionOf(item);
                ASSERT_NE(caption, nullptr) << entries[j];
                boxes.push_back({"caption" + std::to_string(j), worldBox(caption)});
                // A caption is measured against its own entry here and against the screen below,
                // so it can neither spill over its picture nor leave the visible area.
                expectInside(boxes, "caption" + std::to_string(j), worldBox(item), "its entry");
            }
            for (const char* element :
                 {"logo", "start", "select", "options", "caption0", "caption1", "caption2"}) {
                expectInside(boxes, element, visible, "the visible area");
            }
            // The captions are left out because each lies on its entry and would count as an
            // overlap.
            expectApart(boxes, {"logo", "start", "select", "options", "ad"});
            expectBand(boxes, "ad", visible);
            // A strip at the bottom: never taller than on a 9:16 screen, where it fits the banner.
            const Rect& ad = boxNamed(boxes, "ad");
            // Dividing by this frame's correction gives the uncorrected height, and multiplying by
            // the 1080x1920 one gives the height on that screen. For example, a band 80 high at a
            // correction of 0.8 is 100 uncorrected, and at 0.9 the limit would be 90.
            const float bandOn916 =
                ad.size.height / DataManager::sharedDataManager()->m_AdHeightCorrection *
                GameApplication::adHeightCorrection(GameApplication::sizeCorrection(1080, 1920), 1920);
            EXPECT_LE(ad.size.height, bandOn916 + 0.01f) << describe(ad);
            EXPECT_NEAR(ad.minY(), visible.minY(), 0.5f) << describe(ad);
            // The background fills the screen above the band.
            const Node* background = title->children().front();
            // The area runs from the band's upper edge to the top of the screen. It is passed as
            // the inner box, so the background may be larger than it but not smaller.
            const Rect above{visible.minX(), ad.maxY(), visible.size.width, visible.maxY() - ad.maxY()};
            EXPECT_TRUE(inside(above, worldBox(background)))
                << describe(worldBox(background)) << " leaves part of " << describe(above) << " black";
        }
    }
}

TEST(FrontLayoutTest, TitleKeepsTheNineBySixteenLayout) {
    // On the shape the title was drawn for, the entries stand where they always stood: centred, the
    // first at 30 % of the height, the pictures at the size factor.
    auto h = bootAt({640, 1136}, "resources-large");
    TitleScene* title = runLayer<TitleScene>(*h, TitleScene::createScene());
    ASSERT_NE(title, nullptr);
    const Rect visible = visibleRect();
    for (int j = 0; j < 3; ++j) {
        // Adding j to the first tag relies on the three entries having consecutive tags, in order
        // from top to bottom.
        const Node* item = h->findFrom(title, {TitleScene::MenuTag, TitleScene::StartButtonTag + j});
        ASSERT_NE(item, nullptr);
        EXPECT_FLOAT_EQ(item->scale(), 1.0f);
        // Each entry stands 80 units below the one before. With a visible height of 1136 starting
        // at 0 the centres would be at 340.8, 260.8 and 180.8.
        EXPECT_NEAR(item->positionY(), visible.minY() + 0.3f * visible.size.height - 80.0f * float(j), 1e-3);
    }
    EXPECT_FLOAT_EQ(title->getChildByTag(TitleScene::LogoTag)->scale(), 0.95f);
}

// The completion message has neither tag nor z-order of its own: the one label besides the
// acknowledgement.
const Label* completionMessage(const EndingScene* ending) {
    // Gives null until the message has been added, which is how the ending test notices that it
    // never came.
    for (const Node* child : ending->children()) {
        const auto* label = dynamic_cast<const Label*>(child);
        if (label && child->tag() != EndingScene::AcknowledgementTag) {
            return label;
        }
    }
    return nullptr;
}

TEST(FrontLayoutTest, EndingScreensStayWholeInsideTheVisibleAreaOnEveryFrame) {
    for (const Frame frame : kFrames) {
        for (const char* set : kResourceSets) {
            const std::string name = frameName(frame, set);
            SCOPED_TRACE(name);
            auto h = bootAt(frame, set);
            EndingScene* ending = runLayer<EndingScene>(*h, EndingScene::createScene());
            ASSERT_NE(ending, nullptr);
            const Rect visible = visibleRect();

            // The acknowledgement takes 0.5 s to fade in; the extra 0.1 s makes sure that the
            // picture is taken at full opacity and that the tap below is accepted.
            h->advanceSeconds(0.6);
            EXPECT_TRUE(h->saveFrame(keptFrame("ending_books_" + name)));
            const auto* books =
                dynamic_cast<const Label*>(ending->getChildByTag(EndingScene::AcknowledgementTag));
            ASSERT_NE(books, nullptr);
            EXPECT_TRUE(inside(worldBox(books), visible)) << "the text box " << describe(worldBox(books));
            // The text itself, laid out at the box's width, fits the box's height.
            Label* measured = Label::createWithSystemFont(books->string(), "", books->systemFontSize(),
                                                          {books->dimensions().width, 0});
            // The copy has the same font size and width but a height of 0, which leaves its height
            // to the text. The real label's box cannot tell, as its height is set beforehand.
            ASSERT_NE(measured, nullptr);
            EXPECT_LE(measured->contentSize().height, books->dimensions().height)
                << measured->lines().size() << " lines";
            // A lower bound on the lines keeps a short or empty text from passing the height check
            // unnoticed.
            EXPECT_GE(measured->lines().size(), 15u) << "the four books and the sentence";
            // Every line whole inside the box, which is scaled to fit the screen: a closing bracket
            // that hung past it could pass the visible edge.
            for (const std::string& line : books->lines()) {
                // Without dimensions the line is not wrapped, so its content width is what the
                // line really needs; half a unit is allowed for rounding.
                Label* alone = Label::createWithSystemFont(line, "", books->systemFontSize());
                ASSERT_NE(alone, nullptr);
                EXPECT_LE(alone->contentSize().width, books->dimensions().width + 0.5f) << line;
            }

            h->tap(0.5f, 0.5f);
            h->advanceSeconds(2.6);
            // The tap closes each round, so the picture looked at is the one the previous tap
            // brought up. The tap of the last round leaves the final roll and starts the way to
            // the message.
            for (int roll = 1; roll <= EndingScene::StaffRollCount; ++roll) {
                SCOPED_TRACE("staff roll " + std::to_string(roll));
                const Node* picture =
                    h->findFrom(ending, {EndingScene::StaffRollLayerTag, EndingScene::StaffRollPictureTag});
                ASSERT_NE(picture, nullptr);
                EXPECT_TRUE(inside(worldBox(picture), visible)) << describe(worldBox(picture));
                if (roll == 1) {
                    EXPECT_TRUE(h->saveFrame(keptFrame("ending_roll_" + name)));
                }
                h->tap(0.5f, 0.5f);
                h->advanceSeconds(1.1);
            }
            // A first completion: the message after the background has faded out.
            h->advanceSeconds(2.0);
            // The 1.1 s after the last tap and these 2 s make 3.1 s, more than the 0.5 s fade-out
            // of the roll and the 2 s fade of the background together.
            const Label* message = completionMessage(ending);
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(h->saveFrame(keptFrame("ending_message_" + name)));
            EXPECT_TRUE(inside(worldBox(message), visible)) << describe(worldBox(message));
        }
    }
}

} // namespace

#endif
