// Every screen of the game on every frame shape a player has, walked node by node: whatever a player
// reads or touches lies inside the visible area, every text fits its box, and no two buttons overlap.
// CTest runs it once more in English. The frames stay in the working directory for people to look at.
#include "GameScenePlay.h"
#include "LayoutChecks.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "front/EndingScene.h"
#include "front/OptionScene.h"
#include "front/SelectScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "meditation/TextLayer.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

// What a screen's opener hands the check: the modal layer on top, whose buttons are the only ones a
// tap reaches (null: the whole scene's).
struct Opened {
    // False by default, so an empty Opened{} means the screen failed to open, while a null
    // touchRoot with ok set means the whole scene takes taps.
    bool ok = false;
    Node* touchRoot = nullptr;
    // A list the player scrolls, whose rows may run past the top and the bottom.
    Node* scrolling = nullptr;
};

// A plain function pointer is enough because the openers are lambdas without captures. They report
// failure through Opened, as gtest's ASSERT macros can't be used in a function that returns a
// value.
struct Screen {
    const char* name;
    Opened (*open)(harness::Harness& h);
};

// A failed assertion here leaves only this helper, not the test. Callers therefore look up their
// layer afterwards and report a missing one themselves.
void run(harness::Harness& h, Scene* scene) {
    ASSERT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
    h.stepFrames(1);
}

// --- The story -----------------------------------------------------------------------------------

// The authored chapter 1: page 26 has three lines and a speaker (and the pages before it fill the
// log); the question follows page 29.
AdvScene* story(harness::Harness& h, int page, int chapter = 1) {
    // The chapter goes into the manager's field and the page into the store, both before the scene
    // is created, so that it opens at that place.
    DataManager::sharedDataManager()->m_CurrentChapter = chapter;
    h.store().setInt("StoryPage", page);
    h.store().flush();
    run(h, AdvScene::createScene());
    AdvScene* scene = harness::layerOf<AdvScene>(h);
    // Steps until the page can be turned, for at most 600 frames. The return below asks again, so
    // running out of frames yields null instead of a half-shown page.
    for (int frame = 0; scene && frame < 600 && !scene->isNextReady(); ++frame) {
        h.stepFrames(1);
    }
    return scene && scene->isNextReady() ? scene : nullptr;
}

// Opens the story at page 26, presses one button of the bar and returns the overlay it brings up
// as the touch root. A page that never got ready, a press that failed or an overlay that is absent
// after half a second all end with ok false.
Opened storyOverlay(harness::Harness& h, int button) {
    AdvScene* scene = story(h, 26);
    if (!scene || !meditation::pressButton(h, scene->getChildByTag(AdvScene::TagBarLayer), button)) {
        return {};
    }
    h.advanceSeconds(0.5);
    Node* overlay = scene->getChildByTag(AdvScene::TagOverlay);
    return {overlay != nullptr, overlay};
}

// --- The meditation scene ------------------------------------------------------------------------

GameScene* meditate(harness::Harness& h, int chapter, bool fullField) {
    // Installed before the scene starts, so that requests made while it opens are recorded as
    // well.
    RecordingHostServices::install();
    GameScene* scene = meditation::start(h, chapter, [&](Store& s) {
        // False for chapter 1 alone, which is the chapter the "meditation_dialogue" entry opens to
        // find a dialogue on the screen. The other chapters start with this tutorial marked as
        // done.
        s.setBool("Tutorial1", chapter != 1);
        s.setBool("OpenLogin", false); // the login button is shown
        s.setInt("FeatherNum", 12);
        if (!fullField) {
            return;
        }
        s.setBool("MaraBornFlag", true);
        // Fills every slot, with type and label cycling through 0 to 3: slot 5 gets type 1 and
        // label 1. All four kinds are thus on the screen together once there are at least four
        // slots.
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            s.setBool(DataManager::numberedKey("SatiSpawnFlag", slot), true);
            s.setInt(DataManager::numberedKey("SatiType", slot), slot % 4);
            s.setInt(DataManager::numberedKey("SatiLabel", slot), slot % 4);
            s.setInt(DataManager::numberedKey("SatiLife", slot), 0);
        }
    });
    // A scene that did not start is passed on as null, without waiting for it; callers must check.
    if (scene) {
        h.advanceSeconds(2.5);
    }
    return scene;
}

