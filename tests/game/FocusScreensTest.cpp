// The keyboard's focus on every screen, through the real scenes: the arrows and Tab reach each
// button (and only those of an open overlay), the ring shows where the focus is, and Enter presses
// what it rests on as a tap would.
#include "GameAssets.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/HostServices.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Focus.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "front/OptionScene.h"
#include "front/SelectScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using harness::layerOf;

#ifdef SORAHAMI_ASSET_DIR

namespace {

// Drives one test from a table of screens: each row builds its own harness, opens a scene, and
// hands over functions that find and judge nodes once that scene is running. The helpers come
// first in the flow: they write the store and DataManager, then start the scene and step frames
// until it can answer input. The test then reads the focus targets once, walks a full round of
// them, moves on to the row's wanted button and presses it. Director, FocusNavigator,
// NotificationCenter and DataManager are shared instances, so the order of harness, open and
// lookup matters.
harness::Harness::Options storyAndAssets() {
    harness::Harness::Options options = largeAssetOptions();
    // The story data goes in front of the large set's folder in the list of search paths.
    options.searchPaths.insert(options.searchPaths.begin(),
                               std::string(SORAHAMI_TEST_DATA) + "/story/story_flow");
    return options;
}

// Puts the saved state in place before a scene is created. The defaults describe a player at
// chapter 0 with no meditation begun; the rows that need later chapters pass 3 and true.
void fresh(harness::Harness& h, int storyChapter = 0, bool meisoStart = false) {
    DataManager* data = DataManager::sharedDataManager();
    // Runs before the writes below, so those values stand over anything it stores.
    data->firstPlayProcess();
    const Size frame = Director::instance().openGLView()->frameSize();
    // The size correction has to be computed first: the background and advertisement corrections
    // are both derived from it.
    data->m_SizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
    data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
    data->m_AdHeightCorrection = GameApplication::adHeightCorrection(data->m_SizeCorrection, frame.height);
    h.store().setInt("SaveDay", data->getDay());
    h.store().setInt("StoryChapter", storyChapter);
    h.store().setBool("MeisoStart", meisoStart);
    h.store().setBool("Tutorial1", true);
    h.store().flush();
}

// A null scene fails the test, but the assertion returns only from this helper; the caller carries
// on with its next statement.
void run(harness::Harness& h, Scene* scene, double seconds = 0.1) {
    ASSERT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
    h.advanceSeconds(seconds);
}

// The page is written after fresh() and before the scene is created. The chapter is set in
// DataManager, while the page goes through the store.
void openStoryAt(harness::Harness& h, int page) {
    fresh(h);
    DataManager::sharedDataManager()->m_CurrentChapter = 1;
    h.store().setInt("StoryPage", page);
    h.store().flush();
    run(h, AdvScene::createScene());
    // Steps one frame at a time until the page can be turned, so a later tap is not spent on a
    // page still being shown. The limit of 500 frames keeps a page that never gets ready from
    // hanging the test.
    for (int frame = 0; frame < 500 && !layerOf<AdvScene>(h)->isNextReady(); ++frame) {
        h.stepFrames(1);
    }
}

void openMeditation(harness::Harness& h) {
    fresh(h, 3, true);
    DataManager::sharedDataManager()->m_CurrentChapter = 3;
    run(h, GameScene::createScene(), 2.5);
}

// Follows tags down from the scene's first child, so a path names what lies below the layer and
// not the layer itself. Gives null when there is no scene or it has no children.
Node* at(const harness::Harness& h, std::initializer_list<int> path) {
    return h.scene() && !h.scene()->children().empty() ? h.findFrom(h.scene()->children().front(), path)
                                                       : nullptr;
}

// Null means either that nothing has the tag or that the node is not a MenuLayer. The rows rely on
// this to tell an open overlay from a closed one.
MenuLayer* overlayOf(const harness::Harness& h, int tag) {
    return dynamic_cast<MenuLayer*>(at(h, {tag}));
}

// Taps the middle of a button through the harness, as a finger would, without using the focus.
// False means the node is null or no menu item, and then nothing is tapped.
bool pressWorld(harness::Harness& h, Node* node) {
    auto* item = dynamic_cast<MenuItemSprite*>(node);
    if (!item) {
        return false;
    }
    const Rect r = item->worldRect();
    const Vec2 origin = Director::instance().visibleOrigin();
    const Size visible = Director::instance().visibleSize();
    // The harness takes fractions of the visible area, so the origin is subtracted before
    // dividing. With an origin of 40 and a width of 640, a button from 300 to 420 has its centre
    // at 360 and is tapped at (360 - 40) / 640 = 0.5.
    h.tap((r.origin.x + r.size.width / 2 - origin.x) / visible.width,
          (r.origin.y + r.size.height / 2 - origin.y) / visible.height);
    h.stepFrames(1);
    return true;
}

// The ring's outer rectangle in world coordinates, from the bars it is made of.
Rect ringRect(const Node* ring) {
    // The limits start inside out so that the first bar replaces all four. Bars covering 0 to 4
    // and 46 to 50 in height, both 100 wide from 0, give a rectangle of 100 by 50.
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    for (const Node* bar : ring->children()) {
        const Rect r = bar->nodeToWorldTransform().applyToRect(
            {0, 0, bar->contentSize().width, bar->contentSize().height});
        left = std::min(left, r.origin.x);
        bottom = std::min(bottom, r.origin.y);
        right = std::max(right, r.origin.x + r.size.width);
        top = std::max(top, r.origin.y + r.size.height);
    }
    return {left, bottom, right - left, top - bottom};
}

// The functions are called in the order options, open, scope, wanted, pressed. They are functions
// and not values because the nodes exist only after the harness is built and the scene opened.
struct Screen {
    const char* name;
    std::function<harness::Harness::Options()> options;
    std::function<void(harness::Harness&)> open;
    // Where the focus must stay (an open overlay), or null for the whole scene.
    std::function<Node*(harness::Harness&)> scope;
    // Finds the button to press, after the full round has been walked; null fails the test.
    std::function<Node*(harness::Harness&)> wanted;
    // Called one frame after the press. It may advance time itself when the effect takes longer,
    // as a change of scene does.
    std::function<bool(harness::Harness&)> pressed;
};

TEST(FocusScreensTest, TabReachesEveryButtonWithItsRingAndEnterPressesIt) {
    const Screen screens[] = {
        {"title", largeAssetOptions,
         [](harness::Harness& h) {
             fresh(h);
             run(h, TitleScene::createScene());
         },
         nullptr,
         [](harness::Harness& h) {
             return at(h, {TitleScene::MenuTag, TitleScene::OptionButtonTag});
         },
         [](harness::Harness& h) {
             h.advanceSeconds(1.5);
             return layerOf<OptionScene>(h) != nullptr;
         }},
        {"chapter select: a plate", storyAndAssets,
         [](harness::Harness& h) {
             fresh(h, 3, true);
             run(h, SelectScene::createScene());
         },
         nullptr,
         [](harness::Harness& h) {
             return at(h, {SelectScene::ListTag, SelectScene::PlateTag + 2});
         },
         [](harness::Harness& h) {
             h.advanceSeconds(1.5);
             const DataManager* data = DataManager::sharedDataManager();
             // The plate and the other-answer button both lead to AdvScene, so the scene alone
             // does not tell them apart; the chapter and m_ReplayOtherAnswer do.
             return layerOf<AdvScene>(h) && data->m_ReplayMode && data->m_CurrentChapter == 2 &&
                    !data->m_ReplayOtherAnswer;
         }},
        {"chapter select: the other answer", storyAndAssets,
         [](harness::Harness& h) {
             fresh(h, 3, true);
             run(h, SelectScene::createScene());
         },
         nullptr,
         [](harness::Harness& h) -> Node* {
             SelectScene* select = layerOf<SelectScene>(h);
             return select ? select->otherAnswerButton(1) : nullptr;
         },
         [](harness::Harness& h) {
             h.advanceSeconds(1.5);
             const DataManager* data = DataManager::sharedDataManager();
             return layerOf<AdvScene>(h) && data->m_CurrentChapter == 1 && data->m_ReplayOtherAnswer;
         }},
        {"options", largeAssetOptions,
         [](harness::Harness& h) {
             fresh(h);
             run(h, OptionScene::createScene());
         },
         nullptr,
         [](harness::Harness& h) {
             return at(h, {OptionScene::IconMenuTag, OptionScene::PlateTag + OptionScene::BgmVolumeEntry});
         },
         [](harness::Harness& h) { return h.store().getInt("BgmVolume") == 0; }},
        {"story menu", storyAndAssets,
         [](harness::Harness& h) {
             openStoryAt(h, 1);
             // Opens the menu by calling the handler directly, so this row does not depend on
             // where the menu button lies.
             layerOf<AdvScene>(h)->callbackMenu(nullptr);
             h.stepFrames(1);
         },
         [](harness::Harness& h) -> Node* { return overlayOf(h, AdvScene::TagOverlay); },
         [](harness::Harness& h) {
             return at(h, {AdvScene::TagOverlay, MenuLayer::StoryMenuTag, MenuLayer::RestartButtonTag});
         },
         [](harness::Harness&) {
             // The list is cleared just before the press, so a restart found here was posted by
             // the press or the frame after it.
             const auto& posted = NotificationCenter::instance().postedNames();
             return std::find(posted.begin(), posted.end(), Notification::SelectedRestart) != posted.end();
         }},
        {"story question", storyAndAssets,
         [](harness::Harness& h) {
             openStoryAt(h, 1);
             h.tap(0.5f, 0.92f);
             h.advanceSeconds(0.3);
         },
         nullptr,
         [](harness::Harness& h) {
             return at(h, {AdvScene::TagTextLayer, AdvScene::TagChoice, 1});
         },
         [](harness::Harness& h) {
             return h.store().getBool("ChoiceResult1") && h.store().getBool("ChoiceFlag");
         }},
        {"meditation controls", largeAssetOptions, openMeditation, nullptr,
         [](harness::Harness& h) {
             return at(h, {GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagBookButton});
         },
         [](harness::Harness& h) { return overlayOf(h, GameScene::TagOverlay) != nullptr; }},
        {"meditation box", largeAssetOptions,
         [](harness::Harness& h) {
             openMeditation(h);
             // The result is not looked at here: if the box did not open, the scope lookup gives
             // null and the test stops there.
             pressWorld(h, at(h, {GameScene::TagTopLayer, GameScene::TagTopMenu, GameScene::TagMenuButton}));
         },
         [](harness::Harness& h) -> Node* { return overlayOf(h, GameScene::TagOverlay); },
         [](harness::Harness&) -> Node* {
             // NO of the box, wherever the box keeps its buttons.
             const std::vector<Node*> targets = FocusNavigator::instance().targets();
             for (Node* target : targets) {
                 // Each kind of box has ten tags counted from ConfiButtonTag, and the last digit
                 // picks the button. If the base were 100, kind 2 would hold 120 to 129 and 121
                 // would match. The range keeps out other targets whose tags also end in 1.
                 if (target->tag() % 10 == 1 && target->tag() >= MenuLayer::ConfiButtonTag &&
                     target->tag() < MenuLayer::ConfiButtonTag + 10 * MenuLayer::ConfiKindCount) {
                     return target;
                 }
             }
             return nullptr;
         },
         [](harness::Harness& h) {
             h.stepFrames(1);
             return overlayOf(h, GameScene::TagOverlay) == nullptr;
         }},
        {"book", largeAssetOptions,
         [](harness::Harness& h) {
             openMeditation(h);
             pressWorld(h,
                        at(h, {GameScene::TagUnderLayer, GameScene::TagUnderMenu, GameScene::TagBookButton}));
         },
         [](harness::Harness& h) -> Node* { return overlayOf(h, GameScene::TagOverlay); },
         [](harness::Harness& h) -> Node* {
             MenuLayer* book = overlayOf(h, GameScene::TagOverlay);
             // The close button lies one level below the book's own children, so each child is
             // asked in turn. Without a book the loop runs over an empty vector, and null is
             // returned.
             for (Node* child : book ? book->children() : std::vector<Node*>{}) {
                 if (Node* close = child->getChildByTag(MenuLayer::BookCloseTag)) {
                     return close;
                 }
             }
             return nullptr;
         },
         [](harness::Harness& h) {
             h.stepFrames(1);
             return overlayOf(h, GameScene::TagOverlay) == nullptr;
         }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        harness::Harness h(screen.options());
        RecordingHostServices::install();
        screen.open(h);
        FocusNavigator& focus = FocusNavigator::instance();
        const std::vector<Node*> targets = focus.targets();
        // With a single target, going round would prove nothing. A failed assertion here leaves
        // the whole test, so the remaining rows do not run.
        ASSERT_GT(targets.size(), 1u);
        if (screen.scope) {
            Node* scope = screen.scope(h);
            ASSERT_NE(scope, nullptr);
            for (Node* target : targets) {
                bool inside = false;
                // Climbs from the target itself to the root; the target counts as inside if the
                // scope is met on the way.
                for (const Node* n = target; n; n = n->parent()) {
                    inside = inside || n == scope;
                }
                EXPECT_TRUE(inside) << "a button under the overlay took the focus";
            }
        }
        EXPECT_EQ(focus.ring(), nullptr) << "no ring before a key";
        // Tab goes once round every button and back to the first; the ring is on each, on screen.
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        std::vector<Node*> visited;
        // One move more than there are targets: three buttons give A, B, C, A, which shows both
        // the full round and the return to the start.
        for (size_t step = 0; step <= targets.size(); ++step) {
            ASSERT_TRUE(focus.move(FocusNavigator::Move::Next));
            h.stepFrames(1);
            Node* now = focus.focused();
            ASSERT_NE(now, nullptr);
            // What a voice says of it: every button a key reaches has a caption.
            EXPECT_FALSE(FocusNavigator::captionOf(now).empty())
                << "a button with no caption: " << now->typeName();
            visited.push_back(now);
            ASSERT_NE(focus.ring(), nullptr);
            const Rect ring = ringRect(focus.ring());
            // Half a unit of slack on every side absorbs rounding in the transforms.
            EXPECT_GE(ring.origin.x, origin.x - 0.5f);
            EXPECT_GE(ring.origin.y, origin.y - 0.5f);
            EXPECT_LE(ring.origin.x + ring.size.width, origin.x + visible.width + 0.5f);
            EXPECT_LE(ring.origin.y + ring.size.height, origin.y + visible.height + 0.5f);
        }
        EXPECT_EQ(visited.front(), visited.back()) << "round and back to the first";
        // Leaves out the last entry, which repeats the first. Sorting puts equal pointers side by
        // side, the only place std::unique finds them, so reaching the end means no button was
        // visited twice.
        std::vector<Node*> seen(visited.begin(), visited.end() - 1);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen.size(), targets.size());

        Node* wanted = screen.wanted(h);
        ASSERT_NE(wanted, nullptr);
        // Goes on from where the round ended, for one more round at most; a button the keys cannot
        // reach ends the loop and fails the assertion below.
        for (size_t step = 0; step < targets.size() && focus.focused() != wanted; ++step) {
            focus.move(FocusNavigator::Move::Next);
        }
        ASSERT_EQ(focus.focused(), wanted);
        // Drops what opening the screen and moving the focus have posted, so that pressed() judges
        // the press alone.
        NotificationCenter::instance().clearPostedNames();
        ASSERT_TRUE(focus.press());
        h.stepFrames(1);
        EXPECT_TRUE(screen.pressed(h));
        // Takes away the recording services installed for this row before the next row builds its
        // harness.
        HostServices::setShared(nullptr);
    }
}

} // namespace

#endif
