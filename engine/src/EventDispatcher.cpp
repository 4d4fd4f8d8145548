/*
 * Delivers touches, keys and scroll steps to listeners attached to nodes of the running scene,
 * top-most node first. Each delivery walks a sorted copy of the listener list and checks the live
 * list again before each call, so handlers may add or remove listeners while it runs. A touch is
 * offered to listeners when it begins; those that accept it are kept in m_activeTouches under its
 * id and alone receive its moves and its end. Scrolling stops at the first listener that handles
 * it, while keys go to each listener in turn.
 */
#include "engine/EventDispatcher.h"

#include "engine/Director.h"
#include "engine/Focus.h"
#include "engine/Node.h"
#include "engine/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace engine {
namespace {

// Draw order of the scene's nodes: children with negative z, the node, then the others.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order) {
    // The loops rely on children being sorted by z: the first one stops at the first child that is
    // not negative.
    const auto& children = node->children();
    size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        collectDrawOrder(children[i], order);
    }
    // The map's size serves as the next rank. A node with children at z -1 and 0 gives -1 rank 0,
    // the node rank 1 and the other child rank 2.
    order.emplace(node, order.size());
    for (; i < children.size(); ++i) {
        collectDrawOrder(children[i], order);
    }
}

// Ranks the listeners by draw order and leaves out those whose node is inactive or not in the
// running scene; without a scene the result is empty. The result holds references of its own, so a
// listener removed during delivery stays alive until the loop is done with it.
template <typename L> std::vector<RefPtr<L>> byPriority(const std::vector<RefPtr<L>>& listeners) {
    Scene* scene = Director::instance().runningScene();
    std::vector<RefPtr<L>> result;
    if (!scene) {
        return result;
    }
    std::unordered_map<const Node*, size_t> order;
    collectDrawOrder(scene, order);
    std::vector<std::pair<size_t, size_t>> ranked; // (draw order, index of registration)
    for (size_t i = 0; i < listeners.size(); ++i) {
        // The node is looked up by address before isActive() is called on it, so only nodes found
        // in the scene are touched.
        auto it = order.find(listeners[i]->node());
        if (it != order.end() && listeners[i]->node()->isActive()) {
            ranked.emplace_back(it->second, i);
        }
    }
    // Top-most first; several listeners on one node: the last registered first.
    std::sort(ranked.begin(), ranked.end(),
              [](auto a, auto b) { return a.first != b.first ? a.first > b.first : a.second > b.second; });
    // For example, (5, 0), (7, 1) and (5, 2) sort to indices 1, 2, 0.
    for (auto [_, index] : ranked) {
        result.push_back(listeners[index]);
    }
    return result;
}

// Compares by address against the live list; the sorted copy would still contain a listener that a
// handler has just removed.
template <typename L> bool isRegistered(const std::vector<RefPtr<L>>& listeners, const L* listener) {
    return std::any_of(listeners.begin(), listeners.end(),
                       [&](const auto& l) { return l.get() == listener; });
}

} // namespace

TouchListener* TouchListener::create() {
    return makeAutoreleased<TouchListener>();
}
KeyListener* KeyListener::create() {
    return makeAutoreleased<KeyListener>();
}
ScrollListener* ScrollListener::create() {
    return makeAutoreleased<ScrollListener>();
}

// A null listener or node is ignored. The position in the list matters: between listeners on one
// node, the later entry is called first.
void EventDispatcher::addScrollListener(ScrollListener* listener, Node* node) {
    if (!listener || !node) {
        return;
    }
    listener->m_node = node;
    m_scrollListeners.emplace_back(listener);
}

void EventDispatcher::removeScrollListener(ScrollListener* listener) {
    std::erase_if(m_scrollListeners, [&](const auto& l) { return l.get() == listener; });
}

// Returns true once a handler reports the step as used, and listeners below it are not asked.
// False means nobody used it or the dispatcher is disabled.
bool EventDispatcher::scroll(ScrollStep step, float amount) {
    if (!m_enabled) {
        return false;
    }
    for (auto& listener : byPriority(m_scrollListeners)) {
        if (listener->onScroll && isRegistered(m_scrollListeners, listener.get()) &&
            listener->onScroll(step, amount)) {
            return true;
        }
    }
    return false;
}

void EventDispatcher::addTouchListener(TouchListener* listener, Node* node) {
    if (!listener || !node) {
        return;
    }
    listener->m_node = node;
    m_touchListeners.emplace_back(listener);
}

void EventDispatcher::addKeyListener(KeyListener* listener, Node* node) {
    if (!listener || !node) {
        return;
    }
    listener->m_node = node;
    m_keyListeners.emplace_back(listener);
}

void EventDispatcher::removeTouchListener(TouchListener* listener) {
    std::erase_if(m_touchListeners, [&](const auto& l) { return l.get() == listener; });
}

void EventDispatcher::removeKeyListener(KeyListener* listener) {
    std::erase_if(m_keyListeners, [&](const auto& l) { return l.get() == listener; });
}

// Touches in progress keep their claimers, but the removed ones get no further calls because moves
// and ends check isRegistered().
void EventDispatcher::removeListenersForTarget(Node* node) {
    std::erase_if(m_touchListeners, [&](const auto& l) { return l->node() == node; });
    std::erase_if(m_keyListeners, [&](const auto& l) { return l->node() == node; });
    std::erase_if(m_scrollListeners, [&](const auto& l) { return l->node() == node; });
    FocusNavigator::instance().removeNode(node);
}

