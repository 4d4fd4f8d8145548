/*
 * Drives a MenuLayer through simulated taps and checks the outcome in the node tree, the posted
 * notification names, the recorded sounds, the log and the store. Each test builds a Harness
 * first, then an OverlayStage on it, opens the overlay and only then calls the show methods.
 * Because opening clears the posted names and the sound calls, later checks see just what the
 * overlay itself caused. Cases in a loop get a fresh harness and stage, so no case inherits nodes
 * from the one before. The tests are compiled only when SORAHAMI_ASSET_DIR is defined.
 */
#include "overlay/MenuLayer.h"

#include "GameAssets.h"
#include "Harness.h"
#include "OverlayStage.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// Must match the default overlayTag of OverlayStage, since the close test looks the overlay up by
// this value.
constexpr int OverlayTag = 400;

std::vector<std::string> posted() {
    return postedNotifications();
}

// The close button: the only item of the overlay's first menu without a tag.
MenuItemSprite* closeButton(const MenuLayer* overlay) {
    // The story menu is skipped because it carries StoryMenuTag. A null result means either that
    // no untagged menu has items or that the first item is not a MenuItemSprite, so callers assert
    // on it before use.
    for (Menu* menu : childrenOf<Menu>(overlay)) {
        if (menu->tag() == Node::InvalidTag && !menu->children().empty()) {
            return dynamic_cast<MenuItemSprite*>(menu->children().front());
        }
    }
    return nullptr;
}

TEST(MenuLayerTest, OverlaySwallowsEveryTouchOutsideItsButtons) {
    harness::Harness h(largeAssetOptions());
    OverlayStage stage(h);
    // This tap sets the baseline: it proves the layer below really listens. Without it, an
    // unchanged count later could also mean that the listener never worked.
    h.tap(0.5f, 0.5f);
    ASSERT_EQ(stage.touchesBelow, 1) << "the layer below must hear touches while no overlay is open";

    MenuLayer* overlay = stage.open();
    // Both the close button and the story menu are present, so the taps below have to miss real
    // buttons rather than hit an empty overlay.
    overlay->showMenuClose(400);
    overlay->showMenu(false);
    // The points are fractions of the visible area. Only the first element names std::pair; the
    // list's type is deduced from it and the other braces convert to it.
    for (auto [a, b] : {std::pair{0.5f, 0.2f}, {0.05f, 0.95f}, {0.95f, 0.05f}, {0.5f, 0.3f}}) {
        h.tap(a, b);
    }
    // Still the one touch from before the overlay opened: none of the four taps got through.
    EXPECT_EQ(stage.touchesBelow, 1);
    EXPECT_EQ(stage.overlay(), overlay);
    EXPECT_TRUE(posted().empty());

    // The dark mask covers the visible area exactly.
    std::vector<Sprite*> sprites = childrenOf<Sprite>(overlay);
    ASSERT_FALSE(sprites.empty());
    // childrenOf keeps the order of the child list, so the front sprite is the first one the
    // overlay holds, the mask.
    const Sprite* mask = sprites.front();
    const Size visible = Director::instance().visibleSize();
    EXPECT_EQ(mask->texture()->path().find("white_chip.png") != std::string::npos, true);
    EXPECT_EQ(mask->color(), Color3B::black());
    EXPECT_EQ(mask->opacity(), 170);
    EXPECT_FLOAT_EQ(mask->boundingBox().size.width, visible.width);
    EXPECT_FLOAT_EQ(mask->boundingBox().size.height, visible.height);
}

// One row per close button. The two mirror each other: the anchor moves from the left edge to the
// right one, and the cross fractions 0.45 and 0.55 add up to 1.
struct CloseCase {
    // Selects showLogClose over showMenuClose, and is also the expected horizontal flip of both
    // button images.
    bool log;
    Vec2 anchor;
    // Position of the cross as a share of the button's unscaled width: on a button 100 wide it
    // sits at 45 for the menu and at 55 for the log.
    float crossFraction;
};

