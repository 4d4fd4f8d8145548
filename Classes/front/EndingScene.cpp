#include "front/EndingScene.h"

#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "app/NativeLauncher.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Transition.h"
#include "front/TitleScene.h"
#include "text/UiText.h"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

constexpr float FadeInSeconds = 0.5f;
constexpr float StaffRollFadeOutSeconds = 0.5f;
constexpr float ToTitleFadeSeconds = 2.0f;
constexpr const char* EndingMusic = "bgm_13.mp3";
constexpr Color4B White{255, 255, 255, 255};

// The pattern with its one "%s" replaced by the value.
std::string formatted(const std::string& pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + value + pattern.substr(at + 2);
}

// The reference books come with the authored texts ("books" in picture_texts.plist), so that
// the bibliography is kept in one place with the story it belongs to. Each entry names its author
// and, for a translation, the role "訳" (the author's own work is "著"). The English texts file
// has its own titles and roles; the frame around them comes from the language's table.
std::string acknowledgementText() {
    const UiTextTable& words = UiText::current();
    std::string text = words.acknowledgement;
    const PlistLoad texts = loadPlistFile("picture_texts.plist");
    const PlistValue* books = texts ? texts.root->find("books") : nullptr;
    if (!books || !books->isArray()) {
        logError(
            "EndingScene: no reference books in picture_texts.plist (%s); the acknowledgement lists none",
            texts ? "no \"books\" array" : texts.error.c_str());
        return text;
    }
    bool first = true;
    for (const PlistValue& book : books->array()) {
        const PlistValue* author = book.find("author");
        const PlistValue* title = book.find("title");
        const PlistValue* publisher = book.find("publisher");
        const PlistValue* role = book.find("role");
        if (!author || !title || !publisher || !author->isString() || !title->isString() ||
            !publisher->isString()) {
            logError("EndingScene: a reference book lacks its author, title or publisher; it is left out");
            continue;
        }
        if (!first) {
            text += "\n\n";
        }
        first = false;
        const std::string roleText =
            role && role->isString() ? role->string() : std::string(words.authorRole);
        text += author->string() + (roleText.empty() ? "" : words.roleSeparator + roleText) + "\n";
        text += formatted(words.bookTitleFormat, title->string()) + "\n";
        text += formatted(words.publisherFormat, publisher->string());
    }
    return text;
}

// The screens are scaled by the advertisement band's factor, but never beyond these shares of the
// visible area: on a narrow screen (9:20) the staff roll would run off both edges.
constexpr float StaffRollShare = 0.94f;
constexpr float MessageWidthShare = 0.9f;
// The most of the acknowledgement's box that its text may fill.
constexpr float TextHeightShare = 0.94f;

// A closing bracket at a line's end hangs past the wrapping width rather than start the next line.
// The label draws it, but the scale below fits the box, not what hangs out of it, and on a narrow
// screen the hang would pass the visible edge. Where a line hangs, the lines are kept as wrapped and
// the box widens to the widest of them. Returns the box width to use.
float keepHangingPunctuation(Label& text, float boxWidth) {
    text.setDimensions(boxWidth, 0);
    float widest = 0;
    for (const std::string& line : text.lines()) {
        if (Label* alone = Label::createWithSystemFont(line, "", text.systemFontSize())) {
            widest = std::max(widest, alone->contentSize().width);
        }
    }
    if (widest <= boxWidth) {
        return boxWidth;
    }
    std::string wrapped;
    for (size_t i = 0; i < text.lines().size(); ++i) {
        wrapped += (i > 0 ? "\n" : "") + text.lines()[i];
    }
    text.setString(wrapped);
    // A design unit more, so that rounding to pixels cannot wrap the widest line again.
    return widest + 1.0f;
}

} // namespace

