/*
 * Checks MenuLayer's confirmation and level-up boxes: their texts and layout, what YES and NO post
 * and play, their fit on different screens, and the way out when a box cannot be built. A case
 * makes its own Harness, saves any values the box depends on, then opens an overlay on an
 * OverlayStage and calls showConfiBox or showSelectBox. It reads the node tree and, where an
 * answer matters, taps and compares notifications, sounds and the overlay's removal. That order
 * counts, because the box is built from what is saved when it is shown. The screen-fit test takes
 * in the book as well.
 */
#include "GameAssets.h"
#include "Harness.h"
#include "OverlayStage.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "overlay/MenuLayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

constexpr int MeditationOverlayTag = 900;

// Takes the labels that are direct children of the box, in child order, so comparing the result
// with a list fixes the order and number of labels as well as their words.
std::vector<std::string> labelTexts(const Node* box) {
    std::vector<std::string> texts;
    for (Label* label : childrenOf<Label>(box)) {
        texts.push_back(label->string());
    }
    return texts;
}

// Needs the exact text, line breaks included, and gives null when no label has it.
const Label* labelWithText(const Node* box, const std::string& text) {
    for (Label* label : childrenOf<Label>(box)) {
        if (label->string() == text) {
            return label;
        }
    }
    return nullptr;
}

// The buttons hang in a menu on the overlay, beside the box and not inside it. Their positions can
// therefore be compared directly with the box's own position.
MenuItemSprite* boxButton(const MenuLayer* overlay, int tag) {
    Node* menu = overlay->getChildByTag(MenuLayer::BoxMenuTag);
    return menu ? dynamic_cast<MenuItemSprite*>(menu->getChildByTag(tag)) : nullptr;
}

// One confirmation box. Only the notification for YES is listed, since NO posts CloseBox for every
// kind.
struct ConfiCase {
    int kind;
    const char* message;
    const char* question;
    const char* yesPosts;
};

