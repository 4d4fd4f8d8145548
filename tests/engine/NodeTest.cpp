/*
 * Checks the node tree: child order, search by tag, factories, transforms, cascading opacity and
 * colour, timers and the moment a node is freed. The tests attach nodes to a scene that runs under
 * the harness. Timers fire and removed nodes are freed as frames are stepped, so the number of
 * frames is part of what several tests check.
 */
#include "Harness.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Counts instances so tests can see exactly when a node is freed.
class CountedNode : public Node {
public:
    // Gives `engine::Construct` access to the protected constructor and destructor.
    friend struct engine::Construct;
    static CountedNode* create() { return createAndInit<CountedNode>(); }
    // Constructions minus destructions. Compare it with an earlier reading rather than with a
    // fixed number.
    static inline int alive = 0;
    // Read after the node has left its parent, to show that its memory is still valid.
    int value = 42;

protected:
    CountedNode() { ++alive; }
    ~CountedNode() override { --alive; }
};

// Its `init` fails, so `create` must return null instead of a half-built node.
class FailingNode : public Node {
public:
    friend struct engine::Construct;
    static FailingNode* create() { return createAndInit<FailingNode>(); }

protected:
    bool init() override { return false; }
};

class NodeTest : public ::testing::Test {
protected:
    harness::Harness h;
    Scene* scene = nullptr;
    void SetUp() override {
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        h.stepFrames(1);
    }
};

// Lists the children's tags in their current order, which makes an order easy to compare.
std::vector<int> tagsOf(const Node* node) {
    std::vector<int> tags;
    for (const Node* child : node->children()) {
        tags.push_back(child->tag());
    }
    return tags;
}

TEST_F(NodeTest, ChildrenSortByZOrderAndTiesKeepOrderOfArrival) {
    Node* parent = Node::create();
    scene->addChild(parent);
    parent->addChild(Node::create(), 5, 1);
    parent->addChild(Node::create(), 0, 2);
    parent->addChild(Node::create(), 5, 3);
    parent->addChild(Node::create(), -1, 4);
    parent->addChild(Node::create(), 0, 5);
    // The arguments were z-order, then tag: z -1 holds 4, z 0 holds 2 and 5, z 5 holds 1 and 3.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{4, 2, 5, 1, 3}));

    // A changed z-order counts as a new arrival among its equals.
    parent->getChildByTag(2)->setLocalZOrder(5);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{4, 5, 1, 3, 2}));
}

TEST_F(NodeTest, FindAndRemoveByTag) {
    Node* parent = Node::create();
    scene->addChild(parent, 0, 10);
    parent->addChild(Node::create(), 0, 11);
    parent->addChild(Node::create(), 0, 12);
    // The path is followed from the scene: the child tagged 10, then its child tagged 12. A
    // missing step gives null, as checked at the end.
    EXPECT_EQ(h.find({10, 12}), parent->getChildByTag(12));
    parent->removeChildByTag(11);
    EXPECT_EQ(parent->getChildByTag(11), nullptr);
    EXPECT_EQ(parent->childrenCount(), 1u);
    parent->removeAllChildren();
    EXPECT_EQ(parent->childrenCount(), 0u);
    EXPECT_EQ(h.find({10, 12}), nullptr);
}

TEST_F(NodeTest, FactoryReturnsNullWhenInitFails) {
    EXPECT_EQ(FailingNode::create(), nullptr);
    // Adding the null result is reported, not a crash.
    scene->addChild(FailingNode::create());
    EXPECT_TRUE(h.logged("null child"));
}

TEST_F(NodeTest, WorldTransformComposesAnchorScaleRotationAndParents) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.0f);
    scene->addChild(parent);

    Node* child = Node::create();
    child->setContentSize({10, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 0);
    child->setScale(1.0f, 3.0f);
    parent->addChild(child);

    // The child's centre sits at its position in the parent, scaled by the parent.
    const Vec2 centre = child->convertToWorldSpace({5, 10});
    // x is 100 + 2 x 10 = 120; y stays at the parent's 200.
    EXPECT_NEAR(centre.x, 120, 1e-4);
    EXPECT_NEAR(centre.y, 200, 1e-4);
    // The box is in the parent's space, so the parent's scale has no part in it: 10 wide and 20 x
    // 3 = 60 high around (10, 0).
    EXPECT_EQ(child->boundingBox(), Rect(5, -30, 10, 60));

    // 90 degrees clockwise: the local +x axis points down.
    child->setRotation(90);
    const Vec2 right = child->convertToWorldSpace({10, 10});
    // The point lies 5 right of the centre, 10 after the parent's scale. Turned clockwise, those
    // 10 units point down: 200 - 10 = 190.
    EXPECT_NEAR(right.x, 120, 1e-3);
    EXPECT_NEAR(right.y, 190, 1e-3);
    const Vec2 back = child->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 10, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);
}

