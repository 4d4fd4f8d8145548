// Text size, on three phone shapes and a tablet, at each of the three sizes: at the larger and the largest
// the story's lines, the dialogue's lines and the log's rows are drawn bigger, break into rows that fit, and
// stay inside their windows and the screen, page after page.
#include "Harness.h"
#include "LayoutChecks.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "meditation/TextLayer.h"
#include "overlay/AccessibilityLayer.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using namespace layout;

namespace {

// Plays story pages, dialogue pages and the log at each shape and text size, and checks the boxes
// of the drawn labels against their window, the screen and each other. A run boots the game,
// stores the size and the start page, creates the scene and steps frames until a page is complete,
// before anything is measured. The size has to be stored before the scene is created, since the
// layout is made from it; the last test covers the other way, a change made in the accessibility
// page over an open story. All boxes are world boxes, so nodes from different layers can be
// compared directly.
constexpr Frame kShapes[] = {{640, 1136}, {1080, 1920}, {1080, 2400}, {768, 1024}};
// These values are both what is stored under the text size key and what textScale turns into a
// factor.
constexpr int kSteps[] = {Accessibility::TextStandard, Accessibility::TextLarge, Accessibility::TextLargest};

// Looks only at the scene's direct children, and gives null for a null scene or one without a
// story.
AdvScene* storyIn(Scene* scene) {
    for (Node* child : scene ? scene->children() : std::vector<Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

// Steps at least one frame before looking, and asks the harness for the scene each time, so it
// also follows a change of scene. Null means that no page was complete within 600 frames; callers
// assert on it before using the story.
AdvScene* waitReady(harness::Harness& h) {
    for (int frame = 0; frame < 600; ++frame) {
        h.stepFrames(1);
        if (AdvScene* story = storyIn(h.scene()); story && story->isNextReady()) {
            return story;
        }
    }
    return nullptr;
}

// Serves as the trace text and as the name of the kept picture, so each combination has its own
// file. With "story", a 640 by 1136 frame and a step of 1 it gives "story_text1_640x1136".
std::string shotName(const char* what, Frame frame, int step) {
    return std::string(what) + "_text" + std::to_string(step) + "_" + std::to_string(frame.width) + "x" +
           std::to_string(frame.height);
}

// Chapter 1 from its first page to the page before its question: every page's rows inside the window.
TEST(TextSizeLayoutTest, StoryRowsStayInsideTheWindowOnEveryPageAndShape) {
    // Four shapes at three sizes make 12 boots, and each plays 28 pages.
    for (const Frame frame : kShapes) {
        for (const int step : kSteps) {
            SCOPED_TRACE(shotName("story", frame, step));
            auto h = bootAt(frame, "resources-large");
            h->store().setInt(Accessibility::TextSizeKey, step);
            DataManager::sharedDataManager()->m_CurrentChapter = 1;
            h->store().setInt("StoryPage", 1);
            h->store().flush();
            Director::instance().runWithScene(AdvScene::createScene());
            // Holds the largest number of rows any single label broke into, over all 28 pages of
            // this run; it is a count of rows, not a width.
            int widestRows = 0;
            // Each pass waits for one page, checks it and sends one Advance at its end, so the
            // loop counter and the story's page have to move together.
            for (int page = 1; page <= 28; ++page) {
                AdvScene* story = waitReady(*h);
                ASSERT_NE(story, nullptr) << "page " << page;
                // Catches an Advance that turned no page or more than one; without it the messages
                // below would name the wrong page.
                ASSERT_EQ(story->pageNum(), page);
                const Node* layer = story->getChildByTag(AdvScene::TagTextLayer);
                const Rect window = worldBox(layer->getChildByTag(AdvScene::TagTalkWindow));
                const Rect plate = worldBox(layer->getChildByTag(AdvScene::TagSpeakerPlate));
                // The bar hangs under another layer than the window, so the two can be compared
                // only in world coordinates.
                const Rect bar = worldBox(
                    story->getChildByTag(AdvScene::TagBarLayer)->getChildByTag(AdvScene::TagBarBase));
                EXPECT_TRUE(inside(window, visibleRect())) << describe(window);
                EXPECT_TRUE(inside(plate, visibleRect())) << describe(plate);
                EXPECT_FALSE(overlap(window, bar)) << describe(window) << " " << describe(bar);
                Rect previous;
                for (int line = 0; line < AdvScene::MaxLines; ++line) {
                    const auto* label =
                        dynamic_cast<const Label*>(layer->getChildByTag(AdvScene::TagTextLine + line));
                    ASSERT_NE(label, nullptr);
                    // 26 is the size of a story line at a scale of 1, so a scale of 1.5 would ask
                    // for 39. This is checked before the skip below, so labels without text must
                    // have the right size too.
                    EXPECT_FLOAT_EQ(label->systemFontSize(), 26 * Accessibility::textScale(step));
                    if (label->string().empty()) {
                        continue;
                    }
                    const Rect box = worldBox(label);
                    EXPECT_TRUE(inside(box, window)) << "page " << page << " line " << line << " "
                                                     << describe(box) << " leaves " << describe(window);
                    EXPECT_FALSE(line > 0 && previous.size.height > 0 && overlap(box, previous))
                        << "page " << page << " line " << line << " runs into the one above";
                    previous = box;
                    widestRows = std::max(widestRows, static_cast<int>(label->lines().size()));
                }
                // One page is enough for the kept picture; the others are only measured.
                if (page == 26) {
                    EXPECT_TRUE(h->saveFrame(keptFrame(shotName("story", frame, step))));
                }
                story->readerCommand(AdvScene::ReaderCommand::Advance);
            }
            // Judged over the whole run, because a short page may fit in one row at any size. The
            // larger sizes must have met at least one broken line, which shows that the box checks
            // above really covered labels of several rows.
            if (step == Accessibility::TextStandard) {
                EXPECT_EQ(widestRows, 1) << "a standard line is one row";
            } else {
                EXPECT_GE(widestRows, 2) << "the larger text breaks long lines into rows";
            }
        }
    }
}

// Uses the dialogue layer alone in a bare scene and sets its pages directly, so no meditation has
// to be played to reach them.
TEST(TextSizeLayoutTest, DialogueRowsStayInsideTheWindowOnEveryPageAndShape) {
    for (const Frame frame : kShapes) {
        for (const int step : kSteps) {
            SCOPED_TRACE(shotName("dialogue", frame, step));
            auto h = bootAt(frame, "resources-large");
            h->store().setInt(Accessibility::TextSizeKey, step);
            DataManager::sharedDataManager()->m_CurrentChapter = 1;
            Scene* scene = Scene::create();
            Director::instance().runWithScene(scene);
            TextLayer* layer = TextLayer::create();
            ASSERT_NE(layer, nullptr);
            scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
            // Plays at most six pages, 0 to 5, and fewer when the dialogue is shorter: a last page
            // of 3 gives four. The same layer shows them all, so leftovers of a longer page would
            // show up on the next one.
            for (int page = 0; page <= std::min(5, layer->lastPage()); ++page) {
                layer->setPageNum(page);
                // The labels are measured only once the page has played to its end; the limit of
                // 1000 frames turns a page that never ends into a failure instead of a hang.
                for (int f = 0; f < 1000 && !layer->isPageEnd(); ++f) {
                    h->stepFrames(1);
                }
                ASSERT_TRUE(layer->isPageEnd()) << "page " << page;
                const Node* window = layer->getChildByTag(TextLayer::TagWindowLayer);
                ASSERT_NE(window, nullptr);
                // Both this box and the labels' boxes come from the window layer's children, and
                // are taken again for each page.
                const Rect talk = worldBox(window->getChildByTag(TextLayer::TagTalkWindow));
                EXPECT_TRUE(inside(talk, visibleRect())) << describe(talk);
                for (int line = 0; line < TextLayer::MaxLines; ++line) {
                    const auto* label =
                        dynamic_cast<const Label*>(window->getChildByTag(TextLayer::TagTextLine + line));
                    ASSERT_NE(label, nullptr);
                    if (!label->string().empty()) {
                        EXPECT_TRUE(inside(worldBox(label), talk))
                            << "page " << page << " line " << line << " " << describe(worldBox(label));
                    }
                }
                if (page == 0) {
                    EXPECT_TRUE(h->saveFrame(keptFrame(shotName("dialogue", frame, step))));
                }
            }
        }
    }
}

// The log over page 26: the newest pages that fit, every row inside the screen, above the close button
// and apart from the others; the page just read is always there.
TEST(TextSizeLayoutTest, LogRowsFitTheScreenAboveTheCloseButtonOnEveryShape) {
    for (const Frame frame : kShapes) {
        // The larger sizes: the standard log keeps its rows unbroken, as it always has.
        for (const int step : {Accessibility::TextLarge, Accessibility::TextLargest}) {
            SCOPED_TRACE(shotName("log", frame, step));
            auto h = bootAt(frame, "resources-large");
            h->store().setInt(Accessibility::TextSizeKey, step);
            DataManager::sharedDataManager()->m_CurrentChapter = 1;
            h->store().setInt("StoryPage", 26);
            h->store().flush();
            Director::instance().runWithScene(AdvScene::createScene());
            AdvScene* story = waitReady(*h);
            ASSERT_NE(story, nullptr);
            story->readerCommand(AdvScene::ReaderCommand::OpenLog);
            // The log is opened by a command, then given two frames before its overlay is looked
            // up and measured.
            h->stepFrames(2);
            auto* overlay = dynamic_cast<MenuLayer*>(story->getChildByTag(AdvScene::TagOverlay));
            ASSERT_NE(overlay, nullptr);
            std::vector<const Label*> rows;
            // Every label that is a direct child of the overlay counts as a row. A label added
            // there for another purpose, such as a heading, would be held to the font size and the
            // limits of the rows below.
            for (const Node* child : overlay->children()) {
                if (const auto* label = dynamic_cast<const Label*>(child)) {
                    rows.push_back(label);
                }
            }
            ASSERT_FALSE(rows.empty());
            std::string shown;
            for (size_t a = 0; a < rows.size(); ++a) {
                EXPECT_FLOAT_EQ(rows[a]->systemFontSize(), 22 * Accessibility::textScale(step));
                const Rect box = worldBox(rows[a]);
                EXPECT_TRUE(inside(box, visibleRect())) << describe(box);
                // y grows upwards, so the lower edge of each row has to be greater than the
                // button's y.
                EXPECT_GT(box.minY(), story->nextBtnY()) << "above the close button " << describe(box);
                // Starting at a + 1 compares each pair once and no row with itself: four rows give
                // six comparisons.
                for (size_t b = a + 1; b < rows.size(); ++b) {
                    EXPECT_FALSE(overlap(box, worldBox(rows[b]))) << a << " and " << b;
                }
                // Gathers the text of all rows, so the search below does not depend on which label
                // holds the line.
                shown += rows[a]->string();
            }
            // The first word of the page's last line, before any row break (three Japanese characters).
            const std::string last = story->text(26, 2).substr(0, 9);
            EXPECT_NE(shown.find(last), std::string::npos) << "the page just read: " << last;
            EXPECT_TRUE(h->saveFrame(keptFrame(shotName("log", frame, step))));
        }
    }
}

// Changed over a story page (Shift+A on the desktop), the text size and the contrast take effect when
// the page closes: the page is shown whole in the new window.
TEST(TextSizeLayoutTest, SettingsChangedOverAStoryPageTakeEffectWhenThePageCloses) {
    // Here the page is built with the settings of a fresh boot and only changed afterwards, unlike
    // in the tests above.
    for (const Frame frame : {Frame{640, 1136}, Frame{1080, 2400}}) {
        SCOPED_TRACE(shotName("changed", frame, Accessibility::TextLargest));
        auto h = bootAt(frame, "resources-large");
        DataManager::sharedDataManager()->m_CurrentChapter = 1;
        h->store().setInt("StoryPage", 26);
        h->store().flush();
        Director::instance().runWithScene(AdvScene::createScene());
        AdvScene* story = waitReady(*h);
        ASSERT_NE(story, nullptr);
        AccessibilityLayer* page = AccessibilityLayer::openOver(h->scene());
        ASSERT_NE(page, nullptr);
        // Finds a row's button by its path of tags, first the menu and then the button, so that
        // the callback gets the node a real press would pass.
        const auto row = [&](int which) {
            return h->findFrom(page, {AccessibilityLayer::MenuTag, AccessibilityLayer::RowButtonTag + which});
        };
        // Each press moves the text size on by one step, so two presses lead from the standard
        // size past the larger to the largest, which the font size check below confirms.
        page->callbackRow(row(AccessibilityLayer::TextSizeRow));
        page->callbackRow(row(AccessibilityLayer::TextSizeRow));
        page->callbackRow(row(AccessibilityLayer::HighContrastRow));
        // Closing is what applies the new settings to the story under the page; the frames after
        // it let the new window appear.
        page->callbackClose(nullptr);
        h->stepFrames(2);
        // The nodes are looked up only now, after the close, so they belong to the window as it
        // was laid out anew.
        const Node* layer = story->getChildByTag(AdvScene::TagTextLayer);
        ASSERT_NE(layer->getChildByTag(AdvScene::TagContrastWindow), nullptr);
        const Rect window = worldBox(layer->getChildByTag(AdvScene::TagTalkWindow));
        EXPECT_TRUE(inside(window, visibleRect())) << describe(window);
        for (int line = 0; line < AdvScene::MaxLines; ++line) {
            const auto* label =
                dynamic_cast<const Label*>(layer->getChildByTag(AdvScene::TagTextLine + line));
            ASSERT_NE(label, nullptr);
            EXPECT_FLOAT_EQ(label->systemFontSize(),
                            26 * Accessibility::textScale(Accessibility::TextLargest));
            // The rows make the whole line (an English break swallows its space).
            std::string joined;
            // Puts the rows back together. A space goes in before a row that starts with an ASCII
            // byte, so "sit and" and "breathe" become "sit and breathe", while a row that starts
            // with a Japanese character is joined directly. The cast matters because char may be
            // signed: a byte such as 0xE3 would then be negative and never reach 0x80.
            for (const std::string& r : label->lines()) {
                joined +=
                    (joined.empty() || r.empty() || static_cast<unsigned char>(r[0]) >= 0x80 ? "" : " ") + r;
            }
            EXPECT_EQ(joined, story->text(26, line)) << "the whole line";
            EXPECT_TRUE(inside(worldBox(label), window)) << describe(worldBox(label));
        }
        // The page was complete before the settings changed and has to stay so: the reader does
        // not wait for its text to play again.
        EXPECT_TRUE(story->isNextReady());
        EXPECT_TRUE(layer->isVisible());
        EXPECT_TRUE(h->saveFrame(keptFrame(shotName("changed", frame, Accessibility::TextLargest))));
        // The page turns as before, into the new window.
        story->readerCommand(AdvScene::ReaderCommand::Advance);
        // The same story object carries on, so one Advance has to lead from page 26 to 27.
        ASSERT_NE(waitReady(*h), nullptr);
        EXPECT_EQ(story->pageNum(), 27);
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