// Runs each kind once for YES and once for NO on a new harness, because either answer closes the
// overlay.
TEST(MenuLayerBoxesTest, ConfirmationBoxesShowTheirTextsAndPostTheAnswer) {
    const ConfiCase cases[] = {
        {0, "タイトルに戻りますか？", "現在の状況は保存されます", Notification::SelectedMenu},
        {1, "動画広告を見ると\n念を生み出すことができます。", "動画広告を見ますか？",
         Notification::SelectedMovie},
        {2, "今シェアすると\n羽根ペンを1枚プレゼント！", "シェアしますか？", Notification::SelectedShare},
        {3, "今レビューすると\n羽根ペンを1枚プレゼント！", "レビューしますか？",
         Notification::SelectedReview},
        {4, "ゲームを終了しますか？", "現在の状況は保存されます", Notification::SelectedQuit},
    };
    for (const ConfiCase& c : cases) {
        for (bool yes : {true, false}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (yes ? " YES" : " NO"));
            harness::Harness h(largeAssetOptions());
            // A correction other than 1 makes a forgotten factor visible in the scale and offset
            // checks below.
            OverlayStage stage(h, 0.8f, MeditationOverlayTag);
            MenuLayer* overlay = stage.open();
            overlay->showConfiBox(c.kind);
            EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_open_menu.mp3"});
            EXPECT_EQ(childrenOf<Sprite>(overlay).front()->opacity(), 170) << "the dark mask";

            auto* box = dynamic_cast<Sprite*>(overlay->getChildByTag(MenuLayer::BoxTag));
            ASSERT_NE(box, nullptr);
            EXPECT_NE(box->texture()->path().find("meiso_box_menu.png"), std::string::npos);
            EXPECT_EQ(box->localZOrder(), 100);
            EXPECT_EQ(box->opacity(), 235);
            EXPECT_FLOAT_EQ(box->scale(), 0.8f);
            EXPECT_EQ(box->position(), stage.h.screenPoint(0.5f, 0.6f));
            // Exactly these two labels, the message first.
            EXPECT_EQ(labelTexts(box), (std::vector<std::string>{c.message, c.question}));
            const Label* message = labelWithText(box, c.message);
            const Label* question = labelWithText(box, c.question);
            ASSERT_TRUE(message && question);
            EXPECT_EQ(message->textColor(), (Color4B{0, 0, 0, 255}));
            EXPECT_EQ(question->textColor(), (Color4B{255, 75, 150, 255}));
            EXPECT_FLOAT_EQ(message->systemFontSize(), 26);
            // Label positions are fractions of the box's unscaled size; the box's scale then
            // applies to its children as a whole, so 0.8 does not appear here.
            EXPECT_EQ(message->position(),
                      (Vec2{0.5f * box->contentSize().width, 0.72f * box->contentSize().height}));
            EXPECT_EQ(question->position(),
                      (Vec2{0.5f * box->contentSize().width, 0.48f * box->contentSize().height}));

            // Tags encode the kind; YES stands left of the box's centre, NO right, both below it.
            const int yesTag = 300 + 10 * c.kind;
            // Kind 2, for example, has YES at 320 and NO at 321.
            MenuItemSprite* yesButton = boxButton(overlay, yesTag);
            MenuItemSprite* noButton = boxButton(overlay, yesTag + 1);
            ASSERT_TRUE(yesButton && noButton);
            // Above the box's 100, so the buttons are drawn over it.
            EXPECT_EQ(overlay->getChildByTag(MenuLayer::BoxMenuTag)->localZOrder(), 110);
            // The 0.8 is the stage's correction: a button 200 wide stands 200 * 0.8 * 0.6 = 96
            // from the box's centre.
            const float offset = yesButton->contentSize().width * 0.8f * 0.6f;
            EXPECT_FLOAT_EQ(yesButton->positionX(), box->positionX() - offset);
            EXPECT_FLOAT_EQ(noButton->positionX(), box->positionX() + offset);
            // Here the correction does appear, as the menu is not a child of the scaled box. A box
            // 500 high puts the buttons 500 * 0.8 * 0.3 = 120 below its centre.
            EXPECT_FLOAT_EQ(yesButton->positionY(),
                            box->positionY() - box->contentSize().height * 0.8f * 0.3f);
            EXPECT_EQ(yesButton->selectedImage()->color(), (Color3B{150, 150, 150}));
            EXPECT_EQ(labelTexts(yesButton), std::vector<std::string>{"はい"});
            EXPECT_EQ(labelTexts(noButton), std::vector<std::string>{"いいえ"});

            // Anywhere else: nothing.
            h.tap(0.5f, 0.95f);
            // The overlay has to survive this tap too, since the buttons are pressed next.
            EXPECT_TRUE(postedNotifications().empty());

            // Drops the opening sound, leaving only the answer's effect to compare.
            h.audio().clearCalls();
            stage.tapItem(yes ? yesButton : noButton);
            EXPECT_EQ(postedNotifications(),
                      std::vector<std::string>{yes ? c.yesPosts : Notification::CloseBox});
            EXPECT_EQ(h.audio().playedEffects(),
                      std::vector<std::string>{yes ? "se_select.mp3" : "se_cancel.mp3"});
            EXPECT_EQ(stage.overlay(), nullptr);
            // Counts over the whole case, so the tap beside the buttons must not have got through
            // either.
            EXPECT_EQ(stage.touchesBelow, 0);
        }
    }
}

// A saved level and a number of pens for one icon. The icon is also the index into the tables of
// keys, titles and descriptions in the test.
struct LevelUpCase {
    int icon;
    int level;
    int feathers;
    // True when feathers is at least level, because the price of the next level is the current
    // one.
    bool canLevelUp;
};

