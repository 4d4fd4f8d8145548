#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "overlay/MenuLayer.h"
#include "text/UiText.h"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

// What yes posts, by kind of confirmation box; the texts are UiText's confirmMessage and confirmQuestion.
constexpr const char* ConfiYesPosts[MenuLayer::ConfiKindCount] = {
    Notification::SelectedMenu, Notification::SelectedMovie, Notification::SelectedShare,
    Notification::SelectedReview, Notification::SelectedQuit};

// The saved level of each skill; the box's texts are UiText's levelTitle and levelDescription.
constexpr const char* LevelKeys[MenuLayer::IconCount] = {"KyouLv", "RonLv", "RituLv"};

constexpr Color4B Black{0, 0, 0, 255};
constexpr Color4B Pink{255, 75, 150, 255};
constexpr uint8_t BoxOpacity = 235;
constexpr uint8_t DimmedOpacity = 128;
constexpr int MaxIconLevel = 10;
// The share of the box's width (on both sides of a text's point) that a text may take.
constexpr float TextRoomShare = 0.9f;

// Levels start at 1 and stop at 10; a damaged value is shown and charged as the nearest of those.
int iconLevel(int icon) {
    const int stored = Store::shared().getInt(LevelKeys[icon]);
    const int level = std::clamp(stored, 1, MaxIconLevel);
    if (level != stored) {
        logError("MenuLayer: saved %s is %d, outside 1-%d; the level-up box uses %d", LevelKeys[icon], stored,
                 MaxIconLevel, level);
    }
    return level;
}

std::string costText(int level) {
    return "× " + std::to_string(level);
}

// A centred label of the box at the box point (a, b).
Label* addText(Node* box, const std::string& text, float size, Color4B colour, float a, float b) {
    Label* label = Label::createWithSystemFont(text, "", size);
    if (!label) {
        logError("MenuLayer: no system font; the box text \"%s\" is not drawn", text.c_str());
        return nullptr;
    }
    label->setTextColor(colour);
    const Size boxSize = box->contentSize();
    // A line wider than the room around its point wraps inside it, centred: a text needs no hard
    // breaks to stay in the box. Texts that fit are laid out as they are.
    const float room = TextRoomShare * 2.0f * std::min(a, 1.0f - a) * boxSize.width;
    if (label->contentSize().width > room && room > 0) {
        label->setDimensions(room, 0);
        label->setHorizontalAlignment(TextHAlignment::Center);
    }
    label->setPosition(a * boxSize.width, b * boxSize.height);
    box->addChild(label, 0);
    return label;
}

} // namespace

float MenuLayer::fittedScale() const {
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    const GLView* view = Director::instance().openGLView();
    const float designWidth = view ? view->designResolutionSize().width : 0;
    if (designWidth <= 0 || m_VisibleSize.width <= 0) {
        return scale;
    }
    return std::min(scale, m_VisibleSize.width / designWidth);
}

Node* MenuLayer::addBox(const char* picture, bool dark) {
    createBlackMask(dark);
    playSound("se_open_menu.mp3");
    Sprite* box = Sprite::create(picture);
    if (!box) {
        logError("MenuLayer: %s is missing; a tap anywhere answers NO", picture);
        return nullptr;
    }
    box->setScale(fittedScale());
    box->setOpacity(BoxOpacity);
    box->setPosition(screenPoint(0.5f, 0.6f));
    addChild(box, BoxTag, BoxTag);
    return box;
}

bool MenuLayer::addBoxButtons(Node* box, float dropFraction, int firstTag,
                              void (MenuLayer::*handler)(Node*)) {
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    addChild(menu, BoxMenuTag, BoxMenuTag);

    // The buttons keep the box's proportions.
    const float scale = box->scaleX();
    const char* captions[2] = {UiText::current().yes, UiText::current().no};
    for (int b = 0; b < 2; ++b) {
        MenuItemSprite* button = MenuItemSprite::createWithImage(
            "meiso_box_select.png", [this, handler](Node* sender) { (this->*handler)(sender); });
        if (!button) {
            logError("MenuLayer: meiso_box_select.png is missing; a tap anywhere answers NO");
            return false;
        }
        button->setTag(firstTag + b);
        button->setScale(scale);
        // YES to the left of the box's centre, NO to the right.
        const float side = b == 0 ? 1.0f : -1.0f;
        const Size size = button->contentSize();
        button->setPosition(box->positionX() - side * (size.width * scale * 0.6f),
                            box->positionY() - box->contentSize().height * box->scaleY() * dropFraction);
        if (Label* caption = Label::createWithSystemFont(captions[b], "", 30)) {
            caption->setTextColor({255, 255, 255, 255});
            caption->setPosition(0.5f * size.width, 0.5f * size.height);
            button->addChild(caption, 1);
        }
        menu->addItem(button);
    }
    return true;
}

// --- Confirmation box -------------------------------------------------------------------------

