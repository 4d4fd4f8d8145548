// The meditation scene's frame: creation, the saved state read and written at entry, the node tree,
// the background and figure, the menus, the advertisement band, the music, the entry's end and the
// back key.
#include "meditation/GameScene.h"

#include "app/DataManager.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/GridNode.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "meditation/SatiLayer.h"
#include "meditation/TextLayer.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color3B kPressedTint{150, 150, 150};

} // namespace

// --- Creation ---------------------------------------------------------------------------------------

Scene* GameScene::createScene() {
    return sceneHolding<GameScene>();
}

GameScene* GameScene::create() {
    return createAndInit<GameScene>();
}

GameScene* GameScene::running() {
    Scene* scene = Director::instance().currentContentScene();
    if (!scene) {
        return nullptr;
    }
    // Only direct children are searched, so the meditation layer has to sit right under the scene,
    // not deeper. With another kind of scene showing, the loop finds nothing and the result is
    // null.
    for (Node* child : scene->children()) {
        if (auto* meditation = dynamic_cast<GameScene*>(child)) {
            return meditation;
        }
    }
    return nullptr;
}

// Registration happens in the constructor and is undone in the destructor, so the pairing holds
// even when init() fails. Each handler is tied to its notification purely by its position in the
// two arrays.
GameScene::GameScene() : LayerGradient(kBlack, kBlack) {
    NotificationCenter& center = NotificationCenter::instance();
    using Handler = void (GameScene::*)();
    // The same order as Notification::GameSceneObserves.
    const Handler handlers[] = {&GameScene::saveSatiStatus,
                                &GameScene::calcuSamadhiMaxTime,
                                &GameScene::calcuMaraAppearTime,
                                &GameScene::processPassageTime,
                                &GameScene::addGaugeRing,
                                &GameScene::redTintMara,
                                &GameScene::resetTintMara,
                                &GameScene::addGaugeSati0,
                                &GameScene::addGaugeSati1,
                                &GameScene::addGaugeSati2,
                                &GameScene::addGaugeSati3,
                                &GameScene::selectedMenu,
                                &GameScene::selectedMovie,
                                &GameScene::selectedShare,
                                &GameScene::selectedReview,
                                &GameScene::lvupIcon,
                                &GameScene::closeBox,
                                &GameScene::checkScenario,
                                &GameScene::killedMara,
                                &GameScene::endText,
                                &GameScene::postedSocial,
                                &GameScene::movieResult,
                                &GameScene::movieCancel,
                                &GameScene::selectedOptions};
    // This compares the lengths only. Two swapped entries would still compile and send
    // notifications to the wrong handlers, so a new one must go to the same position in both
    // lists.
    static_assert(std::size(handlers) == std::size(Notification::GameSceneObserves));
    for (size_t i = 0; i < std::size(handlers); ++i) {
        center.addObserver(this, handlers[i], Notification::GameSceneObserves[i]);
    }
}

GameScene::~GameScene() {
    NotificationCenter::instance().removeAllObservers(this);
}

bool GameScene::init() {
    if (!LayerGradient::init()) {
        return false;
    }
    // Has to come first: the steps below read the visible area, chapter, background number and
    // control scale it sets. createBackground() comes before the menus because it adds the layers
    // they look up by tag; without its layer a menu is not built at all.
    initVariable();
    createBackground();
    createAd();
    createTopMenu();
    createUnderMenu();
    createIcon();
    liftControlsAboveAd();
    createGauge();
    createFeather();

    KeyListener* keys = KeyListener::create();
    keys->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    Director::instance().eventDispatcher().addKeyListener(keys, this);
    return true;
}

// Fetched anew on each call instead of kept in a member, because the host may open the store again
// while a scene is shown.
Store& GameScene::store() const {
    return Store::shared();
}

// The origin is added because the visible area need not start at zero. With origin (0, 40) and
// size 640 x 960, screenPoint(0.5, 0.2) gives (320, 232).
Vec2 GameScene::screenPoint(float a, float b) const {
    return {m_VisibleOrigin.x + a * m_VisibleSize.width, m_VisibleOrigin.y + b * m_VisibleSize.height};
}

// Null when the field could not be built, since createBackground() logs that and goes on; callers
// have to test the result.
SatiLayer* GameScene::satiLayer() const {
    return dynamic_cast<SatiLayer*>(getChildByTag(TagSatiLayer));
}

TextLayer* GameScene::textLayer() const {
    return dynamic_cast<TextLayer*>(getChildByTag(TagTextLayer));
}

Node* GameScene::layer(int tag) const {
    return getChildByTag(tag);
}