float EndingScene::fittedScale(Size unscaled, float widthShare, float heightShare) const {
    float scale = DataManager::sharedDataManager()->m_AdHeightCorrection;
    if (unscaled.width > 0) {
        scale = std::min(scale, widthShare * m_VisibleSize.width / unscaled.width);
    }
    if (unscaled.height > 0) {
        scale = std::min(scale, heightShare * m_VisibleSize.height / unscaled.height);
    }
    return scale;
}

Scene* EndingScene::createScene() {
    return sceneHolding<EndingScene>();
}

EndingScene* EndingScene::create() {
    return createAndInit<EndingScene>();
}

EndingScene::EndingScene() : LayerGradient(Color4B{0, 0, 0, 255}, Color4B{0, 0, 0, 255}) {}

bool EndingScene::init() {
    if (!LayerGradient::init()) {
        return false;
    }
    initVariable();
    createBackground();
    controllScript();
    NativeLauncher::hideBannerAd();
    setListener();
    return true;
}

void EndingScene::initVariable() {
    m_TouchFlag = false;
    m_ScriptStep = 0;
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
}

void EndingScene::createBackground() {
    if (Sprite* background = Sprite::create("bg_7.jpg")) {
        const float pictureHeight = background->contentSize().height;
        background->setScale(pictureHeight > 0 ? m_VisibleSize.height / pictureHeight : 1.0f);
        background->setAnchorPoint({0.5f, 0.0f});
        background->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width, m_VisibleOrigin.y);
        background->setOpacity(0);
        background->setVisible(false);
        addChild(background, BackgroundTag, BackgroundTag);
    } else {
        logError("EndingScene: bg_7.jpg is missing; the staff roll runs over black");
    }
    Layer* staffRoll = Layer::create();
    staffRoll->setPosition(0, 0);
    addChild(staffRoll, StaffRollLayerTag, StaffRollLayerTag);
}

void EndingScene::setListener() {
    TouchListener* listener = TouchListener::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch&) { return onTouchBegan(); };
    Director::instance().eventDispatcher().addTouchListener(listener, this);
}

void EndingScene::controllScript() {
    const int step = m_ScriptStep;
    m_ScriptStep += 1;
    switch (step) {
    case 0:
        showReferenceBooks(false);
        break;
    case 1:
        showReferenceBooks(true);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        showStaffRoll();
        break;
    case 8: {
        Store& store = Store::shared();
        if (!store.getBool("OmakeFlag")) {
            // Flushed with "AnimeToneFlag" by the completion message.
            store.setBool("OmakeFlag", true);
            showClearInfomation();
        } else {
            controllScript();
        }
        break;
    }
    case 9:
        goToTitle();
        break;
    default:
        break;
    }
}

void EndingScene::goToTitle() {
    Audio::shared().stopMusic();
    Scene* title = TitleScene::createScene();
    if (!title) {
        logError("EndingScene: the title scene could not be built; the ending stays");
        return;
    }
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, ToTitleFadeSeconds, title));
}

void EndingScene::showReferenceBooks(bool hide) {
    if (hide) {
        Node* text = getChildByTag(AcknowledgementTag);
        if (!text) {
            showStaffRoll();
            return;
        }
        text->runAction(Sequence::create(FadeOut::create(1.0f), DelayTime::create(1.0f),
                                         CallFunc::create([this] { showStaffRoll(); })));
        return;
    }
    Label* text = Label::createWithSystemFont(acknowledgementText(), "", 26,
                                              Size{0.9f * m_VisibleSize.width, m_VisibleSize.height},
                                              TextHAlignment::Left, TextVAlignment::Center);
    if (!text) {
        logError("EndingScene: no system font; the acknowledgement is skipped");
        m_TouchFlag = true;
        return;
    }
    text->setTextColor(White);
    // Four books take more lines than a short screen (3:4) holds at this size: the box grows to the
    // text, with a margin, and the scale brings it back inside the screen. The box is already the
    // whole height, so the band's factor may only lower it.
    const float boxWidth = keepHangingPunctuation(*text, 0.9f * m_VisibleSize.width);
    text->setDimensions(boxWidth, 0);
    const float textHeight = text->contentSize().height;
    text->setDimensions(boxWidth, std::max(m_VisibleSize.height, textHeight / TextHeightShare));
    text->setScale(fittedScale(text->contentSize(), 1.0f, 1.0f));
    text->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                      m_VisibleOrigin.y + 0.5f * m_VisibleSize.height);
    text->setOpacity(0);
    addChild(text, AcknowledgementTag, AcknowledgementTag);
    text->runAction(
        Sequence::create(FadeIn::create(FadeInSeconds), CallFunc::create([this] { m_TouchFlag = true; })));
}

