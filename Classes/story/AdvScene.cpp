// The story scene's frame: creation, the bottom bar, the page cycle and taps, the chapter end,
// the menu, log and back key, and the overlay's results.
#include "story/AdvScene.h"

#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "app/NativeLauncher.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"
#include "front/EndingScene.h"
#include "front/OptionScene.h"
#include "front/SelectScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

#include <algorithm>
#include <iterator>

using namespace engine;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};

} // namespace

// --- Creation ---------------------------------------------------------------------------------

Scene* AdvScene::createScene() {
    return sceneHolding<AdvScene>();
}

AdvScene* AdvScene::create() {
    return createAndInit<AdvScene>();
}

// Black goes in as both ends of the gradient, which gives a plain black ground. The menu, restart,
// options and accessibility results arrive as notifications, so the overlay needs no pointer to
// this scene.
AdvScene::AdvScene() : LayerGradient(kBlack, kBlack) {
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, &AdvScene::closeBox, Notification::CloseBox);
    center.addObserver(this, &AdvScene::selectedMenu, Notification::SelectedMenu);
    center.addObserver(this, &AdvScene::selectedRestart, Notification::SelectedRestart);
    center.addObserver(this, &AdvScene::selectedOptions, Notification::SelectedOptions);
    center.addObserver(this, &AdvScene::accessibilityChanged, Notification::AccessibilityChanged);
}

AdvScene::~AdvScene() {
    // The notification centre was given this object as the target of each callback, so the
    // registrations have to go with it; one left behind would call into a destroyed scene.
    NotificationCenter::instance().removeAllObservers(this);
}

Store& AdvScene::store() const {
    return Store::shared();
}

bool AdvScene::init() {
    if (!LayerGradient::init()) {
        return false;
    }
    // The order matters: initVariable picks the chapter and page, loadTextData reads that
    // chapter's files, and the prefetch at the end looks up the background of that page in the
    // loaded table.
    initVariable();
    loadTextData();

    // Each tag doubles as the z-order: pictures at 100, text at 200, bar at 300. The window
    // therefore covers the pictures and the bar covers both.
    for (int tag : {TagPictureLayer, TagTextLayer, TagBarLayer}) {
        Layer* layer = Layer::create();
        if (!layer) {
            return false;
        }
        layer->setPosition(0, 0);
        addChild(layer, tag, tag);
    }
    // A hidden text layer also works as a lock: pushNextButton, callbackMenu and callbackLog
    // return while it is hidden, so it has to start hidden until there is a page to act on.
    textLayer()->setVisible(false);

    TouchListener* touch = TouchListener::create();
    touch->onTouchBegan = [this](Touch& t) { return onTouchBegan(t); };
    Director::instance().eventDispatcher().addTouchListener(touch, this);
    KeyListener* keys = KeyListener::create();
    keys->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    Director::instance().eventDispatcher().addKeyListener(keys, this);
    schedule([this](float dt) { updateReader(dt); }, "reader");
    // The frame is built once the fade into the scene is over: its pictures are decoded meanwhile.
    char chapterTitle[32];
    // The longest name fits: 14 characters of prefix, up to 11 for a 32-bit int, 4 of suffix and
    // the terminator make 30 of the 32 bytes.
    std::snprintf(chapterTitle, sizeof chapterTitle, "chapter_title_%d.png", m_SelectChapter);
    TextureCache::instance().prefetch(
        {"btn_dodai.jpg", "btn_next_off.png", "btn_next_on.png", "btn_menu_base.png", "btn_menu_menu.png",
         "btn_menu_log.png", "bg_0.jpg", "talk_window.png", "speaker_window.png", "speaker_name.png",
         "chapter_title_bg.jpg", chapterTitle, "chapter_start_advise.png",
         DataManager::backgroundPicture(pageValue(m_PageNum, Bg))});
    return true;
}

