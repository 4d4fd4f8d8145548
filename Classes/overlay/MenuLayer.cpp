#include "overlay/MenuLayer.h"

#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "app/ScreenFit.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Focus.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "text/Language.h"
#include "text/TextRows.h"
#include "text/UiText.h"

using namespace engine;

namespace {

constexpr Color3B PressedTint{150, 150, 150};
constexpr Color3B CaptionButtonPressedColor{255, 191, 17};
constexpr uint8_t CaptionButtonOpacity = 76;
constexpr uint8_t CaptionButtonPressedOpacity = 204;

// Band `band` of `count` equal horizontal bands of a picture, band 0 at the top; null when the
// picture is missing.
Sprite* bandOf(const std::string& file, int band, int count) {
    Sprite* whole = Sprite::create(file);
    if (!whole) {
        return nullptr;
    }
    const Size size = whole->contentSize();
    const float bandHeight = size.height / static_cast<float>(count);
    return Sprite::create(file, Rect(0, bandHeight * static_cast<float>(band), size.width, bandHeight));
}

} // namespace

MenuLayer* MenuLayer::create() {
    return createAndInit<MenuLayer>();
}

MenuLayer::MenuLayer() = default;

bool MenuLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    const Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    m_CanLevelUp = false;
    m_BookPageNum = 0;

    // Registered on the overlay itself: its menus are drawn above it and are asked first; every
    // other touch ends here, so the scene below gets none while the overlay exists. Clean-up on
    // removal unregisters it.
    TouchListener* listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch&) { return true; };
    listener->onTouchEnded = [this](Touch&) {
        if (m_FallbackClose) {
            std::function<void()> close = std::move(m_FallbackClose);
            close();
        }
    };
    // A drag moves the history, when one is shown.
    listener->onTouchMoved = [this](Touch& touch) {
        if (!m_HistoryRows.empty() && m_HistoryPitch > 0) {
            moveHistoryTo(m_HistoryOffset + touch.delta().y / m_HistoryPitch);
        }
    };
    Director::instance().eventDispatcher().addTouchListener(listener, this);
    ScrollListener* scroll = ScrollListener::create();
    scroll->onScroll = [this](ScrollStep step, float amount) { return scrollBy(step, amount); };
    Director::instance().eventDispatcher().addScrollListener(scroll, this);
    // Modal for the keyboard too: the focus stays on the overlay's own buttons.
    FocusNavigator::instance().addScope(this);
    m_CloseTop = m_VisibleOrigin.y + 0.1f * m_VisibleSize.height;
    return true;
}

Vec2 MenuLayer::screenPoint(float a, float b) const {
    return {m_VisibleOrigin.x + a * m_VisibleSize.width, m_VisibleOrigin.y + b * m_VisibleSize.height};
}

void MenuLayer::playSound(const char* name) {
    Audio::shared().playEffect(name, Loop::Once, 1.0f, 0.0f, 1.0f);
}

void MenuLayer::closeOnAnyTap(std::function<void()> close) {
    m_FallbackClose = std::move(close);
}

void MenuLayer::closeWith(const char* notification) {
    // The observer may replace the scene; this overlay stays alive until the end of the frame.
    NotificationCenter::instance().postNotification(notification);
    removeFromParent(Cleanup::Yes);
}

// --- Frame ------------------------------------------------------------------------------------

void MenuLayer::createBlackMask(bool dark) {
    Sprite* mask = Sprite::create("white_chip.png");
    if (!mask) {
        logError("MenuLayer: white_chip.png is missing; the overlay has no dark mask");
        return;
    }
    mask->setColor(Color3B::black());
    mask->setPosition(screenPoint(0.5f, 0.5f));
    const Size picture = mask->contentSize();
    if (picture.width > 0 && picture.height > 0) {
        mask->setScale(m_VisibleSize.width / picture.width, m_VisibleSize.height / picture.height);
    }
    // High contrast: the log and the menu stand on opaque black.
    mask->setOpacity(dark ? (Accessibility::highContrast() ? 255 : 170) : 80);
    addChild(mask, 0);
}

void MenuLayer::showMenuClose(float y) {
    addCloseButton(y, false);
}

