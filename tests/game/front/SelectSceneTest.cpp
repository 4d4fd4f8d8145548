/*
 * Drives the chapter select through a test harness and checks what a player would see and what the
 * game remembers. A test usually writes a progress into the store, runs the scene, sends touches,
 * scroll steps or the back key, then reads list position, plate pictures, sounds, message boxes
 * and running scene. The saved progress has to be in place before the scene runs, because the
 * plates and tutorial buttons are checked against it. Scroll offset, replay mode and current
 * chapter live in the shared DataManager, so they pass from one scene to the next and several
 * tests preset them. Nothing here is built unless SORAHAMI_ASSET_DIR is defined.
 */
#include "front/SelectScene.h"

#include "FrontSceneSupport.h"
#include "app/Notifications.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "front/TitleScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

#ifdef SORAHAMI_ASSET_DIR

namespace {

using front::layerOf;

// The tables below fill this by position, so reordering the members changes their meaning without
// a compile error. Members left out keep the defaults: {} is a fresh game, {5, false, false} has
// seen no tutorial.
struct Progress {
    int storyChapter = 0;
    bool meisoStart = false;
    bool gameClear = false;
    bool tutorials[3] = {false, false, false};
};

// A fresh game's defaults and run-time fields, then the progress.
void saveProgress(harness::Harness& h, const Progress& p) {
    // The defaults go in first; writing them after the progress would put a fresh game's values
    // back over it.
    DataManager::sharedDataManager()->firstPlayProcess();
    Store& store = h.store();
    store.setInt("StoryChapter", p.storyChapter);
    store.setBool("MeisoStart", p.meisoStart);
    store.setBool("GameClear", p.gameClear);
    // The index into tutorials is also the offset from TutorialButtonTag: entry 0 belongs to the
    // first button, entry 2 to the third.
    store.setBool("FirstChoice", p.tutorials[0]);
    store.setBool("Torisetu1", p.tutorials[1]);
    store.setBool("Torisetu2", p.tutorials[2]);
    store.flush();
}

// Runs the chapter select straight away (no entry transition), at the corrections of the frame.
SelectScene* runSelect(harness::Harness& h, engine::Size frame = {640, 1136}) {
    // Set before the scene is created, so the layout is built with them. A test on another phone
    // shape has to pass the same frame here as in its harness options, or the default 640 x 1136
    // corrections apply.
    front::applyCorrections(frame);
    Scene* scene = SelectScene::createScene();
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a pointer.
    EXPECT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
    // One frame lets the director take the scene up, so that layerOf can find its layer.
    h.stepFrames(1);
    return layerOf<SelectScene>(h);
}

// The plates are children of this node, so moving it scrolls them together, and its y position is
// the scroll offset.
Node* listOf(const SelectScene* select) {
    return select->getChildByTag(SelectScene::ListTag);
}

// Plate tags run on from PlateTag by chapter index. A missing plate, or a node of another type,
// gives null; the list itself must exist.
Sprite* plateOf(const SelectScene* select, int index) {
    return dynamic_cast<Sprite*>(listOf(select)->getChildByTag(SelectScene::PlateTag + index));
}

std::string labelText(const Node* parent, int tag) {
    const auto* label = dynamic_cast<const Label*>(parent->getChildByTag(tag));
    return label ? label->string() : "<none>";
}

// 0 with the list at its top, growing as it moves up towards the later chapters.
float listY(const SelectScene* select) {
    return listOf(select)->positionY();
}

// A point beside the plates, where a touch scrolls the list.
constexpr float BesideX = 0.04f;

// Press beside the plates, move to b2 over the frames (one move a frame), release.
void dragList(harness::Harness& h, float b1, float b2, int frames) {
    h.touchDown(BesideX, b1);
    // Touch positions are fractions of the screen, with larger values higher up. The last move
    // lands on b2, so the release adds no distance: 0.2 to 0.5 over 30 frames goes up 0.01 a
    // frame. The frame count also decides what follows the release: up to 19 frames is a flick and
    // the list glides on, while 25 or 30 leaves it at the release point.
    for (int frame = 1; frame <= frames; ++frame) {
        h.stepFrames(1);
        h.touchMove(BesideX, b1 + (b2 - b1) * static_cast<float>(frame) / static_cast<float>(frames));
    }
    h.touchUp(BesideX, b2);
}

// Turns a distance in design units into the fraction the touch calls take: on a visible height of
// 1136, 3 units are about 0.0026. The height comes from the director, so a harness must already be
// set up.
float heightFraction(float designUnits) {
    return designUnits / Director::instance().visibleSize().height;
}

// The open member is the number of unlocked plates and therefore also the index of the first
// locked one; 12 means that none is locked.
struct LockCase {
    const char* name;
    Progress progress;
    int open;
};

// A saved chapter n opens plates 0 to n - 1, and a meditation already begun opens one more:
// chapter 3 gives 3 plates, or 4 with the meditation. Clearing the game puts the chapter back to
// 0, so that flag has to win over the number and open all 12.
TEST(SelectSceneTest, PlatesOpenUpToTheChapterReached) {
    const LockCase cases[] = {
        {"fresh game", {0, false, false}, 0},
        {"chapter 3 before its meditation", {3, false, false}, 3},
        {"chapter 3 with its meditation begun", {3, true, false}, 4},
        {"the epilogue reached", {11, false, false}, 11},
        {"game cleared (progress back at the prologue)", {0, false, true}, 12},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is checked by itself first, then through the scene, so a failure shows whether
        // the counting or the reading of the saved values went wrong.
        EXPECT_EQ(SelectScene::clearChapterFor(c.progress.storyChapter, c.progress.meisoStart,
                                               c.progress.gameClear),
                  c.open);
        harness::Harness h(largeAssetOptions());
        saveProgress(h, c.progress);
        SelectScene* select = runSelect(h);
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->clearChapter(), c.open);
        for (int i = 0; i < SelectScene::ChapterCount; ++i) {
            Sprite* plate = plateOf(select, i);
            ASSERT_NE(plate, nullptr) << i;
            // With 4 open, plates 0 to 3 are bright and plate 4 is the first dark one.
            const bool open = i < c.open;
            // The file name is searched for because the path also holds the asset folder.
            // "select_plate.png" does not occur inside "select_plate_black.png", so neither
            // picture can pass for the other.
            EXPECT_NE(plate->texture()->path().find(open ? "select_plate.png" : "select_plate_black.png"),
                      std::string::npos)
                << i;
            // Index 0 is the prologue and 11 the epilogue; the ten between them show their own
            // index as the chapter number.
            const std::string title = i == 0    ? "プロローグ"
                                      : i == 11 ? "エピローグ"
                                                : "第 " + std::to_string(i) + " 話";
            EXPECT_EQ(labelText(plate, SelectScene::PlateTitleTag + i), title);
            if (!open) {
                EXPECT_EQ(labelText(plate, SelectScene::PlateSubtitleTag + i), "？？？？") << i;
            }
        }
        // The tag without an offset is plate 0's subtitle. A fresh game is left out, since there
        // even the prologue hides its subtitle.
        if (c.open > 0) {
            EXPECT_EQ(labelText(plateOf(select, 0), SelectScene::PlateSubtitleTag), "魅惑の女性とロクサ老師");
        }
        // With all 12 open, c.open would point past the last plate.
        if (c.open < SelectScene::ChapterCount) {
            // The first locked plate refuses, and nothing starts.
            h.audio().clearCalls();
            // Called directly instead of tapped, so the check does not depend on where the plate
            // stands in the list.
            select->callbackSelectMenu(c.open);
            EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_buzzer.mp3"});
            // Fatal, because the next lines index the first message.
            ASSERT_EQ(h.messageBox().shown().size(), 1u);
            EXPECT_EQ(h.messageBox().shown()[0].text, "この物語はまだ見ることができません");
            EXPECT_EQ(h.messageBox().shown()[0].title, "");
            // A frame is given for a scene change to begin, so that a wrongly started one would be
            // seen.
            h.stepFrames(1);
            EXPECT_FALSE(Director::instance().isInTransition());
        }
    }
}

