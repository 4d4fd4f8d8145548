/*
 * Launches GameApplication on simulated screens and stores, then checks what the launch left in
 * the Director, FileUtils, DataManager, the log and the running scene. The harness comes first
 * because it supplies the frame, platform and store that the launch reads; settings a test wants
 * honoured are written before the launch. Simple named scenes stand in for the real first scenes,
 * so the choice can be read from a name. The later tests send the application to the background
 * and back, and check that this leaves the saved departure time alone outside the meditation.
 */
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// First scenes that say which one was chosen.
GameApplication::FirstScenes namedScenes() {
    // Returns a factory, so a scene is created only when the application asks for it. The name is
    // captured as a pointer, which is fine for string literals but not for a temporary string.
    auto make = [](const char* name) {
        return [name]() -> Scene* {
            Scene* scene = Scene::create();
            scene->setName(name);
            return scene;
        };
    };
    // The order matters: title, meditation, story, matching the fields of FirstScenes.
    return {make("title"), make("meditation"), make("story")};
}

// One screen and what the launch should derive from it. The last three fields are the expected
// size, background and advertisement height corrections in DataManager.
struct ScreenCase {
    Size frame;
    Platform platform;
    const char* directory;
    float contentScale;
    float size;
    float background;
    float adHeight;
};

// The size correction is 40/71 divided by width/height: 1080x1920 gives 0.563380 / 0.5625 =
// 1.001565, and 768x1024 gives 0.563380 / 0.75 = 0.751174. The background uses the same value but
// never less than 0.85. The advertisement height is 1 below 1136 pixels high, and otherwise the
// size correction, held at 1.001565 on screens taller than 9:16.
TEST(StartupTest, ResourceSetScaleAndCorrectionFactorsFollowTheFrame) {
    const ScreenCase cases[] = {
        // Exactly 1024 high takes the large set: the test is strictly greater.
        {{768, 1024}, Platform::IPad, "resources-large", 1.0f, 0.751174f, 0.85f, 1.0f},
        {{1536, 2048}, Platform::IPad, "resources-xlarge", 2.0f, 0.751174f, 0.85f, 0.751174f},
        // Android always takes the large set.
        {{1600, 2560}, Platform::Android, "resources-large", 1.0f, 0.901408f, 0.901408f, 0.901408f},
        {{1080, 1920}, Platform::Android, "resources-large", 1.0f, 1.001565f, 1.001565f, 1.001565f},
        {{1080, 1920}, Platform::Linux, "resources-xlarge", 2.0f, 1.001565f, 1.001565f, 1.001565f},
        {{640, 1136}, Platform::IPhone, "resources-xlarge", 2.0f, 1.0f, 1.0f, 1.0f},
        // Taller than 9:16: the advertisement band stays as high as on a 9:16 screen.
        {{1080, 2400}, Platform::Android, "resources-large", 1.0f, 1.251956f, 1.251956f, 1.001565f},
        {{1440, 3200}, Platform::Linux, "resources-xlarge", 2.0f, 1.251956f, 1.251956f, 1.001565f},
        // 1136 high keeps the size factor for the advertisement band; 1135 gives exactly 1.
        {{639, 1136}, Platform::Android, "resources-large", 1.0f, 1.001565f, 1.001565f, 1.001565f},
        {{639, 1135}, Platform::Android, "resources-large", 1.0f, 1.000683f, 1.000683f, 1.0f},
    };
    for (const ScreenCase& c : cases) {
        harness::Harness::Options options;
        options.framePixels = c.frame;
        options.platform = c.platform;
        harness::Harness h(options);
        // Harness and application are both made anew for each row, so no scale or search path
        // carries over from the row before.
        GameApplication app(namedScenes());
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        const std::string label = std::to_string(int(c.frame.width)) + "x" +
                                  std::to_string(int(c.frame.height)) + " " + platformName(c.platform);
        EXPECT_STREQ(app.resourceDirectory(), c.directory) << label;
        ASSERT_EQ(FileUtils::instance().searchPaths().size(), 1u);
        // Only the beginning of the path is compared, so a trailing separator makes no difference.
        EXPECT_EQ(FileUtils::instance().searchPaths()[0].find(c.directory), 0u) << label;
        EXPECT_FLOAT_EQ(Director::instance().contentScaleFactor(), c.contentScale) << label;
        const DataManager* data = DataManager::sharedDataManager();
        // The table holds values rounded to six decimals, so an exact comparison would fail.
        EXPECT_NEAR(data->m_SizeCorrection, c.size, 1e-5) << label;
        EXPECT_NEAR(data->m_BgCorrection, c.background, 1e-5) << label;
        EXPECT_NEAR(data->m_AdHeightCorrection, c.adHeight, 1e-5) << label;
        // 0.02 seconds a frame is 50 frames a second, whatever the screen.
        EXPECT_FLOAT_EQ(Director::instance().animationInterval(), 0.02f);
    }
}