void GameScene::setLayerVisible(int tag, bool visible) {
    if (Node* node = layer(tag)) {
        node->setVisible(visible);
    }
}

void GameScene::setTalk(bool paused) {
    if (SatiLayer* field = satiLayer()) {
        field->setTalkFlag(paused);
    }
}

// The click handler keeps the bare target pointer, so the target must outlive the button; the
// callers here pass the scene that holds the button in its own tree. The caption becomes the
// node's name and is not drawn. A missing picture gives null, which callers test before placing
// the button.
MenuItemSprite* GameScene::makeButton(const char* file, const char* caption,
                                      void (GameScene::*callback)(Node*), GameScene* target) {
    MenuItemSprite* button = MenuItemSprite::createWithImage(
        file, [target, callback](Node* sender) { (target->*callback)(sender); }, kPressedTint);
    if (!button) {
        logError("GameScene: %s is missing; its button is left out", file);
        return nullptr;
    }
    button->setName(caption);
    return button;
}

// --- Saved state at entry ----------------------------------------------------------------------------

float GameScene::clearGaugeFor(int chapter) {
    // Indexed by chapter - 1: chapter 4 reads kClear[3], which is 175. The range test guards the
    // ten entries, so raising LastChapter above 10 needs another entry here and in
    // backgroundFor(); chapters outside the range get 100.
    static constexpr float kClear[] = {12, 30, 70, 175, 300, 400, 500, 650, 850, 1100};
    return chapter >= FirstChapter && chapter <= LastChapter ? kClear[chapter - 1] : 100.0f;
}

// The number selects the picture file in createBackground() and is checked against 1 to 3 in
// soundController(), so a new background number has to be known in both places.
int GameScene::backgroundFor(int chapter) {
    static constexpr int kBackground[] = {1, 2, 2, 3, 2, 3, 3, 2, 3, 3};
    return chapter >= FirstChapter && chapter <= LastChapter ? kBackground[chapter - 1] : 3;
}

// Needs m_ClearGauge for the current chapter, so initVariable() calls it only after setting that.
// NaN is tested by name because every comparison with it is false: it would slip through both
// range checks.
float GameScene::savedGauge() const {
    const float saved = store().getFloat("SamadhiGuage");
    if (std::isnan(saved) || saved < 0) {
        logWarning("GameScene: the saved gauge %f is damaged; starting from 0", static_cast<double>(saved));
        return 0;
    }
    // A full gauge is saved while the clear runs (the player may leave before it ends); anything
    // above it no play can produce, and it must not clear the chapter by itself.
    if (saved > m_ClearGauge) {
        logWarning("GameScene: the saved gauge %f is above the clear amount %f; kept just below it",
                   static_cast<double>(saved), static_cast<double>(m_ClearGauge));
        // With a clear amount of 12, a saved 50 becomes 11.988, while a saved 12 is not above the
        // limit and is returned unchanged.
        return m_ClearGauge * 0.999f;
    }
    return saved;
}

void GameScene::initVariable() {
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    m_TutorialInfoShown = m_ClearStarted = m_FinalStage = m_SceneChanging = false;
    m_TalkPage = m_ShownTalkPage = m_DeleteSatiNum = m_SelectIcon = 0;
    m_Gauge = 0;

    DataManager* data = DataManager::sharedDataManager();
    if (data->m_CurrentChapter < FirstChapter || data->m_CurrentChapter > LastChapter) {
        const int clamped = data->m_CurrentChapter < FirstChapter ? FirstChapter : LastChapter;
        logWarning("GameScene: chapter %d has no meditation part; playing chapter %d", data->m_CurrentChapter,
                   clamped);
        // The corrected chapter goes back into the shared data, so code that reads it there agrees
        // with m_Chapter and with the gauge and background chosen from it below.
        data->m_CurrentChapter = clamped;
    }
    m_ClearGauge = clearGaugeFor(data->m_CurrentChapter);
    m_BgNo = backgroundFor(data->m_CurrentChapter);
    // Without a view the design width is passed as 0, which makes controlScaleFor() return the
    // size correction unchanged.
    m_ControlScale = GameLayout::controlScaleFor(
        data->m_SizeCorrection, m_VisibleSize.width,
        director.openGLView() ? director.openGLView()->designResolutionSize().width : 0);
    // Replaces the 0 set above, so it must stay after that reset and after the chapter has been
    // clamped.
    if (data->m_CurrentChapter == LastChapter) {
        m_TalkPage = LastChapterMaraPage;
    }
    m_Chapter = data->m_CurrentChapter;
    data->m_BookPage = 0;

    Store& saved = store();
    // The order of the keys decides which skill each index of m_IconLv stands for; reordering them
    // would give the icons each other's levels.
    const char* levelKeys[SkillCount] = {"KyouLv", "RonLv", "RituLv"};
    for (int i = 0; i < SkillCount; ++i) {
        const int level = saved.getInt(levelKeys[i]);
        m_IconLv[i] = level < 1 ? 1 : (level > MaxLevel ? MaxLevel : level);
        if (m_IconLv[i] != level) {
            // Written back, so the thought field reads the same level as the icon shows.
            logWarning("GameScene: the saved %s %d is out of range; using %d", levelKeys[i], level,
                       m_IconLv[i]);
            saved.setInt(levelKeys[i], m_IconLv[i]);
        }
    }

    m_Gauge = savedGauge();
    // While this is set, the title's first entry opens the meditation scene instead of the story,
    // so a player who leaves now comes back here.
    saved.setBool("MeisoStart", true);
    saved.setBool("ChoiceFlag", false);
    saved.setBool("GameFlag", true);
    saved.setBool("MeisoTalkFlag", false);
    data->updateSaveDay();
    // One flush at the end covers the corrected levels and the entry flags together.
    saved.flush();
}

