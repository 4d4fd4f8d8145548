/*
 * Builds a page over a running scene where the player changes the accessibility settings, one bar
 * button per setting plus one to close. Opening pauses the scene's children before the page joins
 * them; closing resumes exactly those, detaches the page and then posts AccessibilityChanged. A
 * tap on a row writes the new value to the Store, and the caption and the spoken text are then
 * built from what Accessibility reports. Buttons and captions are tied together by tag, each a
 * base value plus the row index, so both tag ranges must keep the same row order.
 */
#include "overlay/AccessibilityLayer.h"

#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "text/UiText.h"

#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

constexpr const char* BarFile = "option_longbar.png";
constexpr float CaptionSize = 26;
constexpr float TitleSize = 34;
constexpr float TitleY = 0.84f;
constexpr float FirstRowY = 0.70f;
// Heights are shares of the visible height, so row 3 stands at 0.70 - 3 * 0.115 = 0.355. A row 4
// would stand at 0.24, only 0.07 above the close button and so nearer than one pitch.
constexpr float RowPitch = 0.115f;
constexpr float CloseY = 0.17f;

// The format must take exactly two strings, in the order name, value. Text over 159 bytes is cut
// to fit the buffer.
std::string formatted(const char* format, const char* name, const char* value) {
    char text[160];
    std::snprintf(text, sizeof text, format, name, value);
    return text;
}

} // namespace

// Gives null for a null scene, and also when the child under LayerTag is of another type.
AccessibilityLayer* AccessibilityLayer::openIn(const Scene* scene) {
    return scene ? dynamic_cast<AccessibilityLayer*>(scene->getChildByTag(LayerTag)) : nullptr;
}

AccessibilityLayer* AccessibilityLayer::openOver(Scene* scene) {
    if (!scene) {
        return nullptr;
    }
    // A second call returns the open page, so the layers below are held only once.
    if (AccessibilityLayer* open = openIn(scene)) {
        return open;
    }
    AccessibilityLayer* page = createAndInit<AccessibilityLayer>();
    if (!page) {
        logError("AccessibilityLayer: the page could not be built");
        return nullptr;
    }
    // Must come before addChild: once the page is a child of the scene, it would be paused along
    // with the others.
    page->holdLayersBelow(*scene);
    scene->addChild(page, LayerTag, LayerTag);
    Accessibility::speak(UiText::current().accessibility);
    return page;
}

AccessibilityLayer::AccessibilityLayer() : LayerColor({0, 0, 0, 235}, {}) {}

bool AccessibilityLayer::init() {
    if (!LayerColor::init()) {
        return false;
    }
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    const UiTextTable& texts = UiText::current();

    // Every touch that no button of the page takes ends here: the screen below gets none.
    TouchListener* touches = TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](Touch&) { return true; };
    Director::instance().eventDispatcher().addTouchListener(touches, this);
    KeyListener* keys = KeyListener::create();
    // Closing works without a sender, since callbackClose does not use its argument.
    keys->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back) {
            callbackClose(nullptr);
        }
    };
    Director::instance().eventDispatcher().addKeyListener(keys, this);

    if (Label* title = Label::createWithSystemFont(texts.accessibility, "", TitleSize)) {
        title->setTextColor({255, 255, 255, 255});
        title->setPosition(screenPoint(0.5f, TitleY));
        addChild(title, TitleTag, TitleTag);
    }
    // The menu has to be a child under MenuTag before the first addButton call, which looks it up
    // by tag and uses it unchecked.
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    addChild(menu, MenuTag, MenuTag);
    for (int row = 0; row < RowCount; ++row) {
        addButton(RowButtonTag + row, FirstRowY - RowPitch * static_cast<float>(row), rowText(row),
                  RowCaptionTag + row);
    }
    addButton(CloseButtonTag, CloseY, texts.closePage, CloseCaptionTag);
    return true;
}

Vec2 AccessibilityLayer::screenPoint(float a, float b) const {
    return {m_VisibleOrigin.x + a * m_VisibleSize.width, m_VisibleOrigin.y + b * m_VisibleSize.height};
}