// Follows both outcomes of YES: a level-up that closes the box, and a press without enough pens
// that leaves it open until NO.
TEST(MenuLayerBoxesTest, LevelUpBoxChargesTheLevelAndConfirmsOnlyWhenThePensCoverIt) {
    const char* keys[] = {"KyouLv", "RonLv", "RituLv"};
    const char* titles[] = {"経レベル", "論レベル", "律レベル"};
    const char* descriptions[] = {
        "経レベルを上げると、念の発生と\nサマーディの上昇が早くなります",
        "論レベルを上げると、より高度な\n念を生み出せるようになります",
        "律レベルを上げると、念のランクが\n下がるまでの時間が長くなります",
    };
    // The cases lie around the limit: 3 pens for level 3 are just enough, 2 are one short, 0 do
    // not even pay for level 1, and 40 leave plenty over.
    const LevelUpCase cases[] = {
        {0, 3, 3, true}, {1, 3, 2, false}, {2, 1, 1, true}, {2, 1, 0, false}, {1, 9, 40, true},
    };
    for (const LevelUpCase& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.icon) + " level " + std::to_string(c.level) + " with " +
                     std::to_string(c.feathers) + " pens");
        harness::Harness h(largeAssetOptions());
        h.store().setInt(keys[c.icon], c.level);
        h.store().setInt("FeatherNum", c.feathers);
        // The level and the pens must be saved before the box is shown, as its price and
        // canLevelUp() come from them.
        h.store().flush();
        OverlayStage stage(h, 1.0f, MeditationOverlayTag);
        MenuLayer* overlay = stage.open();
        overlay->showSelectBox(c.icon);
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_open_menu.mp3"});
        EXPECT_EQ(childrenOf<Sprite>(overlay).front()->opacity(), 80) << "the light mask";
        EXPECT_EQ(overlay->canLevelUp(), c.canLevelUp);

        auto* box = dynamic_cast<Sprite*>(overlay->getChildByTag(MenuLayer::BoxTag));
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box->texture()->path().find("meiso_box_icon.png"), std::string::npos);
        const std::string cost = "× " + std::to_string(c.level);
        // Five labels in this order; the price is the only one that changes with the level.
        EXPECT_EQ(labelTexts(box),
                  (std::vector<std::string>{titles[c.icon], descriptions[c.icon], "必要な羽根ペン", cost,
                                            "レベルアップしますか？"}));
        auto* costLabel = dynamic_cast<Label*>(box->getChildByTag(MenuLayer::CostTextTag));
        ASSERT_NE(costLabel, nullptr);
        EXPECT_EQ(costLabel->string(), cost);
        // Anchored at the middle of its left edge, so its x position is where the text begins.
        EXPECT_EQ(costLabel->anchorPoint(), (Vec2{0.0f, 0.5f}));
        // The cost starts at the feather's right edge, on the row of "必要な羽根ペン".
        std::vector<Sprite*> feathers = childrenOf<Sprite>(box);
        ASSERT_EQ(feathers.size(), 1u);
        EXPECT_FLOAT_EQ(feathers[0]->scale(), box->scale() * 0.4f);
        EXPECT_FLOAT_EQ(feathers[0]->positionX(), 0.65f * box->contentSize().width);
        // The feather's centre plus half its scaled width: a picture 100 wide at scale 0.4 adds
        // 20.
        EXPECT_FLOAT_EQ(costLabel->positionX(), feathers[0]->positionX() + feathers[0]->contentSize().width *
                                                                               feathers[0]->scale() * 0.5f);
        EXPECT_FLOAT_EQ(costLabel->positionY(), labelWithText(box, "必要な羽根ペン")->positionY());
        EXPECT_EQ(labelWithText(box, "レベルアップしますか？")->textColor(), (Color4B{255, 75, 150, 255}));

        // The level-up box uses the same two tags as confirmation kind 0.
        MenuItemSprite* yes = boxButton(overlay, 300);
        MenuItemSprite* no = boxButton(overlay, 301);
        ASSERT_TRUE(yes && no);
        EXPECT_FLOAT_EQ(yes->positionY(),
                        box->positionY() - box->contentSize().height * box->scale() * 0.35f);
        // Half opacity is the only sign on the button that the pens do not suffice.
        EXPECT_EQ(yes->opacity(), c.canLevelUp ? 255 : 128);
        // Since the button stays enabled, refusing the level-up is left to what the press does,
        // which the second half of the test checks.
        EXPECT_TRUE(yes->isEnabled()) << "dimmed, still pressable";

        h.audio().clearCalls();
        stage.tapItem(yes);
        if (c.canLevelUp) {
            EXPECT_EQ(postedNotifications(), std::vector<std::string>{Notification::LvupIcon});
            EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_lvup.mp3"});
            EXPECT_EQ(stage.overlay(), nullptr);
            // The overlay is gone at this point, so the button pointers must not be used again.
            continue;
        }
        // A refused press posts nothing, plays nothing and keeps the same overlay, so the player
        // can still answer NO.
        EXPECT_TRUE(postedNotifications().empty());
        EXPECT_TRUE(h.audio().playedEffects().empty());
        ASSERT_EQ(stage.overlay(), overlay);
        stage.tapItem(no);
        EXPECT_EQ(postedNotifications(), std::vector<std::string>{Notification::CloseBox});
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_cancel.mp3"});
        EXPECT_EQ(stage.overlay(), nullptr);
        EXPECT_EQ(stage.touchesBelow, 0);
    }
}

