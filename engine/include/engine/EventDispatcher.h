#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <functional>
#include <vector>

namespace engine {

class Node;

struct Touch {
    int id = 0;
    Vec2 location; // design coordinates
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 delta() const { return location - previousLocation; }
};

// A one-by-one touch listener attached to a node. What is drawn on top is asked first; a listener
// that claims a touch (onTouchBegan returns true) gets its moves and its end; with swallowing on,
// listeners below never see that touch.
class TouchListener : public Ref {
public:
    static TouchListener* create();

    std::function<bool(Touch&)> onTouchBegan;
    std::function<void(Touch&)> onTouchMoved;
    std::function<void(Touch&)> onTouchEnded;
    std::function<void(Touch&)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { m_swallow = swallow; }
    bool swallowsTouches() const { return m_swallow; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    Node* node() const { return m_node; }

private:
    TouchListener() = default;
    bool m_swallow = false;
    bool m_enabled = true;
    Node* m_node = nullptr;
    friend class EventDispatcher;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

enum class KeyCode { Back, Menu, Other };

class KeyListener : public Ref {
public:
    static KeyListener* create();
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    Node* node() const { return m_node; }

private:
    KeyListener() = default;
    Node* m_node = nullptr;
    friend class EventDispatcher;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// What a wheel or a scrolling key asks of a list: a number of lines or pages (positive towards its
// end: later entries, further down), or straight to its start or end. Rows come from the up and down
// arrows, which move the focus instead wherever a list holds buttons: only a list of text takes them.
enum class ScrollStep { Lines, Pages, ToStart, ToEnd, Rows };

// A list that scrolls. The top-most one whose handler returns true takes the step; a modal layer
// returns true with nothing to scroll, so that a list below it does not move.
class ScrollListener : public Ref {
public:
    static ScrollListener* create();
    std::function<bool(ScrollStep step, float amount)> onScroll;
    Node* node() const { return m_node; }

private:
    ScrollListener() = default;
    Node* m_node = nullptr;
    friend class EventDispatcher;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Routes touches and keys to the listeners of the running scene's active nodes.
class EventDispatcher {
public:
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    void removeTouchListener(TouchListener* listener);
    void removeKeyListener(KeyListener* listener);
    void addScrollListener(ScrollListener* listener, Node* node);
    void removeScrollListener(ScrollListener* listener);
    void removeListenersForTarget(Node* node);
    void removeAll();

    // Points in design coordinates. Input is dropped while disabled (during a scene transition).
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    // True when a list took the step.
    bool scroll(ScrollStep step, float amount = 1);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    size_t touchListenerCount() const { return m_touchListeners.size(); }

private:
    // Listeners of active nodes of the running scene, top-most first.
    std::vector<RefPtr<TouchListener>> touchListenersByPriority() const;
    std::vector<RefPtr<KeyListener>> keyListenersByPriority() const;
    void finishTouch(int id, Vec2 location, bool cancelled);

    std::vector<RefPtr<TouchListener>> m_touchListeners;
    std::vector<RefPtr<KeyListener>> m_keyListeners;
    std::vector<RefPtr<ScrollListener>> m_scrollListeners;
    struct ActiveTouch {
        int id;
        Touch touch;
        // The listeners that claimed it, in the order they were asked.
        std::vector<RefPtr<TouchListener>> claimers;
    };
    std::vector<ActiveTouch> m_activeTouches;
    bool m_enabled = true;
};

} // namespace engine