// Accepts a null scene and then reports failure, so the openers can end with this call whether or
// not their scene started. The half second passes before the lookup, giving the box time to
// appear.
Opened meditationOverlay(harness::Harness& h, GameScene* scene) {
    h.advanceSeconds(0.5);
    Node* overlay = scene ? scene->getChildByTag(GameScene::TagOverlay) : nullptr;
    return {overlay != nullptr, overlay};
}

// A tutorial page as the scenes open it: an overlay at the meditation scene's tag.
Opened tutorialPage(harness::Harness& h, int kind) {
    GameScene* scene = meditate(h, 3, false);
    // An overlay already at this tag would make the later lookup by tag ambiguous, and the check
    // might then measure the wrong one. The page counts as not opened in that case.
    if (!scene || scene->getChildByTag(GameScene::TagOverlay)) {
        return {};
    }
    MenuLayer* overlay = MenuLayer::create();
    overlay->setPosition(0, 0);
    scene->addChild(overlay, GameScene::TagOverlay, GameScene::TagOverlay);
    overlay->showTutorial(kind);
    return meditationOverlay(h, scene);
}

// A Case refers to an entry by its index. The name becomes part of the test's name and of the
// saved picture's, so it must be unique and made of letters, digits and underscores.
const Screen kScreens[] = {
    {"title",
     [](harness::Harness& h) {
         h.store().setInt("StoryPage", 3); // something read: "continue", the wider caption
         h.store().flush();
         run(h, TitleScene::createScene());
         h.advanceSeconds(2);
         return Opened{harness::layerOf<TitleScene>(h) != nullptr};
     }},
    {"story_page", [](harness::Harness& h) { return Opened{story(h, 26) != nullptr}; }},
    {"choice",
     [](harness::Harness& h) {
         // The page has to be ready before the tap, which moves on from page 29 to the question.
         // No touch root is given, so the buttons of the whole scene are checked.
         if (!story(h, 29)) {
             return Opened{};
         }
         h.tap(0.5f, 0.95f);
         h.advanceSeconds(0.7);
         return Opened{true};
     }},
    {"log", [](harness::Harness& h) { return storyOverlay(h, AdvScene::TagLogButton); }},
    {"menu", [](harness::Harness& h) { return storyOverlay(h, AdvScene::TagMenuButton); }},
    {"leave_box",
     [](harness::Harness& h) {
         GameScene* scene = meditate(h, 3, false);
         if (scene) {
             scene->callBackMenu(nullptr);
         }
         return meditationOverlay(h, scene);
     }},
    {"video_box",
     [](harness::Harness& h) {
         GameScene* scene = meditate(h, 3, false);
         // Icons are found by a base tag plus their own number. The same callback opens the video
         // box and the level box, so the node passed as sender is what tells them apart. With no
         // icon found nothing is opened, and meditationOverlay() reports the failure.
         Node* icon =
             scene ? meditation::findDeep(scene, GameScene::TagIconButton + GameScene::VideoIcon) : nullptr;
         if (icon) {
             scene->callBackIcon(icon);
         }
         return meditationOverlay(h, scene);
     }},
    {"level_box",
     [](harness::Harness& h) {
         GameScene* scene = meditate(h, 3, false);
         Node* icon = scene ? meditation::findDeep(scene, GameScene::TagIconButton) : nullptr;
         if (icon) {
             scene->callBackIcon(icon);
         }
         return meditationOverlay(h, scene);
     }},
    {"book",
     [](harness::Harness& h) {
         GameScene* scene = meditate(h, 3, false);
         if (scene) {
             scene->callBackBook(nullptr);
         }
         return meditationOverlay(h, scene);
     }},
    {"tutorial_0", [](harness::Harness& h) { return tutorialPage(h, 0); }},
    {"tutorial_1", [](harness::Harness& h) { return tutorialPage(h, 1); }},
    {"tutorial_2", [](harness::Harness& h) { return tutorialPage(h, 2); }},
    {"select",
     [](harness::Harness& h) {
         h.store().setInt("StoryChapter", 11); // every chapter open
         h.store().setBool("GameClear", true);
         h.store().flush();
         run(h, SelectScene::createScene());
         h.advanceSeconds(1);
         SelectScene* select = harness::layerOf<SelectScene>(h);
         // The list goes in as the scrolling node, whose rows may run out at the top and bottom.
         // The middle value stays null because no modal layer lies over this scene.
         return Opened{select != nullptr, nullptr,
                       select ? select->getChildByTag(SelectScene::ListTag) : nullptr};
     }},
    {"options",
     [](harness::Harness& h) {
         run(h, OptionScene::createScene());
         h.advanceSeconds(1);
         return Opened{harness::layerOf<OptionScene>(h) != nullptr};
     }},
    {"meditation_dialogue",
     [](harness::Harness& h) { return Opened{meditate(h, 1, false) && meditation::dialogue(h)}; }},
    {"meditation_field", [](harness::Harness& h) { return Opened{meditate(h, 3, true) != nullptr}; }},
    {"swipe_fight",
     [](harness::Harness& h) {
         // The last part with a full gauge: the closing talk with Mara, then her fight.
         RecordingHostServices::install();
         // Started directly and not through meditate(), which has no way to fill the gauge. The
         // returned scene is not kept: if the start fails, the dialogue check below catches it.
         meditation::start(h, 10, [](Store& s) {
             s.setBool("Tutorial1", true);
             s.setFloat("SamadhiGuage", 1100);
         });
         h.advanceSeconds(13.5);
         if (!meditation::dialogue(h)) {
             return Opened{};
         }
         // The swipe is sent straight to the dialogue, which has to be open by now. wantsSwipe()
         // then confirms that the fight was reached, so a talk that merely stayed open does not
         // pass as this screen.
         meditation::dialogue(h)->swipeMara();
         h.advanceSeconds(0.5);
         return Opened{meditation::wantsSwipe(h)};
     }},
    {"clear",
     [](harness::Harness& h) {
         GameScene* scene = meditate(h, 3, false);
         if (scene) {
             // Calls the clear directly instead of playing the stage to its end, then lets 3.5
             // seconds pass before the screen is measured.
             scene->stageClear();
             h.advanceSeconds(3.5);
         }
         return Opened{scene != nullptr};
     }},
    {"ending",
     [](harness::Harness& h) {
         run(h, EndingScene::createScene());
         h.advanceSeconds(0.6);
         return Opened{harness::layerOf<EndingScene>(h) != nullptr};
     }},
    {"staff_roll",
     [](harness::Harness& h) {
         run(h, EndingScene::createScene());
         h.advanceSeconds(0.6);
         // The tap leaves the ending's first picture for the staff roll. Finding the roll's
         // picture by its path of tags proves that the change took place, where the layer alone
         // would also be there without it.
         h.tap(0.5f, 0.5f);
         h.advanceSeconds(2.6);
         EndingScene* ending = harness::layerOf<EndingScene>(h);
         return Opened{ending && h.findFrom(ending, {EndingScene::StaffRollLayerTag,
                                                     EndingScene::StaffRollPictureTag})};
     }},
};