void EndingScene::showStaffRoll() {
    Node* background = getChildByTag(BackgroundTag);
    if (background && !background->isVisible()) {
        background->setVisible(true);
        background->runAction(FadeIn::create(FadeInSeconds));
        DataManager::sharedDataManager()->setVolume();
        Audio::shared().playMusic(EndingMusic, Loop::Forever);
    }

    const int number = m_ScriptStep - 1;
    Node* layer = getChildByTag(StaffRollLayerTag);
    Sprite* picture = Sprite::create("staff_roll_" + std::to_string(number) + ".png");
    if (!layer || !picture) {
        logError("EndingScene: staff_roll_%d.png is missing; the roll goes on without it", number);
        m_TouchFlag = true;
        return;
    }
    picture->setScale(fittedScale(picture->contentSize(), StaffRollShare, StaffRollShare));
    picture->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                         m_VisibleOrigin.y + 0.5f * m_VisibleSize.height);
    picture->setOpacity(0);
    layer->addChild(picture, StaffRollPictureTag, StaffRollPictureTag);
    picture->runAction(
        Sequence::create(FadeIn::create(FadeInSeconds), CallFunc::create([this] { m_TouchFlag = true; })));
}

void EndingScene::showClearInfomation() {
    m_TouchFlag = true;
    Store& store = Store::shared();
    store.setBool("AnimeToneFlag", true);
    store.flush();

    auto showMessage = [this] {
        Label* message = Label::createWithSystemFont(UiText::current().pictureStyleUnlocked, "", 26);
        if (message) {
            message->setTextColor(White);
            message->setScale(fittedScale(message->contentSize(), MessageWidthShare, 1.0f));
            message->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                                 m_VisibleOrigin.y + 0.5f * m_VisibleSize.height);
            addChild(message, 0);
        } else {
            logError("EndingScene: no system font; the completion message is not shown");
        }
        Audio::shared().stopMusic();
    };
    Node* background = getChildByTag(BackgroundTag);
    if (!background) {
        showMessage();
        return;
    }
    // One call removes the background and shows the message: a removal stops the actions that follow it.
    background->runAction(
        Sequence::create(Spawn::create(FadeOut::create(2.0f), MusicFade::create(2.0f, 0.0f, false)),
                         CallFunc::create([this, showMessage] {
                             removeChildByTag(BackgroundTag);
                             showMessage();
                         })));
}

bool EndingScene::onTouchBegan() {
    // Claimed even while a screen is still fading in.
    if (!m_TouchFlag) {
        return true;
    }
    m_TouchFlag = false;
    Node* layer = getChildByTag(StaffRollLayerTag);
    Node* picture = layer ? layer->getChildByTag(StaffRollPictureTag) : nullptr;
    if (picture) {
        picture->runAction(
            Sequence::create(FadeOut::create(StaffRollFadeOutSeconds), CallFunc::create([this] {
                                 if (Node* rollLayer = getChildByTag(StaffRollLayerTag)) {
                                     rollLayer->removeAllChildren();
                                 }
                                 controllScript();
                             })));
    } else {
        if (layer) {
            layer->removeAllChildren();
        }
        controllScript();
    }
    return true;
}
