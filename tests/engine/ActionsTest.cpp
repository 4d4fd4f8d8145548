/*
 * Drives the engine's actions frame by frame and compares node properties and a text log with
 * exact frame numbers. The expected numbers rest on a frame of 0.02 s, so 0.1 s is 5 frames and 1
 * s is 50. The fixture puts a running scene with one node on the Director, and its step() raises
 * the frame count before each Director step. Probes and callbacks write to the shared log, stamped
 * with that count, so one string comparison checks what happened, in which order and when. Tests
 * that need several nodes in turn call freshNode(), which also resets the count and log.
 */
#include "engine/Actions.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Note = std::function<void(const std::string&)>;

// Wraps an action and notes when it is started ("name+") and stopped ("name-"), and any
// update or stop that comes while it is not started ("name!").
class Probe : public ActionInterval {
public:
    // The new probe is autoreleased, so something has to take hold of it, such as a node or an
    // enclosing action, if it is to outlive the release pool's next drain.
    static Probe* create(Note note, std::string name, FiniteTimeAction* inner) {
        return makeAutoreleased<Probe>(std::move(note), std::move(name), inner);
    }
    // Takes over the inner action's duration, so a sequence or repeat around the probe is timed
    // just as it would be around the bare action. The inner pointer must not be null, as it is
    // read here.
    Probe(Note note, std::string name, FiniteTimeAction* inner)
        : ActionInterval(inner->duration()), m_note(std::move(note)), m_name(std::move(name)),
          m_inner(inner) {}

    // The copy gets a cloned inner action but the same note function and name, so its entries
    // cannot be told apart from those of the original in the log.
    Probe* clone() const override { return create(m_note, m_name, m_inner->clone()); }
    Probe* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        m_started = true;
        m_note(m_name + "+");
        m_inner->startWithTarget(target);
    }
    // An update outside start and stop leaves "name!" in the log. No expected log contains a "!",
    // so such a stray call fails the comparison.
    void update(float t) override {
        if (!m_started) {
            m_note(m_name + "!");
        }
        lastT = t;
        m_inner->update(t);
    }
    // The note is written before the inner action stops, and clearing m_started makes a second
    // stop show up as "name!" instead of another "name-".
    void stop() override {
        m_note(m_started ? m_name + "-" : m_name + "!");
        m_started = false;
        m_inner->stop();
        ActionInterval::stop();
    }

    // The last progress passed in. It starts at -1, outside the range 0 to 1, so a probe that was
    // never updated cannot look like one updated with 0.
    float lastT = -1;

private:
    Note m_note;
    std::string m_name;
    // Owns the inner action, which arrives autoreleased and would otherwise be freed while the
    // probe still forwards calls to it.
    RefPtr<FiniteTimeAction> m_inner;
    bool m_started = false;
};

// Tells the test when it is freed.
class Tracked : public Node {
public:
    static Tracked* create(bool* destroyed) { return Construct::create<Tracked>(destroyed); }

protected:
    friend struct engine::Construct;
    explicit Tracked(bool* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { *m_destroyed = true; }

private:
    // Written by the destructor, so the flag must outlive the node. The tests use a local variable
    // and let the node be freed during a step, before the test body ends.
    bool* m_destroyed;
};

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create();
        Director::instance().runWithScene(m_scene);
        // Goes to the Director directly, so m_frame stays 0: the scene has had its first step
        // before a test counts frames.
        Director::instance().step();
        m_node = Node::create();
        m_scene->addChild(m_node);
    }
    // The log functions hold a pointer to this fixture, and a probe may still write when it is
    // stopped. Ending the Director and then draining the pool gets rid of the actions while m_log
    // still exists.
    void TearDown() override {
        Director::instance().end();
        ReleasePool::drain();
    }

    // Frame 1 is the first step after runAction().
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Raised before the Director steps, so whatever happens during a frame is logged under
            // that frame's number. Notes made between two steps, as by runAction() or
            // stopAllActions(), carry the number of the last finished frame, or 0 before the
            // first.
            ++m_frame;
            Director::instance().step();
        }
    }
    void note(const std::string& what) {
        // Entries are joined by single spaces without a trailing one: "a" on frame 1 and "b" on
        // frame 5 give "a@1 b@5".
        m_log += (m_log.empty() ? "" : " ") + what + "@" + std::to_string(m_frame);
    }
    Note noter() {
        return [this](const std::string& what) { note(what); };
    }
    CallFunc* call(const std::string& name) {
        return CallFunc::create([this, name] { note(name); });
    }
    Probe* probe(const std::string& name, FiniteTimeAction* inner) {
        return Probe::create(noter(), name, inner);
    }
    // A fresh node in the scene, frame count and log reset.
    Node* freshNode() {
        // Removing the old node may free it, so m_node is replaced at once. The log is cleared
        // last, which also discards what the old node's probes note while being removed.
        m_node->removeFromParent();
        m_node = Node::create();
        m_scene->addChild(m_node);
        m_frame = 0;
        m_log.clear();
        return m_node;
    }

    Scene* m_scene = nullptr;
    Node* m_node = nullptr;
    int m_frame = 0;
    std::string m_log;
};

