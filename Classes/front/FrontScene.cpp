/*
 * Measures the visible area once in init, then serves derived screens with positions, a menu
 * holding the title button, and a single way out. Derived classes run this init before placing
 * anything, since screenPoint works from the stored size and origin.
 */
#include "front/FrontScene.h"

#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "text/UiText.h"

using namespace engine;

namespace {

constexpr float LeaveFadeSeconds = 0.8f;

} // namespace

FrontScene::FrontScene() : LayerColor(Color4B{0, 0, 0, 255}, Size{}) {}

bool FrontScene::init() {
    if (!LayerColor::init()) {
        return false;
    }
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    return true;
}

// The whole picture is loaded first only to learn its size. A 400 high picture in 4 bands gives
// band 2 the rectangle from y 200 to 300. The count must be above zero and the band below the
// count.
Sprite* FrontScene::pictureBand(const std::string& file, int band, int count) {
    Sprite* whole = Sprite::create(file);
    if (!whole) {
        return nullptr;
    }
    const Size size = whole->contentSize();
    const float bandHeight = size.height / static_cast<float>(count);
    return Sprite::create(file, Rect(0, bandHeight * static_cast<float>(band), size.width, bandHeight));
}

Vec2 FrontScene::screenPoint(float a, float b) const {
    return {m_VisibleOrigin.x + a * m_VisibleSize.width, m_VisibleOrigin.y + b * m_VisibleSize.height};
}

void FrontScene::addTitleBackButton(int menuTag, int buttonTag, MenuItemSprite::Callback callback) {
    MenuItemSprite* button = MenuItemSprite::createWithImage("title_back.png", std::move(callback));
    if (!button) {
        logError("%s: title_back.png is missing; the back key still returns to the title",
                 typeName().c_str());
        return;
    }
    button->setTag(buttonTag);
    button->setName(UiText::current().titleBack);
    button->setScale(DataManager::sharedDataManager()->m_SizeCorrection * 0.85f);
    button->setAnchorPoint({0.0f, 0.5f});
    button->setPosition(m_VisibleOrigin.x, m_VisibleOrigin.y + 0.17f * m_VisibleSize.height);
    Menu* menu = Menu::create({button});
    menu->setPosition(0, 0);
    addChild(menu, menuTag, menuTag);
}

bool FrontScene::fadeTo(Scene* next) {
    if (!next) {
        logError("%s: the next scene could not be built; this screen stays", typeName().c_str());
        return false;
    }
    // Set only once a next scene exists, so a failed build leaves the screen usable. Derived
    // callbacks test it through isLeaving to ignore input during the fade.
    m_Leaving = true;
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, LeaveFadeSeconds, next));
    return true;
}