TEST(SelectSceneTest, SavedChapterOutsideTheStoryIsReportedAndOpensNoMoreThanTheStory) {
    harness::Harness h(largeAssetOptions());
    // By the plain rule 57 with the meditation begun would open 58 plates; the count has to stop
    // at the 12 that exist, and the log has to name the value as it was saved.
    saveProgress(h, {57, true, false});
    SelectScene* select = runSelect(h);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->clearChapter(), 12);
    EXPECT_TRUE(h.logged("StoryChapter 57"));
}

TEST(SelectSceneTest, TappingAnOpenPlateReplaysItsChapter) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {5, false, false});
    SelectScene* select = runSelect(h);
    DataManager* data = DataManager::sharedDataManager();
    // Both fields start with the wrong values, so the checks after the tap pass only if the tap
    // itself turned replay on and put the page back to 0.
    data->m_ReplayMode = false;
    data->m_ReplayPage = 7;
    h.audio().playMusic("bgm_title.mp3", Loop::Forever);
    h.audio().clearCalls();

    front::tapNode(h, plateOf(select, 2));
    EXPECT_TRUE(data->m_ReplayMode);
    EXPECT_EQ(data->m_ReplayPage, 0);
    EXPECT_EQ(data->m_CurrentChapter, 2);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
    // While the change runs, the running scene is the transition; the story layer is looked for
    // only after it has ended.
    auto* transition = dynamic_cast<TransitionScene*>(Director::instance().runningScene());
    ASSERT_NE(transition, nullptr);
    EXPECT_FLOAT_EQ(transition->duration(), 0.8f);
    // One second outlasts the 0.8 second transition.
    h.advanceSeconds(1.0);
    EXPECT_NE(layerOf<AdvScene>(h), nullptr);
    EXPECT_TRUE(h.messageBox().shown().empty());
}

// A touch that begins on a plate belongs to the plate until it is released: the list must not
// follow it, and the chapter opens only if the finger comes back to that plate. Both endings make
// the same journey first and differ in the release point alone.
TEST(SelectSceneTest, DragThatBeginsOnAPlateDoesNotScrollAndOpensOnlyWhereItBegan) {
    for (bool backOnThePlate : {true, false}) {
        SCOPED_TRACE(backOnThePlate ? "released on the plate" : "released beside it");
        harness::Harness h(largeAssetOptions());
        saveProgress(h, {5, false, false});
        SelectScene* select = runSelect(h);
        // Plate 1 is the one pressed, so 0 afterwards means that nothing was opened.
        DataManager::sharedDataManager()->m_CurrentChapter = 0;
        Sprite* plate = plateOf(select, 1);
        const Vec2 start = front::fractionOf(front::centreOf(plate));

        h.touchDown(start.x, start.y);
        EXPECT_EQ(plate->color(), (Color3B{150, 150, 150})) << "greyed while held";
        // The finger travels a fifth of the screen height, 0.02 a frame, and the list is checked
        // after each move so that even a passing shift would show.
        for (int frame = 1; frame <= 10; ++frame) {
            h.stepFrames(1);
            h.touchMove(start.x, start.y + 0.02f * static_cast<float>(frame));
            EXPECT_FLOAT_EQ(listY(select), 0.0f) << frame;
        }
        const float endY = backOnThePlate ? start.y : start.y + 0.2f;
        h.touchMove(start.x, endY);
        h.touchUp(start.x, endY);
        // The grey goes on either release, also when the chapter is not opened.
        EXPECT_EQ(plate->color(), Color3B::white());
        EXPECT_FLOAT_EQ(select->scrollSpeed(), 0.0f);
        h.stepFrames(1);
        EXPECT_EQ(Director::instance().isInTransition(), backOnThePlate);
        EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, backOnThePlate ? 1 : 0);
        // Two more frames would show a glide left over from the drag, even though the release
        // speed read 0.
        h.stepFrames(2);
        EXPECT_FLOAT_EQ(listY(select), 0.0f);
    }
}