void AdvScene::initVariable() {
    Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    DataManager* data = DataManager::sharedDataManager();
    m_TitleClosed = m_NextReady = m_TextSkip = m_ChapterEnding = m_RiverLoop = m_MusicChange = false;
    m_LineLength = m_ShownBytes = m_LineIndex = m_PrevBg = m_PrevChara = m_BuddhaStep = 0;
    m_TextSeconds = DataManager::textSecondsPerCharacter(DataManager::textSpeedStep());
    // The working interval is separate from the reader's setting: pushNextButton sets it to 0 to
    // finish a page at once, and goNextPage restores it from m_TextSeconds.
    m_TextInterval = m_TextSeconds;
    // This is the height already taken at the bottom of the screen. It starts at the visible edge
    // and is raised by showAd and then by buildBottomBar.
    m_BgHeight = m_VisibleOrigin.y;
    m_SelectChapter = data->m_CurrentChapter;
    m_AnimeTone = store().getBool("AnimeToneFlag");
    m_StartedAtAskedPage = data->m_StartPage >= 0;
    // A replay or a start at an asked page must not move the saved story. For an asked page,
    // savePageShown writes the chapter later, at the first turn.
    if (!data->m_ReplayMode && !m_StartedAtAskedPage) {
        store().setInt("StoryChapter", m_SelectChapter);
        logInfo("チャプター保存:%d", m_SelectChapter);
    }
    store().flush();
    m_PageNum = data->m_ReplayMode ? data->m_ReplayPage : store().getInt("StoryPage");
    if (m_StartedAtAskedPage) {
        m_PageNum = m_AskedPage = data->m_StartPage;
        // The request is used up here; otherwise each later story scene, such as the next chapter,
        // would open on the same page again.
        data->m_StartPage = -1;
        logInfo("指定ページから開始:%d-%d", m_SelectChapter, m_PageNum);
    }
    // True stands for the no branch: callbackLog passes over the yes pages when this is set, and
    // the no pages when it is not.
    m_ChoiceResult = store().getBool(DataManager::numberedKey("ChoiceResult", m_SelectChapter));
    // The other answer's replay reads the branch the saved answer passed over; it writes no answer.
    if (data->m_ReplayMode && data->m_ReplayOtherAnswer) {
        m_ChoiceResult = !m_ChoiceResult;
    }
}

void AdvScene::onEnterTransitionDidFinish() {
    LayerGradient::onEnterTransitionDidFinish();
    // The frame is built once per scene. A second call would raise m_BgHeight again and add a
    // second set of bar nodes under the same tags.
    if (m_FrameBuilt) {
        return;
    }
    logInfo("ウインドウ生成");
    // The advertisement must come before the bar, because buildBottomBar places its base on the
    // height that showAd leaves in m_BgHeight. m_FrameBuilt is set before the first page is
    // staged, and from then on taps reach the page.
    showAd(true);
    buildBottomBar();
    createBlackMask();
    createWindow();
    createText();
    m_FrameBuilt = true;
    scriptController();
}

Node* AdvScene::pictureLayer() const {
    return getChildByTag(TagPictureLayer);
}
Node* AdvScene::textLayer() const {
    return getChildByTag(TagTextLayer);
}
Node* AdvScene::barLayer() const {
    return getChildByTag(TagBarLayer);
}

void AdvScene::setTextLayerVisible(bool visible) {
    // The layer can be gone: goNextPage removes it on the epilogue's join page. isTextLayerVisible
    // then answers false, which keeps the menu and the log closed during the chapter's end.
    if (Node* layer = textLayer()) {
        layer->setVisible(visible);
    }
}

bool AdvScene::isTextLayerVisible() const {
    Node* layer = textLayer();
    return layer && layer->isVisible();
}

Sprite* AdvScene::makeSprite(const std::string& file, Vec2 anchor, Vec2 position, float scaleX,
                             float scaleY) {
    Sprite* sprite = Sprite::create(file);
    if (sprite) {
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
        sprite->setScale(scaleX, scaleY);
    }
    return sprite;
}

void AdvScene::changeScene(Scene* next, float seconds) {
    if (!next) {
        logError("AdvScene: the next scene could not be built; the story scene stays");
        return;
    }
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, seconds, next));
}

void AdvScene::replaceWithTitle(float seconds) {
    changeScene(TitleScene::createScene(), seconds);
}

// --- Advertisement band and bottom bar ----------------------------------------------------------

