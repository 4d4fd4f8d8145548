/*
 * Steps the director frame by frame and checks when scenes enter and leave, how a transition
 * delays that, and how pausing and a null scene are handled. RecordingScene writes its hooks into
 * a journal owned by the test, each with the frame number, so one comparison proves both order and
 * timing. A scene change is only requested by replaceScene and takes effect in the next step,
 * which is why the tests step before they look. The expected numbers count fifty frames to a
 * second.
 */
#include "engine/Director.h"

#include "Harness.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Records its lifecycle hooks with the frame on which they ran.
class RecordingScene : public Scene {
public:
    // The constructor is protected, so the creation helper needs this friendship to build the
    // scene.
    friend struct engine::Construct;
    static RecordingScene* create(std::string name, std::vector<std::string>& journal) {
        return createAndInit<RecordingScene>(std::move(name), journal);
    }
    // In each hook the base class runs first, so the note is written after Scene has done its own
    // work.
    void onEnter() override {
        Scene::onEnter();
        note("enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        note("entered");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        note("leaving");
    }
    void onExit() override {
        Scene::onExit();
        note("exit");
    }

protected:
    RecordingScene(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}
    void note(const char* what) {
        // The number is the count of frames finished before this one, so the first step is noted
        // as @0.
        m_journal.push_back(m_name + " " + what + " @" + std::to_string(Director::instance().totalFrames()));
    }
    std::string m_name;
    // Held by reference, so the journal must live longer than the scene.
    std::vector<std::string>& m_journal;
};

struct FrameSizeCase {
    Size frame;
    Size visible;
    Vec2 origin;
};

// The larger of the two ratios scales the design, and the overhang is cut evenly on both sides.
// For 1080 x 1920 they are 1.872 and 1.875; 1080 / 1.875 = 576 units are visible and the origin is
// (577 - 576) / 2 = 0.5. For 768 x 1024 the width decides: 1024 / 1.331 = 769.33, with (1024 -
// 769.33) / 2 = 127.33 cut below.
TEST(GLViewTest, FillAndCropPolicyGivesVisibleSizeAndOrigin) {
    const FrameSizeCase cases[] = {
        {{577, 1024}, {577, 1024}, {0, 0}},
        {{1080, 1920}, {576, 1024}, {0.5f, 0}},      // a little narrower than the design
        {{768, 1024}, {577, 769.33f}, {0, 127.33f}}, // 3:4 crops top and bottom
        {{640, 1136}, {576.90f, 1024}, {0.049f, 0}},
    };
    for (const auto& c : cases) {
        harness::Harness::Options options;
        options.framePixels = c.frame;
        harness::Harness h(options);
        Director& d = Director::instance();
        EXPECT_NEAR(d.visibleSize().width, c.visible.width, 0.01) << c.frame.width << "x" << c.frame.height;
        EXPECT_NEAR(d.visibleSize().height, c.visible.height, 0.01) << c.frame.width << "x" << c.frame.height;
        EXPECT_NEAR(d.visibleOrigin().x, c.origin.x, 0.01);
        EXPECT_NEAR(d.visibleOrigin().y, c.origin.y, 0.01);
        // The visible area's corners are the frame's corners.
        const Vec2 topLeft = d.openGLView()->frameToDesign({0, 0});
        EXPECT_NEAR(topLeft.x, c.origin.x, 0.01);
        // Frame y runs down and design y runs up, so the frame's (0, 0) is the top of the visible
        // area.
        EXPECT_NEAR(topLeft.y, c.origin.y + c.visible.height, 0.01);
    }
}

TEST(DirectorTest, ReplaceSceneRunsExitBeforeEnterOnTheNextStep) {
    std::vector<std::string> journal; // outlives the harness, whose end still reaches the scenes
    harness::Harness h;
    Director& d = Director::instance();
    d.runWithScene(RecordingScene::create("A", journal));
    h.stepFrames(1);
    d.replaceScene(RecordingScene::create("B", journal));
    // The two entries are A's own enter and entered from the first step.
    EXPECT_EQ(journal.size(), 2u) << "nothing changes until the next frame";
    h.stepFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter @0", "A entered @0", "A leaving @1", "A exit @1",
                                                 "B enter @1", "B entered @1"}));
}

