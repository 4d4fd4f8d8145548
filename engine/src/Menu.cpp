/*
 * Provides clickable picture items and the menu that turns touches into selections and callbacks.
 * An item holds up to three sprites as children and shows one of them according to its enabled and
 * selected flags. The menu follows one touch at a time: began picks an item, moved shifts the
 * highlight, and ended fires the callback if the touch is still on the highlighted item. Its
 * listener is registered from onEnter() to onExit().
 */
#include "engine/Menu.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

namespace engine {

// --- MenuItemSprite -------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Sprite* normal, Sprite* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Sprite* normal, Sprite* selected, Sprite* disabled,
                                       Callback callback) {
    if (!normal) {
        logError("MenuItemSprite::create: no normal picture");
        return nullptr;
    }
    return createAndInit<MenuItemSprite>(normal, selected, disabled, std::move(callback));
}

MenuItemSprite* MenuItemSprite::createWithImage(const std::string& filename, Callback callback,
                                                Color3B selectedTint) {
    // Two sprites are needed even for one file, since a node can have only one parent and each
    // state has its own tint.
    Sprite* normal = Sprite::create(filename);
    Sprite* selected = Sprite::create(filename);
    if (!normal || !selected) {
        return nullptr;
    }
    selected->setColor(selectedTint);
    return create(normal, selected, std::move(callback));
}

MenuItemSprite* MenuItemSprite::createWithImages(const std::string& normalFile,
                                                 const std::string& selectedFile, Callback callback) {
    Sprite* normal = Sprite::create(normalFile);
    Sprite* selected = Sprite::create(selectedFile);
    if (!normal || !selected) {
        return nullptr;
    }
    return create(normal, selected, std::move(callback));
}

MenuItemSprite::MenuItemSprite(Sprite* normal, Sprite* selected, Sprite* disabled, Callback callback)
    : m_normal(normal), m_selectedImage(selected), m_disabled(disabled), m_callback(std::move(callback)) {}

bool MenuItemSprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    // The normal picture alone sets the size and so the touch area. The others are lined up with
    // it at the lower left corner.
    setContentSize(m_normal->contentSize());
    for (Sprite* image : {m_normal, m_selectedImage, m_disabled}) {
        if (image) {
            image->setAnchorPoint({0, 0});
            image->setPosition(0, 0);
            addChild(image);
        }
    }
    updateImagesVisibility();
    return true;
}

// Leaves exactly one picture visible. The disabled or selected picture shows when its state
// applies and it exists; otherwise the normal one stands in, so an item with only a normal picture
// never vanishes.
void MenuItemSprite::updateImagesVisibility() {
    const bool showDisabled = !m_enabled && m_disabled;
    const bool showSelected = m_enabled && m_selected && m_selectedImage;
    m_normal->setVisible(!showDisabled && !showSelected);
    if (m_selectedImage) {
        m_selectedImage->setVisible(showSelected);
    }
    if (m_disabled) {
        m_disabled->setVisible(showDisabled);
    }
}

void MenuItemSprite::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Dropping the selection here means that an item enabled again later starts with its normal
    // picture.
    if (!enabled) {
        m_selected = false;
    }
    updateImagesVisibility();
}

// The flag is set even on a disabled item, but updateImagesVisibility() shows the selected picture
// only while the item is enabled.
void MenuItemSprite::selected() {
    m_selected = true;
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    m_selected = false;
    updateImagesVisibility();
}

void MenuItemSprite::activate() {
    if (m_enabled && m_callback) {
        // Copy and keep alive: the callback may replace the scene or remove this item.
        RefPtr<MenuItemSprite> self(this);
        Callback callback = m_callback;
        callback(this);
    }
}

Rect MenuItemSprite::worldRect() const {
    return nodeToWorldTransform().applyToRect({0, 0, contentSize().width, contentSize().height});
}

// --- Menu -----------------------------------------------------------------------------------

