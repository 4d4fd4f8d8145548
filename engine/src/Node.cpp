/*
 * Implements the scene tree: ownership of children, transforms, inherited colour and opacity,
 * lifecycle events and drawing. A parent holds one reference to each child and sorts its list
 * lazily, by z-order and then by arrival. Adding to a running parent triggers the enter events,
 * and removal triggers the exit events and an optional cleanup. Actions, timers and listeners live
 * in the Director's managers, keyed by node, so they have to be dropped before a node dies.
 * visit() passes a combined DrawState down the tree.
 */
#include "engine/Node.h"

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace engine {
namespace {

// Rises with each added or reordered node and settles the order of siblings with equal z.
uint64_t g_nextOrderOfArrival = 1;

} // namespace

Node* Node::create() {
    return createAndInit<Node>();
}

Node::Node() = default;

Node::~Node() {
    Director& director = Director::instance();
    director.actionManager().removeAllActionsFromTarget(this);
    director.scheduler().unscheduleAllForTarget(this);
    director.eventDispatcher().removeListenersForTarget(this);
    // A child may outlive this node if others hold it, so its parent pointer is cleared first.
    // After release() the child may no longer exist.
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->release();
    }
}

// --- Tree -----------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // A null child is let through to the last overload, which reports it.
    addChild(child, child ? child->m_zOrder : 0, child ? child->m_tag : InvalidTag);
}

