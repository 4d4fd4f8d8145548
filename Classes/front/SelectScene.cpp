#include "front/SelectScene.h"

#include "app/DataManager.h"
#include "app/ScreenFit.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Focus.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "front/TitleScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

constexpr Color4B LabelColor{0, 0, 0, 255};
constexpr float LabelFontSize = 30.0f;
constexpr Color3B PressedPlateTint{150, 150, 150};
constexpr Color3B PressedHelpTint{210, 210, 210};
// Scroll bar opacity while a touch is held, and its fades in seconds.
constexpr int BarShownOpacity = 230;
constexpr float BarShowSeconds = 0.1f;
constexpr float BarHoldSeconds = 0.5f;
constexpr float BarHideSeconds = 1.0f;
// The scroll range, in screen heights, and the flick's gain.
constexpr float ScrollRangeHeights = 1.45f;
constexpr float FlickGain = 4.8f;
constexpr float FlickFrameBias = 20.0f;
constexpr float InertiaDecay = 0.9f;

// The saved flag that makes each tutorial page available, by kind.
constexpr const char* TutorialSeenKeys[SelectScene::TutorialCount] = {"FirstChoice", "Torisetu1",
                                                                      "Torisetu2"};

std::string chapterTitle(int index) {
    char text[32];
    std::snprintf(text, sizeof text, UiText::current().chapterTitle[index], index);
    return text;
}

// What a plate says to a voice: its title and its subtitle (hidden while the chapter is locked).
std::string plateCaption(int index, bool open) {
    const UiTextTable& texts = UiText::current();
    char text[256];
    std::snprintf(text, sizeof text, texts.chapterPlateFormat, chapterTitle(index).c_str(),
                  open ? texts.chapterSubtitle[index] : texts.lockedSubtitle);
    return text;
}

// The share of a plate's width inside its rim, and the share a caption too wide for it is fitted to.
constexpr float PlateRimShare = 0.96f;
constexpr float PlateTextShare = 0.9f;

Label* blackLabel(const std::string& text) {
    Label* label = Label::createWithSystemFont(text, "", LabelFontSize);
    if (label) {
        label->setTextColor(LabelColor);
    }
    return label;
}

// A caption that would run into its plate's rim (an English subtitle) is drawn smaller, keeping its
// shape; the Japanese ones all stay clear of it.
void fitToPlate(Label& label, float plateWidth) {
    if (label.contentSize().width > PlateRimShare * plateWidth) {
        label.setScale(PlateTextShare * plateWidth / label.contentSize().width);
    }
}

} // namespace

Scene* SelectScene::createScene() {
    return sceneHolding<SelectScene>();
}

SelectScene* SelectScene::create() {
    return createAndInit<SelectScene>();
}

SelectScene::SelectScene() = default;

int SelectScene::clearChapterFor(int storyChapter, bool meisoStart, bool gameClear) {
    if (gameClear) {
        return ChapterCount;
    }
    return storyChapter + (meisoStart ? 1 : 0);
}

bool SelectScene::tutorialSeen(int kind) const {
    return kind >= 0 && kind < TutorialCount && m_TutorialFlag[static_cast<size_t>(kind)];
}

Node* SelectScene::list() const {
    return getChildByTag(ListTag);
}

Node* SelectScene::scrollBar() const {
    return getChildByTag(ScrollBarTag);
}

Sprite* SelectScene::plate(int index) const {
    Node* layer = list();
    return layer ? dynamic_cast<Sprite*>(layer->getChildByTag(PlateTag + index)) : nullptr;
}

bool SelectScene::init() {
    if (!FrontScene::init()) {
        return false;
    }
    initVariable();
    createBackground();
    createAdBand();
    createPlates();
    createOtherAnswerButtons();
    createScrollBar();
    createTutorialRow();
    addTitleBackButton(TitleBackMenuTag, TitleBackButtonTag,
                       [this](Node* sender) { callbackTitleBack(sender); });
    setListener();
    return true;
}

