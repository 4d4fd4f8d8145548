// Touching the thought field: the hit test during fade-in, dragging, the dissolve and its
// notifications, the pause switch and the clear.
#include "SatiLayerTestStage.h"
#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

int effectsPlayed(harness::Harness& h, const std::string& name) {
    int n = 0;
    for (const RecordingAudio::Call& call : h.audio().calls()) {
        n += call.op == "playEffect" && call.name == name ? 1 : 0;
    }
    return n;
}

// A restored thought waits 0.7 s, then fades to 210 over 1.0 s: touchable from about 0.9 s into
// the fade (opacity 189).
TEST(SatiLayerTouch, FadingInThoughtBecomesTouchableLate) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.saved = {{9, 1, 0}};
    SatiStage stage(h, setup);
    h.advanceSeconds(0.7 + 0.5);
    EXPECT_NEAR(stage.thought(9)->opacity(), 105, 6);
    stage.tapSlot(9);
    EXPECT_EQ(stage.field->getSatiNum(), 1);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeSati1), 0);
    h.advanceSeconds(0.95 - 0.5 - 0.02);
    EXPECT_GE(stage.thought(9)->opacity(), 189);
    stage.tapSlot(9);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_FALSE(stage.field->isSlotOccupied(9));
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeSati1), 1);
    EXPECT_EQ(effectsPlayed(h, "se_delete_sati.mp3"), 1);
    // The burst sits a quarter of the thought's height below its centre.
    auto* burst = dynamic_cast<ParticleSystem*>(stage.field->getChildByTag(SatiLayer::VanishTag + 9));
    ASSERT_NE(burst, nullptr);
    EXPECT_LT(burst->positionY(), stage.field->slotPosition(9).y);
}

TEST(SatiLayerTouch, TapBesideAThoughtDoesNothing) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.saved = {{3, 0, 0}};
    SatiStage stage(h, setup);
    h.advanceSeconds(2);
    h.tap(0.5f, 0.45f);
    EXPECT_EQ(stage.field->getSatiNum(), 1);
    EXPECT_EQ(stage.field->getDeleteSatiNum(), 0);
}

// Ranks 0, 1 and 2 side by side in slots 2, 3 and 4.
FieldSetup lowerRow() {
    FieldSetup setup;
    setup.saved = {{2, 0, 0}, {3, 1, 1}, {4, 2, 2}};
    return setup;
}

TEST(SatiLayerTouch, DragAcrossThreeThoughtsDissolvesEach) {
    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, lowerRow());
    // Touchable, and the stroke ends before the first beat.
    h.advanceSeconds(1.8);
    h.audio().clearCalls();
    h.drag(0.28f, 0.55f, 0.72f, 0.56f, 0.5);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_EQ(stage.field->getDeleteSatiNum(), 3);
    EXPECT_EQ(effectsPlayed(h, "se_delete_sati.mp3"), 3);
    const char* gauges[] = {Notification::AddGaugeSati0, Notification::AddGaugeSati1,
                            Notification::AddGaugeSati2};
    std::vector<uint64_t> dissolved;
    for (const char* name : gauges) {
        ASSERT_EQ(stage.scene->count(name), 1) << name;
        dissolved.push_back(stage.scene->framesOf(name)[0]);
    }
    EXPECT_NEAR(stage.scene->gauge, 10.5, 1e-9);
    // Each dissolve is followed by its own scenario check one second (50 frames) later.
    h.advanceSeconds(1.1);
    const std::vector<uint64_t> checks = stage.scene->framesOf(Notification::CheckScenario);
    ASSERT_EQ(checks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(static_cast<double>(checks[i] - dissolved[i]), 50, 1);
    }
}

TEST(SatiLayerTouch, PausedFieldDissolvesOnPressButNotByDragging) {
    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, lowerRow());
    h.advanceSeconds(2);
    stage.tapSlot(2);
    EXPECT_EQ(stage.field->getDeleteSatiNum(), 1);
    stage.field->setTalkFlag(true);
    EXPECT_EQ(stage.field->getDeleteSatiNum(), 0);
    h.drag(0.5f, 0.59f, 0.72f, 0.55f, 0.5);
    // The press took slot 3; the move over slot 4 did nothing.
    EXPECT_FALSE(stage.field->isSlotOccupied(3));
    EXPECT_TRUE(stage.field->isSlotOccupied(4));
    EXPECT_EQ(stage.field->getDeleteSatiNum(), 1);
}

TEST(SatiLayerTouch, EveryDissolveWeakensMara) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.maraPower = 50;
    setup.saved = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}};
    SatiStage stage(h, setup);
    h.advanceSeconds(2);
    stage.tapSlot(0);
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 45.0f);
    for (int slot = 1; slot < 5; ++slot) {
        stage.tapSlot(slot);
    }
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_NEAR(stage.field->totalMaraPower(), 29.5245f, 1e-4f);
    // A Mara's thought adds nothing to the gauge.
    EXPECT_NEAR(stage.scene->gauge, 0.5 + 2 + 8 + 32, 1e-9);
    EXPECT_NE(stage.field->getChildByTag(SatiLayer::VanishTag + 4), nullptr);
}

// The clear dissolves what is visible, drops what is still in its fade-in delay without a trace,
// drops pending scenario checks, and stops the field.
TEST(SatiLayerTouch, ClearEmptiesAndStopsTheField) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.saved = {{2, 0, 0}, {3, 1, 1}};
    SatiStage stage(h, setup);
    h.advanceSeconds(2);
    stage.tapSlot(2);
    stage.field->setMaxSpawnSati();
    const int hidden = stage.field->getSatiNum() - 1;
    ASSERT_GE(hidden, 5);
    h.audio().clearCalls();
    stage.scene->heard.clear();
    stage.field->setClear();
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_EQ(stage.occupiedCount(), 0);
    EXPECT_EQ(effectsPlayed(h, "se_delete_sati.mp3"), 1);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeSati1), 1);
    h.advanceSeconds(1.5);
    // Only the clear's own dissolve is checked; the tap's pending check was dropped.
    EXPECT_EQ(stage.scene->count(Notification::CheckScenario), 1);
    h.stepFrames(121 * 20);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 0);
}

#endif

} // namespace
