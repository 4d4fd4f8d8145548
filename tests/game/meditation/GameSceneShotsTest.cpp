// What the meditation scene shows, drawn headless on the generated assets at three frame shapes:
// the chapter-1 tutorial, a full field, Mara's red tint, the clear logo and the last chapter's
// closing effects. The frames stay in the test's working directory for people to look at.
#include "GameScenePlay.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Image.h"
#include "engine/NotificationCenter.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// The frame size feeds both the harness and the size corrections in start, so the picture and the
// layout are worked out for the same screen. The name only goes into the file names of the saved
// frames.
struct Shape {
    Size frame;
    const char* name;
};
constexpr Shape kShapes[] = {
    {{640, 1136}, "640x1136"}, {{768, 1024}, "768x1024"}, {{1080, 2400}, "1080x2400"}};

// Every test here runs once for each entry of kShapes, so three tests give nine runs. The shape's
// name is part of each file name, which keeps one shape's picture from overwriting another's.
class GameSceneShotsTest : public ::testing::TestWithParam<Shape> {
protected:
    harness::Harness::Options options() const {
        harness::Harness::Options o;
        o.framePixels = GetParam().frame;
        o.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
        o.render = true;
        return o;
    }
    std::string path(const char* what) const {
        return (std::filesystem::current_path() /
                ("meditation_" + std::string(what) + "_" + GetParam().name + ".png"))
            .string();
    }
    // Saves the frame and reads it back.
    Image shot(harness::Harness& h, const char* what) const {
        // A frame that can't be written or read back fails the test but does not stop it. The
        // image is returned in either case, so the pixel checks that follow depend on both
        // expectations holding.
        const std::string file = path(what);
        EXPECT_TRUE(h.saveFrame(file)) << file;
        Image image;
        std::string error;
        EXPECT_TRUE(loadImageFile(file, image, error)) << error;
        return image;
    }
    // Starts a chapter in the order the scene needs: first-play setup, corrections, the test's own
    // store values, chapter number, then the scene. The test's values come after firstPlayProcess
    // so that they are the last ones written. Setup is a plain function pointer, so the lambdas
    // given to it can't capture anything.
    GameScene* start(harness::Harness& h, int chapter, void (*setup)(Store&)) const {
        RecordingHostServices::install();
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        // The size correction has to be set first, because the background and advertisement
        // corrections below are both computed from it.
        data->m_SizeCorrection =
            GameApplication::sizeCorrection(GetParam().frame.width, GetParam().frame.height);
        data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
        data->m_AdHeightCorrection =
            GameApplication::adHeightCorrection(data->m_SizeCorrection, GetParam().frame.height);
        setup(h.store());
        h.store().flush();
        data->m_CurrentChapter = chapter;
        Director::instance().runWithScene(GameScene::createScene());
        h.stepFrames(1);
        return meditation::scene(h);
    }
    // Takes away the recorder that start installed, so that the next test does not begin with this
    // one's host services.
    void TearDown() override { HostServices::setShared(nullptr); }
};

// The pixel at the screen point (a, b) of a frame (row 0 at the top).
const uint8_t* pixelAt(const Image& image, float a, float b) {
    // The height b counts up from the bottom while image rows count down from the top, hence 1 -
    // b. On a 640 x 1136 frame, (0.5, 0.985) gives column 319 and row 17. Multiplying by size - 1
    // keeps 1.0 on the last pixel instead of one past it.
    return image.pixel(static_cast<int>(a * static_cast<float>(image.width - 1)),
                       static_cast<int>((1 - b) * static_cast<float>(image.height - 1)));
}

TEST_P(GameSceneShotsTest, ChapterOneTutorial) {
    harness::Harness h(options());
    ASSERT_NE(start(h, 1, [](Store&) {}), nullptr);
    h.advanceSeconds(2.5);
    ASSERT_NE(meditation::dialogue(h), nullptr);
    shot(h, "ch1_dialogue");
    // Read to the first pause: the tutorial thought waits with its hint.
    for (int taps = 0; taps < 40 && meditation::dialogue(h); ++taps) {
        // Forty taps at 0.3 s each limit the reading to 12 seconds, so a talk that never closes
        // ends in a failed check and not in an endless loop.
        meditation::readOn(h);
        h.advanceSeconds(0.3);
    }
    h.advanceSeconds(2.0);
    EXPECT_FALSE(meditation::touchableThoughts(h).empty());
    shot(h, "ch1_tutorial_thought");
}

