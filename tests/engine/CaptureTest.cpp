/*
 * Tests screen capture from request to file: captureScreen takes a file name and a callback, the
 * callback runs on a later step of the harness, and the written image is loaded back and compared
 * by colour. The fixture shows a coloured band over the lower half of a 288 x 512 screen, so one
 * pixel in each half tells whether the picture is right and the right way up. Tests that change
 * the director, a singleton, put its renderer or drawing mode back at the end.
 */
#include "engine/Capture.h"

#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Receives the result of one capture. An empty succeeded means the callback has not run yet. The
// callback writes through this, so the Report must stay alive and in place until the step that
// delivers it.
struct Report {
    std::optional<bool> succeeded;
    std::string path;
    engine::CaptureCallback callback() {
        return [this](bool ok, const std::string& p) {
            succeeded = ok;
            path = p;
        };
    }
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Scene* scene = engine::Scene::create();
        // The band sits at the origin with y up, so it fills image rows 256 to 511, where y runs
        // down: row 400 is band and row 100 is background.
        auto* band = engine::LayerColor::create({200, 30, 10, 255}, 288, 256);
        scene->addChild(band);
        engine::Director::instance().runWithScene(scene);
        // Draws one frame, so that there is a picture to capture.
        screen.harness().stepFrames(1);
    }
    gfx::HeadlessScreen screen;
};

TEST_F(CaptureTest, WritesTheLastFrameAndReportsOnTheNextStep) {
    // The two names differ in extension, so both the JPEG and the PNG path are written and read
    // back.
    for (const char* name : {"screenshot.jpg", "shot.png"}) {
        Report report;
        engine::captureScreen(name, report.callback());
        EXPECT_FALSE(report.succeeded.has_value()) << "reported before the next step";
        screen.harness().stepFrames(1);
        ASSERT_TRUE(report.succeeded.has_value()) << name;
        EXPECT_TRUE(*report.succeeded) << name;
        EXPECT_EQ(report.path, engine::FileUtils::instance().writablePath() + name);
        engine::Image image;
        std::string error;
        ASSERT_TRUE(engine::loadImageFile(report.path, image, error)) << error;
        EXPECT_EQ(image.width, 288);
        EXPECT_EQ(image.height, 512);
        // The band covers the bottom half; JPEG is lossy.
        EXPECT_LE(gfx::distance(gfx::at(image, 144, 400), {200, 30, 10, 255}), 12) << name;
        EXPECT_LE(gfx::distance(gfx::at(image, 144, 100), {0, 0, 0, 255}), 12) << name;
    }
}

// Drawing on request: steps leave the last picture as it was; drawNow and a capture show the world
// as it stands, without stepping it.
TEST_F(CaptureTest, OnRequestDrawingDrawsOnlyForDrawNowAndCaptures) {
    engine::Director& director = engine::Director::instance();
    director.setDrawing(engine::Director::Drawing::OnRequest);
    engine::Node* band = director.runningScene()->children().front();
    // The colour changes before the steps, so a step that did draw would show up as green.
    band->setColor({10, 200, 30});
    screen.harness().stepFrames(3);
    // The renderer reads a director frame that drew nothing as black.
    EXPECT_LE(gfx::distance(gfx::at(screen.frame(), 144, 400), {0, 0, 0, 255}), 2) << "the steps drew";

    const uint64_t frames = director.totalFrames();
    Report report;
    engine::captureScreen("now.png", report.callback());
    EXPECT_EQ(director.totalFrames(), frames) << "the capture does not step the world";
    screen.harness().stepFrames(1);
    // A callback that never ran counts as a failure here too.
    ASSERT_TRUE(report.succeeded.value_or(false));
    engine::Image image;
    std::string error;
    ASSERT_TRUE(engine::loadImageFile(report.path, image, error)) << error;
    // PNG is lossless, so the tolerance is 2 instead of the 12 allowed for JPEG.
    EXPECT_LE(gfx::distance(gfx::at(image, 144, 400), {10, 200, 30, 255}), 2);

    band->setColor({30, 10, 200});
    director.drawNow();
    EXPECT_LE(gfx::distance(gfx::at(screen.frame(), 144, 400), {30, 10, 200, 255}), 2);
    director.setDrawing(engine::Director::Drawing::EveryFrame);
}

TEST_F(CaptureTest, AnUnwritablePlaceOrNoRendererReportsFailure) {
    Report missingDir;
    engine::captureScreen("no/such/folder/shot.png", missingDir.callback());
    Report forbidden;
    // Not even root can create a file in /proc, so this fails whoever runs the test.
    engine::captureScreen("/proc/shot.jpg", forbidden.callback());
    screen.harness().stepFrames(1);
    // An empty optional does not equal false, so this also fails if no report came at all.
    EXPECT_EQ(missingDir.succeeded, false);
    EXPECT_EQ(forbidden.succeeded, false);
    EXPECT_TRUE(screen.harness().logged("Capture: cannot write"));

    // Without a renderer there are no pixels to read, yet the callback must still run, or a
    // waiting caller would never hear back.
    engine::Director::instance().setRenderer(nullptr);
    Report none;
    engine::captureScreen("shot.png", none.callback());
    screen.harness().stepFrames(1);
    EXPECT_EQ(none.succeeded, false);
    engine::Director::instance().setRenderer(&screen.renderer());
}

TEST_F(CaptureTest, TheReportSurvivesASceneChange) {
    Report report;
    engine::captureScreen("shot.png", report.callback());
    // The scene is replaced between request and report, so the pending callback must not depend on
    // the scene that was showing.
    engine::Director::instance().replaceScene(engine::Scene::create());
    screen.harness().stepFrames(1);
    EXPECT_EQ(report.succeeded, true);
}

} // namespace
