/*
 * Drives a menu of one button with touches and watches two results: `fired` collects the senders
 * the callback received, and `touchesBelow` counts the touches that got past the menu. The menu
 * sits at z 10 and the counting listener's node at z 0, so the menu is asked first and what it
 * claims must not reach the counter.
 */
#include "engine/Menu.h"

#include "GraphicsSupport.h"
#include "Harness.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A 100 x 40 button in the middle of the screen, over a listener that counts what reaches it.
class MenuTest : public ::testing::Test {
protected:
    harness::Harness h;
    Scene* scene = nullptr;
    MenuItemSprite* item = nullptr;
    Menu* menu = nullptr;
    std::vector<Node*> fired;
    int touchesBelow = 0;

    void SetUp() override {
        const std::string picture = h.dataDirectory() + "/button.png";
        // Written before the item is created, since the item takes its picture and its 100 x 40
        // size from this file.
        gfx::writePicture(picture, 100, 40, [](int, int) { return Color4B{200, 200, 200, 255}; });
        scene = Scene::create();
        Node* below = Node::create();
        scene->addChild(below, 0);
        TouchListener* counter = TouchListener::create();
        // The comma expression counts the touch and then claims it.
        counter->onTouchBegan = [this](Touch&) { return ++touchesBelow, true; };
        Director::instance().eventDispatcher().addTouchListener(counter, below);

        item = MenuItemSprite::createWithImage(picture, [this](Node* sender) { fired.push_back(sender); });
        ASSERT_NE(item, nullptr);
        item->setPosition(h.screenPoint(0.5f, 0.5f));
        item->setTag(7);
        menu = Menu::create({item});
        scene->addChild(menu, 10);
        Director::instance().runWithScene(scene);
        h.stepFrames(1);
    }
};

TEST_F(MenuTest, PressInsideSelectsAndReleaseInsideFiresWithTheSender) {
    EXPECT_EQ(item->contentSize(), Size(100, 40));
    EXPECT_EQ(item->selectedImage()->color(), (Color3B{150, 150, 150})) << "the same file, tinted";
    h.touchDown(0.5f, 0.5f);
    EXPECT_TRUE(item->isSelected());
    EXPECT_FALSE(item->normalImage()->isVisible());
    EXPECT_TRUE(item->selectedImage()->isVisible());
    h.touchUp(0.5f, 0.5f);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->normalImage()->isVisible());
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], item);
    EXPECT_EQ(touchesBelow, 0) << "the menu swallows the touches it claims";
}

TEST_F(MenuTest, ReleaseOutsideDoesNotFireAndMissesPassThrough) {
    h.touchDown(0.5f, 0.5f);
    h.touchMove(0.9f, 0.9f);
    EXPECT_FALSE(item->isSelected()) << "moving off the button unselects it";
    h.touchUp(0.9f, 0.9f);
    EXPECT_TRUE(fired.empty());

    h.tap(0.1f, 0.1f);
    EXPECT_TRUE(fired.empty());
    // The count is 1, not 2: the first touch was claimed on the button and stayed with the menu
    // even when released outside.
    EXPECT_EQ(touchesBelow, 1) << "a touch beside every item is not claimed";
}

TEST_F(MenuTest, DisabledHiddenOrTransparentStatesFollowTheRules) {
    item->setEnabled(false);
    h.tap(0.5f, 0.5f);
    EXPECT_TRUE(fired.empty());
    // A disabled item does not claim the touch, so it falls through to the listener below.
    EXPECT_EQ(touchesBelow, 1);
    item->setEnabled(true);

    // Dimmed by opacity, a button still works.
    item->setOpacity(128);
    h.tap(0.5f, 0.5f);
    EXPECT_EQ(fired.size(), 1u);

    menu->setVisible(false);
    h.tap(0.5f, 0.5f);
    EXPECT_EQ(fired.size(), 1u);
    // It was 1 before: the tap on the dimmed button was swallowed, and only the one on the hidden
    // menu came through.
    EXPECT_EQ(touchesBelow, 2);
}

TEST_F(MenuTest, CallbackMayReplaceTheSceneOrRemoveItsOwnMenu) {
    item->setCallback([this](Node* sender) {
        fired.push_back(sender);
        // The menu is still handling the release here, so it and the item must outlive their
        // removal until the callback returns.
        menu->removeFromParent();
        Director::instance().replaceScene(Scene::create());
    });
    h.tap(0.5f, 0.5f);
    h.stepFrames(2);
    EXPECT_EQ(fired.size(), 1u);
    // `scene` serves only as an address here; the old scene may already be freed.
    EXPECT_NE(Director::instance().runningScene(), scene);
}

} // namespace