// On frame 14 of 15 a fifteenth of the fade is left: 255 / 15 = 17 for the fade out, and 255 - 17
// = 238 for the fade in. Since 0.3f is not an exact number, rounding in the summed time must not
// push the end to frame 16.
TEST_F(ActionsTest, FadeOfAThirdOfASecondEndsOnFrame15) {
    Node* other = Node::create();
    m_scene->addChild(other);
    other->setOpacity(0);
    m_node->runAction(FadeOut::create(0.3f));
    other->runAction(FadeIn::create(0.3f));

    step(14);
    EXPECT_EQ(m_node->opacity(), 17);
    EXPECT_EQ(other->opacity(), 238);
    EXPECT_EQ(m_node->numberOfRunningActions(), 1u);

    step();
    EXPECT_EQ(m_node->opacity(), 0);
    EXPECT_EQ(other->opacity(), 255);
    EXPECT_EQ(m_node->numberOfRunningActions(), 0u);
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
}

// Each action takes 0.2 s: half-way on frame 5, exactly at its goal and done on frame 10.
TEST_F(ActionsTest, IntervalActionsReachTheirGoalOnTheirLastFrame) {
    struct Case {
        const char* name;
        std::function<void(Node*)> setUp;
        // A function and not a finished action, because the table is built before the first case
        // steps. An autoreleased action stored here could be freed before its own case came up.
        std::function<Action*()> make;
        std::function<float(const Node*)> read;
        float halfWay;
        float end;
    };
    auto opacity = [](const Node* n) { return float(n->opacity()); };
    auto red = [](const Node* n) { return float(n->color().r); };
    auto x = [](const Node* n) { return n->positionX(); };
    auto y = [](const Node* n) { return n->positionY(); };
    auto scaleX = [](const Node* n) { return n->scaleX(); };
    auto scaleY = [](const Node* n) { return n->scaleY(); };
    auto rotation = [](const Node* n) { return n->rotation(); };
    // RotateTo takes the shorter way round: from 350 to 10 it turns by +20, counting from -10, so
    // half-way reads 0; from 0 to 270 it turns by -90, counting from 360, so half-way reads 315.
    // RotateBy does not wrap: 30 plus 720 passes 390 and ends at 750.
    const std::vector<Case> cases = {
        {"FadeTo from 255", nullptr, [] { return FadeTo::create(0.2f, 55); }, opacity, 155, 55},
        {"FadeIn from 55", [](Node* n) { n->setOpacity(55); }, [] { return FadeIn::create(0.2f); }, opacity,
         155, 255},
        {"FadeOut from 200", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(0.2f); },
         opacity, 100, 0},
        {"TintTo from white", nullptr, [] { return TintTo::create(0.2f, 55, 155, 255); }, red, 155, 55},
        {"MoveTo", [](Node* n) { n->setPosition(20, 0); },
         [] {
             return MoveTo::create(0.2f, {100, 40});
         },
         x, 60, 100},
        {"MoveTo y", [](Node* n) { n->setPosition(20, 0); },
         [] {
             return MoveTo::create(0.2f, {100, 40});
         },
         y, 20, 40},
        {"MoveBy", [](Node* n) { n->setPosition(20, 0); },
         [] {
             return MoveBy::create(0.2f, {-40, 0});
         },
         x, 0, -20},
        {"ScaleTo uniform", nullptr, [] { return ScaleTo::create(0.2f, 3); }, scaleX, 2, 3},
        {"ScaleTo per axis", nullptr, [] { return ScaleTo::create(0.2f, 2, 5); }, scaleY, 3, 5},
        {"RotateTo across 0", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(0.2f, 10); },
         rotation, 0, 10},
        {"RotateTo the shorter way", nullptr, [] { return RotateTo::create(0.2f, 270); }, rotation, 315, 270},
        {"RotateBy whole turns", [](Node* n) { n->setRotation(30); },
         [] { return RotateBy::create(0.2f, 720); }, rotation, 390, 750},
        {"EaseExponentialOut ends exactly", nullptr,
         [] {
             // Half-way the curve gives 1 - 2^-5 = 0.96875. The bare formula would give 1 - 2^-10,
             // about 0.999, at the end, so reaching exactly 100 needs the last update to be
             // treated separately.
             return EaseExponentialOut::create(MoveBy::create(0.2f, {100, 0}));
         },
         x, 96.875f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = freshNode();
        if (c.setUp) {
            c.setUp(node);
        }
        node->runAction(c.make());
        step(5);
        // Interpolated values may carry float rounding, so this check has a tolerance. The goal on
        // frame 10 is compared exactly, which fails if an action merely comes close to it.
        EXPECT_NEAR(c.read(node), c.halfWay, 1e-3);
        step(4);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        step();
        EXPECT_EQ(c.read(node), c.end);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

TEST_F(ActionsTest, CompositionIsExactToTheFrame) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        std::string log; // what happened, at which frame; the remaining actions are stopped at maxFrames
        int doneFrame;   // 0: still running at maxFrames
        int maxFrames = 60;
    };
    // Time left over when one part ends goes to the next part in the same frame, which is why A-
    // and B+ share a frame. With a 0.07 s cycle, 3.5 frames long, the ends fall at 3.5, 7, 10.5,
    // 14 and 17.5 and fire on frames 4, 7, 11, 14 and 18. If each cycle began afresh on a whole
    // frame, they would fire every 4 frames.
    const std::vector<Case> cases = {
        {"an instant after a delay fires when the delay has passed",
         [&] { return Sequence::create(DelayTime::create(1.0f), call("a")); }, "a@50", 50},
        {"a sequence of instants completes in one step",
         [&] { return Sequence::create(call("a"), call("b"), call("c")); }, "a@1 b@1 c@1", 1},
        {"each sub-action of a repeated sequence starts and stops once per cycle",
         [&] {
             return Repeat::create(
                 Sequence::create(probe("A", FadeOut::create(0.1f)), probe("B", FadeIn::create(0.1f))), 3);
         },
         "A+@1 A-@5 B+@5 B-@10 A+@10 A-@15 B+@15 B-@20 A+@20 A-@25 B+@25 B-@30", 30},
        {"nested sequences",
         [&] {
             return Sequence::create(call("a"),
                                     Sequence::create(DelayTime::create(0.1f), call("b"),
                                                      Sequence::create(DelayTime::create(0.1f), call("c"))),
                                     call("d"));
         },
         "a@1 b@5 c@10 d@10", 10},
        {"a spawn ends each action at its own time",
         [&] {
             return Spawn::create(probe("A", DelayTime::create(0.1f)), probe("B", DelayTime::create(0.3f)),
                                  call("c"));
         },
         "A+@1 B+@1 c@1 A-@5 B-@15", 15},
        {"a repeated instant", [&] { return Repeat::create(call("a"), 3); }, "a@1 a@1 a@1", 1},
        {"a repeat inside a sequence",
         [&] {
             return Sequence::create(DelayTime::create(0.3f),
                                     Repeat::create(Sequence::create(DelayTime::create(0.1f), call("a")), 2),
                                     call("b"));
         },
         "a@20 a@25 b@25", 25},
        {"an eased sequence fires where the curve crosses",
         [&] {
             // The callback sits at 0.5 of the sequence and the curve is t squared. Frame 35 gives
             // 0.7² = 0.49, just short, and frame 36 gives 0.72² = 0.5184. The whole action still
             // takes its 50 frames.
             return EaseIn::create(
                 Sequence::create(DelayTime::create(0.5f), call("a"), DelayTime::create(0.5f)), 2);
         },
         "a@36", 50},
        {"repeat forever carries a cycle's overshoot into the next",
         [&] { return RepeatForever::create(Sequence::create(DelayTime::create(0.07f), call("a"))); },
         "a@4 a@7 a@11 a@14 a@18", 0, 20},
        {"repeat forever restarts its action each cycle and stops it once",
         [&] { return RepeatForever::create(probe("A", DelayTime::create(0.1f))); },
         "A+@1 A-@5 A+@5 A-@10 A+@10 A-@12", 0, 12},
        {"stopping a sequence stops only its running sub-action",
         [&] {
             return Sequence::create(probe("A", DelayTime::create(0.1f)),
                                     probe("B", DelayTime::create(0.1f)));
         },
         "A+@1 A-@5 B+@5 B-@7", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = freshNode();
        node->runAction(c.make());
        int done = 0;
        // Stops on the first frame that leaves no action running, so an action that ends early or
        // late shows as a wrong done frame even if its log matches.
        while (m_frame < c.maxFrames && !done) {
            step();
            if (node->numberOfRunningActions() == 0) {
                done = m_frame;
            }
        }
        // For the cases that run out of frames this writes the closing entry, such as "B-@7". A
        // finished action has already been let go, so nothing is added to its log.
        node->stopAllActions();
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(done, c.doneFrame);
    }
}