void MenuLayer::showLogClose(float y) {
    addCloseButton(y, true);
    // The log's rows stay above the close button.
    m_LogFloor = y + 0.05f * m_VisibleSize.height;
}

void MenuLayer::addCloseButton(float y, bool mirrored) {
    createBlackMask(true);
    playSound("se_open_menu.mp3");

    Sprite* normal = Sprite::create("btn_menu_base.png");
    Sprite* selected = Sprite::create("btn_menu_base.png");
    if (!normal || !selected) {
        logError("MenuLayer: btn_menu_base.png is missing; a tap anywhere closes the overlay");
        closeOnAnyTap([this] { callbackClose(nullptr); });
        return;
    }
    selected->setColor(PressedTint);
    normal->setFlippedX(mirrored);
    selected->setFlippedX(mirrored);
    MenuItemSprite* button =
        MenuItemSprite::create(normal, selected, [this](Node* sender) { callbackClose(sender); });
    if (!button) {
        closeOnAnyTap([this] { callbackClose(nullptr); });
        return;
    }
    button->setName(UiText::current().closeTab);
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    button->setScale(scale);
    if (mirrored) {
        button->setAnchorPoint({1.0f, 0.5f});
        button->setPosition(m_VisibleOrigin.x + m_VisibleSize.width, y);
    } else {
        button->setAnchorPoint({0.0f, 0.5f});
        button->setPosition(m_VisibleOrigin.x, y);
    }

    if (Sprite* cross = Sprite::create("btn_menu_batu.png")) {
        cross->setScale(scale);
        const Size size = button->contentSize();
        cross->setPosition((mirrored ? 0.55f : 0.45f) * size.width, 0.5f * size.height);
        button->addChild(cross, 1);
    }

    Menu* menu = Menu::create({button});
    menu->setPosition(0, 0);
    addChild(menu, 0);
    m_CloseTop = y + 0.5f * button->contentSize().height * scale;
}

void MenuLayer::callbackClose(Node*) {
    playSound("se_cancel.mp3");
    closeWith(Notification::CloseBox);
}

// --- Story menu -------------------------------------------------------------------------------

void MenuLayer::showMenu(bool replay) {
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    addChild(menu, StoryMenuTag, StoryMenuTag);

    const DataManager* data = DataManager::sharedDataManager();
    // Plates drawn nearly as wide as the design: on a taller screen they keep their 9:16 margins.
    const float scale = ScreenFit::controlScale(data->m_SizeCorrection);
    // Button 401 reads the chapter again; 402 goes back to the title, or to the story selection in a replay.
    const int captionBands[2] = {0, replay ? 2 : 1};
    for (int j = 0; j < 2; ++j) {
        Sprite* normal = Sprite::create("box_btn_base.png");
        Sprite* selected = Sprite::create("box_btn_base.png");
        if (!normal || !selected) {
            logError("MenuLayer: box_btn_base.png is missing; the story menu has no buttons");
            return;
        }
        normal->setOpacity(CaptionButtonOpacity);
        normal->setColor(Color3B::white());
        selected->setOpacity(CaptionButtonPressedOpacity);
        selected->setColor(CaptionButtonPressedColor);
        MenuItemSprite* button =
            MenuItemSprite::create(normal, selected, [this](Node* sender) { callbackMenuBox(sender); });
        if (!button) {
            return;
        }
        button->setTag(RestartButtonTag + j);
        button->setName(UiText::current().storyMenuEntry[captionBands[j]]);
        button->setScale(scale);
        const Size size = button->contentSize();
        button->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                            m_VisibleOrigin.y + 0.65f * m_VisibleSize.height -
                                static_cast<float>(j) * (size.height * scale * 1.1f));
        if (Sprite* caption = bandOf("box_btn_label.png", captionBands[j], 3)) {
            caption->setScale(scale * 0.94f);
            caption->setPosition(0.5f * size.width, 0.5f * size.height);
            button->addChild(caption, 1);
        } else {
            logError("MenuLayer: box_btn_label.png is missing; story menu button %d has no caption",
                     RestartButtonTag + j);
        }
        menu->addItem(button);
    }
    // Third, the options, which lead back to this page.
    if (MenuItemSprite* options = captionButton(UiText::current().optionsEntry, scale)) {
        options->setTag(OptionsButtonTag);
        const Size size = options->contentSize();
        options->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                             m_VisibleOrigin.y + 0.65f * m_VisibleSize.height -
                                 2.0f * (size.height * scale * 1.1f));
        menu->addItem(options);
    }
}