// --- Node tree -----------------------------------------------------------------------------------------

void GameScene::createBackground() {
    // The tag is passed as the z-order too, so its value also decides what is drawn over what;
    // renumbering a tag moves its layer in the picture.
    for (int tag : {TagGaugeLayer, TagTopLayer, TagUnderLayer}) {
        if (Layer* plain = Layer::create()) {
            plain->setPosition(0, 0);
            addChild(plain, tag, tag);
        }
    }
    if (SatiLayer* field = SatiLayer::create()) {
        field->setPosition(0, 0);
        addChild(field, TagSatiLayer, TagSatiLayer);
    } else {
        logError("GameScene: the thought field could not be built");
    }
    GridNode* grid = GridNode::create();
    grid->setPosition(0, 0);
    addChild(grid, TagGrid, TagGrid);

    const float s = DataManager::sharedDataManager()->m_SizeCorrection;
    char name[32];
    std::snprintf(name, sizeof name, "meiso_haikei_%d.jpg", m_BgNo);
    if (Sprite* background = Sprite::create(name)) {
        background->setScale(s);
        background->setPosition(screenPoint(0.5f, 0.5f));
        grid->addChild(background, TagBackground, TagBackground);
        // An appearance already under way when the game was left is shown again at entry.
        // soundController() picks its music by the same flag, so picture and sound agree.
        if (store().getBool("MaraAppearFlag")) {
            background->setColor({255, 0, 0});
        }
    }
    if (Sprite* player = Sprite::create("meiso_player.png")) {
        player->setScale(s * 0.94f);
        // Anchored at the bottom centre, the figure stands with its lower edge at 20 % of the
        // visible height whatever its scale.
        player->setAnchorPoint({0.5f, 0.0f});
        player->setPosition(screenPoint(0.5f, 0.2f));
        grid->addChild(player, TagPlayer, TagPlayer);
    }
}

void GameScene::createAd() {
    const DataManager* data = DataManager::sharedDataManager();
    if (Sprite* ad = Sprite::create("ad_image.png")) {
        ad->setAnchorPoint({0.5f, 0.0f});
        ad->setPosition(screenPoint(0.5f, 0.0f));
        ad->setScale(data->m_AdHeightCorrection);
        addChild(ad, TagAdImage, TagAdImage);
    }
    NativeLauncher::showBannerAd(data->m_LargeBanner);
    NativeLauncher::loadMovieAd();
}

void GameScene::createLoginButton() {
    // The menu is found by tag, so this works only once createTopMenu() has attached it to the top
    // layer; before that it returns without adding anything.
    Node* menu = layer(TagTopLayer) ? layer(TagTopLayer)->getChildByTag(TagTopMenu) : nullptr;
    if (!menu) {
        return;
    }
    if (MenuItemSprite* login = makeButton("meiso_menu_login.png", UiText::current().loginButton,
                                           &GameScene::callBackLogin, this)) {
        login->setScale(m_ControlScale * 0.75f);
        login->setPosition(screenPoint(0.92f, 0.88f));
        menu->addChild(login, 0, TagLoginButton);
    }
}

