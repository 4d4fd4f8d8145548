// Mara in the thought field: summon power at spawn events, arrival, the red tint notifications
// and her exit on the sixteenth of her thoughts.
#include "SatiLayerTestStage.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// 経 level 10: a beat every 33 frames; an empty or restored field makes the first beat a spawn event.
constexpr int FastBeat = 33;

TEST(SatiLayerMara, PowerGrowsWithHerThoughtsAtSpawnEvents) {
    struct Case {
        const char* name;
        bool born;
        float power;
        int maraThoughts;
        float afterFirstEvent;
        bool arrivesAtSecondEvent;
    };
    const Case cases[] = {
        {"no Mara's thought", true, 99.5f, 0, 99.5f, false},
        {"one at 律 1", true, 99.5f, 1, 107.5f, true},
        {"three at 律 1", true, 10.0f, 3, 34.0f, false},
        {"unborn", false, 99.5f, 1, 99.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.kyou = 10;
        setup.maraBorn = c.born;
        setup.maraPower = c.power;
        for (int i = 0; i < c.maraThoughts; ++i) {
            setup.saved.push_back({12 + i, SatiLayer::MaraType, i});
        }
        SatiStage stage(h, setup);
        h.stepFrames(FastBeat);
        EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), c.afterFirstEvent);
        EXPECT_FALSE(stage.field->isMaraPresent());
        h.stepFrames(9 * FastBeat);
        EXPECT_EQ(stage.field->isMaraPresent(), c.arrivesAtSecondEvent);
        EXPECT_EQ(stage.scene->count(Notification::RedTintMara), c.arrivesAtSecondEvent ? 1 : 0);
    }
}

TEST(SatiLayerMara, ArrivalAtExactlyOneHundredClearsOrdinaryThoughtsAndRings) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.kyou = 10;
    setup.maraBorn = true;
    setup.maraPower = 100;
    setup.saved = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {7, 1, 1}, {12, 4, 0}, {13, 4, 1}};
    SatiStage stage(h, setup);
    ASSERT_EQ(stage.field->getSatiNum(), 7);
    h.stepFrames(FastBeat);
    ASSERT_TRUE(stage.field->isMaraPresent());
    EXPECT_EQ(stage.scene->count(Notification::RedTintMara), 1);
    EXPECT_TRUE(h.logged("執着出現"));
    // The two Mara's thoughts stay, the five ordinary ones are gone, and so are the rings.
    EXPECT_TRUE(stage.field->isSlotOccupied(12));
    EXPECT_TRUE(stage.field->isSlotOccupied(13));
    // The first thought of this event is already hers.
    EXPECT_GE(stage.field->getSatiNum(), 2);
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        if (stage.field->isSlotOccupied(slot)) {
            EXPECT_EQ(stage.field->slotType(slot), SatiLayer::MaraType) << slot;
        }
    }
    for (int tag = SatiLayer::RingTagFirst; tag <= SatiLayer::RingTagLast; ++tag) {
        EXPECT_EQ(stage.field->getChildByTag(tag), nullptr);
    }
    EXPECT_FLOAT_EQ(stage.field->spawnFrame(), 28);
    // While she stays: a spawn event every 29 frames with 1 to 3 of her thoughts, no rings.
    const int before = stage.field->getSatiNum();
    stage.scene->heard.clear();
    h.stepFrames(29 * 3 + 40);
    EXPECT_GE(stage.field->getSatiNum(), std::min(17, before + 3));
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 0);
}

// Dissolves Mara's thoughts one by one as they become touchable; the number dissolved.
int dissolveMaraThoughts(SatiStage& stage, int wanted) {
    int dissolved = 0;
    for (int frame = 0; frame < 5000 && dissolved < wanted; ++frame) {
        for (int slot = 0; slot < SatiLayer::SlotCount && dissolved < wanted; ++slot) {
            const Sprite* thought = stage.thought(slot);
            if (thought && thought->opacity() >= 200 && stage.field->slotType(slot) == SatiLayer::MaraType) {
                const int before = stage.field->getDeleteSatiNum();
                stage.tapSlot(slot);
                dissolved += stage.field->getDeleteSatiNum() - before;
            }
        }
        stage.h.stepFrames(1);
    }
    return dissolved;
}

TEST(SatiLayerMara, LeavesOnTheSixteenthOfHerThoughts) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.kyou = 10;
    setup.maraBorn = true;
    setup.maraPresent = true;
    setup.maraPower = 150;
    SatiStage stage(h, setup);
    ASSERT_TRUE(stage.field->isMaraPresent());
    // Restored while present: the level's beat, every beat a spawn event of her thoughts.
    EXPECT_FLOAT_EQ(stage.field->spawnFrame(), SatiLayer::spawnFrameForLevel(10));
    ASSERT_EQ(dissolveMaraThoughts(stage, 15), 15);
    EXPECT_TRUE(stage.field->isMaraPresent());
    EXPECT_EQ(stage.scene->count(Notification::ResetTintMara), 0);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeSati0), 0);

    // Let more of her thoughts gather, then dissolve the sixteenth.
    stage.stepUntil([&] { return stage.field->getSatiNum() >= 3; }, 2000);
    ASSERT_EQ(dissolveMaraThoughts(stage, 1), 1);
    EXPECT_FALSE(stage.field->isMaraPresent());
    EXPECT_TRUE(h.logged("執着退場！"));
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 0);
    // Her remaining thoughts vanish with her; the level values come back.
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_EQ(stage.occupiedCount(), 0);
    EXPECT_FLOAT_EQ(stage.field->spawnFrame(), SatiLayer::spawnFrameForLevel(10));
    h.advanceSeconds(1.2);
    // 0.7 s after the dissolve, whose scenario check follows 1.0 s after it.
    const std::vector<uint64_t> reset = stage.scene->framesOf(Notification::ResetTintMara);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(stage.scene->framesOf(Notification::CheckScenario).back() - reset[0], 15u);
    // Ordinary thoughts and rings come back.
    h.stepFrames(FastBeat * 10);
    EXPECT_GT(stage.scene->count(Notification::AddGaugeRing), 0);
    ASSERT_GE(stage.field->getSatiNum(), 1);
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        if (stage.field->isSlotOccupied(slot)) {
            EXPECT_LT(stage.field->slotType(slot), SatiLayer::MaraType);
        }
    }
}

TEST(SatiLayerMara, SummonMakesHerBornAndArriveAtOnce) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.chapter = 2;
    setup.saved = {{3, 1, 0}};
    SatiStage stage(h, setup);
    ASSERT_FALSE(stage.field->isMaraBorn());
    stage.field->setSummonMara();
    EXPECT_TRUE(stage.field->isMaraBorn());
    EXPECT_TRUE(stage.field->isMaraPresent());
    EXPECT_EQ(stage.scene->count(Notification::RedTintMara), 1);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_TRUE(h.logged("執着召喚!!"));
    // Again while present: only the power is raised.
    stage.field->setSummonMara();
    EXPECT_FLOAT_EQ(stage.field->totalMaraPower(), 101);
    EXPECT_EQ(stage.scene->count(Notification::RedTintMara), 1);
}

#endif

} // namespace