TEST(MenuLayerTest, CloseButtonsSitAtTheirEdgePostCloseBoxAndRemoveTheOverlay) {
    for (const CloseCase& c : {CloseCase{false, {0.0f, 0.5f}, 0.45f}, CloseCase{true, {1.0f, 0.5f}, 0.55f}}) {
        SCOPED_TRACE(c.log ? "log" : "menu");
        harness::Harness h(largeAssetOptions());
        OverlayStage stage(h);
        MenuLayer* overlay = stage.open();
        // The height is handed to the overlay and must come back unchanged as the button's y, with
        // no visible origin added.
        const float y = 123.0f;
        c.log ? overlay->showLogClose(y) : overlay->showMenuClose(y);
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_open_menu.mp3"});

        MenuItemSprite* button = closeButton(overlay);
        ASSERT_NE(button, nullptr);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        EXPECT_EQ(button->anchorPoint(), c.anchor);
        // With the anchor on the same side as the edge, the button lies wholly inside the visible
        // area: it starts at the left edge or ends at the right one.
        EXPECT_FLOAT_EQ(button->positionX(), c.log ? origin.x + visible.width : origin.x);
        EXPECT_FLOAT_EQ(button->positionY(), y);
        EXPECT_FLOAT_EQ(button->scale(), 0.9f);
        EXPECT_EQ(button->normalImage()->isFlippedX(), c.log);
        EXPECT_EQ(button->selectedImage()->isFlippedX(), c.log);
        EXPECT_EQ(button->selectedImage()->color(), (Color3B{150, 150, 150}));
        std::vector<Sprite*> marks;
        for (Node* child : button->children()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            // The normal and selected images are children of the button too, so they are left out
            // and only the cross remains.
            if (sprite && sprite != button->normalImage() && sprite != button->selectedImage()) {
                marks.push_back(sprite);
            }
        }
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_NE(marks[0]->texture()->path().find("btn_menu_batu.png"), std::string::npos);
        EXPECT_FLOAT_EQ(marks[0]->positionX(), c.crossFraction * button->contentSize().width);
        EXPECT_FLOAT_EQ(marks[0]->positionY(), 0.5f * button->contentSize().height);

        // The story scene's observer replaces the scene while the overlay's callback is still running.
        int heard = 0;
        // Starts at a value other than OverlayTag, so an observer that never ran cannot pass the
        // check below.
        int tagSeenByObserver = 0;
        NotificationCenter::instance().addObserver(
            &heard,
            [&] {
                ++heard;
                tagSeenByObserver = overlay->tag(); // still alive
                Director::instance().replaceScene(Scene::create());
            },
            Notification::CloseBox);
        // Drops the opening sound, so that the list checked after the tap holds the cancel sound
        // alone.
        h.audio().clearCalls();
        stage.tapItem(button);
        // The observer captures locals of this loop pass by reference while the notification
        // center is shared, so it has to go before they do.
        NotificationCenter::instance().removeAllObservers(&heard);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(tagSeenByObserver, OverlayTag);
        EXPECT_EQ(posted(), std::vector<std::string>{Notification::CloseBox});
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_cancel.mp3"});
        // Asks the stage's own scene, not the running one, which the observer has just replaced.
        // The overlay must have been removed from the old scene even so.
        EXPECT_EQ(stage.scene->getChildByTag(OverlayTag), nullptr);
        // Nothing was tapped before the overlay opened in this test, so the expected count is 0
        // and not 1.
        EXPECT_EQ(stage.touchesBelow, 0);
    }
}

