/*
 * Boots the game at the frame sizes and resource sets of kFrames and kResourceSets, opens a story
 * chapter at a chosen page and checks where its nodes land on screen. StoryAtFrame sets up the
 * chapter and finds the running scene, boxesOf turns tag paths into named boxes, and the expect
 * helpers compare those boxes with the visible area and with one another. Boxes are measured once,
 * so a test first lets the page settle by waiting or advancing time.
 */
#include "Harness.h"
#include "LayoutChecks.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "story/AdvScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using namespace layout;

namespace {

// The authored chapter 1: page 26 has three lines (the longest 20 characters) and a speaker; the
// question follows page 29, the first of the chapter's choice.
constexpr int kChapter = 1;
constexpr int kThreeLinePage = 26;
constexpr int kQuestionPage = 29;

// Boots the game at one frame size on one resource set and opens the chapter at a page.
class StoryAtFrame {
public:
    StoryAtFrame(Frame frame, const char* set, int page, int chapter = kChapter)
        : m_harness(bootAt(frame, set)) {
        // The harness is already booted by the initializer list. Chapter and page have to be in
        // place before createScene, since the scene picks them up when it is created.
        DataManager* data = DataManager::sharedDataManager();
        data->m_CurrentChapter = chapter;
        m_harness->store().setInt("StoryPage", page);
        m_harness->store().flush();
        Director::instance().runWithScene(AdvScene::createScene());
        m_harness->stepFrames(1);
    }

    harness::Harness& h() { return *m_harness; }

    // Looks only at the direct children of the running scene and gives null if none of them is an
    // AdvScene, a case that waitReady allows for.
    AdvScene* story() const {
        for (Node* child : m_harness->scene()->children()) {
            if (auto* scene = dynamic_cast<AdvScene*>(child)) {
                return scene;
            }
        }
        return nullptr;
    }

    // Tests for readiness before stepping, so a page that is ready at once costs no frame. Gives
    // up with false after 600 frames, so a stuck page fails the test instead of hanging it.
    bool waitReady() {
        for (int frame = 0; frame < 600; ++frame) {
            if (story() && story()->isNextReady()) {
                return true;
            }
            m_harness->stepFrames(1);
        }
        return false;
    }