void EventDispatcher::removeAll() {
    m_touchListeners.clear();
    m_keyListeners.clear();
    m_scrollListeners.clear();
    // With the active touches gone, later moves and ends of fingers still down find no entry and
    // do nothing.
    m_activeTouches.clear();
    FocusNavigator::instance().reset();
}

std::vector<RefPtr<TouchListener>> EventDispatcher::touchListenersByPriority() const {
    return byPriority(m_touchListeners);
}

std::vector<RefPtr<KeyListener>> EventDispatcher::keyListenersByPriority() const {
    return byPriority(m_keyListeners);
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    if (!m_enabled) {
        return;
    }
    // An id has at most one entry: a touch that begins again under the same id replaces the old
    // one, whose claimers are not called.
    std::erase_if(m_activeTouches, [&](const ActiveTouch& t) { return t.id == id; });
    const Touch touch{id, location, location, location};
    std::vector<RefPtr<TouchListener>> claimers;
    for (auto& listener : touchListenersByPriority()) {
        // A listener removed by an earlier handler of this touch is skipped.
        if (!listener->m_enabled || !listener->onTouchBegan ||
            !isRegistered(m_touchListeners, listener.get())) {
            continue;
        }
        // Each listener gets its own copy, so a handler that changes the touch does not affect the
        // next one.
        Touch copy = touch;
        if (listener->onTouchBegan(copy)) {
            claimers.push_back(listener);
            // If A on top claims without swallowing and B below it claims and swallows, both
            // follow the touch and C beneath them is not asked.
            if (listener->m_swallow) {
                break;
            }
        }
    }
    // A touch nobody claimed is not stored, so its later moves and end are ignored.
    if (!claimers.empty()) {
        m_activeTouches.push_back({id, touch, std::move(claimers)});
    }
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
    if (!m_enabled) {
        return;
    }
    auto it = std::find_if(m_activeTouches.begin(), m_activeTouches.end(),
                           [&](const ActiveTouch& t) { return t.id == id; });
    if (it == m_activeTouches.end()) {
        return;
    }
    it->touch.previousLocation = it->touch.location;
    it->touch.location = location;
    const Touch touch = it->touch;
    // Copied because a handler may begin or finish touches or call removeAll(), which changes
    // m_activeTouches and can invalidate the iterator.
    const std::vector<RefPtr<TouchListener>> claimers = it->claimers;
    for (const auto& listener : claimers) {
        if (listener->onTouchMoved && isRegistered(m_touchListeners, listener.get())) {
            Touch copy = touch;
            listener->onTouchMoved(copy);
        }
    }
}

// Shared ending of a touch, whether ended or cancelled; an unknown id does nothing.
void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    auto it = std::find_if(m_activeTouches.begin(), m_activeTouches.end(),
                           [&](const ActiveTouch& t) { return t.id == id; });
    if (it == m_activeTouches.end()) {
        return;
    }
    Touch touch = it->touch;
    const std::vector<RefPtr<TouchListener>> claimers = std::move(it->claimers);
    // The entry goes before any handler runs, so a handler that ends or cancels the same id again
    // finds nothing, and one that begins a new touch with it keeps its new entry.
    m_activeTouches.erase(it);
    touch.previousLocation = touch.location;
    touch.location = location;
    for (const auto& listener : claimers) {
        if (!isRegistered(m_touchListeners, listener.get())) {
            continue;
        }
        Touch copy = touch;
        if (cancelled) {
            if (listener->onTouchCancelled) {
                listener->onTouchCancelled(copy);
            }
        } else if (listener->onTouchEnded) {
            listener->onTouchEnded(copy);
        }
    }
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
    if (!m_enabled) {
        // While disabled the end becomes a cancel, so claimers that saw the touch begin are still
        // told it is over.
        touchCancelled(id);
        return;
    }
    finishTouch(id, location, false);
}

// Works while disabled too. The last known location is reported; the zero default reaches no
// handler, since finishTouch() returns for an unknown id.
void EventDispatcher::touchCancelled(int id) {
    auto it = std::find_if(m_activeTouches.begin(), m_activeTouches.end(),
                           [&](const ActiveTouch& t) { return t.id == id; });
    Vec2 location = it != m_activeTouches.end() ? it->touch.location : Vec2{};
    finishTouch(id, location, true);
}

// Handlers return nothing here, so a listener cannot keep a key from those below it.
void EventDispatcher::keyPressed(KeyCode key) {
    if (!m_enabled) {
        return;
    }
    for (auto& listener : keyListenersByPriority()) {
        if (listener->onKeyPressed && isRegistered(m_keyListeners, listener.get())) {
            listener->onKeyPressed(key);
        }
    }
}

void EventDispatcher::keyReleased(KeyCode key) {
    if (!m_enabled) {
        return;
    }
    for (auto& listener : keyListenersByPriority()) {
        if (listener->onKeyReleased && isRegistered(m_keyListeners, listener.get())) {
            listener->onKeyReleased(key);
        }
    }
}

} // namespace engine