void MenuLayer::showConfiBox(int kind) {
    if (kind < 0 || kind >= ConfiKindCount) {
        // Nothing to confirm: never post another kind's choice.
        logError("MenuLayer::showConfiBox: no box kind %d (0-%d); a tap anywhere closes the overlay", kind,
                 ConfiKindCount - 1);
        createBlackMask(true);
        closeOnAnyTap([this] { callbackConfiBox(nullptr); });
        return;
    }
    Node* box = addBox("meiso_box_menu.png", true);
    if (!box) {
        closeOnAnyTap([this] { callbackConfiBox(nullptr); });
        return;
    }
    const UiTextTable& texts = UiText::current();
    addText(box, texts.confirmMessage[kind], 26, Black, 0.5f, 0.72f);
    addText(box, texts.confirmQuestion[kind], 26, Pink, 0.5f, 0.48f);
    if (!addBoxButtons(box, 0.3f, ConfiButtonTag + 10 * kind, &MenuLayer::callbackConfiBox)) {
        closeOnAnyTap([this] { callbackConfiBox(nullptr); });
    }
    // The meditation's menu (the box that leaves for the title) also opens the options.
    if (kind == 0) {
        if (MenuItemSprite* options = captionButton(texts.optionsEntry, fittedScale())) {
            options->setTag(OptionsButtonTag);
            const Rect area = box->boundingBox();
            const float height = options->contentSize().height * options->scaleY();
            options->setPosition(area.origin.x + 0.5f * area.size.width, area.origin.y - 0.7f * height);
            Menu* menu = Menu::create({options});
            menu->setPosition(0, 0);
            addChild(menu, 1);
        }
    }
}

// A null sender (the fallback of a box that could not be drawn) answers NO.
void MenuLayer::callbackConfiBox(Node* sender) {
    const int t = sender ? sender->tag() - ConfiButtonTag : 1;
    const int kind = t / 10;
    const bool yes = t % 10 == 0 && kind >= 0 && kind < ConfiKindCount;
    if (!yes) {
        playSound("se_cancel.mp3");
        closeWith(Notification::CloseBox);
        return;
    }
    // The observer of the kind's notification takes over; it posts "CloseBox" itself if it needs to.
    playSound("se_select.mp3");
    closeWith(ConfiYesPosts[kind]);
}

// --- Level-up box -----------------------------------------------------------------------------

void MenuLayer::showSelectBox(int icon) {
    if (icon < 0 || icon >= IconCount) {
        logError("MenuLayer::showSelectBox: no icon %d (0-%d); a tap anywhere closes the overlay", icon,
                 IconCount - 1);
        createBlackMask(false);
        closeOnAnyTap([this] { callbackSelectBox(nullptr); });
        return;
    }
    Node* box = addBox("meiso_box_icon.png", false);
    if (!box) {
        closeOnAnyTap([this] { callbackSelectBox(nullptr); });
        return;
    }
    const int level = iconLevel(icon);
    const UiTextTable& texts = UiText::current();
    addText(box, texts.levelTitle[icon], 30, Black, 0.5f, 0.87f);
    addText(box, texts.levelDescription[icon], 22, Black, 0.5f, 0.7f);
    Label* needs = addText(box, texts.featherCost, 22, Black, 0.35f, 0.48f);
    const float rowY = 0.48f * box->contentSize().height;

    // The feather stands at 0.65 of the box's width; the cost starts at its right edge.
    float costX = 0.8f * box->contentSize().width;
    if (Sprite* feather = Sprite::create("meiso_feather.png")) {
        feather->setScale(box->scaleX() * 0.4f);
        feather->setPosition(0.65f * box->contentSize().width, rowY);
        box->addChild(feather, 0);
        costX = feather->positionX() + feather->contentSize().width * feather->scaleX() * 0.5f;
    } else {
        logError("MenuLayer: meiso_feather.png is missing; the level-up box shows the cost alone");
    }
    if (Label* cost = Label::createWithSystemFont(costText(level), "", 26)) {
        cost->setTextColor(Black);
        cost->setAnchorPoint({0.0f, 0.5f});
        cost->setPosition(costX, needs ? needs->positionY() : rowY);
        box->addChild(cost, 0, CostTextTag);
    }
    addText(box, texts.levelUpQuestion, 22, Pink, 0.5f, 0.32f);

    if (!addBoxButtons(box, 0.35f, SelectYesTag, &MenuLayer::callbackSelectBox)) {
        closeOnAnyTap([this] { callbackSelectBox(nullptr); });
        return;
    }
    checkNeedFeather(icon);
}

void MenuLayer::checkNeedFeather(int icon) {
    if (icon < 0 || icon >= IconCount) {
        m_CanLevelUp = false;
        return;
    }
    const int feathers = DataManager::savedCount("FeatherNum");
    const int level = iconLevel(icon);
    if (Node* box = getChildByTag(BoxTag)) {
        if (auto* cost = dynamic_cast<Label*>(box->getChildByTag(CostTextTag))) {
            cost->setString(costText(level));
        }
    }
    m_CanLevelUp = feathers >= level;
    // Dimmed, yet still pressable: a press without enough pens does nothing.
    if (Node* menu = getChildByTag(BoxMenuTag)) {
        if (Node* yes = menu->getChildByTag(SelectYesTag)) {
            yes->setOpacity(m_CanLevelUp ? 255 : DimmedOpacity);
        }
    }
}

void MenuLayer::callbackSelectBox(Node* sender) {
    if (sender && sender->tag() == SelectYesTag) {
        if (!m_CanLevelUp) {
            return;
        }
        // The scene's observer deducts the pens, raises the level and posts "CloseBox".
        playSound("se_lvup.mp3");
        closeWith(Notification::LvupIcon);
        return;
    }
    playSound("se_cancel.mp3");
    closeWith(Notification::CloseBox);
}