TEST_F(NodeTest, OpacityAndColourCascadeUnlessTurnedOff) {
    Node* parent = Node::create();
    parent->setOpacity(128);
    parent->setColor({255, 128, 0});
    scene->addChild(parent);
    Node* child = Node::create();
    child->setOpacity(128);
    parent->addChild(child);
    // 128 x 128 / 255 is about 64.25, shown as 64.
    EXPECT_EQ(child->displayedOpacity(), 64);
    EXPECT_EQ(child->displayedColor(), (Color3B{255, 128, 0}));

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->displayedOpacity(), 128);

    // A colour layer's opacity is its own fill's alpha.
    LayerColor* mask = LayerColor::create({0, 0, 0, 100});
    scene->addChild(mask);
    Node* onMask = Node::create();
    mask->addChild(onMask);
    // The layer's alpha of 100 must not dim its children.
    EXPECT_EQ(onMask->displayedOpacity(), 255);
}

TEST_F(NodeTest, NodeRemovedByNotificationHandlerLivesUntilTheFrameEnds) {
    // A layer posts a notification whose handler removes that very layer; the layer then
    // goes on using its members, as the dialogue layer does after its last page.
    CountedNode* layer = CountedNode::create();
    scene->addChild(layer, 0, 7);
    int seenAfterPost = 0;
    NotificationCenter::instance().addObserver(
        scene, [&] { scene->removeChildByTag(7); }, "CloseMe");
    layer->scheduleOnce(
        [&, layer](float) {
            NotificationCenter::instance().postNotification("CloseMe");
            // By now the handler has removed the layer from the scene. The read is valid only
            // because the release waits for the end of the frame.
            seenAfterPost = layer->value;
        },
        "post", 0);
    // Taken while the layer is alive, so exactly one fewer is expected afterwards.
    const int before = CountedNode::alive;
    h.stepFrames(1);
    EXPECT_EQ(seenAfterPost, 42);
    EXPECT_EQ(scene->getChildByTag(7), nullptr);
    EXPECT_EQ(CountedNode::alive, before - 1) << "released at the end of the frame";
    // The handler uses this fixture's scene and must not stay behind in the shared centre.
    NotificationCenter::instance().removeAllObservers(scene);
}

TEST_F(NodeTest, CleanupStopsTimersOfTheWholeSubtree) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");
    h.stepFrames(3);
    EXPECT_EQ(ticks, 3);
    // The timer belongs to the child, but only the parent is removed: the cleanup has to go down
    // the tree.
    parent->removeFromParent();
    h.stepFrames(3);
    EXPECT_EQ(ticks, 3);
}

TEST_F(NodeTest, TimersFireOnTheFrameTheyAreDueAndPauseWithTheirNode) {
    Node* node = Node::create();
    scene->addChild(node);
    int onceFrame = 0;
    int repeats = 0;
    int frame = 0;
    node->scheduleOnce([&](float) { onceFrame = frame; }, "once", 1.0f);
    // Interval 0.1, two repeats, first delay 0.5: due at about 0.5, 0.6 and 0.7 seconds.
    node->schedule([&](float) { ++repeats; }, "every", 0.1f, 2, 0.5f);
    // `frame` is set before the step, so the callback reads the number of the frame it runs in.
    // Frame 50 for one second means 0.02 seconds a frame.
    for (frame = 1; frame <= 60; ++frame) {
        h.stepFrames(1);
    }
    EXPECT_EQ(onceFrame, 50);
    EXPECT_EQ(repeats, 3) << "once after the delay, then two repeats";

    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, "tick");
    node->pause();
    h.stepFrames(5);
    EXPECT_EQ(ticks, 0);
    node->resume();
    h.stepFrames(5);
    EXPECT_EQ(ticks, 5);
    // A callback may unschedule itself.
    node->schedule(
        [&](float) {
            // The callback still uses its captures after this line, so the timer must keep the
            // function alive until it returns.
            node->unschedule("self");
            ++ticks;
        },
        "self");
    h.stepFrames(3);
    EXPECT_FALSE(node->isScheduled("self"));
}

} // namespace