TEST(SelectSceneTest, QuickFlickGlidesAtItsSpeedAndDecaysUntilTwoPointsAFrame) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {});
    SelectScene* select = runSelect(h);
    DataManager* data = DataManager::sharedDataManager();
    const float b = 0.4f;
    // 30 points upwards over 10 frames.
    h.touchDown(BesideX, b);
    // 3 units a frame for 10 frames, well inside the 19 that still count as a flick.
    for (int frame = 1; frame <= 10; ++frame) {
        h.stepFrames(1);
        h.touchMove(BesideX, b + heightFraction(3.0f * static_cast<float>(frame)));
    }
    EXPECT_NEAR(listY(select), 30.0f, 1e-3);
    h.touchUp(BesideX, b + heightFraction(30.0f));
    // This drag of 30 units has to leave the list gliding at 4.8 units a frame.
    EXPECT_NEAR(select->scrollSpeed(), 30.0f * 4.8f / 30.0f, 1e-4);
    EXPECT_NEAR(data->m_SelectScroll, 30.0f, 1e-3);

    float expectedSpeed = 4.8f;
    float expectedY = 30.0f;
    int glideFrames = 0;
    // Repeats the expected glide step by step. The speed shrinks first and the list then moves by
    // the new speed, so the first frame adds 4.32 and not 4.8. The limit is tested on the speed of
    // the frame before: after eight frames it is about 2.07, so a ninth still runs at about 1.86
    // and is the last. The list comes to rest near 56.46.
    while (std::fabs(expectedSpeed) > 2.0f) {
        expectedSpeed *= 0.9f;
        expectedY += expectedSpeed;
        h.stepFrames(1);
        ++glideFrames;
        EXPECT_NEAR(select->scrollSpeed(), expectedSpeed, 1e-4) << glideFrames;
        EXPECT_NEAR(listY(select), expectedY, 1e-3) << glideFrames;
    }
    EXPECT_EQ(glideFrames, 9) << "4.8 x 0.9^8 is just above 2";
    // Five further frames must add nothing; without the cut-off at 2 the list would creep on.
    h.stepFrames(5);
    EXPECT_NEAR(listY(select), expectedY, 1e-3) << "the glide has died out";
    EXPECT_NEAR(data->m_SelectScroll, expectedY, 1e-3) << "the offset remembered is where the glide stopped";

    // Opened again, the list is where it came to rest, not back at the release point.
    SelectScene* again = runSelect(h);
    EXPECT_NEAR(listY(again), expectedY, 1e-3);
}

TEST(SelectSceneTest, TouchHeldLongerThanNineteenFramesGivesNoInertia) {
    // 19 and 20 stand on either side of the limit, and 40 is well past it.
    for (int heldFrames : {19, 20, 40}) {
        SCOPED_TRACE(heldFrames);
        harness::Harness h(largeAssetOptions());
        saveProgress(h, {});
        SelectScene* select = runSelect(h);
        h.touchDown(BesideX, 0.4f);
        for (int frame = 1; frame <= heldFrames; ++frame) {
            h.stepFrames(1);
            // The finger stops after frame 5, at 100 units, and is then held still. The distance
            // is thus the same in the three cases and only the holding time can make the
            // difference.
            h.touchMove(BesideX, 0.4f + heightFraction(std::min(frame, 5) * 20.0f));
        }
        h.touchUp(BesideX, 0.4f + heightFraction(100.0f));
        const float released = listY(select);
        EXPECT_NEAR(released, 100.0f, 1e-3);
        h.stepFrames(10);
        if (heldFrames <= 19) {
            // A loose bound: it asks for a clear glide and leaves the exact decay to the flick
            // test above.
            EXPECT_GT(listY(select), released + 10.0f) << "a flick";
        } else {
            EXPECT_FLOAT_EQ(select->scrollSpeed(), 0.0f);
            EXPECT_FLOAT_EQ(listY(select), released);
        }
    }
}

// Distances are in screen heights and are multiplied by the visible height where they are used, so
// the table does not depend on the design size.
struct LimitCase {
    const char* name;
    float startScroll; // in screen heights
    float dragHeights; // the drag, in screen heights (positive: upwards)
    int frames;
    float endScroll; // where the list comes to rest, in screen heights
};

TEST(SelectSceneTest, ListStaysBetweenItsLimitsWhenDraggedAndFlicked) {
    // The first case is held for 30 frames and so tests the limit on the drag alone; the others
    // are flicks. In "flicked far up" the drag covers 0.9 and the glide must bring the remaining
    // 0.55. "Flicked up from near the end" would reach 1.7 by its drag alone and has to stop at
    // 1.45.
    const LimitCase cases[] = {
        {"dragged down from the top", 0.0f, -0.5f, 30, 0.0f},
        {"flicked down from near the top", 0.05f, -0.3f, 5, 0.0f},
        {"flicked far up", 0.0f, 0.9f, 8, 1.45f},
        {"flicked up from near the end", 1.4f, 0.3f, 4, 1.45f},
        {"flicked up from the end", 1.45f, 0.5f, 3, 1.45f},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        saveProgress(h, {});
        // Has to be set before the scene runs, because the list takes its opening position from
        // it.
        DataManager::sharedDataManager()->m_SelectScroll =
            c.startScroll * Director::instance().visibleSize().height;
        SelectScene* select = runSelect(h);
        const float h1 = Director::instance().visibleSize().height;
        EXPECT_FLOAT_EQ(select->scrollMax(), 1.45f * h1);
        EXPECT_FLOAT_EQ(select->scrollMin(), 0.0f);
        // The extremes are followed frame by frame: a list that overshoots and then springs back
        // would pass a check of its resting place alone.
        float lowest = listY(select);
        float highest = listY(select);
        // An upward drag starts low and a downward one high, which keeps the finger on the screen:
        // the longest, 0.9 upwards, runs from 0.1 to 1.0.
        const float from = c.dragHeights > 0 ? 0.1f : 0.9f;
        h.touchDown(BesideX, from);
        for (int frame = 1; frame <= c.frames; ++frame) {
            h.stepFrames(1);
            h.touchMove(BesideX,
                        from + c.dragHeights * static_cast<float>(frame) / static_cast<float>(c.frames));
            lowest = std::min(lowest, listY(select));
            highest = std::max(highest, listY(select));
        }
        h.touchUp(BesideX, from + c.dragHeights);
        // Sixty frames let the glide die out; at 0.9 a frame the speed falls to about 0.0018 of
        // its start.
        for (int frame = 0; frame < 60; ++frame) {
            h.stepFrames(1);
            lowest = std::min(lowest, listY(select));
            highest = std::max(highest, listY(select));
        }
        EXPECT_GE(lowest, 0.0f);
        EXPECT_LE(highest, 1.45f * h1);
        EXPECT_FLOAT_EQ(listY(select), c.endScroll * h1);
        // The remembered offset is checked as well as the list, since the next opening starts from
        // it.
        EXPECT_GE(DataManager::sharedDataManager()->m_SelectScroll, 0.0f);
        EXPECT_LE(DataManager::sharedDataManager()->m_SelectScroll, 1.45f * h1);
    }
}