TEST(MenuLayerTest, StoryMenuButtonsCarryTheirCaptionsAndPostTheirChoice) {
    for (bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "story");
        harness::Harness h(largeAssetOptions());
        // A page other than 0 makes both outcomes visible: returning must leave the 7 alone,
        // restarting must turn it into 0.
        h.store().setInt("StoryPage", 7);
        // Flushing here leaves nothing pending, so the pendingCount check further down speaks only
        // of what the restart button wrote.
        h.store().flush();
        OverlayStage stage(h);
        MenuLayer* overlay = stage.open();
        overlay->showMenuClose(300);
        overlay->showMenu(replay);

        Node* menu = overlay->getChildByTag(MenuLayer::StoryMenuTag);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->localZOrder(), MenuLayer::StoryMenuTag);
        auto* restart = dynamic_cast<MenuItemSprite*>(menu->getChildByTag(MenuLayer::RestartButtonTag));
        auto* back = dynamic_cast<MenuItemSprite*>(menu->getChildByTag(MenuLayer::ReturnButtonTag));
        ASSERT_NE(restart, nullptr);
        ASSERT_NE(back, nullptr);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        EXPECT_FLOAT_EQ(restart->positionX(), origin.x + 0.5f * visible.width);
        EXPECT_FLOAT_EQ(restart->positionY(), origin.y + 0.65f * visible.height);
        // The second button hangs below the first by the scaled button height plus a tenth: for a
        // content height of 100 that is 100 * 0.9 * 1.1 = 99. The product is compared with a
        // tolerance because of float rounding.
        EXPECT_NEAR(back->positionY(), restart->positionY() - restart->contentSize().height * 0.9f * 1.1f,
                    1e-3);
        EXPECT_EQ(restart->normalImage()->opacity(), 76);
        EXPECT_EQ(restart->selectedImage()->opacity(), 204);
        EXPECT_EQ(restart->selectedImage()->color(), (Color3B{255, 191, 17}));

        // The caption of each button is a third of "box_btn_label.png", band 0 at the top.
        auto captionBand = [](const MenuItemSprite* item) {
            for (Node* child : item->children()) {
                auto* sprite = dynamic_cast<Sprite*>(child);
                if (sprite && sprite != item->normalImage() && sprite != item->selectedImage()) {
                    EXPECT_NE(sprite->texture()->path().find("box_btn_label.png"), std::string::npos);
                    EXPECT_FLOAT_EQ(sprite->scale(), 0.9f * 0.94f);
                    EXPECT_FLOAT_EQ(sprite->positionX(), 0.5f * item->contentSize().width);
                    const Rect rect = sprite->textureRect();
                    // The top of the texture rectangle divided by its height gives the band: with
                    // bands 40 high, y = 80 gives 2. Adding 0.5 before the truncating cast rounds
                    // to the nearest band, so a slightly low quotient does not slip to the one
                    // before.
                    return static_cast<int>(rect.origin.y / rect.size.height + 0.5f);
                }
            }
            // No band has this number, so a button without a caption fails the comparison.
            return -1;
        };
        EXPECT_EQ(captionBand(restart), 0);
        // Replay changes only the caption of the return button; the notification it posts is the
        // same in both modes.
        EXPECT_EQ(captionBand(back), replay ? 2 : 1);

        h.audio().clearCalls();
        // Return is tapped first because it leaves page and overlay as they were, so restart can
        // be tested on the same overlay afterwards.
        stage.tapItem(back);
        EXPECT_EQ(posted(), std::vector<std::string>{Notification::SelectedMenu});
        EXPECT_EQ(h.store().getInt("StoryPage"), 7);
        // The 6 is the value the OverlayStage constructor put there.
        EXPECT_EQ(DataManager::sharedDataManager()->m_ReplayPage, 6);

        NotificationCenter::instance().clearPostedNames();
        int pageWhenPosted = -1;
        // Reading the store inside the observer checks the order, not just the result: the page
        // must already be 0 when the notification goes out. The initial -1 tells an observer that
        // was never called from one that read 0.
        NotificationCenter::instance().addObserver(
            &pageWhenPosted, [&] { pageWhenPosted = h.store().getInt("StoryPage"); },
            Notification::SelectedRestart);
        stage.tapItem(restart);
        NotificationCenter::instance().removeAllObservers(&pageWhenPosted);
        EXPECT_EQ(posted(), std::vector<std::string>{Notification::SelectedRestart});
        EXPECT_EQ(pageWhenPosted, 0);
        EXPECT_EQ(DataManager::sharedDataManager()->m_ReplayPage, 0);
        EXPECT_EQ(h.store().pendingCount(), 0u) << "flushed before the post";
        // No sound, and the overlay stays: the story scene replaces the whole scene.
        EXPECT_TRUE(h.audio().playedEffects().empty());
        EXPECT_EQ(stage.overlay(), overlay);
        EXPECT_EQ(stage.touchesBelow, 0);
    }
}