void SelectScene::initVariable() {
    DataManager* data = DataManager::sharedDataManager();
    m_Touching = false;
    m_TouchFrame = 0;
    m_ScrollSpeed = 0;
    m_ScrollMax = ScrollRangeHeights * m_VisibleSize.height;
    m_ScrollMin = 0;
    // A scroll offset from an older, larger screen is brought back inside this screen's range.
    m_LayerPos = {0, std::clamp(data->m_SelectScroll, m_ScrollMin, m_ScrollMax)};
    m_LayerStart = m_LayerPos;
    m_TouchStart = {0, 0};
    m_BarPos = {0, 0};
    m_BarRate = (1.0f / data->m_SizeCorrection + 1.0f) * 0.83f / 2.0f;

    const Store& store = Store::shared();
    int storyChapter = store.getInt("StoryChapter");
    if (storyChapter < 0 || storyChapter >= ChapterCount) {
        logError("SelectScene: saved StoryChapter %d is outside 0-%d; chapters are opened as if it were %d",
                 storyChapter, ChapterCount - 1, std::clamp(storyChapter, 0, ChapterCount - 1));
        storyChapter = std::clamp(storyChapter, 0, ChapterCount - 1);
    }
    m_ClearChapter = clearChapterFor(storyChapter, store.getBool("MeisoStart"), false);
    for (int k = 0; k < TutorialCount; ++k) {
        m_TutorialFlag[static_cast<size_t>(k)] = store.getBool(TutorialSeenKeys[k]);
    }
    data->m_InSelectScene = true;
}

void SelectScene::createBackground() {
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    // Stacked upwards, each with its bottom edge on the top of the one below.
    float bottom = screenPoint(0.5f, 0.05f).y;
    const struct {
        const char* file;
        int tag;
    } frames[] = {{"select_bg_under.jpg", BgUnderTag},
                  {"select_bg_middle.jpg", BgMiddleTag},
                  {"select_bg_top.jpg", BgTopTag}};
    for (const auto& frame : frames) {
        Sprite* sprite = Sprite::create(frame.file);
        if (!sprite) {
            logError("SelectScene: %s is missing; the list shows over black there", frame.file);
            continue;
        }
        sprite->setScale(scale);
        sprite->setAnchorPoint({0.5f, 0.0f});
        sprite->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width, bottom);
        addChild(sprite, frame.tag, frame.tag);
        bottom += sprite->contentSize().height * scale;
    }
    Layer* layer = Layer::create();
    layer->setPosition(m_LayerPos);
    addChild(layer, ListTag, ListTag);
}

void SelectScene::createAdBand() {
    Sprite* band = Sprite::create("ad_image.png");
    if (!band) {
        logError("SelectScene: ad_image.png is missing; the tutorial row sits on the bottom margin");
        return;
    }
    const float scale = DataManager::sharedDataManager()->m_AdHeightCorrection;
    band->setScale(scale);
    band->setAnchorPoint({0.5f, 0.0f});
    band->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width, m_VisibleOrigin.y);
    addChild(band, AdBandTag, AdBandTag);
    m_AdHeight = band->contentSize().height * scale;
}

void SelectScene::createPlates() {
    if (Store::shared().getBool("GameClear")) {
        m_ClearChapter = ChapterCount;
    }
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    // The rows keep their pitch; the plates, drawn for half the design width, keep their 9:16 share of
    // a taller screen's narrower width.
    const float plateScale = ScreenFit::controlScale(scale);
    Node* layer = list();
    for (int i = 0; i < ChapterCount; ++i) {
        const bool open = i < m_ClearChapter;
        Sprite* sprite = Sprite::create(open ? "select_plate.png" : "select_plate_black.png");
        if (!sprite) {
            logError("SelectScene: the chapter plate picture is missing; chapter %d cannot be chosen", i);
            continue;
        }
        sprite->setScale(plateScale);
        const Size size = sprite->contentSize();
        sprite->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                            m_VisibleOrigin.y + 0.85f * m_VisibleSize.height -
                                static_cast<float>(i) * (size.height * scale * 1.5f));
        layer->addChild(sprite, PlateTag + i, PlateTag + i);
        sprite->setName(plateCaption(i, open));
        // The keyboard reaches the plates as buttons; the list scrolls to show the one focused.
        FocusNavigator::instance().addTarget(
            sprite, [this, i] { callbackSelectMenu(i); }, [this, i] { revealPlate(i); });

        if (Label* title = blackLabel(chapterTitle(i))) {
            title->setPosition(0.5f * size.width, 0.7f * size.height);
            fitToPlate(*title, size.width);
            sprite->addChild(title, PlateTitleTag + i, PlateTitleTag + i);
        }
        if (Label* subtitle =
                blackLabel(open ? UiText::current().chapterSubtitle[i] : UiText::current().lockedSubtitle)) {
            subtitle->setPosition(0.5f * size.width, 0.3f * size.height);
            fitToPlate(*subtitle, size.width);
            sprite->addChild(subtitle, PlateSubtitleTag + i, PlateSubtitleTag + i);
        }
    }
}