void AdvScene::showAd(bool show) {
    // The first call makes the picture and reserves its height; later calls switch the picture and
    // the native banner together. The flag is set before the picture is loaded, so a missing
    // picture is not tried again and simply reserves no height.
    if (!m_AdCreated) {
        m_AdCreated = true;
        const DataManager* data = DataManager::sharedDataManager();
        Sprite* ad = makeSprite("ad_image.png", {0.5f, 0},
                                {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_VisibleOrigin.y},
                                data->m_AdHeightCorrection, data->m_AdHeightCorrection);
        if (ad) {
            addChild(ad, TagAdImage, TagAdImage);
            // The scaled height counts, not the picture's own: a picture 100 high at scale 1.2
            // raises everything built after it by 120.
            m_BgHeight += ad->contentSize().height * ad->scaleY();
        }
        return;
    }
    if (Node* ad = getChildByTag(TagAdImage)) {
        ad->setVisible(show);
    }
    if (show) {
        NativeLauncher::showBannerAd(DataManager::sharedDataManager()->m_LargeBanner);
    } else {
        NativeLauncher::hideBannerAd();
    }
}

void AdvScene::buildBottomBar() {
    Node* bar = barLayer();
    const DataManager* data = DataManager::sharedDataManager();
    // Only the vertical scale takes this factor, and only from a visible height of 1136 up; below
    // that the bar parts keep equal scales both ways.
    const float k = m_VisibleSize.height < 1136 ? 1.0f : data->m_BgCorrection;
    const float s = data->m_SizeCorrection;
    const float centreX = m_VisibleOrigin.x + m_VisibleSize.width / 2;

    const float baseY = m_BgHeight;
    float baseHeight = 0;
    if (Sprite* base = makeSprite("btn_dodai.jpg", {0.5f, 0}, {centreX, baseY}, s, s * k)) {
        bar->addChild(base, TagBarBase, TagBarBase);
        baseHeight = base->contentSize().height * base->scaleY();
    }
    // The bar's centre line is taken from the old height, then the bar's own height is added. With
    // m_BgHeight 100 and a bar 96 high, m_NextBtnY is 148 and m_BgHeight becomes 196. A missing
    // base adds 0, and the buttons sit on its lower edge.
    m_BgHeight += baseHeight;
    m_NextBtnY = baseY + baseHeight / 2;
    if (Sprite* off = makeSprite("btn_next_off.png", {0.5f, 0.5f}, {centreX, m_NextBtnY}, s, s * k)) {
        bar->addChild(off, TagNextOff, TagNextOff);
    }
    if (Sprite* on = makeSprite("btn_next_on.png", {0.5f, 0.5f}, {centreX, m_NextBtnY}, s, s * k)) {
        // The lit picture lies transparent over the unlit one, and showNextBtn fades only this one
        // in and out.
        on->setOpacity(0);
        bar->addChild(on, TagNextOn, TagNextOn);
    }

    Menu* menu = Menu::create();
    // Without a menu node the bar has no buttons, but the back key still reaches the menu through
    // callbackMenu.
    if (!menu) {
        return;
    }
    menu->setPosition(0, 0);
    bar->addChild(menu, TagBarMenu, TagBarMenu);
    // Both tabs use one base picture, flipped for the right edge. The anchor puts each tab's outer
    // side on the screen edge, and the icon is placed in the item's own coordinates, slightly off
    // centre (0.45 or 0.55 of the width) towards that side.
    const auto addButton = [&](bool mirrored, int tag, int iconTag, const char* icon, const char* caption,
                               float iconX, Vec2 anchor, float x, MenuItemSprite::Callback callback) {
        Sprite* normal = Sprite::create("btn_menu_base.png");
        Sprite* selected = Sprite::create("btn_menu_base.png");
        if (!normal || !selected) {
            return;
        }
        normal->setFlippedX(mirrored);
        selected->setFlippedX(mirrored);
        selected->setColor({150, 150, 150});
        MenuItemSprite* item = MenuItemSprite::create(normal, selected, std::move(callback));
        if (!item) {
            return;
        }
        item->setName(caption);
        item->setScale(s, s * k);
        item->setOpacity(180);
        item->setAnchorPoint(anchor);
        item->setPosition(x, m_NextBtnY);
        const Size size = item->contentSize();
        if (Sprite* mark = makeSprite(icon, {0.5f, 0.5f}, {size.width * iconX, size.height * 0.5f}, s, s)) {
            item->addChild(mark, iconTag, iconTag);
        }
        menu->addChild(item, tag, tag);
    };
    addButton(false, TagMenuButton, TagMenuIcon, "btn_menu_menu.png", UiText::current().menuTab, 0.45f,
              {0, 0.5f}, m_VisibleOrigin.x, [this](Node* sender) { callbackMenu(sender); });
    addButton(true, TagLogButton, TagLogIcon, "btn_menu_log.png", UiText::current().logTab, 0.55f, {1, 0.5f},
              m_VisibleOrigin.x + m_VisibleSize.width, [this](Node* sender) { callbackLog(sender); });
}