Menu* Menu::create() {
    return createAndInit<Menu>();
}

Menu* Menu::create(std::initializer_list<MenuItemSprite*> items) {
    Menu* menu = create();
    if (menu) {
        for (MenuItemSprite* item : items) {
            menu->addItem(item);
        }
    }
    return menu;
}

Menu::Menu() = default;

// Gives back the reference taken in init().
Menu::~Menu() {
    if (m_listener) {
        m_listener->release();
    }
}

bool Menu::init() {
    setContentSize(Director::instance().winSize());
    m_listener = TouchListener::create();
    m_listener->setSwallowTouches(true);
    // The callbacks hold a plain this, so the listener must be unregistered before the menu is
    // gone; onExit() and the Node destructor see to that.
    m_listener->onTouchBegan = [this](Touch& touch) { return touchBegan(touch.location); };
    m_listener->onTouchMoved = [this](Touch& touch) { touchMoved(touch.location); };
    m_listener->onTouchEnded = [this](Touch& touch) { touchEnded(touch.location); };
    m_listener->onTouchCancelled = [this](Touch&) { touchCancelled(); };
    // The menu's own reference keeps the listener usable after onExit() has unregistered it, ready
    // for the next onEnter().
    m_listener->retain();
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    // Registered while on stage; clean-up on removal unregisters it.
    Director::instance().eventDispatcher().removeTouchListener(m_listener);
    Director::instance().eventDispatcher().addTouchListener(m_listener, this);
}

void Menu::onExit() {
    // Leaving in the middle of a touch would otherwise keep an item highlighted, and m_tracking
    // would turn away every touch after a return.
    touchCancelled();
    Director::instance().eventDispatcher().removeTouchListener(m_listener);
    Node::onExit();
}

// children() is sorted in drawing order, so walking it backwards meets the item drawn last first.
// Hidden and disabled items are passed over, which lets a touch reach an item beneath them.
MenuItemSprite* Menu::itemAt(Vec2 worldPoint) const {
    const auto& items = children();
    // Top-most first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemSprite*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->worldRect().contains(worldPoint)) {
            return item;
        }
    }
    return nullptr;
}

// Accepts a touch only if it lands on an item and no other touch is being followed.
bool Menu::touchBegan(Vec2 location) {
    if (!m_enabled || m_tracking) {
        return false;
    }
    // A hidden ancestor keeps this menu from being drawn, so it must not react to touches either.
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    MenuItemSprite* item = itemAt(location);
    if (!item) {
        return false;
    }
    m_pressed = item;
    m_tracking = true;
    item->selected();
    return true;
}

// Once the touch slides off all items, m_pressed is null while tracking goes on. Sliding onto
// another item selects that one, so the item that fires need not be the first one touched.
void Menu::touchMoved(Vec2 location) {
    if (!m_tracking) {
        return;
    }
    MenuItemSprite* item = itemAt(location);
    if (item != m_pressed.get()) {
        if (m_pressed) {
            m_pressed->unselected();
        }
        m_pressed = item;
        if (item) {
            item->selected();
        }
    }
}

void Menu::touchEnded(Vec2 location) {
    if (!m_tracking) {
        return;
    }
    // The tracking state is cleared before activate(), so a callback that removes the menu finds
    // nothing pending. The local reference keeps the item alive meanwhile.
    m_tracking = false;
    RefPtr<MenuItemSprite> pressed = std::move(m_pressed);
    m_pressed.reset();
    if (!pressed) {
        return;
    }
    pressed->unselected();
    // Tested again at the final position: lifting elsewhere, or on an item that has since been
    // hidden or disabled, fires nothing.
    if (itemAt(location) == pressed.get()) {
        pressed->activate();
    }
}

void Menu::touchCancelled() {
    if (m_pressed) {
        m_pressed->unselected();
    }
    m_pressed.reset();
    m_tracking = false;
}

} // namespace engine