// Each cycle is 15 frames long but 0.3f is rounded. If the error of one cycle were carried on and
// grew, a call would sooner or later land a frame off within these 300 seconds.
TEST_F(ActionsTest, RepeatForeverKeepsItsRhythmOverManyCycles) {
    int calls = 0;
    m_node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] {
                                                                 ++calls;
                                                                 EXPECT_EQ(m_frame % 15, 0)
                                                                     << "cycle " << calls
                                                                     << " ended on frame " << m_frame;
                                                             }))));
    step(15 * 1000);
    EXPECT_EQ(calls, 1000);
}

TEST_F(ActionsTest, EasingCurves) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float t;
        float eased;
    };
    // The power curves are t^rate for in and t^(1/rate) for out, so 0.25 at rate 2 gives 0.5.
    // In-out joins two halves: 0.25 gives 0.5 * 0.5² = 0.125, and 0.75 mirrors it as 1 - 0.125 =
    // 0.875. Exponential in at 0.5 is 2^-5 = 0.03125.
    const std::vector<Case> cases = {
        {"in, rate 2", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.5f, 0.25f},
        {"in, rate 3", [](ActionInterval* a) { return EaseIn::create(a, 3); }, 0.5f, 0.125f},
        {"out, rate 2", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.25f, 0.5f},
        {"in-out, first half", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.25f, 0.125f},
        {"in-out, second half", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.75f, 0.875f},
        {"in-out, middle", [](ActionInterval* a) { return EaseInOut::create(a, 3); }, 0.5f, 0.5f},
        {"exponential out", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, 0.5f, 0.96875f},
        {"exponential in", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, 0.5f, 0.03125f},
        {"a rate that is not positive eases linearly",
         [](ActionInterval* a) { return EaseOut::create(a, 0); }, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* inner = probe("inner", DelayTime::create(1));
        ActionInterval* ease = c.wrap(inner);
        ASSERT_NE(ease, nullptr);
        EXPECT_EQ(ease->duration(), 1.0f);
        // The curve is driven by hand, without the Director, so progress can be set to exact
        // values. No frame passes, which is why both log entries carry frame 0.
        ease->startWithTarget(m_node);
        ease->update(c.t);
        EXPECT_FLOAT_EQ(inner->lastT, c.eased);
        // The ends are exact, so an eased action starts and lands where it would alone.
        ease->update(0);
        EXPECT_EQ(inner->lastT, 0.0f);
        ease->update(1);
        EXPECT_EQ(inner->lastT, 1.0f);
        ease->stop();
        // One start and one stop for three updates: the wrapper must pass each of them on to the
        // inner action exactly once.
        EXPECT_EQ(m_log, "inner+@0 inner-@0");
        m_log.clear();
    }
}

} // namespace

