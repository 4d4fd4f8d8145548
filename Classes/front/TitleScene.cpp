#include "front/TitleScene.h"

#include "app/DataManager.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"
#include "front/OptionScene.h"
#include "front/SelectScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr const char* SelectSound = "se_title_select.mp3";
constexpr float LeaveFadeSeconds = 0.8f;
constexpr Color3B PressedColor{255, 191, 17};

// Captions of "title_menu_label.png", one band each, top to bottom.
constexpr int StartBand = 0;
constexpr int ContinueBand = 1;
constexpr int SelectBand = 2;
constexpr int OptionBand = 3;
constexpr int BandCount = 4;

// On a narrow screen (9:20) the logo and the entries would outgrow the visible width at the size
// factor: they stop at these shares of it.
constexpr float LogoWidthShare = 0.9f;
constexpr float ButtonWidthShare = 0.8f;
// The least room between the lowest entry and the advertisement band, as a share of the visible height.
constexpr float AdClearance = 0.015f;

Sprite* captionBand(int band) {
    Sprite* whole = Sprite::create("title_menu_label.png");
    if (!whole) {
        return nullptr;
    }
    const Size size = whole->contentSize();
    const float bandHeight = size.height / static_cast<float>(BandCount);
    return Sprite::create("title_menu_label.png",
                          Rect(0, bandHeight * static_cast<float>(band), size.width, bandHeight));
}

} // namespace

Scene* TitleScene::createScene() {
    return sceneHolding<TitleScene>();
}

TitleScene* TitleScene::create() {
    return createAndInit<TitleScene>();
}

TitleScene::TitleScene() : LayerColor(Color4B{0, 0, 0, 255}, Size{}) {
    NotificationCenter::instance().addObserver(this, &TitleScene::selectedQuit, Notification::SelectedQuit);
}

TitleScene::~TitleScene() {
    NotificationCenter::instance().removeAllObservers(this);
}

Vec2 TitleScene::screenPoint(float a, float b) const {
    return {m_VisibleOrigin.x + a * m_VisibleSize.width, m_VisibleOrigin.y + b * m_VisibleSize.height};
}

bool TitleScene::init() {
    if (!LayerColor::init()) {
        return false;
    }
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    Audio::shared().preloadEffect(SelectSound);
    // The title is the first picture of a start: its pictures are decoded together.
    TextureCache::instance().addImages(
        {"title_bg.jpg", "title_rogo.png", "ad_image.png", "title_menu_button.png", "title_menu_label.png"});

    const DataManager* data = DataManager::sharedDataManager();
    if (Sprite* background = Sprite::create("title_bg.jpg")) {
        background->setScale(data->m_BgCorrection);
        background->setAnchorPoint({0.5f, 0.0f});
        background->setPosition(screenPoint(0.5f, 0.05f));
        addChild(background, 0);
    }
    if (Sprite* logo = Sprite::create("title_rogo.png")) {
        logo->setScale(widthFitted(data->m_BgCorrection * 0.95f, logo->contentSize().width, LogoWidthShare));
        logo->setPosition(screenPoint(0.5f, 0.73f));
        addChild(logo, LogoTag, LogoTag);
    }
    // The band is added after the entries but measured first: they keep clear of it.
    Sprite* adBand = Sprite::create("ad_image.png");
    float adTop = m_VisibleOrigin.y;
    if (adBand) {
        adBand->setScale(data->m_AdHeightCorrection);
        adBand->setAnchorPoint({0.5f, 0.0f});
        adBand->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width, m_VisibleOrigin.y);
        adTop += adBand->contentSize().height * data->m_AdHeightCorrection;
    }
    createMenu(adTop);
    if (adBand) {
        addChild(adBand, AdBandTag, AdBandTag);
    }
    setKeyListener();
    return true;
}

float TitleScene::widthFitted(float scale, float unscaledWidth, float widthShare) const {
    if (unscaledWidth <= 0) {
        return scale;
    }
    return std::min(scale, widthShare * m_VisibleSize.width / unscaledWidth);
}

