#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class Renderer;
class Scene;

// Gives the engine's factories access to protected constructors and init(). Every node class
// with a protected constructor names it a friend: `friend struct engine::Construct;`.
struct Construct {
    template <typename T, typename... Args> static T* create(Args&&... args) {
        T* node = new T(std::forward<Args>(args)...);
        if (!node->init()) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }
};

// What a node is drawn with: its node-to-world transform and its displayed colour and opacity.
struct DrawState {
    Affine world;
    Color3B color;
    uint8_t opacity = 255;
};

// A node of the scene graph. Coordinates are design units, y up, origin at the bottom left.
// A node owns its children through their reference counts.
class Node : public Ref {
public:
    static constexpr int InvalidTag = -1;

    static Node* create();

    // --- Tree -------------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& children() const; // sorted by z-order, then order of arrival
    size_t childrenCount() const { return m_children.size(); }
    Node* parent() const { return m_parent; }

    // Release is deferred to the end of the frame: a handler may remove the node that called it.
    // Clean-up stops the node's actions, timers and listeners, for the node and its subtree.
    enum class Cleanup { Yes, No };
    void removeFromParent(Cleanup cleanup = Cleanup::Yes);
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes);
    void removeChildByTag(int tag, Cleanup cleanup = Cleanup::Yes);
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int localZOrder() const { return m_zOrder; }
    void setLocalZOrder(int zOrder);
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // --- Geometry ---------------------------------------------------------------------------
    Vec2 position() const { return m_position; }
    void setPosition(Vec2 position) { m_position = position; }
    void setPosition(float x, float y) { m_position = {x, y}; }
    float positionX() const { return m_position.x; }
    float positionY() const { return m_position.y; }
    Vec2 anchorPoint() const { return m_anchor; }
    void setAnchorPoint(Vec2 anchor) { m_anchor = anchor; }
    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size size) { m_contentSize = size; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // The uniform scale; meaningful when both axes agree (it returns the x scale).
    float scale() const { return m_scaleX; }
    void setScale(float scale) { m_scaleX = m_scaleY = scale; }
    void setScale(float scaleX, float scaleY) { m_scaleX = scaleX, m_scaleY = scaleY; }
    void setScaleX(float scale) { m_scaleX = scale; }
    void setScaleY(float scale) { m_scaleY = scale; }
    // Degrees, clockwise.
    float rotation() const { return m_rotationDegrees; }
    void setRotation(float degrees) { m_rotationDegrees = degrees; }

    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    // The content rectangle in the parent's coordinates.
    Rect boundingBox() const;

    // --- Appearance -------------------------------------------------------------------------
    bool isVisible() const { return m_visible; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    uint8_t opacity() const { return m_opacity; }
    virtual void setOpacity(uint8_t opacity) { m_opacity = opacity; }
    Color3B color() const { return m_color; }
    virtual void setColor(Color3B color) { m_color = color; }
    // Opacity and colour multiply down the tree unless a node turns cascading off.
    bool cascadesOpacity() const { return m_cascadeOpacity; }
    void setCascadeOpacityEnabled(bool enabled) { m_cascadeOpacity = enabled; }
    bool cascadesColor() const { return m_cascadeColor; }
    void setCascadeColorEnabled(bool enabled) { m_cascadeColor = enabled; }
    uint8_t displayedOpacity() const;
    Color3B displayedColor() const;
    // Drawn at whole frame pixels: the node (and what it carries) is drawn with its place in the world
    // rounded to the frame's pixel grid. Slow motion (an idle bob of a fraction of a pixel a frame) then
    // changes the frame only when it crosses a pixel, and the node's pixels keep their pattern.
    bool isPixelAligned() const { return m_pixelAligned; }
    void setPixelAligned(bool aligned) { m_pixelAligned = aligned; }

    // --- Lifecycle --------------------------------------------------------------------------
    // A node runs while it is part of the running scene; actions and timers of a node that
    // is not running, or is paused, do not advance.
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, timers and input listeners of this node and its subtree.
    virtual void cleanup();
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // Running and not paused. Pausing holds the node's own actions, timers and input listeners;
    // its children go on unless they are paused too.
    bool isActive() const;

    // --- Actions ----------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t numberOfRunningActions() const;

    // --- Timers -----------------------------------------------------------------------------
    // Calls update(dt) once per frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    using TimerCallback = std::function<void(float dt)>;
    enum class Repeat { Forever };
    // Calls back every intervalSeconds (0: every frame) after delaySeconds, `repeats` more times after the
    // first.
    void schedule(TimerCallback callback, const std::string& key, float intervalSeconds, unsigned repeats,
                  float delaySeconds);
    void schedule(TimerCallback callback, const std::string& key, float intervalSeconds = 0,
                  Repeat repeat = Repeat::Forever);
    void scheduleOnce(TimerCallback callback, const std::string& key, float delaySeconds);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // --- Drawing ----------------------------------------------------------------------------
    // Draws this node and its visible children in z-order; children with negative z first.
    virtual void visit(Renderer& renderer, const DrawState& parent);
    // Draws the node itself. The base node draws nothing.
    virtual void draw(Renderer& renderer, const DrawState& state);
    DrawState drawStateFrom(const DrawState& parent) const;

    // Debug listing of the subtree: one line per node with type, tag, position and visibility.
    std::string describeTree() const;
    virtual std::string typeName() const { return "Node"; }

protected:
    Node();
    ~Node() override;
    virtual bool init() { return true; }
    // Constructs, initialises and autoreleases a node; null (and nothing left behind) when init() fails.
    template <typename T, typename... Args> static T* createAndInit(Args&&... args) {
        return Construct::create<T>(std::forward<Args>(args)...);
    }
    friend struct Construct;
    void sortChildrenIfNeeded() const;

private:
    void describeInto(std::string& out, int depth) const;
    void detachChild(size_t index, Cleanup cleanup);

    Node* m_parent = nullptr;
    mutable std::vector<Node*> m_children;
    mutable bool m_childrenDirty = false;
    int m_tag = InvalidTag;
    int m_zOrder = 0;
    uint64_t m_orderOfArrival = 0;
    std::string m_name;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotationDegrees = 0;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = true;
    bool m_pixelAligned = false;

    bool m_running = false;
    bool m_transitionFinished = false;
    bool m_paused = false;
    bool m_updateScheduled = false;

    friend class Scheduler;
};

} // namespace engine