// Saved levels outside 1 to 10 are logged with their raw value and priced at the nearer end of
// that range: 0 and -4 cost 1 pen, 57 costs 10.
TEST(MenuLayerBoxesTest, DamagedLevelIsReportedAndChargedAsTheNearestLevel) {
    // Naming std::pair once fixes the element type, which lets the other entries be plain braces.
    for (auto [stored, charged] : {std::pair{0, 1}, {-4, 1}, {57, 10}}) {
        SCOPED_TRACE(stored);
        harness::Harness h(largeAssetOptions());
        h.store().setInt("RonLv", stored);
        h.store().setInt("FeatherNum", 5);
        h.store().flush();
        OverlayStage stage(h, 1.0f, MeditationOverlayTag);
        MenuLayer* overlay = stage.open();
        overlay->showSelectBox(1);
        EXPECT_TRUE(h.logged("saved RonLv is " + std::to_string(stored)));
        auto* cost = dynamic_cast<Label*>(h.findFrom(overlay, {MenuLayer::BoxTag, MenuLayer::CostTextTag}));
        ASSERT_NE(cost, nullptr);
        EXPECT_EQ(cost->string(), "× " + std::to_string(charged));
        // The pens are compared with the corrected price: 5 cover a price of 1 but not one of 10.
        EXPECT_EQ(overlay->canLevelUp(), 5 >= charged);
    }
}

// Shows a confirmation box, a level-up box and a book page in turn on each screen shape and
// compares the scaled picture with the visible width.
TEST(MenuLayerBoxesTest, BoxesAndTheBookStayInsideTheVisibleWidthOnEveryScreenShape) {
    // Height over width is 1.775, about 1.33 and about 2.22. The first two are within 16:9, so the
    // exact scale is checked for them; on the third the picture may be made smaller to fit.
    for (Size frame : {Size{640, 1136}, Size{768, 1024}, Size{1080, 2400}}) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height)) +
                         " kind " + std::to_string(kind));
            harness::Harness::Options options = largeAssetOptions();
            // Set before the harness is built, which takes its screen from the options.
            options.framePixels = frame;
            harness::Harness h(options);
            const float sizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
            OverlayStage stage(h, sizeCorrection, MeditationOverlayTag);
            MenuLayer* overlay = stage.open();
            // The 2 and the 0 passed here are a box kind and an icon, unrelated to the loop's
            // kind, which chooses what to show.
            kind == 0   ? overlay->showConfiBox(2)
            : kind == 1 ? overlay->showSelectBox(0)
                        : overlay->showBookClose();
            if (kind == 2) {
                overlay->showBook(1);
            }
            // The book's picture lies one level deeper, inside the page container, while a box
            // hangs directly on the overlay.
            Node* picture = kind == 2 ? h.findFrom(overlay, {MenuLayer::BookPageTag, MenuLayer::BookBaseTag})
                                      : overlay->getChildByTag(MenuLayer::BoxTag);
            ASSERT_NE(picture, nullptr);
            // Content size leaves out the node's own scale, so it has to be multiplied in before
            // comparing.
            const float width = picture->contentSize().width * picture->scaleX();
            const Size visible = Director::instance().visibleSize();
            EXPECT_LE(width, visible.width);
            // Screens up to 9:16 keep the shared factor (up to the rounding of the visible width).
            if (frame.height / frame.width <= 16.0f / 9.0f + 1e-3f) {
                EXPECT_NEAR(picture->scaleX(), sizeCorrection, 1e-3);
            }
        }
    }
}

// Whether the argument is unknown or the picture missing, the result is the same: a log line, no
// level-up, and a tap that closes the overlay.
TEST(MenuLayerBoxesTest, UnknownKindOrMissingPicturesLeaveOnlyAWayOut) {
    struct Case {
        const char* name;
        bool assets;
        bool levelUp;
        // A box kind, or an icon when levelUp is set.
        int argument;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown box kind", true, false, 5, "showConfiBox: no box kind 5"},
        {"unknown icon", true, true, -1, "showSelectBox: no icon -1"},
        {"confirmation without pictures", false, false, 0, "meiso_box_menu.png is missing"},
        {"level-up without pictures", false, true, 0, "meiso_box_icon.png is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Default options name no asset tree, which is what makes the pictures missing.
        harness::Harness h(c.assets ? largeAssetOptions() : harness::Harness::Options{});
        // With 50 pens a lack of pens cannot be why canLevelUp() is false; it has to come from the
        // box not being built.
        h.store().setInt("FeatherNum", 50);
        h.store().flush();
        OverlayStage stage(h, 1.0f, MeditationOverlayTag);
        MenuLayer* overlay = stage.open();
        c.levelUp ? overlay->showSelectBox(c.argument) : overlay->showConfiBox(c.argument);
        EXPECT_TRUE(h.logged(c.logged));
        EXPECT_FALSE(overlay->canLevelUp());
        // No button is looked up: a tap in the middle of the screen must be enough to leave.
        h.tap(0.5f, 0.5f);
        EXPECT_EQ(postedNotifications(), std::vector<std::string>{Notification::CloseBox});
        EXPECT_EQ(stage.overlay(), nullptr);
        EXPECT_EQ(stage.touchesBelow, 0);
    }
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
