#pragma once

#include "engine/Node.h"

#include <functional>

namespace engine {

class Sprite;
class TouchListener;

// A button of pictures: the normal picture, and while pressed the selected one (often the same
// file tinted). A disabled item shows its disabled picture, or the normal one, and ignores touches.
class MenuItemSprite : public Node {
public:
    friend struct Construct;
    using Callback = std::function<void(Node* sender)>;

    static MenuItemSprite* create(Sprite* normal, Sprite* selected, Callback callback);
    static MenuItemSprite* create(Sprite* normal, Sprite* selected, Sprite* disabled, Callback callback);
    // The selected picture is the same file tinted with selectedTint.
    static MenuItemSprite* createWithImage(const std::string& filename, Callback callback,
                                           Color3B selectedTint = {150, 150, 150});
    static MenuItemSprite* createWithImages(const std::string& normalFile, const std::string& selectedFile,
                                            Callback callback);

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void selected();
    virtual void unselected();
    // Fires the callback with this item as the sender.
    virtual void activate();

    Sprite* normalImage() const { return m_normal; }
    Sprite* selectedImage() const { return m_selectedImage; }
    Sprite* disabledImage() const { return m_disabled; }
    // The item's area in world coordinates.
    Rect worldRect() const;
    std::string typeName() const override { return "MenuItem"; }

protected:
    MenuItemSprite(Sprite* normal, Sprite* selected, Sprite* disabled, Callback callback);
    bool init() override;

private:
    void updateImagesVisibility();
    Sprite* m_normal;
    Sprite* m_selectedImage;
    Sprite* m_disabled;
    Callback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

// Holds items and routes touches to them: press inside shows the selected picture, release inside
// fires, release outside does not. It swallows the touches it claims. Position (0, 0) by default.
class Menu : public Node {
public:
    friend struct Construct;
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItemSprite*> items);

    void addItem(MenuItemSprite* item) { addChild(item); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void onEnter() override;
    void onExit() override;
    std::string typeName() const override { return "Menu"; }

protected:
    Menu();
    ~Menu() override;
    bool init() override;

private:
    MenuItemSprite* itemAt(Vec2 worldPoint) const;
    bool touchBegan(Vec2 location);
    void touchMoved(Vec2 location);
    void touchEnded(Vec2 location);
    void touchCancelled();

    TouchListener* m_listener = nullptr;
    RefPtr<MenuItemSprite> m_pressed;
    bool m_enabled = true;
    bool m_tracking = false;
};

} // namespace engine