// One arrangement of log texts. Both lists have the same length, and rows[i] belongs to places[i].
struct LogCase {
    const char* name;
    std::vector<std::pair<int, int>> places; // entry, line of every text given
    std::vector<int> rows;                   // the row each text lands on, in order
};

TEST(MenuLayerTest, LogDrawsTheGivenLinesOnRowsWithABlankRowBetweenPages) {
    // Missing lines and leading empty entries take no row, and one blank row separates entries. In
    // "page 2" the texts fill rows 0 and 1, then 3, then 5 to 7. An empty entry after the first
    // filled one still costs a row, so in the third case the second text lands on row 3, not 2.
    const LogCase cases[] = {
        {"all entries empty", {}, {}},
        // Page 2 of a chapter: entries 0 and 1 stand for pages -2 and -1 and stay empty.
        {"page 2", {{2, 0}, {2, 1}, {3, 0}, {4, 0}, {4, 1}, {4, 2}}, {0, 1, 3, 5, 6, 7}},
        {"empty entry between pages", {{0, 0}, {2, 0}}, {0, 3}},
        {"a gap inside an entry", {{1, 0}, {1, 2}, {2, 1}}, {0, 1, 3}},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        // A correction other than the default 0.9 shows which parts follow it: header and labels
        // must be scaled by 0.8, while the frame top stays at 1.
        OverlayStage stage(h, 0.8f);
        MenuLayer* overlay = stage.open();
        overlay->showLogClose(300);
        // Counted after the mask and the close button exist, so sprites from this index on are
        // those showLog added. This relies on new children going to the end of the list.
        const size_t before = overlay->childrenCount();
        std::vector<std::string> texts;
        for (auto [entry, line] : c.places) {
            texts.push_back("ページ" + std::to_string(entry) + "の" + std::to_string(line) + "行目");
            overlay->setLogText(texts.back(), entry, line);
        }
        overlay->showLog();

        std::vector<Label*> labels = childrenOf<Label>(overlay);
        // An assertion rather than an expectation, because the loop below indexes texts and rows
        // by label.
        ASSERT_EQ(labels.size(), c.rows.size());
        std::vector<Sprite*> pictures;
        for (size_t i = before; i < overlay->children().size(); ++i) {
            if (auto* sprite = dynamic_cast<Sprite*>(overlay->children()[i])) {
                pictures.push_back(sprite);
            }
        }
        ASSERT_EQ(pictures.size(), 2u) << "header and frame top";
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        // Header and frame top share this point: the header is anchored at its bottom and rises
        // from it, the frame is anchored at its top and hangs down from it.
        const Vec2 header{origin.x + 0.5f * visible.width, origin.y + 0.88f * visible.height};
        EXPECT_EQ(pictures[0]->anchorPoint(), (Vec2{0.5f, 0.0f}));
        EXPECT_EQ(pictures[0]->position(), header);
        EXPECT_FLOAT_EQ(pictures[0]->scale(), 0.8f);
        EXPECT_EQ(pictures[1]->anchorPoint(), (Vec2{0.5f, 1.0f}));
        EXPECT_EQ(pictures[1]->position(), header);
        EXPECT_FLOAT_EQ(pictures[1]->scale(), 1.0f);

        for (size_t i = 0; i < labels.size(); ++i) {
            const Label* label = labels[i];
            EXPECT_EQ(label->string(), texts[i]);
            EXPECT_EQ(label->textColor(), (Color4B{255, 255, 255, 255}));
            EXPECT_FLOAT_EQ(label->systemFontSize(), 22);
            EXPECT_FLOAT_EQ(label->scale(), 0.8f);
            EXPECT_EQ(label->anchorPoint(), (Vec2{0.0f, 0.5f}));
            EXPECT_FLOAT_EQ(label->positionX(), origin.x + 0.15f * visible.width);
            // The row pitch is the scaled label height plus a fifth: a content height of 30 gives
            // 30 * 0.8 * 1.2 = 28.8, which puts row 3 86.4 below row 0.
            const float pitch = label->contentSize().height * 0.8f * 1.2f;
            EXPECT_NEAR(label->positionY(), origin.y + 0.8f * visible.height - pitch * float(c.rows[i]), 1e-3)
                << texts[i];
        }
    }
}