// --- Page cycle -----------------------------------------------------------------------------------

void AdvScene::scriptController() {
    // A character fade that ends after the chapter's last tap must not stage or save a page again.
    if (m_ChapterEnding) {
        return;
    }
    // Page 0 opens with the title card and goes no further here, so it is neither saved nor given
    // a sound cue by this method.
    if (m_PageNum == 0) {
        showChapterTitle();
        return;
    }
    savePageShown();
    // This one page is staged by the verse, which then takes taps through m_BuddhaStep in
    // pushNextButton.
    if (m_SelectChapter == 9 && m_PageNum == 11) {
        showBuddhaMessage();
    } else {
        createBgImage();
    }
    // The page is copied because m_PageNum may have moved on when the timer fires. It is also part
    // of the timer's key: turning from page 12 to 13 within 0.2 seconds leaves two timers,
    // "soundController12" and "soundController13", and neither replaces the other.
    const int page = m_PageNum;
    scheduleOnce([this, page](float) { soundControllerFor(page); }, "soundController" + std::to_string(page),
                 0.2f);
}

void AdvScene::savePageShown() {
    DataManager* data = DataManager::sharedDataManager();
    // The page a writer asked to start at is looked at, not read on: the save changes from the first turn.
    if (m_StartedAtAskedPage) {
        if (m_PageNum == m_AskedPage) {
            return;
        }
        m_StartedAtAskedPage = false;
        // initVariable left the saved chapter alone for an asked page. It has to be written
        // together with the first page saved below, or the saved page number would belong to
        // another chapter.
        if (!data->m_ReplayMode) {
            store().setInt("StoryChapter", m_SelectChapter);
        }
    }
    if (data->m_ReplayMode) {
        data->m_ReplayPage = m_PageNum;
    } else {
        store().setInt("StoryPage", m_PageNum);
        store().flush();
    }
}

void AdvScene::showNextBtn(bool lit) {
    Node* indicator = barLayer()->getChildByTag(TagNextOn);
    if (lit) {
        if (Node* layer = textLayer()) {
            // Any movement still running on the text layer is cut short and the layer put back at
            // its origin, so the finished page does not stay displaced.
            layer->stopAllActions();
            layer->setPosition(0, 0);
        }
        // With the picture missing there is no fade to wait for; readiness is set directly, or the
        // reader could not leave the page.
        if (!indicator) {
            m_NextReady = true;
            return;
        }
        // The page counts as ready only when the 0.1 second fade has ended. A tap during the fade
        // still takes the unfinished-text path in pushNextButton.
        indicator->stopAllActions();
        indicator->runAction(
            Sequence::create(FadeIn::create(0.1f), CallFunc::create([this] { m_NextReady = true; })));
    } else if (indicator) {
        // Stopping the fade-in also drops its callback, which would otherwise set m_NextReady just
        // after goNextPage cleared it.
        indicator->stopAllActions();
        indicator->runAction(FadeOut::create(0.1f));
    }
}

bool AdvScene::onTouchBegan(Touch&) {
    // A touch ends auto-advance before anything else is decided, even when it only brings the
    // hidden window back.
    stopAutoAdvance();
    if (showHiddenWindow()) {
        return true; // the tap only brings the window back
    }
    if (!m_FrameBuilt) {
        return true;
    }
    if (m_PageNum == 0 && !m_TitleClosed) {
        deleteChapterTitle();
    } else {
        pushNextButton();
    }
    return true;
}