MenuItemSprite* MenuLayer::captionButton(const char* caption, float scale) {
    Sprite* normal = Sprite::create("box_btn_base.png");
    Sprite* selected = Sprite::create("box_btn_base.png");
    if (!normal || !selected) {
        logError("MenuLayer: box_btn_base.png is missing; the options entry is not shown");
        return nullptr;
    }
    normal->setOpacity(CaptionButtonOpacity);
    normal->setColor(Color3B::white());
    selected->setOpacity(CaptionButtonPressedOpacity);
    selected->setColor(CaptionButtonPressedColor);
    MenuItemSprite* button =
        MenuItemSprite::create(normal, selected, [this](Node* sender) { callbackOptions(sender); });
    if (!button) {
        return nullptr;
    }
    button->setScale(scale);
    const Size size = button->contentSize();
    // White on the faint plate, edged like the pictures' captions and at their size (the English ones are
    // painted smaller, to fit their longest); within the plate whatever the language.
    const float fontSize = Language::current() == GameLanguage::English ? 24.0f : 30.0f;
    if (Label* label = Label::createWithSystemFont(caption, "", fontSize)) {
        label->setTextColor({255, 255, 255, 255});
        label->enableOutline({30, 30, 60, 255}, 3);
        const Size text = label->contentSize();
        if (text.width > 0.9f * size.width) {
            label->setScale(0.9f * size.width / text.width);
        }
        label->setPosition(0.5f * size.width, 0.5f * size.height);
        button->addChild(label, 1);
    }
    return button;
}

void MenuLayer::callbackOptions(Node*) {
    playSound("se_select.mp3");
    // The scene's observer replaces the whole scene, this overlay with it.
    NotificationCenter::instance().postNotification(Notification::SelectedOptions);
}

void MenuLayer::callbackMenuBox(Node* sender) {
    if (sender && sender->tag() == RestartButtonTag) {
        // Written before the post: the story scene's observer replaces the scene at once. A replay
        // restarts its own page only: the story's saved place is not the replay's to change.
        DataManager* data = DataManager::sharedDataManager();
        data->m_ReplayPage = 0;
        if (!data->m_ReplayMode) {
            Store& store = Store::shared();
            store.setInt("StoryPage", 0);
            store.flush();
        }
        NotificationCenter::instance().postNotification(Notification::SelectedRestart);
    } else {
        NotificationCenter::instance().postNotification(Notification::SelectedMenu);
    }
}

// --- Message log ------------------------------------------------------------------------------

void MenuLayer::setLogText(std::string text, int entry, int line) {
    if (entry < 0 || entry >= LogEntryCount || line < 0 || line >= LogLineCount) {
        logError("MenuLayer::setLogText: entry %d line %d is outside 0-%d / 0-%d; the text is dropped", entry,
                 line, LogEntryCount - 1, LogLineCount - 1);
        return;
    }
    m_LogText[static_cast<size_t>(entry)][static_cast<size_t>(line)] = std::move(text);
}

const std::string& MenuLayer::logText(int entry, int line) const {
    static const std::string none;
    if (entry < 0 || entry >= LogEntryCount || line < 0 || line >= LogLineCount) {
        return none;
    }
    return m_LogText[static_cast<size_t>(entry)][static_cast<size_t>(line)];
}