void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->m_tag : InvalidTag);
}

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        logError("Node::addChild: null child (a factory failed?) added to %s tag %d", typeName().c_str(),
                 m_tag);
        return;
    }
    // A child is never moved silently from one parent to another; it has to be removed from the
    // old one first.
    if (child->m_parent) {
        logError("Node::addChild: %s tag %d already has a parent", child->typeName().c_str(), child->m_tag);
        return;
    }
    child->retain();
    child->m_parent = this;
    child->m_zOrder = zOrder;
    child->m_tag = tag;
    child->m_orderOfArrival = g_nextOrderOfArrival++;
    m_children.push_back(child);
    m_childrenDirty = true;
    // A child joining a running parent catches up on the events it missed. It is already in the
    // list with its parent set, so its onEnter() can use the tree.
    if (m_running) {
        child->onEnter();
        if (m_transitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

// Sorts only when something changed. Children added with z 0, 1, 0 end up as first, third, second.
void Node::sortChildrenIfNeeded() const {
    if (!m_childrenDirty) {
        return;
    }
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        return a->m_zOrder != b->m_zOrder ? a->m_zOrder < b->m_zOrder
                                          : a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_childrenDirty = false;
}

// Returns the live list, not a copy, so adding or removing children while looping over it
// invalidates the iterators.
const std::vector<Node*>& Node::children() const {
    sortChildrenIfNeeded();
    return m_children;
}

// If several children share the tag, the first in the current storage order is returned.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children) {
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

void Node::setLocalZOrder(int zOrder) {
    if (zOrder == m_zOrder) {
        return;
    }
    m_zOrder = zOrder;
    if (m_parent) {
        // A new arrival number puts the node after the siblings that already have this z. Setting
        // the same z returns early and keeps its place.
        m_orderOfArrival = g_nextOrderOfArrival++;
        m_parent->m_childrenDirty = true;
    }
}

// The index must be valid. The child leaves the list first but keeps its parent pointer through
// the exit events and cleanup, so those callbacks can still look upwards.
void Node::detachChild(size_t index, Cleanup cleanup) {
    Node* child = m_children[index];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    if (child->m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the actions, timers and listeners stay registered, which suits a node that
    // will be added again.
    if (cleanup == Cleanup::Yes) {
        child->cleanup();
    }
    child->m_parent = nullptr;
    // The parent's reference goes to the release pool: the child outlives the current callback chain.
    child->autorelease();
}

void Node::removeFromParent(Cleanup cleanup) {
    if (m_parent) {
        m_parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, Cleanup cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // A node that is not a direct child is ignored.
    if (it != m_children.end()) {
        detachChild(static_cast<size_t>(it - m_children.begin()), cleanup);
    }
}

void Node::removeChildByTag(int tag, Cleanup cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren(Cleanup cleanup) {
    // Taking the last child avoids shifting the rest, and testing the list each time allows for
    // exit callbacks that change it.
    while (!m_children.empty()) {
        detachChild(m_children.size() - 1, cleanup);
    }
}

// --- Geometry -------------------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    // position * rotation * scale * (-anchor in points)
    const float radians = -m_rotationDegrees * std::numbers::pi_v<float> / 180.0f;
    // The angle was negated above, so positive degrees turn clockwise with y upwards: at 90
    // degrees the x axis (1, 0) maps to (0, -1).
    const float cosR = std::cos(radians);
    const float sinR = std::sin(radians);
    Affine t;
    t.a = cosR * m_scaleX;
    t.b = sinR * m_scaleX;
    t.c = -sinR * m_scaleY;
    t.d = cosR * m_scaleY;
    const float ax = m_anchor.x * m_contentSize.width;
    const float ay = m_anchor.y * m_contentSize.height;
    // Chosen so that the anchor point lands on m_position. With size 100 x 50, anchor 0.5, scale 2
    // and position (200, 100), the offset is (100, 50), and the anchor at (50, 25) maps to (200,
    // 100).
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

// Applies each ancestor on the left, nearest first, and walks the whole chain on every call. The
// pixel alignment of drawStateFrom() is not included.
Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent) {
        t = p->nodeToParentTransform() * t;
    }
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, m_contentSize.width, m_contentSize.height});
}

// --- Appearance -----------------------------------------------------------------------------

uint8_t Node::displayedOpacity() const {
    // Climbs as long as the parent cascades and stops at the first that does not. Opacity 128
    // under a cascading parent at 128 gives 16384 / 255 = 64.
    unsigned value = m_opacity;
    for (const Node* n = this; n->m_parent && n->m_parent->m_cascadeOpacity; n = n->m_parent) {
        value = value * n->m_parent->m_opacity / 255;
    }
    return static_cast<uint8_t>(value);
}

// The same climb as for opacity, but steered by m_cascadeColor.
Color3B Node::displayedColor() const {
    unsigned r = m_color.r, g = m_color.g, b = m_color.b;
    for (const Node* n = this; n->m_parent && n->m_parent->m_cascadeColor; n = n->m_parent) {
        r = r * n->m_parent->m_color.r / 255;
        g = g * n->m_parent->m_color.g / 255;
        b = b * n->m_parent->m_color.b / 255;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// --- Lifecycle ------------------------------------------------------------------------------

void Node::onEnter() {
    // Set first, so a child added from a callback below is entered by addChild().
    m_running = true;
    // Copy: a child's onEnter may add or remove siblings.
    std::vector<RefPtr<Node>> snapshot(m_children.begin(), m_children.end());
    for (auto& child : snapshot) {
        // Skips children that a sibling's callback has removed, and those that are already
        // running, so none is entered twice.
        if (child->m_parent == this && !child->m_running) {
            child->onEnter();
        }
    }
}

void Node::onEnterTransitionDidFinish() {
    // Set before the children are told, so one added during the loop receives this event from
    // addChild().
    m_transitionFinished = true;
    std::vector<RefPtr<Node>> snapshot(m_children.begin(), m_children.end());
    for (auto& child : snapshot) {
        if (child->m_parent == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    m_transitionFinished = false;
    std::vector<RefPtr<Node>> snapshot(m_children.begin(), m_children.end());
    for (auto& child : snapshot) {
        if (child->m_parent == this) {
            child->onExitTransitionDidStart();
        }
    }
}

void Node::onExit() {
    // Cleared before the children leave, so a child added by an exit callback is not started.
    m_running = false;
    m_transitionFinished = false;
    std::vector<RefPtr<Node>> snapshot(m_children.begin(), m_children.end());
    for (auto& child : snapshot) {
        if (child->m_parent == this && child->m_running) {
            child->onExit();
        }
    }
}

// Covers the whole subtree, as each child repeats it. The references in the snapshot keep the
// children alive if dropping an action or timer releases something.
void Node::cleanup() {
    Director& director = Director::instance();
    director.actionManager().removeAllActionsFromTarget(this);
    director.scheduler().unscheduleAllForTarget(this);
    director.eventDispatcher().removeListenersForTarget(this);
    m_updateScheduled = false;
    std::vector<RefPtr<Node>> snapshot(m_children.begin(), m_children.end());
    for (auto& child : snapshot) {
        child->cleanup();
    }
}

// Sets this node's flag only and does not pass it on to the children.
void Node::pause() {
    m_paused = true;
}
void Node::resume() {
    m_paused = false;
}

// Both conditions count: a node off the stage is inactive even when it is not paused.
bool Node::isActive() const {
    return m_running && !m_paused;
}

// --- Actions --------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        logError("Node::runAction: null action on %s tag %d", typeName().c_str(), m_tag);
        return nullptr;
    }
    Director::instance().actionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    Director::instance().actionManager().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    Director::instance().actionManager().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    Director::instance().actionManager().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return Director::instance().actionManager().getActionByTag(tag, this);
}
size_t Node::numberOfRunningActions() const {
    return Director::instance().actionManager().numberOfRunningActionsInTarget(this);
}

// --- Timers ---------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    m_updateScheduled = true;
    Director::instance().scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    m_updateScheduled = false;
    Director::instance().scheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(TimerCallback callback, const std::string& key, float intervalSeconds, unsigned repeats,
                    float delaySeconds) {
    Director::instance().scheduler().schedule(this, key, std::move(callback), intervalSeconds, repeats,
                                              delaySeconds);
}

// The last parameter has no name because its type alone selects this overload.
void Node::schedule(TimerCallback callback, const std::string& key, float intervalSeconds, Repeat) {
    schedule(std::move(callback), key, intervalSeconds, Scheduler::RepeatForever, 0);
}

void Node::scheduleOnce(TimerCallback callback, const std::string& key, float delaySeconds) {
    // Interval and repeats are both zero, which leaves the delay as the only timing.
    schedule(std::move(callback), key, 0, 0, delaySeconds);
}

void Node::unschedule(const std::string& key) {
    Director::instance().scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::instance().scheduler().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() {
    Director::instance().scheduler().unscheduleAllForTarget(this);
}

// --- Drawing --------------------------------------------------------------------------------

DrawState Node::drawStateFrom(const DrawState& parent) const {
    DrawState state;
    state.world = parent.world * nodeToParentTransform();
    // Only the translation is snapped; scale and rotation stay as they are. At a frame scale of
    // 1.5 with no offset, an origin of 10.5 is pixel 15.75, rounds to 16 and returns as about
    // 10.67. Children build on the snapped state.
    if (m_pixelAligned) {
        if (const GLView* view = Director::instance().openGLView(); view && view->scale() > 0) {
            // The frame pixel of the node's origin, rounded, back in design units.
            const Vec2 pixel = view->designToFrame({state.world.tx, state.world.ty});
            const Vec2 aligned = view->frameToDesign({std::round(pixel.x), std::round(pixel.y)});
            state.world.tx = aligned.x;
            state.world.ty = aligned.y;
        }
    }
    const Color3B own = m_color;
    // parent.color already contains what the ancestors contributed, so one multiplication is
    // enough. Without cascading, the node starts afresh with its own colour.
    if (m_parent && m_parent->m_cascadeColor) {
        state.color = {static_cast<uint8_t>(own.r * parent.color.r / 255),
                       static_cast<uint8_t>(own.g * parent.color.g / 255),
                       static_cast<uint8_t>(own.b * parent.color.b / 255)};
    } else {
        state.color = own;
    }
    state.opacity = m_parent && m_parent->m_cascadeOpacity
                        ? static_cast<uint8_t>(m_opacity * parent.opacity / 255)
                        : m_opacity;
    return state;
}

// A hidden node hides its whole subtree. Children with negative z are drawn beneath the node's own
// content and the rest above it: for z -1, 0 and 2 the order is -1, the node itself, 0, 2.
void Node::visit(Renderer& renderer, const DrawState& parent) {
    if (!m_visible) {
        return;
    }
    const DrawState state = drawStateFrom(parent);
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_zOrder < 0; ++i) {
        m_children[i]->visit(renderer, state);
    }
    draw(renderer, state);
    for (; i < m_children.size(); ++i) {
        m_children[i]->visit(renderer, state);
    }
}

void Node::draw(Renderer&, const DrawState&) {}

std::string Node::describeTree() const {
    std::string out;
    describeInto(out, 0);
    return out;
}

void Node::describeInto(std::string& out, int depth) const {
    char line[256];
    // The width argument pads an empty string to indent the line: depth 2 gives four blanks.
    // snprintf keeps a long type name within the buffer.
    std::snprintf(line, sizeof line, "%*s%s tag=%d z=%d pos=(%.1f, %.1f) scale=(%.3f, %.3f) opacity=%u%s\n",
                  depth * 2, "", typeName().c_str(), m_tag, m_zOrder, m_position.x, m_position.y, m_scaleX,
                  m_scaleY, m_opacity, m_visible ? "" : " hidden");
    out += line;
    for (const Node* child : children()) {
        child->describeInto(out, depth + 1);
    }
}

} // namespace engine