// The caption is a child of the page, not of the bar, so the bar's scale does not touch it and
// callbackRow can find it by tag. If the picture is missing, this button and its caption are left
// out and the rest of the page is still built.
void AccessibilityLayer::addButton(int tag, float b, const std::string& caption, int captionTag) {
    auto* menu = static_cast<Menu*>(getChildByTag(MenuTag));
    const bool close = tag == CloseButtonTag;
    MenuItemSprite* bar = MenuItemSprite::createWithImage(BarFile, [this, close](Node* sender) {
        if (close) {
            callbackClose(sender);
        } else {
            callbackRow(sender);
        }
    });
    if (!bar) {
        logError("AccessibilityLayer: %s is missing; \"%s\" cannot be chosen", BarFile, caption.c_str());
        return;
    }
    bar->setTag(tag);
    // Never wider than the screen, where a tall screen's correction would make it so.
    const float width = bar->contentSize().width;
    float scale = DataManager::sharedDataManager()->m_SizeCorrection * 0.96f;
    if (width > 0) {
        // With a visible width of 640 and a bar 700 wide the limit is 0.92 * 640 / 700, about
        // 0.84. A correction of 1 asks for 0.96, so 0.84 is used and the bar covers 92% of the
        // width.
        scale = std::min(scale, 0.92f * m_VisibleSize.width / width);
    }
    bar->setScale(scale);
    bar->setPosition(screenPoint(0.5f, b));
    menu->addItem(bar);
    if (Label* label = Label::createWithSystemFont(caption, "", CaptionSize)) {
        label->setTextColor({0, 0, 0, 255});
        label->setPosition(bar->position());
        addChild(label, captionTag, captionTag);
    }
}

// Reads the setting afresh on each call, so callbackRow must store the new value before asking for
// the text.
std::string AccessibilityLayer::rowText(int row) {
    const UiTextTable& texts = UiText::current();
    const auto onOff = [&texts](bool on) { return on ? texts.switchOn : texts.switchOff; };
    switch (row) {
    case TextSizeRow:
        return formatted(texts.settingFormat, texts.textSizeName,
                         texts.textSizeSteps[Accessibility::textSizeStep()]);
    case HighContrastRow:
        return formatted(texts.settingFormat, texts.highContrastName, onOff(Accessibility::highContrast()));
    case ReducedMotionRow:
        return formatted(texts.settingFormat, texts.reducedMotionName, onOff(Accessibility::reducedMotion()));
    case SelfVoicingRow:
        return formatted(texts.settingFormat, texts.selfVoicingName, onOff(Accessibility::selfVoicing()));
    default:
        return "";
    }
}

void AccessibilityLayer::callbackRow(Node* sender) {
    Audio::shared().playEffect("se_select.mp3");
    if (m_Closing || !sender) {
        return;
    }
    // Reverses the RowButtonTag + row given in init. A tag that fits no row returns below before
    // anything is flushed, relabelled or spoken.
    const int row = sender->tag() - RowButtonTag;
    Store& store = Store::shared();
    switch (row) {
    case TextSizeRow:
        // Steps through the sizes in a circle: after TextSizeCount - 1 comes 0.
        store.setInt(Accessibility::TextSizeKey,
                     (Accessibility::textSizeStep() + 1) % Accessibility::TextSizeCount);
        break;
    case HighContrastRow:
        store.setBool(Accessibility::HighContrastKey, !Accessibility::highContrast());
        break;
    case ReducedMotionRow:
        store.setBool(Accessibility::ReducedMotionKey, !Accessibility::reducedMotion());
        break;
    case SelfVoicingRow:
        store.setBool(Accessibility::SelfVoicingKey, !Accessibility::selfVoicing());
        break;
    default:
        logError("AccessibilityLayer: no row for tag %d", sender->tag());
        return;
    }
    // Flushed on every tap, so keeping a change does not depend on how the page is closed.
    store.flush();
    if (auto* caption = dynamic_cast<Label*>(getChildByTag(RowCaptionTag + row))) {
        caption->setString(rowText(row));
    }
    // The new value, in the new voice setting: switching self-voicing on says so, switching it off is silent.
    Accessibility::speak(rowText(row));
}

void AccessibilityLayer::callbackClose(Node*) {
    if (m_Closing) {
        return;
    }
    // Set first, so that a second tap or the Back key cannot close the page twice. The held layers
    // are released before removeFromParent, which may destroy the page and m_Held with it; the
    // line after it uses no member. Observers of the notification find the page detached and the
    // layers resumed.
    m_Closing = true;
    Audio::shared().playEffect("se_select.mp3");
    releaseLayersBelow();
    removeFromParent();
    NotificationCenter::instance().postNotification(Notification::AccessibilityChanged);
}

void AccessibilityLayer::holdLayersBelow(Scene& scene) {
    // Paused layers keep their listeners and timers still: the screen below neither turns a page nor
    // leaves while the page is open. Layers that were paused already stay as they were.
    for (Node* child : scene.children()) {
        if (!child->isPaused()) {
            child->pause();
            m_Held.emplace_back(child);
        }
    }
}

// Resumes only what holdLayersBelow paused. The RefPtr entries keep those nodes alive even if one
// has left the scene meanwhile, and the emptied list makes a second call harmless.
void AccessibilityLayer::releaseLayersBelow() {
    for (RefPtr<Node>& node : m_Held) {
        node->resume();
    }
    m_Held.clear();
}