// Both members are indices, into kScreens and layout::kAllFrames.
struct Case {
    int screen;
    int frame;
};

class ScreenLayoutTest : public ::testing::TestWithParam<Case> {
protected:
    // Runs after a failed assertion too, so a recorder installed by one screen never reaches the
    // next case.
    void TearDown() override { HostServices::setShared(nullptr); }
};

// Boots the game at one shape, opens one screen, saves its picture and walks its nodes. The set is
// chosen by the parity of the frame index: frame 3 takes set 1, frame 4 takes set 0. Each shape is
// therefore seen with one set of pictures, not both.
TEST_P(ScreenLayoutTest, EveryScreenFitsTheVisibleArea) {
    const Screen& screen = kScreens[GetParam().screen];
    const layout::Frame frame = layout::kAllFrames[GetParam().frame];
    // The two sets of pictures alternate along the shapes.
    const char* set = layout::kResourceSets[GetParam().frame % 2];
    const std::unique_ptr<harness::Harness> h = layout::bootAt(frame, set);
    const Opened opened = screen.open(*h);
    // Stops here on failure, as measuring whatever else is showing would only add misleading
    // errors.
    ASSERT_TRUE(opened.ok) << screen.name << " did not open";
    EXPECT_TRUE(h->saveFrame(
        layout::keptFrame(std::string("screen_") + screen.name + "_" + layout::frameName(frame, set))));
    const int checked =
        layout::expectTreeInside(h->scene(), layout::visibleRect(), opened.touchRoot, opened.scrolling);
    // Without this, an empty tree would pass, having nothing that could lie outside.
    EXPECT_GT(checked, 0) << "nothing on the screen was checked";
}