TEST_P(GameSceneShotsTest, FullFieldMaraAndTheClearLogo) {
    harness::Harness h(options());
    GameScene* scene = start(h, 3, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setBool("MaraBornFlag", true);
        s.setInt("FeatherNum", 12);
        s.setFloat("SamadhiGuage", 41);
        // Fills slots 0 to 16 with the four kinds in turn: slot 5 gets type 1 and label 1, slot 16
        // gets type 0. All 17 must be touchable after the opening seconds.
        for (int slot = 0; slot < 17; ++slot) {
            s.setBool(DataManager::numberedKey("SatiSpawnFlag", slot), true);
            s.setInt(DataManager::numberedKey("SatiType", slot), slot % 4);
            s.setInt(DataManager::numberedKey("SatiLabel", slot), slot % 4);
            s.setInt(DataManager::numberedKey("SatiLife", slot), 0);
        }
    });
    ASSERT_NE(scene, nullptr);
    h.advanceSeconds(2.5);
    EXPECT_EQ(meditation::touchableThoughts(h).size(), 17u);
    const Image full = shot(h, "ch3_full_field");
    // Taken near the top centre before the tint, as the reference for the green value below. The
    // pointer leads into full, so that image has to stay alive until the last comparison.
    const uint8_t* plain = pixelAt(full, 0.5f, 0.985f);

    NotificationCenter::instance().postNotification(Notification::RedTintMara);
    h.advanceSeconds(1.0);
    const Image red = shot(h, "ch3_mara_dialogue");
    NotificationCenter::instance().postNotification(Notification::EndText);
    h.advanceSeconds(0.5);
    EXPECT_EQ(meditation::dialogue(h), nullptr) << "a talk ended on the page it opened at closes too";
    const Image tinted = shot(h, "ch3_mara_tint");
    const uint8_t* p = pixelAt(tinted, 0.5f, 0.985f);
    EXPECT_GT(p[0], 2 * p[1]) << "the background is tinted red";
    EXPECT_LT(p[1], plain[1]);

    // Called directly, so the clear runs although the saved gauge of 41 is not full. The logo is
    // then looked up under the gauge layer.
    scene->stageClear();
    h.advanceSeconds(3.5);
    shot(h, "ch3_clear_logo");
    EXPECT_NE(scene->getChildByTag(GameScene::TagGaugeLayer)->getChildByTag(GameScene::TagClearLogo),
              nullptr);
}

TEST_P(GameSceneShotsTest, LastChapterClosingEffects) {
    harness::Harness h(options());
    GameScene* scene = start(h, 10, [](Store& s) {
        s.setBool("Tutorial1", true);
        s.setFloat("SamadhiGuage", 1100);
    });
    ASSERT_NE(scene, nullptr);
    // A gauge of 1100 starts the last chapter's clear at entry. The wait must outlast that clear,
    // because the closing talk and finalProduction belong to the final stage that follows.
    h.advanceSeconds(13.5);
    ASSERT_TRUE(scene->isFinalStage());
    shot(h, "ch10_closing_talk");
    scene->finalProduction(1);
    h.advanceSeconds(1.0);
    shot(h, "ch10_waves_and_shake");
    h.advanceSeconds(1.5);
    scene->finalProduction(2);
    h.advanceSeconds(5.5);
    shot(h, "ch10_shuffle_and_fade");
    h.advanceSeconds(5.0);
    ASSERT_NE(meditation::dialogue(h), nullptr) << "the talk reopens after the effects";
}

INSTANTIATE_TEST_SUITE_P(Shapes, GameSceneShotsTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // The sizes are cast to int because to_string on a float would give
                             // "640.000000", and GoogleTest does not accept a dot in a test name.
                             // The first shape becomes "f640x1136".
                             return std::string("f") +
                                    std::to_string(static_cast<int>(info.param.frame.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.frame.height));
                         });

#endif // SORAHAMI_ASSET_DIR

} // namespace