TEST(SelectSceneTest, ScrollBarShowsWhileTouchingAndFollowsTheList) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {});
    SelectScene* select = runSelect(h);
    Node* bar = select->getChildByTag(SelectScene::ScrollBarTag);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->opacity(), 0);
    const float h1 = Director::instance().visibleSize().height;
    // The bar's place with the list at its top. The bar goes down as the list goes up, so the
    // distance below is barTop minus the current position.
    const float barTop = bar->positionY();

    h.touchDown(BesideX, 0.2f);
    h.advanceSeconds(0.2);
    EXPECT_EQ(bar->opacity(), 230);
    h.touchMove(BesideX, 0.7f);
    h.stepFrames(1);
    // Half the screen height over the whole range: 0.5 h of list moves the bar 0.5 h x 0.5 / 1.45.
    EXPECT_NEAR(barTop - bar->positionY(), 0.5f * h1 * 0.5f / 1.45f, 1e-2);
    // Held well past 19 frames, so the release starts no glide and the fade is watched with the
    // list at rest.
    h.stepFrames(30);
    h.touchUp(BesideX, 0.7f);
    h.advanceSeconds(0.5);
    EXPECT_EQ(bar->opacity(), 230) << "held for half a second";
    // By 1.6 seconds after the release the bar has to be gone again.
    h.advanceSeconds(1.1);
    EXPECT_EQ(bar->opacity(), 0);
}

TEST(SelectSceneTest, ScrollOffsetIsRememberedWhenTheSelectIsOpenedAgain) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {});
    runSelect(h);
    // Over 30 frames there is no glide, so the offset is the drag itself, 0.3 of the height.
    dragList(h, 0.2f, 0.5f, 30);
    const float remembered = DataManager::sharedDataManager()->m_SelectScroll;
    EXPECT_NEAR(remembered, 0.3f * Director::instance().visibleSize().height, 1e-2);

    SelectScene* again = runSelect(h);
    EXPECT_FLOAT_EQ(listY(again), remembered);
}

// The frames and the band drawn over the list hide the plates below them: a tap there opens nothing,
// while the part of the list between them takes taps as before.
TEST(SelectSceneTest, PlatesHiddenUnderTheFramesTakeNoTap) {
    for (const Size frame : front::PhoneShapes) {
        SCOPED_TRACE(front::shapeName(frame));
        harness::Harness h(front::shapeOptions(frame));
        // A cleared game opens every plate, so a tap that does nothing can only be due to the
        // frame above the plate and not to a lock.
        saveProgress(h, {0, false, true});
        for (const bool atTheEnd : {true, false}) {
            SCOPED_TRACE(atTheEnd ? "scrolled to the end" : "at the top");
            DataManager* data = DataManager::sharedDataManager();
            data->m_SelectScroll = atTheEnd ? 1.45f * Director::instance().visibleSize().height : 0.0f;
            SelectScene* select = runSelect(h, frame);
            // At the end of the list the earlier plates have moved up under the top band; at its
            // top the later ones lie under the lower frame.
            const Node* cover =
                select->getChildByTag(atTheEnd ? SelectScene::BgTopTag : SelectScene::BgUnderTag);
            ASSERT_NE(cover, nullptr);
            const Rect covered = front::worldRect(cover);
            int hidden = -1;
            int shown = -1;
            for (int i = 0; i < SelectScene::ChapterCount; ++i) {
                const Vec2 centre = front::centreOf(plateOf(select, i));
                // The cover is tested before the window, so a centre inside both counts as hidden.
                // The loop goes on after a match and keeps the last plate of either kind.
                if (covered.contains(centre)) {
                    hidden = i;
                } else if (front::worldRect(select->getChildByTag(SelectScene::BgMiddleTag))
                               .contains(centre)) {
                    shown = i;
                }
            }
            ASSERT_GE(hidden, 0) << "a plate lies under the frame";
            ASSERT_GE(shown, 0) << "a plate lies in the window between the frames";

            // 99 is no chapter, so anything the tap writes here would show.
            data->m_CurrentChapter = 99;
            front::tapNode(h, plateOf(select, hidden));
            h.stepFrames(1);
            EXPECT_FALSE(Director::instance().isInTransition()) << "plate " << hidden << " is hidden";
            EXPECT_EQ(data->m_CurrentChapter, 99);
            EXPECT_EQ(plateOf(select, hidden)->color(), Color3B::white());

            // Same scene and same offset as the refused tap: only the plate's place on the screen
            // differs.
            front::tapNode(h, plateOf(select, shown));
            EXPECT_TRUE(Director::instance().isInTransition()) << "plate " << shown << " is in view";
            EXPECT_EQ(data->m_CurrentChapter, shown);
            // Lets the transition end before the next round starts another select on this harness.
            h.advanceSeconds(1.0);
        }
    }
}

