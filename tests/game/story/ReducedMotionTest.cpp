// Reduced motion, played for real: chapter 2 turns its pages through a tile transition, a triple
// flash with long shakes, a flash with a shake and a plain flash; the last meditation part closes
// with waves, a quake and shuffled tiles. With the setting off all of it runs (which shows that the
// run meets them); with it on nothing shakes, no grid effect or tile transition runs, and each flash
// is a faint veil.
#include "GameAssets.h"
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/GridNode.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "meditation/GameScene.h"
#include "meditation/TextLayer.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

AdvScene* storyIn(Scene* scene) {
    for (Node* child : scene ? scene->children() : std::vector<Node*>{}) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            return story;
        }
    }
    return nullptr;
}

struct Seen {
    float largestShift = 0; // design units, of the picture and text layers from their rest
    int brightestFlash = 0; // opacity
    int flashFrames = 0;    // frames with a flash on screen
    bool tiles = false;     // a tile transition ran
    int lastPage = 0;
};

void look(Seen& seen, AdvScene* story) {
    if (!story) {
        return;
    }
    for (int tag : {AdvScene::TagPictureLayer, AdvScene::TagTextLayer}) {
        if (const Node* layer = story->getChildByTag(tag)) {
            seen.largestShift =
                std::max({seen.largestShift, std::abs(layer->positionX()), std::abs(layer->positionY())});
        }
    }
    const Node* pictures = story->getChildByTag(AdvScene::TagPictureLayer);
    if (const Node* flash = pictures ? pictures->getChildByTag(AdvScene::TagWhiteFlash) : nullptr) {
        seen.brightestFlash = std::max(seen.brightestFlash, static_cast<int>(flash->opacity()));
        ++seen.flashFrames;
    }
    seen.lastPage = std::max(seen.lastPage, story->pageNum());
}

// Chapter 2 from page 6 to page 21, each page turned as soon as it is complete.
Seen playChapterTwo(bool reducedMotion) {
    harness::Harness h(largeAssetOptions());
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    h.store().setBool(Accessibility::ReducedMotionKey, reducedMotion);
    h.store().setInt("StoryPage", 6);
    h.store().flush();
    data->m_CurrentChapter = 2;
    data->m_ReplayMode = false;
    Director::instance().runWithScene(AdvScene::createScene());
    Seen seen;
    for (int frame = 0; frame < 50 * 120 && seen.lastPage < 21; ++frame) {
        h.stepFrames(1);
        Scene* running = Director::instance().runningScene();
        if (auto* transition = dynamic_cast<TransitionScene*>(running)) {
            const TransitionStyle style = transition->style();
            seen.tiles = seen.tiles || style == TransitionStyle::TilesFadeTopRight ||
                         style == TransitionStyle::TilesTurnOffRandom ||
                         style == TransitionStyle::TilesFadeUp || style == TransitionStyle::TilesFadeDown;
            look(seen, storyIn(transition->incomingScene()));
            look(seen, storyIn(transition->outgoingScene()));
            continue;
        }
        AdvScene* story = storyIn(running);
        look(seen, story);
        if (story && story->isNextReady()) {
            story->readerCommand(AdvScene::ReaderCommand::Advance);
        }
    }
    // The flash of page 20 fades out on the page reached.
    h.advanceSeconds(1);
    look(seen, storyIn(Director::instance().runningScene()));
    return seen;
}

TEST(ReducedMotionTest, AChapterWithShakesFlashesAndTilesPlaysStillWithFaintFlashes) {
    const Seen moving = playChapterTwo(false);
    ASSERT_GE(moving.lastPage, 21);
    EXPECT_GT(moving.largestShift, 1.0f) << "the chapter shakes when motion is not reduced";
    EXPECT_EQ(moving.brightestFlash, 255);
    EXPECT_TRUE(moving.tiles);

    const Seen still = playChapterTwo(true);
    ASSERT_GE(still.lastPage, 21);
    EXPECT_EQ(still.largestShift, 0.0f);
    EXPECT_FALSE(still.tiles);
    EXPECT_GT(still.flashFrames, 0) << "a flash is still shown, as a fade";
    EXPECT_LE(still.brightestFlash, Accessibility::ReducedFlashOpacity);
}

// The last meditation part's closing effects: the grid node runs no effect and never moves.
TEST(ReducedMotionTest, TheLastMeditationClosesWithoutWavesQuakeOrTiles) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        harness::Harness h(largeAssetOptions());
        RecordingHostServices::install();
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        h.store().setBool("Tutorial1", true);
        h.store().setFloat("SamadhiGuage", 1100);
        h.store().setBool(Accessibility::ReducedMotionKey, reduced);
        h.store().flush();
        data->m_CurrentChapter = 10;
        Director::instance().runWithScene(GameScene::createScene());
        h.stepFrames(1);
        GameScene* scene = meditation::scene(h);
        ASSERT_NE(scene, nullptr);
        h.advanceSeconds(13.5);
        ASSERT_TRUE(scene->isFinalStage());
        auto* grid = dynamic_cast<GridNode*>(scene->getChildByTag(GameScene::TagGrid));
        ASSERT_NE(grid, nullptr);
        int effectFrames = 0;
        float largestShift = 0;
        for (int kind : {0, 1, 2}) {
            scene->finalProduction(kind);
            for (int frame = 0; frame < 50 * 11; ++frame) {
                h.stepFrames(1);
                effectFrames += grid->activeEffect() ? 1 : 0;
                largestShift =
                    std::max({largestShift, std::abs(grid->positionX()), std::abs(grid->positionY())});
            }
        }
        if (reduced) {
            EXPECT_EQ(effectFrames, 0);
            EXPECT_EQ(largestShift, 0.0f);
        } else {
            EXPECT_GT(effectFrames, 50 * 10);
            EXPECT_GT(largestShift, 1.0f);
        }
        EXPECT_NE(meditation::dialogue(h), nullptr) << "the talk reopens after the effects";
        HostServices::setShared(nullptr);
    }
}

// The meditation dialogue's staging: its flash and its window shake.
TEST(ReducedMotionTest, TheDialogueFlashesFaintlyAndItsWindowStaysStill) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        harness::Harness h(largeAssetOptions());
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        h.store().setBool(Accessibility::ReducedMotionKey, reduced);
        data->m_CurrentChapter = 1;
        Scene* scene = Scene::create();
        Director::instance().runWithScene(scene);
        TextLayer* layer = TextLayer::create();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
        layer->setPageNum(0);
        h.stepFrames(1);
        layer->setProduction(2); // flash and shake
        int brightest = 0;
        int flashFrames = 0;
        float largestShift = 0;
        for (int frame = 0; frame < 50; ++frame) {
            if (const Node* flash = layer->getChildByTag(TextLayer::TagFlash)) {
                brightest = std::max(brightest, static_cast<int>(flash->opacity()));
                ++flashFrames;
            }
            if (const Node* window = layer->getChildByTag(TextLayer::TagWindowLayer)) {
                largestShift =
                    std::max({largestShift, std::abs(window->positionX()), std::abs(window->positionY())});
            }
            h.stepFrames(1);
        }
        EXPECT_GT(flashFrames, 0);
        if (reduced) {
            EXPECT_LE(brightest, Accessibility::ReducedFlashOpacity);
            EXPECT_EQ(largestShift, 0.0f);
            EXPECT_GE(flashFrames, static_cast<int>(Accessibility::ReducedFlashSeconds * 50) - 2)
                << "a slow fade";
        } else {
            EXPECT_EQ(brightest, 255);
            EXPECT_GT(largestShift, 1.0f);
        }
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
