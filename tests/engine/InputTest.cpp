/*
 * Checks how touches, the Back key and notifications reach their receivers. The touch tests hang
 * listeners on nodes of a running scene, send input through the harness and compare the whole
 * sequence gathered in `calls`, so a wrong order fails as well as a missing or extra event. The
 * notification tests work on the shared `NotificationCenter` instance, so observers and the
 * recorder have to be put in place and taken away with care.
 */
#include "Harness.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    harness::Harness h;
    Scene* scene = nullptr;
    std::vector<std::string> calls;

    void SetUp() override {
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        h.stepFrames(1);
    }

    // A node with a listener that records its events and claims touches when `claims` is true.
    Node* listening(const std::string& name, Node* parent, int z, bool claims, bool swallows) {
        Node* node = Node::create();
        parent->addChild(node, z);
        TouchListener* listener = TouchListener::create();
        listener->setSwallowTouches(swallows);
        // `name` and `claims` are captured by value because the listener runs long after this call
        // has returned.
        listener->onTouchBegan = [this, name, claims](Touch&) {
            calls.push_back(name + " began");
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch&) { calls.push_back(name + " moved"); };
        listener->onTouchEnded = [this, name](Touch&) { calls.push_back(name + " ended"); };
        Director::instance().eventDispatcher().addTouchListener(listener, node);
        return node;
    }
};

TEST_F(InputTest, TopMostIsAskedFirstAndSwallowingStopsTheRest) {
    // The sibling at z 10 lies above `back` and so above its child too, although that child has z
    // 1 inside `back`.
    Node* back = listening("back", scene, 0, true, false);
    listening("child-of-back", back, 1, true, false);
    listening("front", scene, 10, true, true);
    h.touchDown(0.5f, 0.5f);
    h.touchMove(0.6f, 0.5f);
    h.touchUp(0.6f, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"front began", "front moved", "front ended"}));
}

TEST_F(InputTest, EveryClaimerHearsItsTouchWithoutSwallowing) {
    listening("back", scene, 0, true, false);
    // `middle` declines the touch, so it gets no end event, yet `back` is still asked because
    // nobody swallows.
    listening("middle", scene, 5, false, false);
    listening("front", scene, 10, true, false);
    h.tap(0.5f, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"front began", "middle began", "back began", "front ended",
                                               "back ended"}));
}

TEST_F(InputTest, PausedNodesAndRemovedNodesHearNothing) {
    // The two silenced nodes lie above `back` and would swallow the tap, so if either still
    // listened, the events of `back` would be missing.
    Node* paused = listening("paused", scene, 10, true, true);
    Node* removed = listening("removed", scene, 5, true, true);
    listening("back", scene, 0, true, true);
    paused->pause();
    removed->removeFromParent();
    h.tap(0.5f, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"back began", "back ended"}));
}

TEST_F(InputTest, BackKeyReachesKeyListenersOfTheRunningScene) {
    int backs = 0;
    KeyListener* keys = KeyListener::create();
    // The comparison adds 1 for the Back key and 0 for another key.
    keys->onKeyReleased = [&](KeyCode key) { backs += key == KeyCode::Back; };
    Director::instance().eventDispatcher().addKeyListener(keys, scene);
    h.pressBack();
    EXPECT_EQ(backs, 1);
}

TEST(NotificationCenterTest, DeliveryOrderNestedPostsAndRemovalDuringDelivery) {
    NotificationCenter& centre = NotificationCenter::instance();
    // Only the addresses matter: they identify the observers.
    int a = 0, b = 0, c = 0;
    std::vector<std::string> order;
    centre.addObserver(
        &a,
        [&] {
            order.push_back("a");
            centre.postNotification("Inner");
        },
        "Outer");
    centre.addObserver(
        &a, [&] { order.push_back("a again"); }, "Outer"); // same pair: ignored
    centre.addObserver(
        &b,
        [&] {
            // Removing `c` in the middle of the delivery must keep its "Outer" handler, next in
            // line, from running. Its "Inner" handler has already run, inside the post nested in
            // `a`.
            order.push_back("b");
            centre.removeAllObservers(&c);
        },
        "Outer");
    centre.addObserver(
        &c, [&] { order.push_back("c"); }, "Outer");
    centre.addObserver(
        &c, [&] { order.push_back("inner c"); }, "Inner");
    centre.addObserver(
        &b, [&] { order.push_back("inner b"); }, "Inner");

    centre.postNotification("Outer");
    EXPECT_EQ(order, (std::vector<std::string>{"a", "inner c", "inner b", "b"}));
    // `a` counts once and `b` once; the repeated `a` was ignored and `c` is gone.
    EXPECT_EQ(centre.observerCount("Outer"), 2u);

    order.clear();
    centre.postNotification("Nobody");
    EXPECT_TRUE(order.empty());
    // The handlers capture locals by reference, so none may stay in the shared centre after this
    // test. `c` was already removed by the handler of `b`.
    centre.removeAllObservers(&a);
    centre.removeAllObservers(&b);
    EXPECT_EQ(centre.observerCount(), 0u);
}

// An idle game posts for as long as it runs: the centre keeps nothing of it, and the recorder the
// tests install keeps a bounded tail.
TEST(NotificationCenterTest, PostsAreKeptOnlyByABoundedRecorder) {
    harness::Harness h;
    NotificationCenter& centre = NotificationCenter::instance();
    ASSERT_NE(centre.recorder(), nullptr) << "the harness installs one";
    const size_t capacity = centre.recorder()->capacity();
    for (int i = 0; i < 100000; ++i) {
        centre.postNotification("AddGaugeRing" + std::to_string(i));
    }
    const std::vector<std::string>& names = centre.postedNames();
    // The recorder may hold up to twice its capacity, but the newest `capacity` names have to be
    // there.
    EXPECT_GE(names.size(), capacity);
    EXPECT_LE(names.size(), 2 * capacity);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "AddGaugeRing99999");
    EXPECT_EQ(names[names.size() - 2], "AddGaugeRing99998") << "oldest first";

    centre.setRecorder(nullptr); // as in the game
    centre.postNotification("AddGaugeRing");
    EXPECT_TRUE(centre.postedNames().empty());
}

} // namespace
