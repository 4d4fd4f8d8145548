/*
 * Keeps at most one node of the running scene focused, moves that focus in a direction or in
 * sequence, and presses the focused node. Registering a target or a scope only records it; whether
 * it counts is worked out from the scene tree each time targets are gathered. Apart from reset(),
 * a change of focus goes through setFocus(), which reveals the node, places the ring and then
 * tells the callback and the notification listeners. The ring is itself a child of the scene, and
 * its update calls back into follow(), which is how a vanished target loses the focus.
 */
#include "engine/Focus.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Drawn above everything the scene holds.
constexpr int RingZOrder = std::numeric_limits<int>::max() - 1;
// The ring's line and its edge, in frame-independent design units.
constexpr float RingLine = 3.0f;
constexpr float RingEdge = 1.5f;
// Clear space between the target and the inner edge of the ring.
constexpr float RingGap = 3.0f;

// One hidden ancestor is enough to hide a node. The node must not be null, since the last line
// reads it after the walk; isTarget() checks for that first.
bool shownOnStage(const Node* node) {
    for (const Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return node->isRunning();
}

// A node counts as inside itself, so a scope that is also a target stays reachable while it is the
// top scope.
bool inside(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->parent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

Rect worldRectOf(const Node* node) {
    if (const auto* item = dynamic_cast<const MenuItemSprite*>(node)) {
        return item->worldRect();
    }
    return node->nodeToWorldTransform().applyToRect(
        {0, 0, node->contentSize().width, node->contentSize().height});
}

Vec2 centreOf(const Node* node) {
    const Rect r = worldRectOf(node);
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// Parents come before their children, in child order and whatever their z. captionOf() relies on
// this to find the first label.
void collect(Node* node, std::vector<Node*>& order) {
    order.push_back(node);
    for (Node* child : node->children()) {
        collect(child, order);
    }
}

// Draw order: children with negative z first, as the dispatcher ranks touches.
void collectDrawOrder(Node* node, std::vector<Node*>& order) {
    // Relies on the children being sorted by z, because the first loop stops at the first one that
    // is not negative. Children with z -1, 0 and 2 give the order -1, node, 0, 2.
    const auto& children = node->children();
    size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        collectDrawOrder(children[i], order);
    }
    order.push_back(node);
    for (; i < children.size(); ++i) {
        collectDrawOrder(children[i], order);
    }
}

// The ring: a line of the game's colour with a thin edge on both sides, around a rectangle.
class FocusRing : public Node {
public:
    friend struct engine::Construct;
    static FocusRing* create(Color4B line, Color4B edge) { return createAndInit<FocusRing>(line, edge); }
    // Takes world coordinates. The pad is 3 + 1.5 + 3 + 1.5 = 9 units, so an unclipped target of
    // 100 x 40 at (200, 100) gets a ring of 118 x 58 at (191, 91).
    void frame(Rect area) {
        const float pad = RingGap + RingEdge + RingLine + RingEdge;
        // Around the target, but inside the visible area: a button as wide as the screen keeps its ring.
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        float left = std::max(area.origin.x - pad, origin.x);
        float bottom = std::max(area.origin.y - pad, origin.y);
        float right = std::min(area.origin.x + area.size.width + pad, origin.x + visible.width);
        float top = std::min(area.origin.y + area.size.height + pad, origin.y + visible.height);
        // For a target outside the visible area the clipped sides can cross. At least 2 * pad = 18
        // units each way keeps the bar sizes positive.
        right = std::max(right, left + 2 * pad);
        top = std::max(top, bottom + 2 * pad);
        setPosition(left, bottom);
        const Size outer{right - left, top - bottom};
        // Lays four bars just inside a rectangle shrunk by inset, in the order bottom, top, left,
        // right. The vector must already hold four bars, as init() makes them.
        const auto sides = [](std::vector<RefPtr<LayerColor>>& bars, float inset, float thickness,
                              Size size) {
            const Rect r{inset, inset, size.width - 2 * inset, size.height - 2 * inset};
            const Rect parts[4] = {
                {r.origin.x, r.origin.y, r.size.width, thickness},
                {r.origin.x, r.origin.y + r.size.height - thickness, r.size.width, thickness},
                {r.origin.x, r.origin.y, thickness, r.size.height},
                {r.origin.x + r.size.width - thickness, r.origin.y, thickness, r.size.height}};
            for (size_t i = 0; i < 4; ++i) {
                bars[i]->setPosition(parts[i].origin);
                bars[i]->setContentSize(parts[i].size);
            }
        };
        // The edge bars are 1.5 + 3 + 1.5 = 6 units thick and the line bars 3 units, inset by 1.5.
        // The line covers the middle and leaves 1.5 units of edge showing on both sides.
        sides(m_outer, 0, RingEdge * 2 + RingLine, outer);
        sides(m_inner, RingEdge, RingLine, outer);
    }
    std::string typeName() const override { return "FocusRing"; }

protected:
    FocusRing(Color4B line, Color4B edge) : m_lineColor(line), m_edgeColor(edge) {}
    bool init() override {
        for (int i = 0; i < 4; ++i) {
            // The 1 x 1 size does not last: placeRing() calls frame() right after it creates the
            // ring.
            m_outer.emplace_back(LayerColor::create(m_edgeColor, 1, 1));
        }
        for (int i = 0; i < 4; ++i) {
            m_inner.emplace_back(LayerColor::create(m_lineColor, 1, 1));
        }
        // The line bars need the higher z, or the thicker edge bars would cover them.
        for (auto& bar : m_outer) {
            addChild(bar.get(), 0);
        }
        for (auto& bar : m_inner) {
            addChild(bar.get(), 1);
        }
        scheduleUpdate();
        return true;
    }
    void update(float) override { FocusNavigator::instance().follow(); }

private:
    Color4B m_lineColor;
    Color4B m_edgeColor;
    std::vector<RefPtr<LayerColor>> m_outer;
    std::vector<RefPtr<LayerColor>> m_inner;
};

} // namespace

FocusNavigator& FocusNavigator::instance() {
    static FocusNavigator navigator;
    return navigator;
}

void FocusNavigator::addTarget(Node* node, std::function<void()> press, std::function<void()> reveal) {
    if (!node) {
        return;
    }
    // Keeps one entry per node. It also drops a scope registered for the same node, and clears the
    // focus if the node had it, so call addScope() after addTarget() when a node is to be both.
    removeNode(node);
    m_extras.push_back({RefPtr<Node>(node), std::move(press), std::move(reveal)});
}

// While it is shown, a scope limits the targets to its own subtree. Adding it twice does no harm,
// as removeNode() erases every match.
void FocusNavigator::addScope(Node* node) {
    if (node) {
        m_scopes.emplace_back(node);
    }
}

void FocusNavigator::removeNode(Node* node) {
    std::erase_if(m_extras, [&](const Extra& e) { return e.node.get() == node; });
    std::erase_if(m_scopes, [&](const RefPtr<Node>& n) { return n.get() == node; });
    if (m_focused.get() == node) {
        setFocus(nullptr);
    }
}

// The pointer leads into m_extras and holds only until that list changes. Callers therefore copy a
// callback out before they run it.
const FocusNavigator::Extra* FocusNavigator::extraFor(const Node* node) const {
    for (const Extra& extra : m_extras) {
        if (extra.node.get() == node) {
            return &extra;
        }
    }
    return nullptr;
}

// Walks the draw order twice: first to find the top-most shown scope, then to keep the targets
// inside it. The list is empty during a transition, so a follow() at that time clears the focus.
std::vector<Node*> FocusNavigator::targets() const {
    std::vector<Node*> found;
    Scene* scene = Director::instance().runningScene();
    if (!scene || Director::instance().isInTransition()) {
        return found;
    }
    std::vector<Node*> order;
    collectDrawOrder(scene, order);
    // With scopes A and B both shown and B drawn later, only nodes in B qualify; once B is hidden,
    // A takes over. With no shown scope the whole scene counts.
    const Node* scope = nullptr;
    for (const Node* node : order) {
        const bool isScope = std::any_of(m_scopes.begin(), m_scopes.end(),
                                         [&](const RefPtr<Node>& s) { return s.get() == node; });
        if (isScope && shownOnStage(node)) {
            scope = node; // the last in draw order is the top-most
        }
    }
    for (Node* node : order) {
        if ((!scope || inside(node, scope)) && isTarget(node)) {
            found.push_back(node);
        }
    }
    // The scene's own order (its menus build their buttons as they are read), which a list that
    // scrolls under fixed buttons does not reshuffle.
    return found;
}

// A registered node only has to be shown. A menu item must also be enabled, have some width and
// sit directly under an enabled Menu. Scopes are not looked at here; targets() does that.
bool FocusNavigator::isTarget(const Node* node) const {
    if (!node || !shownOnStage(node)) {
        return false;
    }
    if (extraFor(node)) {
        return true;
    }
    const auto* item = dynamic_cast<const MenuItemSprite*>(node);
    const auto* menu = item ? dynamic_cast<const Menu*>(item->parent()) : nullptr;
    return menu && menu->isEnabled() && item->isEnabled() && item->contentSize().width > 0;
}

// Returns true only if the focus went to another node.
bool FocusNavigator::move(Move direction) {
    const std::vector<Node*> all = targets();
    if (all.empty()) {
        return false;
    }
    // A focused node that has dropped out of the list, for instance behind a newer scope, no
    // longer serves as the starting point.
    Node* current = m_focused && isTarget(m_focused.get()) &&
                            std::find(all.begin(), all.end(), m_focused.get()) != all.end()
                        ? m_focused.get()
                        : nullptr;
    Node* next = nullptr;
    if (!current) {
        // With no starting point the move enters the list from one end: Down, Right and Next take
        // the first target, the others the last.
        const bool backwards =
            direction == Move::Up || direction == Move::Left || direction == Move::Previous;
        next = backwards ? all.back() : all.front();
    } else if (direction == Move::Next || direction == Move::Previous) {
        const auto at = std::find(all.begin(), all.end(), current) - all.begin();
        const auto count = static_cast<long>(all.size());
        // Wraps at both ends. Adding count - 1 instead of -1 keeps the sum from going negative:
        // with 4 targets, Previous from 0 gives (0 + 3) % 4 = 3.
        next = all[static_cast<size_t>((at + (direction == Move::Next ? 1 : count - 1)) % count)];
    } else {
        // The nearest target that way: distance along the move, and twice the distance across it.
        const Vec2 from = centreOf(current);
        float best = std::numeric_limits<float>::max();
        for (Node* candidate : all) {
            if (candidate == current) {
                continue;
            }
            const Vec2 to = centreOf(candidate);
            float along = 0;
            float across = 0;
            switch (direction) {
            // World y grows upwards, so a target further up has the larger y.
            case Move::Up:
                along = to.y - from.y, across = std::fabs(to.x - from.x);
                break;
            case Move::Down:
                along = from.y - to.y, across = std::fabs(to.x - from.x);
                break;
            case Move::Left:
                along = from.x - to.x, across = std::fabs(to.y - from.y);
                break;
            case Move::Right:
                along = to.x - from.x, across = std::fabs(to.y - from.y);
                break;
            default:
                break;
            }
            // Skips targets behind the current one or level with it. The margin of one unit keeps
            // tiny offsets within a row from counting as up or down.
            if (along <= 1.0f) {
                continue;
            }
            // Going Up from (100, 100), a target at (100, 200) scores 100 and one at (140, 150)
            // scores 50 + 2 * 40 = 130. The one straight ahead wins although the other is closer.
            const float score = along + 2 * across;
            // On equal scores the earlier target in draw order stays.
            if (score < best) {
                best = score;
                next = candidate;
            }
        }
    }
    // The four directions do not wrap: with nothing further that way the focus stays. Next and
    // Previous end here when there is only one target.
    if (!next || next == current) {
        return false;
    }
    setFocus(next);
    return true;
}

bool FocusNavigator::press() {
    // This reference keeps the node alive while its own action runs, even if that action removes
    // it from the scene.
    RefPtr<Node> target = m_focused;
    if (!target || !isTarget(target.get())) {
        return false;
    }
    // A registered press takes the place of a menu item's own activation. The result is true even
    // when the registered action is empty.
    if (const Extra* extra = extraFor(target.get())) {
        std::function<void()> action = extra->press; // the press may drop the target
        if (action) {
            action();
        }
        return true;
    }
    if (auto* item = dynamic_cast<MenuItemSprite*>(target.get())) {
        item->activate();
        return true;
    }
    return false;
}

Node* FocusNavigator::focused() const {
    return m_focused.get();
}

bool FocusNavigator::focus(Node* node) {
    if (!isTarget(node)) {
        return false;
    }
    setFocus(node);
    return true;
}

void FocusNavigator::clear() {
    setFocus(nullptr);
}

// Setting the same node again only moves the ring; there is no reveal, callback or notification.
void FocusNavigator::setFocus(Node* node) {
    if (m_focused.get() == node) {
        placeRing();
        return;
    }
    m_focused = RefPtr<Node>(node);
    if (node) {
        // The reveal may move the node, for instance by scrolling, so it runs before the ring is
        // placed. The function is copied because it may change m_extras.
        if (const Extra* extra = extraFor(node); extra && extra->reveal) {
            std::function<void()> reveal = extra->reveal;
            reveal();
        }
    }
    placeRing();
    if (m_changed) {
        // Losing the focus is announced too, with a null node and an empty caption.
        m_changed(node, captionOf(node));
    }
    NotificationCenter::instance().postNotification(FocusChangedNotification);
}

void FocusNavigator::placeRing() {
    Scene* scene = Director::instance().runningScene();
    if (!m_focused || !scene) {
        if (m_ring) {
            m_ring->removeFromParent();
            m_ring.reset();
        }
        return;
    }
    // A ring left in another scene is dropped and a new one built, because it has to be a child of
    // the scene now running.
    if (!m_ring || m_ring->parent() != scene) {
        if (m_ring) {
            m_ring->removeFromParent();
        }
        m_ring = RefPtr<Node>(FocusRing::create(m_line, m_edge));
        scene->addChild(m_ring.get(), RingZOrder);
    }
    // m_ring is only ever given a FocusRing, so the cast holds. The world rectangle serves
    // directly as a position in the scene, which relies on the scene itself being neither shifted
    // nor scaled.
    static_cast<FocusRing*>(m_ring.get())->frame(worldRectOf(m_focused.get()));
}

void FocusNavigator::follow() {
    // The target went (removed, hidden, disabled, another scope on top, another scene): so does the ring.
    if (m_focused) {
        const std::vector<Node*> all = targets();
        if (std::find(all.begin(), all.end(), m_focused.get()) == all.end()) {
            setFocus(nullptr);
            // setFocus() has already taken the ring away.
            return;
        }
    }
    // Placing the ring again on each update keeps it around a target that moves or scrolls.
    placeRing();
}

Node* FocusNavigator::ring() const {
    return m_ring.get();
}

// The node's own name wins, then the first label with text in its subtree, then an empty string.
std::string FocusNavigator::captionOf(const Node* node) {
    if (!node) {
        return "";
    }
    if (!node->name().empty()) {
        return node->name();
    }
    std::vector<Node*> all;
    collect(const_cast<Node*>(node), all);
    for (const Node* n : all) {
        if (const auto* label = dynamic_cast<const Label*>(n)) {
            if (!label->string().empty()) {
                return label->string();
            }
        }
    }
    return "";
}

void FocusNavigator::setFocusChangedCallback(std::function<void(Node*, const std::string&)> callback) {
    m_changed = std::move(callback);
}

// Colours are read when a ring is created, so one already on screen keeps its old ones.
void FocusNavigator::setRingColors(Color4B line, Color4B edge) {
    m_line = line;
    m_edge = edge;
}

// Bypasses setFocus(), so neither the callback nor the notification runs. The callback and the
// ring colours are kept.
void FocusNavigator::reset() {
    m_extras.clear();
    m_scopes.clear();
    m_focused.reset();
    if (m_ring) {
        m_ring->removeFromParent();
    }
    m_ring.reset();
}

} // namespace engine