namespace {

TEST_F(ActionsTest, BlinkTogglesAndGivesBackTheVisibilityItFound) {
    // Two blinks in 0.3 s: hidden for the first quarter of each half, shown for the rest.
    m_node->runAction(Blink::create(0.3f, 2));
    std::string seen;
    for (int frame = 1; frame <= 15; ++frame) {
        step();
        seen += m_node->isVisible() ? 'V' : 'H';
    }
    // A blink lasts 7.5 frames and hides the node while less than half of it has passed. Frame 3
    // is at 3 / 7.5 = 0.4, hidden, and frame 4 at 0.53, shown. The second blink starts at 7.5, so
    // it hides frames 8 to 11.
    EXPECT_EQ(seen, "HHHVVVVHHHHVVVV");

    Node* hidden = freshNode();
    // A node that was hidden beforehand still appears during the blink, on frame 5 for instance,
    // but must be hidden again once it ends. The third node is stopped in a hidden phase and must
    // come back visible.
    hidden->setVisible(false);
    hidden->runAction(Blink::create(0.3f, 2));
    step(5);
    EXPECT_TRUE(hidden->isVisible());
    step(10);
    EXPECT_FALSE(hidden->isVisible());

    Node* stopped = freshNode();
    stopped->runAction(Blink::create(0.3f, 2));
    step(2);
    ASSERT_FALSE(stopped->isVisible());
    stopped->stopAllActions();
    EXPECT_TRUE(stopped->isVisible());
}

TEST_F(ActionsTest, RemoveSelfFreesTheTargetAtTheEndOfItsFrameAndEndsTheSequence) {
    bool destroyed = false;
    Tracked* node = Tracked::create(&destroyed);
    m_scene->addChild(node);
    node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                     CallFunc::create([&] { note(destroyed ? "after, freed" : "after"); })));
    step(4);
    EXPECT_EQ(node->parent(), m_scene);
    step();
    EXPECT_TRUE(destroyed);
    // What remains is the fixture's own m_node. The callback behind RemoveSelf must not run in
    // this frame or later, so the log stays empty.
    EXPECT_EQ(m_scene->childrenCount(), 1u);
    step(10);
    EXPECT_EQ(m_log, "");
}