// One tap has two meanings here: on an unfinished page it completes the text, on a ready page it
// turns the page or ends the chapter. A verse in progress is stepped first and is exempt from the
// hidden-window check. A missing text layer passes both layer checks, which goNextPage relies on
// to end the epilogue.
void AdvScene::pushNextButton() {
    if (m_BuddhaStep != 0) {
        showBuddhaMessage();
    } else if (Node* layer = textLayer(); layer && !layer->isVisible()) {
        return;
    }
    // While the question or the chosen answer is shown, only its buttons act.
    if (Node* layer = textLayer(); layer && layer->getChildByTag(TagChoice)) {
        return;
    }
    if (m_NextReady) {
        // Past the last page counts as the last page, so a chapter without pages still ends.
        if (m_PageNum < m_EndPageNum) {
            checkChoice();
        } else if (!m_ChapterEnding) {
            // Set before endChapter so that further taps cannot start a second ending, and so that
            // scriptController ignores a character fade finishing late.
            m_ChapterEnding = true;
            endChapter();
        }
        return;
    }
    // m_TextSkip makes this happen once per page; more taps before the page is ready change
    // nothing.
    if (!m_TextSkip) {
        m_TextSkip = true;
        m_TextInterval = 0;
        showText();
    }
}

void AdvScene::checkChoice() {
    // The question belongs to the last common page before the yes branch: with page 20 ordinary
    // and page 21 a yes page, it is asked on leaving 20. In a replay, or once ChoiceFlag is saved,
    // the page just turns and nextShownPage follows m_ChoiceResult.
    if (pageValue(m_PageNum, Flow) == FlowOrdinary && pageValue(m_PageNum + 1, Flow) == FlowYes) {
        if (!DataManager::sharedDataManager()->m_ReplayMode && !store().getBool("ChoiceFlag")) {
            showChoice();
            return;
        }
    }
    Audio::shared().playEffect("se_next_page.mp3");
    goNextPage();
}

void AdvScene::goNextPage() {
    // 1. A fresh reveal for the new page.
    stopActionByTag(RevealActionTag);
    // These are reset only after the pending reveal step is stopped; a leftover step would go on
    // with the new page's counters.
    m_NextReady = m_TextSkip = false;
    m_LineIndex = m_ShownBytes = 0;
    m_TextInterval = m_TextSeconds;
    for (auto& label : m_TextLabel) {
        if (label) {
            label->setString("");
        }
    }
    showNextBtn(false);

    // 2. The page being left.
    markPageRead();
    // The old background and character are noted while m_PageNum still points at the page being
    // left; step 4 compares them with the new page.
    m_PrevBg = pageValue(m_PageNum, Bg);
    m_PrevChara = pageValue(m_PageNum, Chara);
    // 3. The next page, past the branch that was not chosen.
    m_PageNum = nextShownPage(m_PageNum);
    // The mark falls away when the reader is back where the rollback began. After rolling back
    // from page 12 to 10 it holds 12: turning to 11 keeps it, turning to 12 sets it to -1.
    if (m_RollbackFurthest >= 0 && m_PageNum >= m_RollbackFurthest) {
        m_RollbackFurthest = -1;
    }

    // 4. The character leaving, or changing its face.
    const int chara = pageValue(m_PageNum, Chara);
    // True means that the new page waits for the old character's fade, whose end calls
    // scriptController. Calling it here as well would stage the page twice.
    bool staged = false;
    if (m_PrevChara == 0) {
        if (chara > 0) {
            if (Node* plate = textLayer() ? textLayer()->getChildByTag(TagSpeakerPlate) : nullptr) {
                plate->setVisible(false);
            }
        }
    } else if (pageValue(m_PageNum, Bg) != m_PrevBg) {
        // A changed background is tested first, so it decides the case even when the character
        // changes too. Modes 1 and 0 hold the page back until the character has left; the face
        // change in mode 2 lets it be staged right away.
        deleteCharacter(1);
        staged = true;
    } else if (chara != m_PrevChara) {
        deleteCharacter(0);
        staged = true;
    } else if (pageValue(m_PageNum, Face) != pageValue(m_PageNum - 1, Face)) {
        deleteCharacter(2);
    }

    // 5. The join after the epilogue's choice is its last page: the chapter ends at once.
    if (m_SelectChapter == 11 && pageValue(m_PageNum, Flow) == FlowJoin) {
        // The page is declared ready and the text layer removed so that pushNextButton gets past
        // its checks. As the join is the last page, that call goes straight to endChapter without
        // waiting for a tap.
        m_NextReady = true;
        removeChildByTag(TagTextLayer);
        pushNextButton();
        return;
    }
    if (!staged) {
        scriptController();
    }
}