// Compares exactly, not within a tolerance, because the point is the precision of each step.
// Changing a float to a double in the calculation may alter the last bit.
TEST(StartupTest, CorrectionFactorsUseSingleThenDoublePrecision) {
    // W/H in float, the division in double, stored as float.
    const float aspect = 1080.0f / 1920.0f;
    EXPECT_EQ(GameApplication::sizeCorrection(1080, 1920),
              static_cast<float>((40.0 / 71.0) / double(aspect)));
    // 0.85 compared in double: the float nearest 0.85 lies below it and is raised to exactly 0.85f.
    EXPECT_EQ(GameApplication::bgCorrection(0.85f), 0.85f);
    // The bound works in one direction only: 0.7 is raised to 0.85, while 0.9 passes through
    // unchanged.
    EXPECT_EQ(GameApplication::bgCorrection(0.7f), 0.85f);
    EXPECT_EQ(GameApplication::bgCorrection(0.9f), 0.9f);
}

// Starts on an empty store, so the first-launch line and the default volume level 3, logged as
// 0.85, are expected. The three corrections agree at 1.001565 because a 9:16 frame reaches neither
// the 0.85 minimum nor the limit for taller screens.
TEST(StartupTest, LaunchLogsEveryStepInJapanese) {
    harness::Harness::Options options;
    options.framePixels = {1080, 1920};
    harness::Harness h(options);
    GameApplication app(namedScenes());
    app.applicationDidFinishLaunching();
    for (const char* line :
         {"largeResource使用:1.000000", "サイズ補正値:1.001565", "サイズ補正値（背景）:1.001565",
          "広告の高さ補正値:1.001565", "＊＊＊初回起動読み込み＊＊＊", "BGM音量:3 0.850000",
          "SE音量:3 0.850000", "通常バナー広告使用"}) {
        EXPECT_TRUE(h.logged(line)) << line;
    }
}

// The two saved flags, and the name of the scene they should lead to.
struct FirstSceneCase {
    bool titleSkip;
    bool meisoStart;
    const char* scene;
};

// Covers all four combinations. Without the title skip the title is shown whatever the other flag
// says; with it, a meditation in progress wins over the story.
TEST(StartupTest, FirstSceneFollowsTitleSkipAndMeditationInProgress) {
    const FirstSceneCase cases[] = {
        {false, false, "title"}, {false, true, "title"}, {true, true, "meditation"}, {true, false, "story"}};
    for (const auto& c : cases) {
        harness::Harness h;
        // A previous run left these settings.
        DataManager::sharedDataManager()->firstPlayProcess();
        // Written after firstPlayProcess, so the launch meets a store that has already had its
        // first run and carries these flags.
        h.store().setBool("TitleSkipFlag", c.titleSkip);
        h.store().setBool("MeisoStart", c.meisoStart);
        h.store().flush();
        GameApplication app(namedScenes());
        app.applicationDidFinishLaunching();
        // One frame lets the Director bring in the scene before it is read.
        h.stepFrames(1);
        ASSERT_NE(h.scene(), nullptr);
        EXPECT_EQ(h.scene()->name(), c.scene) << c.titleSkip << c.meisoStart;
        EXPECT_FALSE(Director::instance().isInTransition()) << "the first scene starts without a transition";
    }
}