void SelectScene::createOtherAnswerButtons() {
    // Every open chapter has been read to its end, so a chapter that asks has its answer saved. Each
    // button hangs under its plate, in a menu of the plate's own: it scrolls with it, and the keyboard
    // reaches it right after it.
    for (int i = 0; i < std::min(m_ClearChapter, ChapterCount); ++i) {
        Sprite* plateSprite = plate(i);
        if (!plateSprite || !AdvScene::chapterAsks(i)) {
            continue;
        }
        Sprite* normal = Sprite::create("box_btn_base.png");
        Sprite* selected = Sprite::create("box_btn_base.png");
        Menu* menu = Menu::create();
        if (!normal || !selected || !menu) {
            logError("SelectScene: box_btn_base.png is missing; chapter %d has no other-answer button", i);
            return;
        }
        // The caption buttons of the overlay's menu: faint white, gold while pressed.
        normal->setOpacity(110);
        selected->setOpacity(204);
        selected->setColor({255, 191, 17});
        MenuItemSprite* button =
            MenuItemSprite::create(normal, selected, [this, i](Node*) { callbackOtherAnswer(i); });
        if (!button) {
            continue;
        }
        // Right-aligned under its plate, in the gap before the next one, a third of a plate high.
        const Size plateSize = plateSprite->contentSize();
        const Size own = button->contentSize();
        const float scale = own.height > 0 ? 0.32f * plateSize.height / own.height : 1.0f;
        button->setScale(scale);
        button->setPosition(plateSize.width - own.width * scale / 2, -0.25f * plateSize.height);
        if (Label* caption = blackLabel(UiText::current().otherAnswer)) {
            const Size text = caption->contentSize();
            if (text.width > 0 && text.height > 0) {
                caption->setScale(std::min(0.7f * own.height / text.height, 0.9f * own.width / text.width));
            }
            caption->setPosition(own.width / 2, own.height / 2);
            button->addChild(caption, 1);
        }
        menu->setPosition(0, 0);
        menu->addChild(button, OtherAnswerButtonTag + i, OtherAnswerButtonTag + i);
        plateSprite->addChild(menu, OtherAnswerMenuTag, OtherAnswerMenuTag);
        // A button under a frame takes no touch, but the keyboard still reaches it: the list shows it.
        FocusNavigator::instance().addTarget(
            button, [this, i] { callbackOtherAnswer(i); }, [this, i] { revealPlate(i); });
    }
}

MenuItemSprite* SelectScene::otherAnswerButton(int index) const {
    Node* sprite = plate(index);
    Node* menu = sprite ? sprite->getChildByTag(OtherAnswerMenuTag) : nullptr;
    return menu ? dynamic_cast<MenuItemSprite*>(menu->getChildByTag(OtherAnswerButtonTag + index)) : nullptr;
}

void SelectScene::updateOtherAnswerButtons() {
    for (int i = 0; i < ChapterCount; ++i) {
        if (MenuItemSprite* button = otherAnswerButton(i)) {
            // Taken only while the whole of it shows: a button half under a frame would share its
            // edge with the frame's own buttons.
            const Rect area = button->worldRect();
            bool shown = true;
            for (const Vec2 corner : {Vec2{area.minX(), area.minY()}, Vec2{area.maxX(), area.minY()},
                                      Vec2{area.minX(), area.maxY()}, Vec2{area.maxX(), area.maxY()}}) {
                shown = shown && !isListCovered(convertToNodeSpace(corner));
            }
            button->setEnabled(shown);
        }
    }
}

void SelectScene::createScrollBar() {
    Sprite* bar = Sprite::create("select_scrollbar.png");
    DataManager* data = DataManager::sharedDataManager();
    data->m_SelectScroll = m_LayerPos.y;
    if (!bar) {
        logError("SelectScene: select_scrollbar.png is missing; the list scrolls without a bar");
        return;
    }
    bar->setScale(data->m_SizeCorrection);
    bar->setAnchorPoint({0.5f, 1.0f});
    bar->setOpacity(0);
    m_BarPos = {m_VisibleOrigin.x + 0.9f * m_VisibleSize.width, 0};
    bar->setPosition(m_BarPos);
    addChild(bar, ScrollBarTag, ScrollBarTag);
    moveScrollLayer();
}