// Valid entries run from 0 to 4 and valid lines from 0 to 2.
TEST(MenuLayerTest, LogTextOutsideItsFiveEntriesAndThreeLinesIsDropped) {
    harness::Harness h(largeAssetOptions());
    OverlayStage stage(h);
    MenuLayer* overlay = stage.open();
    // Each pair breaks exactly one limit by one step, below or above, while its other index stays
    // valid.
    for (auto [entry, line] : {std::pair{-1, 0}, {5, 0}, {0, 3}, {0, -1}}) {
        overlay->setLogText("はみ出し", entry, line);
    }
    overlay->setLogText("最後の行", 4, 2);
    EXPECT_TRUE(h.logged("setLogText: entry 5 line 0"));
    EXPECT_EQ(overlay->logText(4, 2), "最後の行");
    overlay->showLog();
    std::vector<Label*> labels = childrenOf<Label>(overlay);
    // A single label shows that the four bad texts were dropped and not moved into a neighbouring
    // slot, where they would have been drawn as well.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->string(), "最後の行");
}

// One tutorial page with the place it was opened from. From the chapter select every page sits at
// 0.57 of the height; elsewhere page 0 sits at 0.6 and the other two at 0.5.
struct TutorialCase {
    int kind;
    bool inSelectScene;
    const char* picture;
    float heightFraction;
};

