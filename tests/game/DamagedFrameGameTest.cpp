// The game's own moving screens drawn only where they changed hold the bytes of a whole redraw: the
// meditation scene with a full field (bobbing thoughts, the ring, a popped thought's burst) and the
// story from the title's fade into the prologue, typing and turning pages, at three frame shapes.
#include "FullRedrawCheck.h"
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Director.h"
#include "engine/Store.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// The parameter is the frame size in pixels. It reaches both the harness, through options(), and
// the layout corrections in SetUp, so what is drawn and how it is laid out agree on one shape.
class DamagedFrameGameTest : public ::testing::TestWithParam<Size> {
protected:
    // The tests run scenes directly and launch no GameApplication, so the picture folder is named
    // here.
    harness::Harness::Options options() const {
        harness::Harness::Options o;
        o.framePixels = GetParam();
        o.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
        o.render = true;
        o.drawEveryFrame = true;
        return o;
    }
    // m_SizeCorrection is computed first because the background and ad height corrections both
    // take it as input.
    void SetUp() override {
        RecordingHostServices::install();
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        data->m_SizeCorrection = GameApplication::sizeCorrection(GetParam().width, GetParam().height);
        data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
        data->m_AdHeightCorrection =
            GameApplication::adHeightCorrection(data->m_SizeCorrection, GetParam().height);
    }
    // Unsets the shared host services, so the recording ones do not carry over into the next test.
    void TearDown() override { HostServices::setShared(nullptr); }
};

TEST_P(DamagedFrameGameTest, MeditationWithAFullFieldMatchesAWholeRedraw) {
    harness::Harness h(options());
    Store& store = h.store();
    store.setBool("Tutorial1", true);
    store.setBool("Tutorial2", true);
    store.setBool("MaraBornFlag", true);
    store.setFloat("SamadhiGuage", 80);
    // Every slot starts as spawned, with types and labels cycling through 0 to 3: slot 5 gets 5 %
    // 4 = 1 for both.
    for (int slot = 0; slot < DataManager::SatiSlotCount; ++slot) {
        store.setBool(DataManager::numberedKey("SatiSpawnFlag", slot), true);
        store.setInt(DataManager::numberedKey("SatiType", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLabel", slot), slot % 4);
        store.setInt(DataManager::numberedKey("SatiLife", slot), 0);
    }
    store.flush();
    DataManager::sharedDataManager()->m_CurrentChapter = 4;
    Director::instance().runWithScene(GameScene::createScene());
    h.advanceSeconds(2.0); // the thoughts fade in
    harness::FullRedrawCheck check(GetParam());
    ASSERT_TRUE(check.stepAndCompare(60));
    // Equal bytes alone would also come from redrawing everything each time, so at least 40 of the
    // 60 frames must have been drawn in part.
    EXPECT_GE(check.framesDrawnInPart(), 40u) << check.summary();
    // Asserted, since without a touched thought the next 40 frames would compare no burst.
    ASSERT_TRUE(meditation::touchThought(h));
    ASSERT_TRUE(check.stepAndCompare(40)) << "after a thought was touched";
}

TEST_P(DamagedFrameGameTest, StoryFromTheTitlesFadeThroughTypingAndTurnedPagesMatchesAWholeRedraw) {
    harness::Harness h(options());
    Director::instance().runWithScene(TitleScene::createScene());
    h.stepFrames(60);
    harness::FullRedrawCheck check(GetParam());
    // Tapped once the check exists, so the 90 compared frames take in the fade from its beginning.
    h.tap(0.5f, 0.3f); // the title's start entry: a fade into the story
    ASSERT_TRUE(check.stepAndCompare(90));
    for (int page = 0; page < 3; ++page) {
        h.tap(0.5f, 0.92f);
        ASSERT_TRUE(check.stepAndCompare(40)) << "page " << page;
    }
    // Out of 90 + 3 * 40 = 210 compared frames, at least 60 must be partial.
    EXPECT_GE(check.framesDrawnInPart(), 60u) << check.summary();
}

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedFrameGameTest,
                         ::testing::Values(Size{577, 1024}, Size{1080, 1920}, Size{1080, 2400}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             // GoogleTest allows no dots in these names, so the casts leave whole
                             // numbers: Size{577, 1024} becomes "577x1024".
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

#endif

} // namespace