void MenuLayer::showLog() {
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    // The lines start at a share of the visible width: on a taller screen they keep their 9:16 length
    // in proportion to it, so that they end inside the screen as they do there.
    const float lineScale = ScreenFit::controlScale(scale);
    const Vec2 headerPoint = screenPoint(0.5f, 0.88f);
    if (Sprite* header = Sprite::create("log_label.png")) {
        header->setScale(scale);
        header->setAnchorPoint({0.5f, 0.0f});
        header->setPosition(headerPoint);
        addChild(header, 0);
    }
    // Not corrected: the line spans the log at its drawn size.
    if (Sprite* frameTop = Sprite::create("log_frame_top.png")) {
        frameTop->setAnchorPoint({0.5f, 1.0f});
        frameTop->setPosition(headerPoint);
        addChild(frameTop, 0);
    }
    // A larger text size shows the newest pages that fit, in its own rows; at the standard size the
    // whole chapter read so far scrolls.
    if (Accessibility::textSizeStep() != Accessibility::TextStandard) {
        showLargeLog();
        return;
    }
    if (!m_History.empty()) {
        showHistory();
        return;
    }
    int row = 0;
    bool textSeen = false;
    for (const auto& entry : m_LogText) {
        for (const std::string& text : entry) {
            if (text.empty()) {
                continue;
            }
            textSeen = true;
            Label* label = Label::createWithSystemFont(text, "", 22);
            if (!label) {
                logError("MenuLayer: no system font; log row %d is not drawn", row);
                ++row;
                continue;
            }
            label->setTextColor({255, 255, 255, 255});
            label->setScale(lineScale);
            label->setAnchorPoint({0.0f, 0.5f});
            const float pitch = label->contentSize().height * lineScale * 1.2f;
            label->setPosition(m_VisibleOrigin.x + 0.15f * m_VisibleSize.width,
                               m_VisibleOrigin.y + 0.8f * m_VisibleSize.height -
                                   pitch * static_cast<float>(row));
            addChild(label, 0);
            ++row;
        }
        // One blank row between pages, once the first line has been drawn.
        if (textSeen) {
            ++row;
        }
    }
}

void MenuLayer::showLargeLog() {
    const float scale = DataManager::sharedDataManager()->m_SizeCorrection;
    const float fontSize = 22 * Accessibility::textScale();
    const float width = 0.7f * m_VisibleSize.width / scale;
    float lineHeight = fontSize * 1.2f;
    if (Label* probe = Label::createWithSystemFont("仮", "", fontSize)) {
        lineHeight = probe->contentSize().height;
    }
    const float pitch = lineHeight * scale * 1.2f;
    const float firstCentre = m_VisibleOrigin.y + 0.8f * m_VisibleSize.height;
    const float floor = m_LogFloor >= 0 ? m_LogFloor : m_VisibleOrigin.y + 0.2f * m_VisibleSize.height;
    const int roomRows = std::max(1, static_cast<int>((firstCentre - floor) / pitch) + 1);

    // Newest first: whole pages while they fit, a blank row between two.
    struct Line {
        std::string rows;
        int count;
    };
    std::vector<std::vector<Line>> pages;
    int used = 0;
    for (int entry = LogEntryCount - 1; entry >= 0; --entry) {
        std::vector<Line> page;
        int rows = 0;
        for (const std::string& text : m_LogText[static_cast<size_t>(entry)]) {
            if (!text.empty()) {
                const TextRows broken(text, fontSize, width);
                page.push_back({broken.whole(), broken.count()});
                rows += broken.count();
            }
        }
        if (page.empty()) {
            continue;
        }
        const int needed = rows + (pages.empty() ? 0 : 1);
        if (!pages.empty() && used + needed > roomRows) {
            break;
        }
        used += needed;
        pages.insert(pages.begin(), std::move(page));
    }
    int row = 0;
    for (const std::vector<Line>& page : pages) {
        for (const Line& line : page) {
            Label* label = Label::createWithSystemFont(line.rows, "", fontSize);
            if (!label) {
                logError("MenuLayer: no system font; log row %d is not drawn", row);
                row += line.count;
                continue;
            }
            label->setTextColor({255, 255, 255, 255});
            label->setScale(scale);
            // The top of the first row where a single row's middle would be, less half a row.
            label->setAnchorPoint({0.0f, 1.0f});
            label->setPosition(m_VisibleOrigin.x + 0.15f * m_VisibleSize.width,
                               firstCentre + 0.5f * lineHeight * scale - pitch * static_cast<float>(row));
            addChild(label, 0);
            row += line.count;
        }
        ++row;
    }
}