// The back key closes an open tutorial page first, as in the story's menu and log; only then does
// it go back to the title.
TEST(SelectSceneTest, BackKeyClosesAnOpenTutorialPageBeforeLeaving) {
    harness::Harness h(largeAssetOptions());
    Progress progress;
    // A button opens its page only when that tutorial has been seen, so the second one is marked
    // here.
    progress.tutorials[1] = true;
    saveProgress(h, progress);
    SelectScene* select = runSelect(h);
    front::tapNode(h, h.findFrom(select, {SelectScene::TutorialMenuTag, SelectScene::TutorialButtonTag + 1}));
    ASSERT_NE(select->getChildByTag(SelectScene::OverlayTag), nullptr);
    h.audio().clearCalls();

    h.pressBack();
    h.stepFrames(1);
    EXPECT_EQ(select->getChildByTag(SelectScene::OverlayTag), nullptr);
    EXPECT_FALSE(Director::instance().isInTransition());
    EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_close_book.mp3"});
    // The flag must still be set: the first press closed the page and did not leave the select.
    EXPECT_TRUE(DataManager::sharedDataManager()->m_InSelectScene);

    h.pressBack();
    h.advanceSeconds(1.0);
    EXPECT_NE(layerOf<TitleScene>(h), nullptr);
}

// Every saved key with its value, for comparing whole stores.
std::vector<std::string> storeContents(const Store& store) {
    // The lists are compared whole, so a changed value, an added key and a missing key would each
    // be noticed, whichever key it is.
    std::vector<std::string> contents;
    for (const Store::Entry& e : store.entries()) {
        contents.push_back(e.key + "=" + store.describe(e.key));
    }
    return contents;
}

TEST(SelectSceneTest, ReplayedChapterChangesNoSavedKeyAndComesBackToTheSelect) {
    harness::Harness::Options options;
    // The story_flow test data is listed ahead of the shipped resources, which still supply the
    // pictures and sounds.
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    saveProgress(h, {4, true, false, {true, false, false}});
    // A story in progress with an answer already given, so the replay has values it could wrongly
    // overwrite.
    h.store().setInt("StoryPage", 6);
    h.store().setBool("ChoiceResult1", true);
    h.store().flush();
    SelectScene* select = runSelect(h);
    dragList(h, 0.2f, 0.25f, 25); // a little down the list, remembered for the way back
    const float scrolled = DataManager::sharedDataManager()->m_SelectScroll;
    ASSERT_GT(scrolled, 0.0f);
    // Taken after the select has opened, so the comparison covers just the replay and the way
    // back.
    const std::vector<std::string> before = storeContents(h.store());

    front::tapNode(h, plateOf(select, 1));
    h.advanceSeconds(1.0);
    ASSERT_NE(layerOf<AdvScene>(h), nullptr);
    // Read on, one tap every half second, until the chapter is over and the select is back.
    int taps = 0;
    // The 200 taps are an upper bound: a story that never comes back fails the check below instead
    // of looping for ever.
    for (; taps < 200 && !layerOf<SelectScene>(h); ++taps) {
        h.tap(0.5f, 0.92f);
        h.advanceSeconds(0.5);
    }
    SelectScene* again = layerOf<SelectScene>(h);
    ASSERT_NE(again, nullptr) << "after " << taps << " taps";
    // More than three taps shows that the chapter was really read and not closed at once.
    EXPECT_GT(taps, 3);
    EXPECT_EQ(storeContents(h.store()), before);
    EXPECT_TRUE(DataManager::sharedDataManager()->m_InSelectScene);
    EXPECT_EQ(DataManager::sharedDataManager()->m_ReplayPage, 0);
    // The select opened after the replay is a new one, so this position can only have come from
    // the remembered offset.
    EXPECT_FLOAT_EQ(listY(again), scrolled);
    h.advanceSeconds(2.5);
    EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3") << "the title music again once the select is in";
    EXPECT_TRUE(h.audio().isMusicPlaying());
}

// The wheel's and the keys' steps move the list within its limits, and not under a tutorial page.
TEST(SelectSceneTest, WheelAndKeysScrollTheListWithinItsLimits) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {3, true, false, {true, false, false}});
    SelectScene* select = runSelect(h);
    EventDispatcher& events = Director::instance().eventDispatcher();
    const Sprite* first = plateOf(select, 0);
    ASSERT_NE(first, nullptr);
    // Three lines move the list by one and a half times the drawn plate height, so one line is
    // half of it: a plate drawn 100 high gives 150 for the step and 50 a line.
    const float pitch = first->contentSize().height * first->scaleY() * 1.5f;
    ASSERT_TRUE(events.scroll(ScrollStep::Lines, 3));
    EXPECT_FLOAT_EQ(listY(select), pitch) << "three lines: one plate on";
    EXPECT_FLOAT_EQ(DataManager::sharedDataManager()->m_SelectScroll, pitch);
    // Far more lines than the list has, so the step must end at the limit and not beyond it.
    ASSERT_TRUE(events.scroll(ScrollStep::Lines, -100));
    EXPECT_FLOAT_EQ(listY(select), select->scrollMin());
    ASSERT_TRUE(events.scroll(ScrollStep::ToEnd));
    EXPECT_FLOAT_EQ(listY(select), select->scrollMax());
    // A page is half the visible height: one page back from the end leaves the list at 0.95
    // heights.
    ASSERT_TRUE(events.scroll(ScrollStep::Pages, -1));
    EXPECT_FLOAT_EQ(listY(select), select->scrollMax() - 0.5f * Director::instance().visibleSize().height);
    ASSERT_TRUE(events.scroll(ScrollStep::ToStart));
    EXPECT_FLOAT_EQ(listY(select), 0.0f);
    select->callbackTutorial(
        select->getChildByTag(SelectScene::TutorialMenuTag)->getChildByTag(SelectScene::TutorialButtonTag));
    h.stepFrames(1);
    ASSERT_NE(select->getChildByTag(SelectScene::OverlayTag), nullptr);
    EXPECT_TRUE(events.scroll(ScrollStep::Lines, 3)) << "the page takes the step";
    // The step counted as handled but left the list alone, because the open page received it.
    EXPECT_FLOAT_EQ(listY(select), 0.0f);
}