void GameScene::createTopMenu() {
    Node* top = layer(TagTopLayer);
    if (!top) {
        return;
    }
    const float s = m_ControlScale;
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    // Attached before it is filled, because createLoginButton(), called at the end of this method,
    // looks it up in the tree.
    top->addChild(menu, 0, TagTopMenu);
    if (MenuItemSprite* button =
            makeButton("meiso_menu.png", UiText::current().menuTab, &GameScene::callBackMenu, this)) {
        button->setScale(s * 0.9f);
        button->setAnchorPoint({0.0f, 0.5f});
        button->setPosition(screenPoint(0.03f, TopBarLine));
        menu->addChild(button, 0, TagMenuButton);
    }
    // Set outside the check below, so the position is valid even when the feather picture is
    // missing.
    m_FeatherPos = screenPoint(0.34f, TopBarLine);
    if (Sprite* feather = Sprite::create("meiso_feather.png")) {
        feather->setScale(s * 0.4f);
        feather->setPosition(m_FeatherPos);
        top->addChild(feather, 0, TagFeatherIcon);
    }
    if (!store().getBool("OpenLogin") && m_Chapter != 1) {
        createLoginButton();
    }
}

void GameScene::createUnderMenu() {
    Node* under = layer(TagUnderLayer);
    if (!under) {
        return;
    }
    const float s = m_ControlScale;
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    // The share button takes its height from this point too, which keeps both buttons on one line
    // at 23 % of the visible height.
    const Vec2 bookPoint = screenPoint(0.0f, 0.23f);
    if (MenuItemSprite* book =
            makeButton("meiso_menu_book.png", UiText::current().bookButton, &GameScene::callBackBook, this)) {
        book->setScale(s);
        book->setAnchorPoint({0.0f, 0.0f});
        book->setPosition(bookPoint);
        const Size size = book->contentSize();
        if (Sprite* plate = Sprite::create("meiso_book_plate.png")) {
            plate->setScale(0.9f);
            // Measured in the book's own unscaled size, since a child inherits its parent's scale:
            // on a book 200 wide the plate's centre is at x = 90, and it is drawn at s * 0.9.
            plate->setPosition(0.45f * size.width, 0.3f * size.height);
            book->addChild(plate, 0, TagBookPlate);
        }
        // The book stays locked until the story's ordination.
        if (m_Chapter == 1 || m_Chapter == 2) {
            // This only dims the button; the item is not disabled here, so a tap still reaches
            // callBackBook().
            book->setOpacity(128);
        }
        menu->addChild(book, 0, TagBookButton);
    }
    if (MenuItemSprite* share = makeButton("meiso_menu_share.png", UiText::current().shareButton,
                                           &GameScene::callBackShare, this)) {
        share->setScale(s);
        share->setAnchorPoint({1.0f, 0.0f});
        share->setPosition(m_VisibleOrigin.x + 0.98f * m_VisibleSize.width, bookPoint.y);
        menu->addChild(share, 0, TagShareButton);
    }
    under->addChild(menu, 0, TagUnderMenu);
}

// --- Music, entry, back key ------------------------------------------------------------------------

void GameScene::soundController() {
    DataManager::sharedDataManager()->setVolume();
    Audio& audio = Audio::shared();
    // The flag outranks the background: while it is set the Mara track plays on all of them.
    // Otherwise backgrounds 1 to 3 share one track, and any other number would leave the music as
    // it is.
    if (store().getBool("MaraAppearFlag")) {
        audio.playMusic("bgm_meiso_mara.mp3", Loop::Forever);
    } else if (m_BgNo >= 1 && m_BgNo <= 3) {
        audio.playMusic("bgm_meiso.mp3", Loop::Forever);
    }
}

void GameScene::onEnterTransitionDidFinish() {
    LayerGradient::onEnterTransitionDidFinish();
    // Every entry consumes a pending absence, so that each departure pairs with one return; where
    // the departure recorded nothing to simulate, the return adds nothing.
    DataManager::sharedDataManager()->passageTimeAdd();
    NotificationCenter::instance().postNotification(Notification::CheckScenario);
    // A scene rebuilt while its clear plays (restarted after a kill) resumes the clear, not the music.
    const SatiLayer* field = satiLayer();
    // With no thought field the condition also holds, so the music starts even when the field
    // could not be built.
    if (!(field && field->isCleared())) {
        soundController();
    }
}

void GameScene::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) {
        return;
    }
    // An open overlay takes the key first, even during the clear. It is removed before the
    // notification goes out, so handlers no longer find it under its tag, and the pointer is not
    // used after the removal.
    if (Node* overlay = getChildByTag(TagOverlay)) {
        overlay->removeFromParent();
        NotificationCenter::instance().postNotification(Notification::CloseBox);
        return;
    }
    // The clear plays to its end (the last chapter's through its closing talk): no leave box over it.
    if (m_ClearStarted) {
        return;
    }
    // The key has no button behind it, so callBackMenu() has to accept a null sender.
    callBackMenu(nullptr);
}