    Node* node(std::initializer_list<int> path) const { return m_harness->findFrom(story(), path); }

private:
    std::unique_ptr<harness::Harness> m_harness;
};

// Boxes of the nodes at the tag paths from the story layer; a missing node fails the test.
std::vector<Box> boxesOf(const StoryAtFrame& s, const TagPaths& paths) {
    return layout::boxesOf(s.story(), paths);
}

// The names are the keys that expectFrameLaidOut looks up, so a rename has to be made in both
// places.
const TagPaths kFramePaths = {
    {"window", {AdvScene::TagTextLayer, AdvScene::TagTalkWindow}},
    {"plate", {AdvScene::TagTextLayer, AdvScene::TagSpeakerPlate}},
    {"line0", {AdvScene::TagTextLayer, AdvScene::TagTextLine}},
    {"line1", {AdvScene::TagTextLayer, AdvScene::TagTextLine + 1}},
    {"line2", {AdvScene::TagTextLayer, AdvScene::TagTextLine + 2}},
    {"menu", {AdvScene::TagBarLayer, AdvScene::TagBarMenu, AdvScene::TagMenuButton}},
    {"log", {AdvScene::TagBarLayer, AdvScene::TagBarMenu, AdvScene::TagLogButton}},
    {"next", {AdvScene::TagBarLayer, AdvScene::TagNextOn}},
    {"bar", {AdvScene::TagBarLayer, AdvScene::TagBarBase}},
    {"ad", {AdvScene::TagAdImage}},
};

// Needs a box for each of the ten names in kFramePaths. Further boxes do no harm, which lets the
// question test pass its longer list.
void expectFrameLaidOut(const std::vector<Box>& boxes, const Rect& visible) {
    for (const char* name : {"window", "plate", "line0", "line1", "line2", "menu", "log", "next"}) {
        expectInside(boxes, name, visible, "the visible area");
    }
    expectBand(boxes, "bar", visible);
    expectBand(boxes, "ad", visible);
    const Rect& window = boxNamed(boxes, "window");
    for (const char* line : {"line0", "line1", "line2"}) {
        expectInside(boxes, line, window, "the talk window");
    }
    // The plate sits on the window's top edge, within its width.
    const Rect& plate = boxNamed(boxes, "plate");
    EXPECT_GE(plate.minX(), window.minX() - 0.5f) << describe(plate) << " " << describe(window);
    EXPECT_LE(plate.maxX(), window.maxX() + 0.5f) << describe(plate) << " " << describe(window);
    // Heights count upwards, so maxY is the window's top. With a window 200 high, the plate's
    // bottom edge may lie up to 20 above or below it.
    EXPECT_NEAR(plate.minY(), window.maxY(), 0.1f * window.size.height)
        << describe(plate) << " " << describe(window);
    // The window is missing from this group because the lines lie inside it and the plate may dip
    // into its top by a tenth of its height. It is compared with the bar on its own.
    expectApart(boxes, {"plate", "line0", "line1", "line2", "bar"});
    expectApart(boxes, {"window", "bar"});
    expectApart(boxes, {"bar", "ad"});
    expectApart(boxes, {"menu", "log", "next", "ad"});
    for (const char* button : {"menu", "log", "next"}) {
        const Rect& box = boxNamed(boxes, button);
        const Rect& bar = boxNamed(boxes, "bar");
        // Only the vertical extent is compared here; the first loop of this function already keeps
        // the buttons within the visible area sideways.
        EXPECT_TRUE(box.minY() >= bar.minY() - 0.5f && box.maxY() <= bar.maxY() + 0.5f)
            << button << " " << describe(box) << " leaves the bar " << describe(bar);
    }
}

TEST(AdvSceneLayoutTest, ThreeLinePageStaysWholeInsideTheVisibleAreaOnEveryFrame) {
    for (const Frame frame : kFrames) {
        for (const char* set : kResourceSets) {
            const std::string name = frameName(frame, set);
            SCOPED_TRACE(name);
            StoryAtFrame s(frame, set, kThreeLinePage);
            // A fatal assertion leaves the whole test, so the remaining frames and sets are not
            // run after a page that never gets ready.
            ASSERT_TRUE(s.waitReady());
            EXPECT_TRUE(s.h().saveFrame(keptFrame("page_" + name)));
            const std::vector<Box> boxes = boxesOf(s, kFramePaths);
            for (int line = 0; line < AdvScene::MaxLines; ++line) {
                ASSERT_FALSE(s.story()->text(kThreeLinePage, line).empty()) << "the page has three lines";
            }
            EXPECT_TRUE(s.node({AdvScene::TagTextLayer, AdvScene::TagSpeakerPlate})->isVisible());
            expectFrameLaidOut(boxes, visibleRect());
        }
    }
}

TEST(AdvSceneLayoutTest, QuestionAndFirstChoiceHintStayApartFromTheFrameOnEveryFrame) {
    for (const Frame frame : kFrames) {
        for (const char* set : kResourceSets) {
            const std::string name = frameName(frame, set);
            SCOPED_TRACE(name);
            StoryAtFrame s(frame, set, kQuestionPage);
            ASSERT_TRUE(s.waitReady());
            s.h().tap(0.5f, 0.95f);
            s.h().advanceSeconds(0.7);
            EXPECT_TRUE(s.h().saveFrame(keptFrame("question_" + name)));
            TagPaths paths = kFramePaths;
            paths.push_back({"yes", {AdvScene::TagTextLayer, AdvScene::TagChoice, 0}});
            paths.push_back({"no", {AdvScene::TagTextLayer, AdvScene::TagChoice, 1}});
            paths.push_back({"hint", {AdvScene::TagTextLayer, AdvScene::TagTutorialInfo}});
            const std::vector<Box> boxes = boxesOf(s, paths);
            Node* tutorial = s.node({AdvScene::TagTextLayer, AdvScene::TagTutorialButton});
            ASSERT_NE(tutorial, nullptr);
            // The box measured below is that of the button's child, taken by position and not by
            // tag, so there must be exactly one.
            ASSERT_EQ(tutorial->children().size(), 1u);
            std::vector<Box> all = boxes;
            all.push_back({"tap", worldBox(tutorial->children().front())});
            const Rect visible = visibleRect();
            expectFrameLaidOut(all, visible);
            for (const char* element : {"yes", "no", "hint", "tap"}) {
                expectInside(all, element, visible, "the visible area");
            }
            // Window and plate stand in one group here, so this page is also held to keeping those
            // two apart, which expectFrameLaidOut does not ask.
            expectApart(all, {"yes", "no", "hint", "tap", "window", "plate", "bar"});
        }
    }
}

TEST(AdvSceneLayoutTest, TitleCardAndVerseStayInsideTheVisibleAreaOnEveryFrame) {
    constexpr int kVerseChapter = 9;
    constexpr int kVersePage = 11;
    for (const Frame frame : kFrames) {
        for (const char* set : kResourceSets) {
            const std::string name = frameName(frame, set);
            SCOPED_TRACE(name);
            {
                // The inner block ends this game before the verse page boots another, so the two
                // never run side by side on the shared data.
                StoryAtFrame s(frame, set, 0);
                const Rect visible = visibleRect();
                s.h().advanceSeconds(3.5); // the hint has appeared
                EXPECT_TRUE(s.h().saveFrame(keptFrame("title_card_" + name)));
                const std::vector<Box> boxes =
                    boxesOf(s, {{"card", {AdvScene::TagTitleCard}},
                                {"title", {AdvScene::TagTitleCard, AdvScene::TagTitleText}},
                                {"hint", {AdvScene::TagTitleCard, AdvScene::TagTitleHint}}});
                const Rect& card = boxNamed(boxes, "card");
                // The arguments are the other way round from the usual check: the visible area has
                // to fit inside the card.
                EXPECT_TRUE(inside(visible, card)) << "the card covers the screen: " << describe(card);
                expectInside(boxes, "title", visible, "the visible area");
                expectInside(boxes, "hint", visible, "the visible area");
                expectApart(boxes, {"title", "hint"});
            }
            StoryAtFrame s(frame, set, kVersePage, kVerseChapter);
            s.h().advanceSeconds(12);
            const Rect visible = visibleRect();
            EXPECT_TRUE(s.h().saveFrame(keptFrame("verse_" + name)));
            TagPaths paths;
            std::vector<std::string> names;
            for (int line = 0; line < 8; ++line) {
                names.push_back("verse" + std::to_string(line));
                paths.push_back({names.back(), {AdvScene::TagPictureLayer, AdvScene::TagVerse + line}});
            }
            const std::vector<Box> boxes = boxesOf(s, paths);
            for (const std::string& line : names) {
                expectInside(boxes, line, visible, "the visible area");
            }
            expectApart(boxes, names);
        }
    }
}

} // namespace

#endif