void AdvScene::endChapter() {
    markPageRead();
    Audio::shared().playEffect("se_next_page.mp3");
    // The music fades over the same 2 seconds as the scene change and is stopped once silent.
    runAction(Sequence::create(MusicFade::create(2.0f, 0.0f, false),
                               CallFunc::create([] { Audio::shared().stopMusic(); })));
    DataManager* data = DataManager::sharedDataManager();
    data->m_ReplayPage = 0;
    if (data->m_ReplayMode) {
        changeScene(SelectScene::createScene(), 2.0f);
        return;
    }
    // The page is reset before any new scene is made, because the next AdvScene reads StoryPage
    // while it is being created and has to open on its title card.
    store().setInt("StoryPage", 0);
    store().flush();
    if (m_SelectChapter == 11) {
        processGameClear();
    } else if (m_SelectChapter == 0) {
        // Set before createScene, since initVariable takes the new scene's chapter from here.
        // Chapter 0 leads straight into chapter 1; the others except 11 go to the meditation part.
        data->m_CurrentChapter = 1;
        changeScene(AdvScene::createScene(), 2.0f);
    } else {
        startMeisoProduction();
    }
}

void AdvScene::startMeisoProduction() {
    store().setInt("SaveTime", DataManager::savedTimeNow());
    store().flush();
    logInfo("瞑想パート開始時間を保存");
    changeScene(GameScene::createScene(), 2.0f);
}

void AdvScene::processGameClear() {
    // endChapter has already sent a replay back to the selection; the test here protects the save
    // when this public method is called from elsewhere.
    if (!DataManager::sharedDataManager()->m_ReplayMode) {
        Store& saved = store();
        saved.setBool("GameClear", true);
        // Progress goes back to the start while GameClear stays set. Clearing ChoiceFlag is what
        // lets checkChoice ask its question again on the next run.
        for (const char* key :
             {"MaraBornFlag", "MeisoStart", "MaraAppearFlag", "ChoiceFlag", "Tutorial1", "Tutorial2"}) {
            saved.setBool(key, false);
        }
        saved.setInt("StoryChapter", 0);
        saved.setInt("StoryPage", 0);
        saved.setInt("SaveTime", DataManager::savedTimeNow());
        saved.setFloat("SamadhiGuage", 0.0f);
        saved.setFloat("TotalMaraPower", 0.0f);
        saved.flush();
    }
    changeScene(EndingScene::createScene(), 2.0f);
}

// --- Menu, log, back key and the overlay's results ---------------------------------------------

MenuLayer* AdvScene::openOverlay() {
    MenuLayer* overlay = MenuLayer::create();
    // The text layer is hidden only once the overlay exists, so a failed creation leaves the page
    // usable. While it is hidden, neither button opens a second overlay; closeBox or the back key
    // shows it again.
    if (!overlay) {
        return nullptr;
    }
    setTextLayerVisible(false);
    overlay->setPosition(0, 0);
    addChild(overlay, TagOverlay, TagOverlay);
    return overlay;
}

void AdvScene::callbackMenu(Node*) {
    logInfo("メニュー押した");
    if (!isTextLayerVisible()) {
        return;
    }
    MenuLayer* overlay = openOverlay();
    if (!overlay) {
        return;
    }
    overlay->showMenuClose(m_NextBtnY);
    overlay->showMenu(DataManager::sharedDataManager()->m_ReplayMode);
}