// The other answer's way in: chapter 1 was answered yes; its replay reads the no branch, asks
// nothing, grants nothing and writes nothing, and the plain replay still follows the saved answer.
TEST(SelectSceneTest, TheOtherAnswerReadsTheBranchNotTakenAndSavesNothing) {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    saveProgress(h, {4, true, false, {true, false, false}});
    h.store().setBool("ChoiceResult1", false);
    // A stock of feathers is saved so that a grant during the replay would change the snapshot.
    h.store().setInt("FeatherNum", 3);
    h.store().flush();
    // Both replays run on one harness, the other answer first. The plain one after it also shows
    // that the swapped answer did not stay behind.
    for (bool other : {true, false}) {
        SCOPED_TRACE(other ? "the other answer" : "the plain replay");
        SelectScene* select = runSelect(h);
        // Chapter 0 asks nothing; chapters 4 and later are not open.
        EXPECT_EQ(select->otherAnswerButton(0), nullptr);
        // Chapter 4 with its meditation begun opens plates 0 to 4, so 5 is the first locked one.
        EXPECT_EQ(select->otherAnswerButton(5), nullptr);
        Node* button = select->otherAnswerButton(1);
        ASSERT_NE(button, nullptr);
        const std::vector<std::string> before = storeContents(h.store());

        front::tapNode(h, other ? button : plateOf(select, 1));
        h.advanceSeconds(1.0);
        ASSERT_NE(layerOf<AdvScene>(h), nullptr);
        std::vector<int> pages;
        for (int taps = 0; taps < 200 && !layerOf<SelectScene>(h); ++taps) {
            // The page is looked at before each tap and noted when it differs from the last one
            // noted, so a page that takes several taps appears once. On each page noted, the text
            // layer must hold no choice.
            if (const AdvScene* story = layerOf<AdvScene>(h);
                story && (pages.empty() || pages.back() != story->pageNum())) {
                pages.push_back(story->pageNum());
                EXPECT_EQ(story->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagChoice),
                          nullptr);
            }
            h.tap(0.5f, 0.92f);
            h.advanceSeconds(0.5);
        }
        ASSERT_NE(layerOf<SelectScene>(h), nullptr);
        // Page 2 stands for one branch and page 4 for the other. With this saved answer the plain
        // replay passes page 2, the other answer passes page 4, and both end on page 7.
        const bool readYes = std::find(pages.begin(), pages.end(), 2) != pages.end();
        const bool readNo = std::find(pages.begin(), pages.end(), 4) != pages.end();
        EXPECT_EQ(readNo, other);
        EXPECT_EQ(readYes, !other);
        EXPECT_EQ(pages.back(), 7);
        EXPECT_EQ(storeContents(h.store()), before);
    }
}

// Reading a replayed chapter again from its beginning restarts the replay alone: the story's saved
// place (chapter 3, page 10 here) is the same afterwards, in memory and in the file.
TEST(SelectSceneTest, RestartingAReplayKeepsTheStorysSavedPlace) {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    saveProgress(h, {3, true, false});
    h.store().setInt("StoryPage", 10);
    h.store().flush();
    const std::vector<std::string> before = storeContents(h.store());
    SelectScene* select = runSelect(h);
    front::tapNode(h, plateOf(select, 0));
    h.advanceSeconds(1.0);
    // Six taps half a second apart take the replay off page 0; a restart from page 0 would prove
    // nothing.
    for (int taps = 0; taps < 6; ++taps) {
        h.tap(0.5f, 0.92f);
        h.advanceSeconds(0.5);
    }
    AdvScene* story = layerOf<AdvScene>(h);
    ASSERT_NE(story, nullptr);
    ASSERT_GT(story->pageNum(), 0) << "read on into the replay";
    // Waits until the page is ready to go on, so the back key is pressed in a known state. The
    // bound of 500 frames keeps a stuck page from hanging the test.
    for (int frame = 0; frame < 500 && !story->isNextReady(); ++frame) {
        h.stepFrames(1);
    }

    h.pressBack();
    h.stepFrames(1);
    Node* restart =
        h.findFrom(story, {AdvScene::TagOverlay, MenuLayer::StoryMenuTag, MenuLayer::RestartButtonTag});
    ASSERT_NE(restart, nullptr) << "the back key opens the story menu";
    front::tapNode(h, restart);
    h.advanceSeconds(1.0);
    AdvScene* restarted = layerOf<AdvScene>(h);
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, story);
    EXPECT_EQ(restarted->pageNum(), 0) << "the replay starts again at its title card";
    // The restarted chapter must still be a replay; otherwise reading on would count as the
    // player's own story.
    EXPECT_TRUE(DataManager::sharedDataManager()->m_ReplayMode);
    EXPECT_EQ(storeContents(h.store()), before);
    // The comparison above covers the store in memory; opening it again reads the file, so a wrong
    // place that had been written out would show here.
    h.reopenStore();
    EXPECT_EQ(h.store().getInt("StoryChapter"), 3);
    EXPECT_EQ(h.store().getInt("StoryPage"), 10);
}

// The story menu's way out of a replay leads back here too, not to the title.
TEST(SelectSceneTest, StoryMenuDuringAReplayReturnsToTheSelect) {
    harness::Harness h(largeAssetOptions());
    saveProgress(h, {2, false, false});
    SelectScene* select = runSelect(h);
    front::tapNode(h, plateOf(select, 0));
    h.advanceSeconds(1.0);
    ASSERT_NE(layerOf<AdvScene>(h), nullptr);
    // Posts the message itself in place of opening the menu and pressing its button, so this test
    // covers what follows the choice.
    NotificationCenter::instance().postNotification(Notification::SelectedMenu);
    EXPECT_TRUE(h.logged("物語選択に戻るを選択"));
    // Time for the whole way back, after which the select has to be the running scene.
    h.advanceSeconds(2.2);
    EXPECT_NE(layerOf<SelectScene>(h), nullptr);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 2);
}