void SelectScene::createTutorialRow() {
    // The row runs from 0.68 of the width to near the right edge: on a taller screen it keeps its
    // 9:16 share of the width, so that the last button stays on the screen.
    const float scale = ScreenFit::controlScale(DataManager::sharedDataManager()->m_SizeCorrection);
    const Vec2 captionPoint{m_VisibleOrigin.x + 0.68f * m_VisibleSize.width,
                            m_VisibleOrigin.y + 0.05f * m_VisibleSize.height + m_AdHeight};
    if (Sprite* caption = Sprite::create("select_tutorial_name.png")) {
        caption->setScale(scale * 0.75f);
        caption->setAnchorPoint({1.0f, 0.5f});
        caption->setPosition(captionPoint);
        addChild(caption, TutorialCaptionTag, TutorialCaptionTag);
    } else {
        logError("SelectScene: select_tutorial_name.png is missing; the tutorial row has no caption");
    }

    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    addChild(menu, TutorialMenuTag, TutorialMenuTag);
    const float buttonScale = scale * 0.8f;
    for (int k = 0; k < TutorialCount; ++k) {
        const bool seen = tutorialSeen(k);
        MenuItemSprite* button = MenuItemSprite::createWithImage(
            seen ? "select_help_box.png" : "select_help_box_black.png",
            [this](Node* sender) { callbackTutorial(sender); }, PressedHelpTint);
        if (!button) {
            logError("SelectScene: the tutorial button picture is missing; tutorial %d cannot be opened",
                     k + 1);
            continue;
        }
        button->setTag(TutorialButtonTag + k);
        char caption[64];
        std::snprintf(caption, sizeof caption, UiText::current().tutorialButtonFormat, k + 1);
        button->setName(caption);
        button->setScale(buttonScale);
        const Size size = button->contentSize();
        button->setPosition(captionPoint.x + size.width * buttonScale * (static_cast<float>(k) + 0.8f),
                            captionPoint.y);
        char number[8];
        std::snprintf(number, sizeof number, "%d", k + 1);
        if (Label* label = blackLabel(seen ? number : UiText::current().lockedNumber)) {
            label->setPosition(0.5f * size.width, 0.5f * size.height);
            button->addChild(label, TutorialLabelTag, TutorialLabelTag);
        }
        menu->addItem(button);
    }
}

void SelectScene::setListener() {
    EventDispatcher& events = Director::instance().eventDispatcher();
    TouchListener* touch = TouchListener::create();
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [this](Touch& t) { return onTouchBegan(t); };
    touch->onTouchMoved = [this](Touch& t) { onTouchMoved(t); };
    touch->onTouchEnded = [this](Touch& t) { onTouchEnded(t); };
    touch->onTouchCancelled = [this](Touch&) { onTouchCancelled(); };
    events.addTouchListener(touch, this);

    ScrollListener* scroll = ScrollListener::create();
    scroll->onScroll = [this](ScrollStep step, float amount) {
        // The arrows move the focus from plate to plate, and the list follows it.
        if (step == ScrollStep::Rows) {
            return false;
        }
        scrollList(step, amount);
        return true;
    };
    events.addScrollListener(scroll, this);

    KeyListener* keys = KeyListener::create();
    keys->onKeyReleased = [this](KeyCode key) {
        if (key != KeyCode::Back) {
            return;
        }
        // An open tutorial page is closed first, as its own close button would.
        if (auto* overlay = dynamic_cast<MenuLayer*>(getChildByTag(OverlayTag))) {
            overlay->callbackTutorial(nullptr);
            return;
        }
        callbackTitleBack(nullptr);
    };
    events.addKeyListener(keys, this);
    scheduleUpdate();
}

void SelectScene::onEnterTransitionDidFinish() {
    FrontScene::onEnterTransitionDidFinish();
    DataManager::sharedDataManager()->playBGM();
}

// --- Touches and scrolling --------------------------------------------------------------------

bool SelectScene::isListCovered(Vec2 point) const {
    // The frames and the band are opaque and drawn over the list: a plate under them is not seen.
    for (int tag : {BgTopTag, BgUnderTag, AdBandTag}) {
        const Node* cover = getChildByTag(tag);
        if (cover && cover->boundingBox().contains(point)) {
            return true;
        }
    }
    return false;
}