void TitleScene::createMenu(float adTop) {
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    addChild(menu, MenuTag, MenuTag);

    // Nothing read yet: the first entry starts the story, otherwise it continues it.
    const Store& store = Store::shared();
    const bool nothingRead = store.getInt("StoryChapter") == 0 && store.getInt("StoryPage") == 0;
    const int bands[3] = {nothingRead ? StartBand : ContinueBand, SelectBand, OptionBand};
    const float sizeCorrection = DataManager::sharedDataManager()->m_SizeCorrection;
    float scale = sizeCorrection;
    float firstY = m_VisibleOrigin.y + 0.3f * m_VisibleSize.height;
    for (int j = 0; j < 3; ++j) {
        Sprite* normal = Sprite::create("title_menu_button.png");
        Sprite* selected = Sprite::create("title_menu_button.png");
        if (!normal || !selected) {
            logError("TitleScene: title_menu_button.png is missing; the title has no entries");
            return;
        }
        normal->setOpacity(76);
        normal->setColor(Color3B::white());
        selected->setOpacity(204);
        selected->setColor(PressedColor);
        MenuItemSprite* button =
            MenuItemSprite::create(normal, selected, [this](Node* sender) { callbackMenu(sender); });
        if (!button) {
            return;
        }
        button->setTag(StartButtonTag + j);
        button->setName(UiText::current().titleEntry[bands[j]]);
        const Size size = button->contentSize();
        if (j == 0) {
            scale = widthFitted(sizeCorrection, size.width, ButtonWidthShare);
            // Where 30 % of the height leaves too little room above the band (3:4), the stack
            // rises until its lowest entry clears it.
            const float lowest = adTop + AdClearance * m_VisibleSize.height + 2.5f * size.height * scale;
            firstY = std::max(firstY, lowest);
        }
        button->setScale(scale);
        // Each button sits right below the previous one, touching it.
        button->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                            firstY - static_cast<float>(j) * (size.height * scale));
        if (Sprite* caption = captionBand(bands[j])) {
            caption->setPosition(0.5f * size.width, 0.5f * size.height);
            button->addChild(caption, 1);
        } else {
            logError("TitleScene: title_menu_label.png is missing; entry %d has no caption",
                     StartButtonTag + j);
        }
        menu->addItem(button);
    }
}

void TitleScene::setKeyListener() {
    KeyListener* listener = KeyListener::create();
    listener->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back) {
            onBackKey();
        }
    };
    Director::instance().eventDispatcher().addKeyListener(listener, this);
}

void TitleScene::onBackKey() {
    if (m_Leaving) {
        return;
    }
    if (auto* box = dynamic_cast<MenuLayer*>(getChildByTag(QuitBoxTag))) {
        box->callbackConfiBox(nullptr);
        return;
    }
    if (Director::instance().targetPlatform() == Platform::Android) {
        logInfo("タイトル: バックキーでアプリ終了");
        // Ends this scene too: nothing may touch the title after this call.
        Director::instance().end();
        return;
    }
    MenuLayer* box = MenuLayer::create();
    if (!box) {
        logError("TitleScene: the box that asks before the game ends could not be built; the game goes on");
        return;
    }
    box->setPosition(0, 0);
    addChild(box, QuitBoxTag, QuitBoxTag);
    box->showConfiBox(MenuLayer::QuitConfiKind);
}

void TitleScene::selectedQuit() {
    logInfo("タイトル: 終了を選択、アプリ終了");
    // The box that posted this is already off the scene; nothing touches the title after this call.
    Director::instance().end();
}

void TitleScene::onEnterTransitionDidFinish() {
    LayerColor::onEnterTransitionDidFinish();
    DataManager* data = DataManager::sharedDataManager();
    data->playBGM();
    NativeLauncher::showBannerAd(data->m_LargeBanner);
}

void TitleScene::callbackMenu(Node* sender) {
    Audio::shared().playEffect(SelectSound);
    if (m_Leaving || !sender) {
        return;
    }
    DataManager* data = DataManager::sharedDataManager();
    switch (sender->tag()) {
    case StartButtonTag: {
        // The store is looked up at each use: the host may open it anew while the title is shown.
        const Store& store = Store::shared();
        data->m_ReplayMode = false;
        data->m_CurrentChapter = store.getInt("StoryChapter");
        const bool meditating = store.getBool("MeisoStart");
        Scene* next = meditating ? GameScene::createScene() : AdvScene::createScene();
        if (!next) {
            logError("タイトル: %sシーンを作れませんでした (chapter %d)", meditating ? "瞑想" : "物語",
                     data->m_CurrentChapter);
            return;
        }
        m_Leaving = true;
        // The music only: stopping the effects would cut the selection sound of this very tap.
        Audio::shared().stopMusic();
        Director::instance().replaceScene(
            TransitionScene::create(TransitionStyle::FadeThroughBlack, LeaveFadeSeconds, next));
        return;
    }
    case SelectButtonTag:
    case OptionButtonTag: {
        // The title music goes on into both screens.
        Scene* next =
            sender->tag() == SelectButtonTag ? SelectScene::createScene() : OptionScene::createScene();
        if (!next) {
            logError("タイトル: 画面を作れませんでした (entry %d)", sender->tag());
            return;
        }
        if (sender->tag() == SelectButtonTag) {
            data->m_ReplayMode = true;
        }
        m_Leaving = true;
        Director::instance().replaceScene(
            TransitionScene::create(TransitionStyle::FadeThroughBlack, LeaveFadeSeconds, next));
        return;
    }
    default:
        return;
    }
}