// The kind, 0 to 2, picks both the saved flag and the button; seen is the value that flag gets.
struct TutorialButtonCase {
    int kind;
    bool seen;
};

TEST(SelectSceneTest, TutorialButtonsReopenOnlyThePagesAlreadySeen) {
    const TutorialButtonCase cases[] = {{0, true}, {1, true}, {2, true}, {0, false}, {1, false}, {2, false}};
    for (const TutorialButtonCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.seen ? " seen" : " not seen"));
        harness::Harness h(largeAssetOptions());
        Progress progress;
        // The other two flags stay false, so a button that looks at the wrong flag fails its
        // "seen" case.
        progress.tutorials[c.kind] = c.seen;
        saveProgress(h, progress);
        SelectScene* select = runSelect(h);
        EXPECT_TRUE(DataManager::sharedDataManager()->m_InSelectScene);
        auto* button = dynamic_cast<MenuItemSprite*>(
            h.findFrom(select, {SelectScene::TutorialMenuTag, SelectScene::TutorialButtonTag + c.kind}));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->normalImage()->texture()->path().find(c.seen ? "select_help_box.png"
                                                                       : "select_help_box_black.png"),
                  std::string::npos);
        EXPECT_EQ(button->selectedImage()->color(), (Color3B{210, 210, 210}));
        // Labels count from 1: kind 0 shows "1". An unseen tutorial shows the question mark
        // instead of its number.
        EXPECT_EQ(labelText(button, SelectScene::TutorialLabelTag),
                  c.seen ? std::to_string(c.kind + 1) : "？");
        h.audio().clearCalls();

        front::tapNode(h, button);
        auto* overlay = dynamic_cast<MenuLayer*>(select->getChildByTag(SelectScene::OverlayTag));
        if (!c.seen) {
            EXPECT_EQ(overlay, nullptr);
            EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_buzzer.mp3"});
            ASSERT_EQ(h.messageBox().shown().size(), 1u);
            EXPECT_EQ(h.messageBox().shown()[0].text, "まだそのチュートリアルは見ていません");
            // A refused button opens no page, so the checks below have nothing to look at.
            continue;
        }
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->localZOrder(), 1000);
        EXPECT_EQ(overlay->position(), (Vec2{0, 0}));
        Node* page = overlay->getChildByTag(MenuLayer::TutorialPictureTag);
        ASSERT_NE(page, nullptr);
        const Rect visible = front::visibleRect();
        // Measured from the bottom of the visible area, which need not be at 0.
        EXPECT_NEAR(page->positionY(), visible.minY() + 0.57f * visible.size.height, 1e-3);
        // The page takes the touches: a drag over it does not scroll the list.
        h.drag(BesideX, 0.2f, BesideX, 0.6f, 0.2);
        EXPECT_FLOAT_EQ(listY(select), 0.0f);
        EXPECT_TRUE(h.messageBox().shown().empty());
    }
}

TEST(SelectSceneTest, TitleBackAndTheBackKeyReturnToTheTitle) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "button");
        harness::Harness h(largeAssetOptions());
        saveProgress(h, {});
        SelectScene* select = runSelect(h);
        DataManager* data = DataManager::sharedDataManager();
        EXPECT_TRUE(data->m_InSelectScene);
        // The test starts the title music itself, so the last check can tell whether leaving the
        // select stopped it.
        h.audio().playMusic("bgm_title.mp3", Loop::Forever);
        h.audio().clearCalls();
        if (backKey) {
            h.pressBack();
        } else {
            Node* button =
                h.findFrom(select, {SelectScene::TitleBackMenuTag, SelectScene::TitleBackButtonTag});
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->anchorPoint(), (Vec2{0.0f, 0.5f}));
            front::tapNode(h, button);
        }
        // Checked before any time passes: the flag has to drop when leaving begins, not when the
        // transition ends.
        EXPECT_FALSE(data->m_InSelectScene);
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
        h.advanceSeconds(1.0);
        EXPECT_NE(layerOf<TitleScene>(h), nullptr);
        EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3") << "the title music goes on";
    }
}

TEST(SelectSceneTest, WithoutItsPicturesTheSelectReportsThemAndStillScrollsAndLeaves) {
    harness::Harness h; // no asset tree
    saveProgress(h, {3, false, false});
    SelectScene* select = runSelect(h);
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(h.logged("select_plate.png"));
    // Ten frames make this a flick, so the exact resting place is left open and the check asks
    // only that the list moved.
    dragList(h, 0.2f, 0.4f, 10);
    h.stepFrames(20);
    EXPECT_GT(listY(select), 0.0f);
    // Called directly, so the check does not depend on the size of a plate that has no picture.
    // Chapter 3 opens plates 0 to 2, so 1 may be started.
    select->callbackSelectMenu(1);
    h.advanceSeconds(1.0);
    EXPECT_NE(layerOf<AdvScene>(h), nullptr);
}