TEST(MenuLayerTest, TutorialPagesSitAtTheirHeightAndCloseWithTheirButton) {
    const TutorialCase cases[] = {
        {0, false, "tutorial_select.png", 0.6f}, {1, false, "tutorial_meiso.png", 0.5f},
        {2, false, "tutorial_mara.png", 0.5f},   {0, true, "tutorial_select.png", 0.57f},
        {1, true, "tutorial_meiso.png", 0.57f},  {2, true, "tutorial_mara.png", 0.57f},
    };
    for (const TutorialCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + (c.inSelectScene ? " from the chapter select" : ""));
        harness::Harness h(largeAssetOptions());
        OverlayStage stage(h);
        // Has to follow the stage, whose constructor sets this flag to false, and precede
        // showTutorial, whose layout depends on it.
        DataManager::sharedDataManager()->m_InSelectScene = c.inSelectScene;
        MenuLayer* overlay = stage.open();
        overlay->showTutorial(c.kind);
        // The data manager is shared, so the flag is put back before the first ASSERT that could
        // leave the test early.
        DataManager::sharedDataManager()->m_InSelectScene = false;
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_open_book.mp3"});
        // Lighter than the 170 expected under the menu.
        EXPECT_EQ(childrenOf<Sprite>(overlay).front()->opacity(), 80) << "the light mask";

        auto* backdrop = dynamic_cast<Sprite*>(overlay->getChildByTag(MenuLayer::TutorialBackdropTag));
        auto* picture = dynamic_cast<Sprite*>(overlay->getChildByTag(MenuLayer::TutorialPictureTag));
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(backdrop->texture()->path().find("tutorial_base_scroll.png"), std::string::npos);
        EXPECT_NE(picture->texture()->path().find(c.picture), std::string::npos);
        EXPECT_EQ(backdrop->localZOrder(), 600);
        EXPECT_EQ(picture->localZOrder(), 601);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        const Vec2 centre{origin.x + 0.5f * visible.width, origin.y + c.heightFraction * visible.height};
        EXPECT_NEAR(picture->positionY(), centre.y, 1e-3);
        EXPECT_NEAR(picture->positionX(), centre.x, 1e-3);
        EXPECT_EQ(backdrop->position(), picture->position());
        EXPECT_FLOAT_EQ(picture->scale(), 0.9f);

        // The close button's menu hangs on the picture, not on the overlay, so the button's
        // position below is measured in the picture's own units.
        std::vector<Menu*> menus = childrenOf<Menu>(picture);
        ASSERT_EQ(menus.size(), 1u);
        auto* close = dynamic_cast<MenuItemSprite*>(menus[0]->getChildByTag(MenuLayer::TutorialCloseTag));
        ASSERT_NE(close, nullptr);
        // The button's own 0.9 comes on top of another 0.9, giving 0.81.
        EXPECT_FLOAT_EQ(close->scale(), 0.9f * 0.9f);
        EXPECT_FLOAT_EQ(close->positionX(), 0.5f * picture->contentSize().width);
        EXPECT_FLOAT_EQ(close->positionY(), 0.78f * close->contentSize().height);
        EXPECT_EQ(close->selectedImage()->color(), (Color3B{255, 191, 17}));

        // Anywhere but the close button: nothing happens.
        h.tap(0.5f, 0.95f);
        // The middle of the page itself, which must not count as a tap on its close button.
        h.tap(0.5f, c.heightFraction);
        EXPECT_EQ(stage.overlay(), overlay);
        EXPECT_TRUE(posted().empty());

        h.audio().clearCalls();
        stage.tapItem(close);
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_close_book.mp3"});
        EXPECT_EQ(posted(), std::vector<std::string>{Notification::CloseBox});
        EXPECT_EQ(stage.overlay(), nullptr);
        EXPECT_EQ(stage.touchesBelow, 0);
    }
}

TEST(MenuLayerTest, UnknownTutorialPageIsReportedAndTheFirstPageShown) {
    harness::Harness h(largeAssetOptions());
    OverlayStage stage(h);
    MenuLayer* overlay = stage.open();
    // Pages run from 0 to 2, so 3 is the first number past the end; it must fall back to page 0
    // and leave a log entry.
    overlay->showTutorial(3);
    EXPECT_TRUE(h.logged("showTutorial: no tutorial page 3"));
    auto* picture = dynamic_cast<Sprite*>(overlay->getChildByTag(MenuLayer::TutorialPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->texture()->path().find("tutorial_select.png"), std::string::npos);
}

// An overlay that swallows touches but has no button could never be left by tapping, hence this
// fallback. The posted notification is the same as for the real button.
TEST(MenuLayerTest, WithoutItsCloseButtonPictureATapAnywhereClosesTheOverlay) {
    harness::Harness h; // no asset tree: every picture is missing
    OverlayStage stage(h);
    MenuLayer* overlay = stage.open();
    overlay->showMenuClose(300);
    EXPECT_TRUE(h.logged("btn_menu_base.png is missing"));
    h.tap(0.3f, 0.3f);
    EXPECT_EQ(posted(), std::vector<std::string>{Notification::CloseBox});
    EXPECT_EQ(stage.overlay(), nullptr);
    // The tap that closes the overlay is swallowed as well and does not reach the layer below.
    EXPECT_EQ(stage.touchesBelow, 0);
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