TEST(DirectorTest, TransitionKeepsBothScenesAliveAndFinishesTheIncomingEntryAtItsEnd) {
    std::vector<std::string> journal; // outlives the harness, whose end still reaches the scenes
    harness::Harness h;
    Director& d = Director::instance();
    d.runWithScene(RecordingScene::create("A", journal));
    h.stepFrames(1);
    // This reference keeps A alive after the director has let it go, so it can still be asked
    // below whether it runs.
    RefPtr<Scene> a = d.runningScene();
    RecordingScene* b = RecordingScene::create("B", journal);
    d.replaceScene(TransitionScene::create(TransitionStyle::FadeThroughBlack, 1.0f, b));
    journal.clear();
    h.stepFrames(1);
    // A has only begun to leave and B is not yet fully entered; the other two hooks wait for the
    // end of the transition.
    EXPECT_EQ(journal, (std::vector<std::string>{"A leaving @1", "B enter @1"}));
    EXPECT_TRUE(d.isInTransition());
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    // The running scene is now the transition itself, so the incoming scene has to be asked for
    // separately.
    EXPECT_EQ(d.currentContentScene(), b);
    EXPECT_FALSE(d.eventDispatcher().isEnabled()) << "input is blocked during a transition";

    journal.clear();
    // With the step above, fifty frames of the one-second transition have now passed, numbers 1 to
    // 50. The next, 51, ends it.
    h.stepFrames(49);
    EXPECT_TRUE(journal.empty());
    h.stepFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A exit @51", "B entered @51"}));
    EXPECT_EQ(d.runningScene(), b);
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(d.eventDispatcher().isEnabled());
}

TEST(DirectorTest, ReplacingDuringATransitionCompletesItFirst) {
    std::vector<std::string> journal; // outlives the harness, whose end still reaches the scenes
    harness::Harness h;
    Director& d = Director::instance();
    d.runWithScene(RecordingScene::create("A", journal));
    h.stepFrames(1);
    d.replaceScene(
        TransitionScene::create(TransitionStyle::TilesFadeUp, 2.0f, RecordingScene::create("B", journal)));
    h.stepFrames(10);
    journal.clear();
    d.replaceScene(RecordingScene::create("C", journal));
    h.stepFrames(1);
    // The two-second transition is cut short after ten frames. B still gets its full set of hooks
    // in order, all in frame 11, before C enters.
    EXPECT_EQ(journal, (std::vector<std::string>{"A exit @11", "B entered @11", "B leaving @11", "B exit @11",
                                                 "C enter @11", "C entered @11"}));
    EXPECT_TRUE(d.eventDispatcher().isEnabled());
}

TEST(DirectorTest, PausedDirectorHoldsTimeAndStoppedAnimationRunsNoFrames) {
    harness::Harness h;
    Director& d = Director::instance();
    Scene* scene = Scene::create();
    d.runWithScene(scene);
    h.stepFrames(1);
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "tick");
    d.pause();
    h.stepFrames(3);
    EXPECT_EQ(ticks, 0);
    d.resume();
    // Three ticks for three steps: the paused frames are not made up for.
    h.stepFrames(3);
    EXPECT_EQ(ticks, 3);
    const uint64_t frames = d.totalFrames();
    d.stopAnimation();
    // Unlike a pause, a stopped animation does not even count frames.
    h.stepFrames(3);
    EXPECT_EQ(d.totalFrames(), frames);
    d.startAnimation();
    h.stepFrames(1);
    EXPECT_EQ(ticks, 4);
}

TEST(DirectorTest, NullSceneIsReportedAndTheRunningSceneStays) {
    harness::Harness h;
    Director& d = Director::instance();
    Scene* scene = Scene::create();
    d.runWithScene(scene);
    h.stepFrames(1);
    d.replaceScene(nullptr);
    // A replacement would only show after a step, so checking without one would prove nothing.
    h.stepFrames(1);
    EXPECT_EQ(d.runningScene(), scene);
    EXPECT_TRUE(h.logged("null scene"));
}

} // namespace