// Every comment of the book, opened by its thought once met, and every page's description, inside the
// book's space on every shape; the longest run to four lines.
TEST(ScreenLayoutTest, EveryBookTextStaysInsideItsSpace) {
    // Each shape gets a fresh harness and walks the whole book. A failed ASSERT ends the test for
    // the remaining shapes as well; a failed EXPECT lets it go on.
    for (const layout::Frame frame : layout::kAllFrames) {
        const std::string name = layout::frameName(frame, "resources-large");
        SCOPED_TRACE(name);
        const std::unique_ptr<harness::Harness> h = layout::bootAt(frame, "resources-large");
        // Marks thoughts 0 to 19 as met, before the scene opens the book. Otherwise the pages
        // would show the placeholder and the real comments would go unmeasured.
        for (int key = 0; key < 20; ++key) {
            h->store().setBool(DataManager::numberedKey("SatiOpenFlag", key), true);
        }
        GameScene* scene = meditate(*h, 3, false);
        ASSERT_NE(scene, nullptr);
        scene->callBackBook(nullptr);
        h->advanceSeconds(0.5);
        auto* overlay = dynamic_cast<MenuLayer*>(scene->getChildByTag(GameScene::TagOverlay));
        ASSERT_NE(overlay, nullptr);
        for (int page = 0; page < MenuLayer::BookPageCount; ++page) {
            // The book opens at page 0, so the arrow is pressed one time fewer than there are
            // pages.
            if (page > 0) {
                ASSERT_TRUE(meditation::pressButton(*h, overlay, MenuLayer::BookArrowTag + 1)) << page;
                h->advanceSeconds(0.5);
            }
            // Measures the page as it opens, with its description; the call in the inner loop
            // measures again after each thought has put its comment there.
            layout::expectTreeInside(overlay, layout::visibleRect(), overlay);
            for (int i = 0; i < MenuLayer::BookSatiPerPage; ++i) {
                SCOPED_TRACE("page " + std::to_string(page) + " thought " + std::to_string(i));
                // Looked up anew for each thought, by base tag plus place on the page. The node is
                // then handed to the callback as its sender.
                Node* sati = meditation::findDeep(overlay, MenuLayer::BookSatiTag + i);
                ASSERT_NE(sati, nullptr);
                overlay->callbackBookSati(sati);
                h->stepFrames(1);
                const auto* text =
                    dynamic_cast<const Label*>(meditation::findDeep(overlay, MenuLayer::BookTextTag));
                ASSERT_NE(text, nullptr);
                // Guards the measurement: the short placeholder could fit where the real comment
                // does not.
                EXPECT_NE(text->string(), UiText::current().bookUnconfirmed) << "the thought is met";
                // Both count from zero, so this is the third thought of the fourth page.
                if (page == 3 && i == 2) { // the comment of four lines
                    EXPECT_TRUE(h->saveFrame(layout::keptFrame("screen_book_comment_" + name)));
                }
                layout::expectTreeInside(overlay, layout::visibleRect(), overlay);
            }
        }
    }
}

// Pairs every screen with every shape, all shapes of one screen in a row. Both sizes are taken
// from the arrays, so a new screen or shape is covered without a change here.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (int screen = 0; screen < static_cast<int>(std::size(kScreens)); ++screen) {
        for (int frame = 0; frame < static_cast<int>(std::size(layout::kAllFrames)); ++frame) {
            cases.push_back({screen, frame});
        }
    }
    return cases;
}

// Names a case by screen and size, such as title_1280x720 for a frame of that size. gtest refuses
// duplicate names, so two shapes must not share both width and height. The set can stay out of the
// name because the shape already determines it.
INSTANTIATE_TEST_SUITE_P(ScreensAndShapes, ScreenLayoutTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const layout::Frame frame = layout::kAllFrames[info.param.frame];
                             return std::string(kScreens[info.param.screen].name) + "_" +
                                    std::to_string(frame.width) + "x" + std::to_string(frame.height);
                         });

} // namespace

#endif // SORAHAMI_ASSET_DIR