TEST(StartupTest, BackgroundOutsideTheMeditationOnlyPausesEngineAndMusic) {
    harness::Harness h;
    RecordingHostServices& host = RecordingHostServices::install();
    GameApplication app(namedScenes());
    app.applicationDidFinishLaunching();
    h.stepFrames(1);
    // Music has to be playing, or the paused check below would say nothing about the application.
    DataManager::sharedDataManager()->playBGM();
    // The old time is kept and the clock moved an hour on, so a departure recorded by mistake
    // would show as a different SaveTime.
    const int saveTime = h.store().getInt("SaveTime");
    Clock::advance(3600);

    app.applicationDidEnterBackground();
    EXPECT_TRUE(Director::instance().isPaused());
    EXPECT_FALSE(Director::instance().isAnimating());
    EXPECT_TRUE(h.audio().isMusicPaused());
    EXPECT_TRUE(h.logged("バッググラウンドに移行"));
    EXPECT_FALSE(h.store().getBool("IsSaveFlag"));
    EXPECT_EQ(h.store().getInt("SaveTime"), saveTime);
    EXPECT_TRUE(host.calls().empty());

    // Must undo each of the three pauses, and still make no host call such as cancelling a
    // reminder.
    app.applicationWillEnterForeground();
    EXPECT_FALSE(Director::instance().isPaused());
    EXPECT_TRUE(Director::instance().isAnimating());
    EXPECT_FALSE(h.audio().isMusicPaused());
    EXPECT_TRUE(h.logged("ゲーム再開"));
    EXPECT_TRUE(host.calls().empty());
    // The shared host service outlives the test, so the recorder is removed for the next one.
    HostServices::setShared(nullptr);
}

// A run killed while away leaves "IsSaveFlag" set: the next start and its lifecycle outside the
// meditation neither record nor measure, so the time away waits for the meditation scene's entry.
TEST(StartupTest, LaterStartWithALeftoverIsSaveFlagKeepsTheTimeAwayForTheMeditation) {
    harness::Harness h;
    RecordingHostServices& host = RecordingHostServices::install();
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    // Two hours before the simulated present; this is the departure that must survive the start.
    const int savedAt = static_cast<int>(Clock::now()) - 7200;
    for (const char* key : {"Tutorial1", "MeisoStart", "IsSaveFlag"}) {
        h.store().setBool(key, true);
    }
    h.store().setInt("SaveTime", savedAt);
    h.store().flush();
    // Reopening makes the application read the settings from disk, as a new process would.
    h.reopenStore();

    GameApplication app(namedScenes());
    app.applicationDidFinishLaunching();
    h.stepFrames(1);
    // TitleSkipFlag was not set, so the title comes first even though a meditation is in progress.
    ASSERT_EQ(h.scene()->name(), "title");
    app.applicationDidEnterBackground();
    Clock::advance(600);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(h.store().getBool("IsSaveFlag"));
    // Had the background step recorded a new departure, the first 7200 seconds would be lost.
    EXPECT_EQ(h.store().getInt("SaveTime"), savedAt);
    EXPECT_FALSE(h.logged("バックグラウンド移行処理 実行"));
    EXPECT_FALSE(h.logged("経過時間加算処理 実行"));
    EXPECT_TRUE(host.calls().empty());

    data->passageTimeAdd(); // the meditation scene's entry
    // 7200 seconds before the start plus the 600 spent in the background. Measuring also clears
    // the flag, so the same absence isn't counted twice.
    EXPECT_EQ(data->m_PassageTime, 7800);
    EXPECT_FALSE(h.store().getBool("IsSaveFlag"));
    HostServices::setShared(nullptr);
}

TEST(StartupTest, ContextAttributesAndDestructionLog) {
    const GLContextAttributes attrs = GameApplication::initGLContextAttrs();
    // Compared as one vector so that a failure prints all six values together.
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    harness::Harness h;
    { GameApplication app(namedScenes()); }
    // The inner block destroys the application while the harness is still alive, so its last log
    // line can be read.
    EXPECT_TRUE(h.logged("アプリ終了"));
}

} // namespace