int SelectScene::checkTouchSprite(Vec2 point) {
    const Node* layer = list();
    const bool covered = isListCovered(point);
    const Vec2 local{point.x, point.y - (layer ? layer->positionY() : 0.0f)};
    for (int i = 0; i < ChapterCount; ++i) {
        Sprite* sprite = plate(i);
        if (!sprite) {
            continue;
        }
        // Three quarters of the picture's own size around its centre, whatever its scale.
        const Size size = sprite->contentSize();
        const Rect area(sprite->positionX() - 0.375f * size.width, sprite->positionY() - 0.375f * size.height,
                        0.75f * size.width, 0.75f * size.height);
        if (!covered && area.contains(local)) {
            sprite->setColor(m_Touching ? PressedPlateTint : Color3B::white());
            return i + 1;
        }
        sprite->setColor(Color3B::white());
    }
    return 0;
}

float SelectScene::draggedListY(float touchY) const {
    return std::clamp(m_LayerStart.y + (touchY - m_TouchStart.y), m_ScrollMin, m_ScrollMax);
}

void SelectScene::scrollList(ScrollStep step, float amount) {
    if (isLeaving() || m_Touching) {
        return;
    }
    // A line is a third of a plate's pitch, a page half the screen; the list moves up as it goes on.
    float pitch = 0;
    if (const Sprite* first = plate(0)) {
        pitch = first->contentSize().height * first->scaleY() * 1.5f;
    }
    const float line = pitch > 0 ? pitch / 3 : 0.05f * m_VisibleSize.height;
    float y = m_LayerPos.y;
    switch (step) {
    case ScrollStep::Lines:
    case ScrollStep::Rows:
        y += amount * line;
        break;
    case ScrollStep::Pages:
        y += amount * 0.5f * m_VisibleSize.height;
        break;
    case ScrollStep::ToStart:
        y = m_ScrollMin;
        break;
    case ScrollStep::ToEnd:
        y = m_ScrollMax;
        break;
    }
    m_ScrollSpeed = 0;
    moveListTo(std::clamp(y, m_ScrollMin, m_ScrollMax));
    DataManager::sharedDataManager()->m_SelectScroll = m_LayerPos.y;
    moveScrollLayer();
}

void SelectScene::revealPlate(int index) {
    const Sprite* sprite = plate(index);
    const Node* layer = list();
    if (!sprite || !layer) {
        return;
    }
    // Clear of the frames drawn over the list: below the upper frame, above the lower one.
    float top = m_VisibleOrigin.y + m_VisibleSize.height;
    float bottom = m_VisibleOrigin.y;
    if (const Node* upper = getChildByTag(BgTopTag)) {
        top = std::min(top, upper->boundingBox().origin.y);
    }
    if (const Node* lower = getChildByTag(BgUnderTag)) {
        bottom = std::max(bottom, lower->boundingBox().origin.y + lower->boundingBox().size.height);
    }
    const float half = 0.5f * sprite->contentSize().height * sprite->scaleY();
    // The other-answer button hangs below its plate: it is shown too.
    const float below = half * 2.0f;
    const float y = layer->positionY() + sprite->positionY();
    float shift = 0;
    if (y + half > top) {
        shift = top - (y + half);
    } else if (y - below < bottom) {
        shift = bottom - (y - below);
    }
    if (shift != 0) {
        m_ScrollSpeed = 0;
        moveListTo(std::clamp(m_LayerPos.y + shift, m_ScrollMin, m_ScrollMax));
        DataManager::sharedDataManager()->m_SelectScroll = m_LayerPos.y;
        moveScrollLayer();
        updateOtherAnswerButtons();
    }
}

void SelectScene::moveListTo(float y) {
    m_LayerPos.y = y;
    if (Node* layer = list()) {
        layer->setPosition(m_LayerPos);
    }
}

bool SelectScene::onTouchBegan(const Touch& touch) {
    m_Touching = true;
    m_TouchStart = touch.location;
    m_TouchPlate = checkTouchSprite(touch.location);
    m_TouchFrame = 0;
    m_ScrollSpeed = 0;
    m_LayerStart = m_LayerPos;
    if (Node* bar = scrollBar()) {
        bar->stopAllActions();
        bar->runAction(FadeTo::create(BarShowSeconds, BarShownOpacity));
    }
    return true;
}

void SelectScene::onTouchMoved(const Touch& touch) {
    if (m_TouchPlate != 0) {
        return; // a touch that began on a plate chooses it and does not scroll
    }
    moveListTo(draggedListY(touch.location.y));
}