TEST_F(ActionsTest, CallbacksMayRemoveTheirTargetReplaceTheSceneOrRunActions) {
    bool destroyed = false;
    Tracked* node = Tracked::create(&destroyed);
    m_scene->addChild(node);
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFuncN::create([&](Node* target) {
                                         target->removeFromParent();
                                         // Still valid in this frame: read it, change it, give it actions.
                                         note(destroyed ? "freed" : "alive");
                                         target->setOpacity(10);
                                         // The target has left the scene, so this fade never gets
                                         // a step. Removal also ends the sequence being run, so
                                         // the probe "late" is never started and "after" is never
                                         // logged.
                                         target->runAction(FadeOut::create(0.1f));
                                     }),
                                     probe("late", DelayTime::create(0.1f)), call("after")));
    step(5);
    EXPECT_TRUE(destroyed);
    step(10);
    EXPECT_EQ(m_log, "alive@5");

    // New actions on the target from a callback start stepping on the next frame.
    Node* mover = freshNode();
    mover->runAction(Sequence::create(DelayTime::create(0.1f), CallFuncN::create([](Node* target) {
                                          target->runAction(MoveBy::create(0.1f, {10, 0}));
                                      }),
                                      DelayTime::create(0.1f)));
    step(9);
    // The move is added on frame 5 and gets its first step on frame 6, so frame 9 is its fourth of
    // five: 10 * 4 / 5 = 8. Had it been stepped in the frame that added it, it would already be at
    // 10.
    EXPECT_NEAR(mover->positionX(), 8, 1e-4);
    step();
    EXPECT_EQ(mover->positionX(), 10);
    EXPECT_EQ(mover->numberOfRunningActions(), 0u);

    // Replacing the scene from a callback: the old scene's actions are dropped with it.
    Node* leaving = freshNode();
    leaving->runAction(
        Sequence::create(CallFunc::create([] { Director::instance().replaceScene(Scene::create()); }),
                         DelayTime::create(0.1f), call("after")));
    step(10);
    EXPECT_EQ(m_log, "");
}