// A page opened from the select, raised to 0.57 of the height, stays whole inside the visible area.
TEST(SelectSceneTest, TutorialPagesFitTheVisibleAreaOnEveryShape) {
    for (const Size frame : front::PhoneShapes) {
        for (int kind = 0; kind < SelectScene::TutorialCount; ++kind) {
            SCOPED_TRACE(front::shapeName(frame) + " page " + std::to_string(kind));
            // The second argument is true just for the round that saves a frame.
            harness::Harness h(front::shapeOptions(frame, kind == 0));
            // All three tutorials are marked as seen, or their buttons would refuse.
            saveProgress(h, {0, false, false, {true, true, true}});
            SelectScene* select = runSelect(h, frame);
            front::tapNode(
                h, h.findFrom(select, {SelectScene::TutorialMenuTag, SelectScene::TutorialButtonTag + kind}));
            Node* overlay = select->getChildByTag(SelectScene::OverlayTag);
            ASSERT_NE(overlay, nullptr);
            Node* backdrop = overlay->getChildByTag(MenuLayer::TutorialBackdropTag);
            Node* page = overlay->getChildByTag(MenuLayer::TutorialPictureTag);
            ASSERT_NE(backdrop, nullptr);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(front::insideVisibleArea(front::worldRect(backdrop)));
            EXPECT_TRUE(front::insideVisibleArea(front::worldRect(page)));
            const Rect visible = front::visibleRect();
            EXPECT_NEAR(page->positionY(), visible.minY() + 0.57f * visible.size.height, 1e-3);
            if (kind == 0) {
                EXPECT_TRUE(h.saveFrame(front::kept("select_tutorial_" + front::shapeName(frame) + ".png")));
            }
        }
    }
}

// Each shape: the list at the top, scrolled part way and at its end. What never scrolls sits inside the
// visible area and clear of its neighbours; the plates fit its width, the first is whole at the top and
// the last whole above the lower frame at the end of the list.
TEST(SelectSceneTest, LayoutFitsTheVisibleAreaOnEveryShape) {
    for (const Size frame : front::PhoneShapes) {
        SCOPED_TRACE(front::shapeName(frame));
        harness::Harness h(front::shapeOptions(frame, true));
        // Seven plates open and five locked, two tutorials seen and one not, so the saved pictures
        // show both looks of plates and buttons.
        Progress progress{6, true, false, {true, true, false}};
        saveProgress(h, progress);
        DataManager::sharedDataManager()->m_SelectScroll = 0;
        SelectScene* select = runSelect(h, frame);
        ASSERT_NE(select, nullptr);
        Node* tutorialMenu = select->getChildByTag(SelectScene::TutorialMenuTag);
        // These stay in place while the list scrolls. The null check comes in the loop below,
        // before their rectangles are used.
        const Node* fixed[] = {
            select->getChildByTag(SelectScene::TutorialCaptionTag),
            tutorialMenu->getChildByTag(SelectScene::TutorialButtonTag),
            tutorialMenu->getChildByTag(SelectScene::TutorialButtonTag + 1),
            tutorialMenu->getChildByTag(SelectScene::TutorialButtonTag + 2),
            h.findFrom(select, {SelectScene::TitleBackMenuTag, SelectScene::TitleBackButtonTag}),
        };
        for (const Node* node : fixed) {
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(front::insideVisibleArea(front::worldRect(node))) << node->describeTree();
        }
        // Starting b after a compares each pair once and no node with itself: five nodes give ten
        // pairs.
        for (size_t a = 0; a < std::size(fixed); ++a) {
            for (size_t b = a + 1; b < std::size(fixed); ++b) {
                EXPECT_FALSE(front::overlap(front::worldRect(fixed[a]), front::worldRect(fixed[b])))
                    << a << " and " << b;
            }
        }
        const Rect visible = front::visibleRect();
        for (int i = 0; i < SelectScene::ChapterCount; ++i) {
            const Rect r = front::worldRect(plateOf(select, i));
            EXPECT_GE(r.minX(), visible.minX()) << i;
            EXPECT_LE(r.maxX(), visible.maxX()) << i;
            // The texts are checked for width alone, against the plate and not the screen, so a
            // long subtitle that runs over the plate's edge is caught.
            for (int tag : {SelectScene::PlateTitleTag + i, SelectScene::PlateSubtitleTag + i}) {
                const Rect text = front::worldRect(plateOf(select, i)->getChildByTag(tag));
                EXPECT_GE(text.minX(), r.minX()) << tag;
                EXPECT_LE(text.maxX(), r.maxX()) << tag;
            }
        }
        EXPECT_TRUE(front::insideVisibleArea(front::worldRect(plateOf(select, 0))));
        const std::string shape = front::shapeName(frame);
        EXPECT_TRUE(h.saveFrame(front::kept("select_" + shape + "_top.png")));

        // Scrolled part way, held, the scroll bar showing.
        h.touchDown(BesideX, 0.3f);
        // 25 moves of 0.02 take the list half a screen height up. The finger stays down while the
        // picture is saved, because the bar fades after the release.
        for (int frameIndex = 1; frameIndex <= 25; ++frameIndex) {
            h.stepFrames(1);
            h.touchMove(BesideX, 0.3f + 0.02f * static_cast<float>(frameIndex));
        }
        Node* bar = select->getChildByTag(SelectScene::ScrollBarTag);
        EXPECT_TRUE(front::insideVisibleArea(front::worldRect(bar)));
        EXPECT_TRUE(h.saveFrame(front::kept("select_" + shape + "_scrolled.png")));
        h.touchUp(BesideX, 0.8f);

        // At the end of the list, held again.
        dragList(h, 0.1f, 0.8f, 25);
        dragList(h, 0.1f, 0.8f, 25);
        // Pressed again without moving: this brings the bar back for the picture and leaves the
        // list at its end.
        h.touchDown(BesideX, 0.5f);
        h.stepFrames(10);
        EXPECT_FLOAT_EQ(listY(select), select->scrollMax());
        EXPECT_TRUE(front::insideVisibleArea(front::worldRect(bar)));
        const Rect last = front::worldRect(plateOf(select, 11));
        const Node* under = select->getChildByTag(SelectScene::BgUnderTag);
        EXPECT_TRUE(front::insideVisibleArea(last));
        // Half a unit of tolerance takes up rounding where the plate just meets the frame.
        EXPECT_GE(last.minY(), front::worldRect(under).maxY() - 0.5f)
            << "the last plate clears the lower frame";
        EXPECT_TRUE(h.saveFrame(front::kept("select_" + shape + "_end.png")));
        h.touchUp(BesideX, 0.5f);
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