void SelectScene::onTouchEnded(const Touch& touch) {
    m_Touching = false;
    if (m_TouchPlate == 0) {
        // The release is the last move; a flick's glide then carries the remembered offset on.
        moveListTo(draggedListY(touch.location.y));
        DataManager::sharedDataManager()->m_SelectScroll = m_LayerPos.y;
        if (m_TouchFrame <= FlickMaxFrames) {
            m_ScrollSpeed = (touch.location.y - m_TouchStart.y) * FlickGain /
                            (static_cast<float>(m_TouchFrame) + FlickFrameBias);
        }
    } else if (Sprite* sprite = plate(m_TouchPlate - 1)) {
        sprite->setColor(Color3B::white());
    }
    const int released = checkTouchSprite(touch.location);
    if (released != 0 && released == m_TouchPlate) {
        callbackSelectMenu(m_TouchPlate - 1);
    }
    if (Node* bar = scrollBar()) {
        bar->stopAllActions();
        bar->runAction(Sequence::create(DelayTime::create(BarHoldSeconds), FadeOut::create(BarHideSeconds)));
    }
}

void SelectScene::onTouchCancelled() {
    m_Touching = false;
    if (m_TouchPlate > 0) {
        if (Sprite* sprite = plate(m_TouchPlate - 1)) {
            sprite->setColor(Color3B::white());
        }
    }
    if (Node* bar = scrollBar()) {
        bar->stopAllActions();
        bar->runAction(FadeOut::create(BarShowSeconds));
    }
}

void SelectScene::update(float) {
    m_TouchFrame += 1;
    moveScrollLayer();
    updateOtherAnswerButtons();
}

void SelectScene::moveScrollLayer() {
    if (!m_Touching && std::fabs(m_ScrollSpeed) > InertiaStopSpeed) {
        m_ScrollSpeed *= InertiaDecay;
        const Node* layer = list();
        moveListTo(std::clamp((layer ? layer->positionY() : m_LayerPos.y) + m_ScrollSpeed, m_ScrollMin,
                              m_ScrollMax));
        // Reopened, the select shows the list where the glide left it.
        DataManager::sharedDataManager()->m_SelectScroll = m_LayerPos.y;
    }
    Node* bar = scrollBar();
    if (!bar) {
        return;
    }
    // Over the whole scroll range the bar travels half the screen height.
    m_BarPos.y = m_VisibleSize.height * m_BarRate - m_LayerPos.y * 0.5f / ScrollRangeHeights +
                 bar->contentSize().height * bar->scaleY() * 0.5f;
    bar->setPosition(m_BarPos);
}

// --- Leaving ----------------------------------------------------------------------------------

void SelectScene::callbackSelectMenu(int chapter) {
    openReplay(chapter, false);
}

void SelectScene::callbackOtherAnswer(int chapter) {
    openReplay(chapter, true);
}

void SelectScene::openReplay(int chapter, bool otherAnswer) {
    if (isLeaving()) {
        return;
    }
    DataManager* data = DataManager::sharedDataManager();
    data->m_ReplayMode = true;
    data->m_ReplayPage = 0;
    data->m_ReplayOtherAnswer = otherAnswer;
    if (chapter >= 0 && chapter < m_ClearChapter) {
        data->stopBGM();
        Audio::shared().playEffect("se_select.mp3");
        data->m_CurrentChapter = chapter;
        fadeTo(AdvScene::createScene());
        return;
    }
    Audio::shared().playEffect("se_buzzer.mp3");
    MessageBox::shared().show(UiText::current().chapterLocked, "");
}

void SelectScene::callbackTutorial(Node* sender) {
    if (isLeaving() || !sender) {
        return;
    }
    const int kind = sender->tag() - TutorialButtonTag;
    if (!tutorialSeen(kind)) {
        Audio::shared().playEffect("se_buzzer.mp3");
        MessageBox::shared().show(UiText::current().tutorialUnseen, "");
        return;
    }
    MenuLayer* overlay = MenuLayer::create();
    if (!overlay) {
        logError("SelectScene: the tutorial overlay could not be built");
        return;
    }
    overlay->setPosition(0, 0);
    addChild(overlay, OverlayTag, OverlayTag);
    overlay->showTutorial(kind);
}

void SelectScene::callbackTitleBack(Node*) {
    if (isLeaving()) {
        return;
    }
    Audio::shared().playEffect("se_select.mp3");
    if (fadeTo(TitleScene::createScene())) {
        DataManager::sharedDataManager()->m_InSelectScene = false;
    }
}