TEST_F(ActionsTest, StopActionByTagStopsOnlyThatAction) {
    Action* move = m_node->runAction(probe("move", MoveBy::create(0.2f, {100, 0})));
    move->setTag(1);
    Action* turn = m_node->runAction(probe("turn", RotateBy::create(0.2f, 90)));
    turn->setTag(2);
    step(4);
    m_node->stopActionByTag(1);
    // A tag that no action carries is ignored. The stopped move keeps what it had done, 4 of 10
    // frames or 40 of 100, while the turn runs on to its full 90.
    m_node->stopActionByTag(99);
    EXPECT_EQ(m_node->getActionByTag(1), nullptr);
    EXPECT_EQ(m_node->getActionByTag(2), turn);
    step(6);
    EXPECT_NEAR(m_node->positionX(), 40, 1e-4);
    EXPECT_EQ(m_node->rotation(), 90);
    // An action given straight to a node starts inside runAction(), hence frame 0, unlike the
    // parts of a sequence, which start on its first step.
    EXPECT_EQ(m_log, "move+@0 turn+@0 move-@4 turn-@10");
}

TEST_F(ActionsTest, ActionsWaitWhileTheNodeIsNotRunningOrPaused) {
    // Held by a RefPtr because it has no parent to keep it alive during the ten steps. Time spent
    // outside the scene does not count: once added, the move still needs its full five frames.
    RefPtr<Node> loose = Node::create();
    loose->runAction(MoveBy::create(0.1f, {50, 0}));
    step(10);
    EXPECT_EQ(loose->positionX(), 0);
    m_scene->addChild(loose.get());
    step(4);
    EXPECT_NEAR(loose->positionX(), 40, 1e-4);
    step();
    EXPECT_EQ(loose->positionX(), 50);

    m_node->runAction(MoveBy::create(0.1f, {50, 0}));
    step(2);
    // Pausing freezes progress at 2 of 5 frames, x = 20. The ten frames that pass are not made up
    // for after resume(), so the move needs exactly three more.
    m_node->pause();
    step(10);
    EXPECT_NEAR(m_node->positionX(), 20, 1e-4);
    m_node->resume();
    step(2);
    EXPECT_NEAR(m_node->positionX(), 40, 1e-4);
    EXPECT_EQ(m_node->numberOfRunningActions(), 1u);
    step();
    EXPECT_EQ(m_node->positionX(), 50);
    EXPECT_EQ(m_node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, CloneIsFreshAndReverseUndoesMovesAndTurns) {
    MoveBy* move = MoveBy::create(0.1f, {30, -10});
    m_node->runAction(move);
    step(2);
    Node* other = Node::create();
    m_scene->addChild(other);
    // Cloned while the original is two frames in. The copy takes over the movement but no
    // progress, so after three more frames the original is done and the copy is at 30 * 3 / 5 =
    // 18.
    other->runAction(move->clone());
    step(3);
    EXPECT_EQ(m_node->position(), Vec2(30, -10));
    EXPECT_NEAR(other->positionX(), 18, 1e-4);
    step(2);
    EXPECT_EQ(other->position(), Vec2(30, -10));

    Node* node = freshNode();
    MoveBy* there = MoveBy::create(0.1f, {30, -10});
    RotateBy* turn = RotateBy::create(0.1f, 45);
    EXPECT_EQ(there->reverse()->delta(), Vec2(-30, 10));
    EXPECT_EQ(turn->reverse()->degrees(), -45);
    Sequence* forth = Sequence::create(there, turn);
    // Reversing a sequence reverses its parts and also their order, so the way back turns first
    // and moves second.
    Sequence* back = forth->reverse();
    ASSERT_NE(back, nullptr);
    node->runAction(Sequence::create(forth->clone(), back));
    step(10);
    EXPECT_EQ(node->position(), Vec2(30, -10));
    EXPECT_EQ(node->rotation(), 45);
    step(5); // the turn is undone first
    EXPECT_EQ(node->rotation(), 0);
    EXPECT_EQ(node->position(), Vec2(30, -10));
    step(5);
    EXPECT_NEAR(node->positionX(), 0, 1e-5);
    EXPECT_NEAR(node->positionY(), 0, 1e-5);

    // An action that names only its goal does not know where it will start, so it has no reverse.
    // One part without a reverse, here RemoveSelf, makes the whole sequence return null although
    // the move could be undone.
    EXPECT_EQ(MoveTo::create(0.1f, {1, 1})->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(MoveBy::create(0.1f, {1, 1}), RemoveSelf::create())->reverse(), nullptr);
}

// Each move adds its own change to the node's current position. If each wrote its start plus its
// progress, the longer one would wipe out the other's 50 in y on the following frames.
TEST_F(ActionsTest, SimultaneousMovesAdd) {
    m_node->runAction(MoveBy::create(0.2f, {100, 0}));
    m_node->runAction(MoveBy::create(0.1f, {0, 50}));
    step(10);
    EXPECT_NEAR(m_node->positionX(), 100, 1e-4);
    EXPECT_NEAR(m_node->positionY(), 50, 1e-4);
}

TEST_F(ActionsTest, BadParametersAreLoggedAndMadeSafe) {
    std::vector<std::string> errors;
    setLogSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) {
            errors.push_back(line);
        }
    });
    // Each of these six calls returns null and logs one error, and a single null part rejects the
    // whole sequence or spawn. A cycle of zero length is refused because repeating it forever
    // would never use up any time.
    EXPECT_EQ(Sequence::create(DelayTime::create(1), nullptr), nullptr);
    EXPECT_EQ(Spawn::create(nullptr, DelayTime::create(1)), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(DelayTime::create(0)), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(CallFunc::create(nullptr), nullptr);
    EXPECT_EQ(errors.size(), 6u);

    // A duration that is not a number would otherwise never end.
    m_node->runAction(FadeTo::create(std::nanf(""), 300));
    step();
    EXPECT_EQ(m_node->numberOfRunningActions(), 0u);
    EXPECT_EQ(m_node->opacity(), 255);
    m_node->runAction(TintTo::create(-1, -20, 0, 999));
    step();
    EXPECT_EQ(m_node->color(), (Color3B{0, 0, 255}));
    // Five more errors for five bad values: the NaN duration and 300, then -1, -20 and 999.
    // Opacity and colour are clamped to 0 to 255, and a bad duration ends the action in its first
    // step.
    EXPECT_EQ(errors.size(), 11u);
    // The sink refers to the local list, so it must be taken out before the list goes out of
    // scope.
    setLogSink({});

    m_node->runAction(Repeat::create(call("never"), 0));
    step();
    EXPECT_EQ(m_node->numberOfRunningActions(), 0u);
    EXPECT_EQ(m_log, "");
}

} // namespace
