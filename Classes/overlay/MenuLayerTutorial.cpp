#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

using namespace engine;

namespace {

struct TutorialPage {
    const char* picture;
    // Height of the page's centre above the middle of the screen, in fractions of its height.
    float offset;
};

constexpr TutorialPage TutorialPages[MenuLayer::TutorialKindCount] = {
    {"tutorial_select.png", 0.1f},
    {"tutorial_meiso.png", 0.0f},
    {"tutorial_mara.png", 0.0f},
};

// The chapter select's list leaves less room above: every page sits at the same, lower height there.
constexpr float SelectSceneOffset = 0.07f;

constexpr Color3B CloseButtonPressedTint{255, 191, 17};

} // namespace

void MenuLayer::showTutorial(int kind) {
    if (kind < 0 || kind >= TutorialKindCount) {
        logError("MenuLayer::showTutorial: no tutorial page %d (0-%d); page 0 is shown", kind,
                 TutorialKindCount - 1);
        kind = 0;
    }
    createBlackMask(false);
    playSound("se_open_book.mp3");

    const DataManager* data = DataManager::sharedDataManager();
    const TutorialPage& page = TutorialPages[kind];
    const float offset = data->m_InSelectScene ? SelectSceneOffset : page.offset;
    const Vec2 centre = screenPoint(0.5f, 0.5f + offset);
    // The page lies on its backdrop: both keep to the visible width on screens taller than 9:16.
    const float scale = fittedScale();

    if (Sprite* backdrop = Sprite::create("tutorial_base_scroll.png")) {
        backdrop->setScale(scale);
        backdrop->setPosition(centre);
        addChild(backdrop, TutorialBackdropTag, TutorialBackdropTag);
    }

    Sprite* picture = Sprite::create(page.picture);
    if (!picture) {
        logError("MenuLayer: %s is missing; a tap anywhere closes the tutorial page", page.picture);
        closeOnAnyTap([this] { callbackTutorial(nullptr); });
        return;
    }
    picture->setScale(scale);
    picture->setPosition(centre);
    addChild(picture, TutorialPictureTag, TutorialPictureTag);

    MenuItemSprite* close = MenuItemSprite::createWithImage(
        "tutorial_close.png", [this](Node* sender) { callbackTutorial(sender); }, CloseButtonPressedTint);
    if (!close) {
        logError("MenuLayer: tutorial_close.png is missing; a tap anywhere closes the tutorial page");
        closeOnAnyTap([this] { callbackTutorial(nullptr); });
        return;
    }
    close->setTag(TutorialCloseTag);
    close->setName(UiText::current().closeTab);
    close->setScale(data->m_SizeCorrection * 0.9f);
    // In the picture's own coordinates: near its bottom edge.
    close->setPosition(0.5f * picture->contentSize().width, 0.78f * close->contentSize().height);
    Menu* menu = Menu::create({close});
    menu->setPosition(0, 0);
    picture->addChild(menu, 0);
}

void MenuLayer::callbackTutorial(Node*) {
    playSound("se_close_book.mp3");
    closeWith(Notification::CloseBox);
}