void AdvScene::callbackLog(Node*) {
    if (!isTextLayerVisible()) {
        return;
    }
    MenuLayer* overlay = openOverlay();
    if (!overlay) {
        return;
    }
    overlay->showLogClose(m_NextBtnY);
    // The last pages read, newest in the bottom row: walking back from this page, the pages of the
    // branch not taken are passed over; rows before the chapter's first page stay empty.
    const int skipped = m_ChoiceResult ? FlowYes : FlowNo;
    // Rows fill from the bottom up, and a skipped page uses none. With yes pages 21 and 22, no
    // pages 23 and 24, the no branch taken and the reader on 25, the rows upward are 25, 24, 23,
    // 20.
    int row = MenuLayer::LogEntryCount - 1;
    for (int page = m_PageNum; page >= 0 && row >= 0; --page) {
        if (pageValue(page, Flow) == skipped) {
            continue;
        }
        for (int line = 0; line < MaxLines; ++line) {
            const std::string& lineText = text(page, line);
            if (!lineText.empty()) {
                overlay->setLogText(lineText, row, line);
            }
        }
        --row;
    }
    // And the whole chapter read so far, oldest first, which the log scrolls back through.
    std::vector<MenuLayer::LogPage> history;
    // The upper bound covers a current page beyond the chapter's last one, which pushNextButton
    // also allows for; such a page would add only an empty entry.
    for (int page = 0; page <= std::min(m_PageNum, m_EndPageNum); ++page) {
        if (pageValue(page, Flow) == skipped) {
            continue;
        }
        MenuLayer::LogPage entry;
        entry.speaker = speakerName(pageValue(page, Speaker));
        for (int line = 0; line < MaxLines; ++line) {
            entry.lines[static_cast<size_t>(line)] = text(page, line);
        }
        history.push_back(std::move(entry));
    }
    overlay->setHistory(std::move(history));
    overlay->showLog();
}

std::string AdvScene::speakerName(int speaker) {
    constexpr int firstNamed = 2;
    const auto& names = UiText::current().speakerName;
    // Speaker 2 is the first name in the table, so 2 gives index 0, while 0 and 1 give negative
    // indexes and return "". The upper check catches numbers past the table's end.
    const int index = speaker - firstNamed;
    return index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : "";
}

void AdvScene::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) {
        return;
    }
    logInfo("バックキーを押した");
    // One press does one thing, in this order: bring back a hidden window, close an open overlay,
    // or open the menu. Closing removes the overlay directly, so the text layer has to be shown
    // here too.
    stopAutoAdvance();
    if (showHiddenWindow()) {
        return;
    }
    if (Node* overlay = getChildByTag(TagOverlay)) {
        overlay->removeFromParent();
        setTextLayerVisible(true);
    } else {
        callbackMenu(nullptr);
    }
}

void AdvScene::closeBox() {
    logInfo("ログを閉じた");
    setTextLayerVisible(true);
}

void AdvScene::selectedMenu() {
    DataManager* data = DataManager::sharedDataManager();
    data->m_StopEffectsFlag = true;
    data->stopBGM();
    Audio::shared().playEffect("se_decision.mp3");
    if (data->m_ReplayMode) {
        logInfo("物語選択に戻るを選択");
        changeScene(SelectScene::createScene(), 2.0f);
        return;
    }
    logInfo("タイトルに戻るを選択");
    replaceWithTitle(2.0f);
}

// Nothing is reset here: the new scene finds its chapter and page in initVariable, and so opens
// wherever the saved or replay position stands at this moment.
void AdvScene::selectedRestart() {
    DataManager::sharedDataManager()->stopBGM();
    Audio::shared().playEffect("se_decision.mp3");
    changeScene(AdvScene::createScene(), 0.8f);
}

void AdvScene::selectedOptions() {
    // The page is saved already ("StoryPage", or the replay's page): the new story scene opens on it.
    DataManager::sharedDataManager()->stopBGM();
    Audio::shared().playEffect("se_decision.mp3");
    Scene* options = OptionScene::createScene();
    if (!options) {
        logError("AdvScene: the options could not be opened; the story stays");
        return;
    }
    // The caller is recorded only after the options scene exists, so a failed creation does not
    // leave a return path set for a screen that never opened.
    OptionScene::openFrom(OptionScene::Caller::Story);
    changeScene(options, 0.8f);
}
