// The thought field's model: level rules, start-up, beats and spawns, pictures, ageing, the
// discovery keys and the chapter-1 tutorial.
#include "SatiLayerTestStage.h"
#include "app/GameApplication.h"
#include "engine/Image.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Texture.h"
#include "meditation/GameLayout.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace engine;

namespace {

TEST(SatiLayerRules, LevelTable) {
    struct Row {
        int level;
        int framesPerBeat;
        float rank3, rank2, rank1;
        int ageLimit;
        float maraRate;
    };
    const Row rows[] = {
        {1, 121, 0, 0, 50, 5400, 1.0f},      {2, 111, 0, 16, 60, 10800, 0.919f},
        {3, 101, 0, 24, 70, 16200, 0.839f},  {4, 91, 8, 32, 80, 21600, 0.758f},
        {5, 82, 10, 40, 90, 27000, 0.677f},  {6, 72, 12, 48, 100, 32400, 0.597f},
        {7, 62, 14, 56, 110, 37800, 0.516f}, {8, 53, 16, 64, 120, 43200, 0.435f},
        {9, 43, 18, 72, 130, 48600, 0.355f}, {10, 33, 20, 80, 140, 54000, 0.274f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(static_cast<int>(SatiLayer::spawnFrameForLevel(row.level)) + 1, row.framesPerBeat);
        const SatiLayer::RankRates rates = SatiLayer::rankRatesForLevel(row.level);
        EXPECT_FLOAT_EQ(rates.rank3, row.rank3);
        EXPECT_FLOAT_EQ(rates.rank2, row.rank2);
        EXPECT_FLOAT_EQ(rates.rank1, row.rank1);
        EXPECT_EQ(SatiLayer::ageLimit(static_cast<float>(row.level) * 3600), row.ageLimit);
        EXPECT_NEAR(SatiLayer::maraPowerRateForLevel(row.level), row.maraRate, 0.001f);
    }
    EXPECT_FLOAT_EQ(SatiLayer::spawnFrameForLevel(1), 120.0f);
    // Damaged levels read as the nearest allowed one.
    EXPECT_EQ(SatiLayer::spawnFrameForLevel(0), SatiLayer::spawnFrameForLevel(1));
    EXPECT_EQ(SatiLayer::spawnFrameForLevel(-7), SatiLayer::spawnFrameForLevel(1));
    EXPECT_EQ(SatiLayer::maraPowerRateForLevel(99), SatiLayer::maraPowerRateForLevel(10));
}

TEST(SatiLayerRules, TypeDrawsFollowTheRankChances) {
    // 論 level 10: 20 % rank 3, 80 % rank 2.
    const SatiLayer::RankRates top = SatiLayer::rankRatesForLevel(10);
    EXPECT_EQ(SatiLayer::typeForDraw(0, top), 3);
    EXPECT_EQ(SatiLayer::typeForDraw(19, top), 3);
    EXPECT_EQ(SatiLayer::typeForDraw(20, top), 2);
    EXPECT_EQ(SatiLayer::typeForDraw(99, top), 2);
    // Level 1: half rank 1, half rank 0.
    const SatiLayer::RankRates first = SatiLayer::rankRatesForLevel(1);
    EXPECT_EQ(SatiLayer::typeForDraw(49, first), 1);
    EXPECT_EQ(SatiLayer::typeForDraw(50, first), 0);
    EXPECT_EQ(SatiLayer::typeForDraw(100, first), 0);
}

TEST(SatiLayerRules, RandomDrawsStayBelowTheirUpperBound) {
    EXPECT_EQ(SatiLayer::randomFromOutput(0, 12, 17), 12.0f);
    EXPECT_FLOAT_EQ(SatiLayer::randomFromOutput(0x80000000u, 0, 1), 0.5f);
    // The top outputs round to 2^32 in single precision: the draw would be max itself, and a
    // truncated slot draw of the upper group would name slot 17.
    for (const uint32_t x : {0xFFFFFFFFu, 0xFFFFFF80u}) {
        EXPECT_LT(SatiLayer::randomFromOutput(x, 0, 1), 1.0f);
        EXPECT_EQ(static_cast<int>(SatiLayer::randomFromOutput(x, 12, 17)), 16);
        EXPECT_EQ(static_cast<int>(SatiLayer::randomFromOutput(x, 0, 1) * 4), 3);
    }
}

#ifdef SORAHAMI_ASSET_DIR

FieldSetup fullField() {
    FieldSetup setup;
    for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
        setup.saved.push_back({slot, slot % 4, slot % 4});
    }
    return setup;
}

TEST(SatiLayer, StartsWithFigureBatchesAndOneRing) {
    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, FieldSetup{});
    ASSERT_NE(stage.field, nullptr);
    EXPECT_NE(stage.field->getChildByTag(SatiLayer::PlayerTag), nullptr);
    for (int p = 0; p < SatiLayer::PictureCount; ++p) {
        EXPECT_NE(dynamic_cast<SpriteBatchNode*>(stage.field->getChildByTag(SatiLayer::PictureBatchTag + p)),
                  nullptr);
    }
    EXPECT_NE(stage.field->getChildByTag(SatiLayer::WordBatchTag), nullptr);
    EXPECT_NE(stage.field->getChildByTag(SatiLayer::RingTagFirst), nullptr);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
}

TEST(SatiLayer, FailsWithoutItsPictures) {
    harness::Harness h;
    writeFieldSetup(h.store(), FieldSetup{});
    EXPECT_EQ(SatiLayer::create(), nullptr);
}

TEST(SatiLayer, SpawnsOnTheFirstBeatThenEveryNineBeats) {
    struct Case {
        int kyou;
        int framesPerBeat;
    };
    for (const Case c : {Case{1, 121}, Case{10, 33}}) {
        SCOPED_TRACE(c.kyou);
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.kyou = c.kyou;
        SatiStage stage(h, setup);
        h.stepFrames(c.framesPerBeat - 1);
        EXPECT_EQ(stage.field->getSatiNum(), 0);
        EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 0);
        h.stepFrames(1);
        EXPECT_EQ(stage.field->getSatiNum(), 1);
        EXPECT_EQ(stage.occupiedCount(), 1);
        EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 1);
        // The next thought comes nine beats later.
        h.stepFrames(9 * c.framesPerBeat - 1);
        EXPECT_EQ(stage.field->getSatiNum(), 1);
        h.stepFrames(1);
        EXPECT_EQ(stage.field->getSatiNum(), 2);
        const std::vector<uint64_t> rings = stage.scene->framesOf(Notification::AddGaugeRing);
        ASSERT_EQ(rings.size(), 10u);
        for (size_t i = 1; i < rings.size(); ++i) {
            EXPECT_EQ(rings[i] - rings[i - 1], static_cast<uint64_t>(c.framesPerBeat));
        }
    }
}

TEST(SatiLayer, SameSeedSameField) {
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        harness::Harness h(largeAssetOptions());
        FieldSetup setup;
        setup.kyou = 10;
        setup.ron = 5;
        SatiStage stage(h, setup);
        stage.field->setMaxSpawnSati();
        h.stepFrames(3 * 297 + 40);
        std::vector<int> field;
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            field.push_back(stage.field->isSlotOccupied(slot)
                                ? stage.field->slotType(slot) * 4 + stage.field->slotWord(slot)
                                : -1);
        }
        runs.push_back(field);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(SatiLayer, VideoRewardPlacesFiveToEightAtOnce) {
    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, FieldSetup{});
    stage.field->setMaxSpawnSati();
    EXPECT_GE(stage.field->getSatiNum(), 5);
    EXPECT_LE(stage.field->getSatiNum(), 8);
    EXPECT_EQ(stage.occupiedCount(), stage.field->getSatiNum());
    // Repeated rewards fill the field but never past 17.
    for (int i = 0; i < 4; ++i) {
        stage.field->setMaxSpawnSati();
    }
    EXPECT_EQ(stage.field->getSatiNum(), 17);
    EXPECT_EQ(stage.occupiedCount(), 17);
}

TEST(SatiLayer, FullFieldPlacesNothingButRingsStillFeedTheGauge) {
    harness::Harness h(largeAssetOptions());
    SatiStage stage(h, fullField());
    ASSERT_EQ(stage.field->getSatiNum(), 17);
    h.stepFrames(121 * 3);
    EXPECT_EQ(stage.field->getSatiNum(), 17);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 3);
    // Three rings with 17 thoughts on screen add 0.015.
    EXPECT_NEAR(stage.scene->gauge, 0.015, 1e-9);
}

TEST(SatiLayer, PausedFieldDrawsRingsWithoutGaugeSpawnsOrAgeing) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.saved.push_back({5, 2, 1, 100});
    SatiStage stage(h, setup);
    stage.field->setTalkFlag(true);
    EXPECT_TRUE(h.store().getBool("MeisoTalkFlag"));
    h.stepFrames(121 * 10);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 0);
    EXPECT_EQ(stage.field->getSatiNum(), 1);
    EXPECT_EQ(stage.field->slotLife(5), 100);
    int rings = 0;
    for (int tag = SatiLayer::RingTagFirst; tag <= SatiLayer::RingTagLast; ++tag) {
        rings += stage.field->getChildByTag(tag) ? 1 : 0;
    }
    EXPECT_GE(rings, 1);
    // Resumed: ageing and the ring gauge come back.
    stage.field->setTalkFlag(false);
    EXPECT_FALSE(h.store().getBool("MeisoTalkFlag"));
    h.stepFrames(121);
    EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 1);
    EXPECT_GT(stage.field->slotLife(5), 100);
}

// Picture number and mirroring by slot, on every frame shape.
TEST(SatiLayer, CentreColumnPicturesAndMirroredRightSide) {
    const std::set<int> centre = {3, 9, 14};
    const std::set<int> mirrored = {4, 5, 6, 10, 11, 15, 16};
    for (const Size frame : {Size{640, 1136}, Size{1080, 2400}, Size{768, 1024}}) {
        SCOPED_TRACE(frame.width);
        harness::Harness::Options options = largeAssetOptions();
        options.framePixels = frame;
        harness::Harness h(options);
        FieldSetup setup = fullField();
        for (auto& saved : setup.saved) {
            saved.type = 1;
        }
        setup.sizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
        setup.bgCorrection = GameApplication::bgCorrection(setup.sizeCorrection);
        SatiStage stage(h, setup);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        // The visible width of a 640 x 1136 screen; narrower is taller than 9:16.
        const float nineSixteenWidth = visible.height * 640 / 1136;
        const bool tall = visible.width < nineSixteenWidth - 0.01f;
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            SCOPED_TRACE(slot);
            const Sprite* thought = stage.thought(slot);
            ASSERT_NE(thought, nullptr);
            const int picture = centre.count(slot) ? 2 : 6;
            const auto* batch = static_cast<SpriteBatchNode*>(
                stage.field->getChildByTag(SatiLayer::PictureBatchTag + picture));
            EXPECT_EQ(thought->texture(), batch->texture());
            EXPECT_EQ(thought->isFlippedX(), mirrored.count(slot) == 1);
            if (!tall) {
                EXPECT_FLOAT_EQ(thought->scale(), setup.sizeCorrection);
            } else {
                // As wide a share of the visible width as on 9:16.
                EXPECT_NEAR(thought->scale() / visible.width, 1.0f / nineSixteenWidth, 1e-6f);
            }
        }
        const float y14 = (stage.field->slotPosition(14).y - origin.y) / visible.height;
        if (!tall) {
            // The background correction pulls y towards the middle: slot 14 (83 %) sits lower on a
            // wide frame than on the design frame.
            EXPECT_NEAR(y14, (83 - 50) * setup.bgCorrection / 100 + 0.5f, 1e-4f);
        } else {
            // Below the top bar's line by its 9:16 distance, shrunk with the thoughts.
            const float line = GameLayout::TopBarLine;
            EXPECT_NEAR(line - y14, (line - 0.83f) * visible.width / nineSixteenWidth, 1e-4f);
        }
    }
}

TEST(SatiLayer, WordsComeFromTheirAtlasCell) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.maraBorn = true;
    setup.saved = {{0, 2, 3}, {1, 4, 1}};
    SatiStage stage(h, setup);
    const Size atlas = static_cast<SpriteBatchNode*>(stage.field->getChildByTag(SatiLayer::WordBatchTag))
                           ->texture()
                           ->contentSize();
    const Size cell{atlas.width / 4, atlas.height / 8};
    const auto* ordinary = dynamic_cast<Sprite*>(stage.thought(0)->getChildByTag(SatiLayer::WordTag + 0));
    const auto* mara = dynamic_cast<Sprite*>(stage.thought(1)->getChildByTag(SatiLayer::WordTag + 1));
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(mara, nullptr);
    EXPECT_FLOAT_EQ(ordinary->textureRect().origin.x, 2 * cell.width);
    EXPECT_FLOAT_EQ(ordinary->textureRect().origin.y, 3 * cell.height);
    EXPECT_FLOAT_EQ(mara->textureRect().origin.x, 0);
    EXPECT_FLOAT_EQ(mara->textureRect().origin.y, 5 * cell.height);
    // Thought and word fade in separately to 210 after 0.7 s.
    h.advanceSeconds(0.6);
    EXPECT_EQ(stage.thought(0)->opacity(), 0);
    h.advanceSeconds(1.2);
    EXPECT_EQ(stage.thought(0)->opacity(), 210);
    EXPECT_EQ(ordinary->opacity(), 210);
    EXPECT_EQ(ordinary->displayedOpacity(), 210);
    // The discovery keys of both pairs are set, each announced once.
    EXPECT_TRUE(h.store().getBool("SatiOpenFlag11"));
    EXPECT_TRUE(h.store().getBool("SatiOpenFlag17"));
    EXPECT_FALSE(h.store().getBool("SatiOpenFlag10"));
}

TEST(SatiLayer, DiscoveryKeyIsWrittenOnceAPair) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.saved = {{0, 1, 2}, {7, 1, 2}, {12, 0, 2}};
    SatiStage stage(h, setup);
    int announced6 = 0;
    int announced2 = 0;
    for (const std::string& line : h.logLines()) {
        announced6 += line.find("初めて出現した念:SatiOpenFlag6") != std::string::npos ? 1 : 0;
        announced2 += line.find("初めて出現した念:SatiOpenFlag2") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(announced6, 1);
    EXPECT_EQ(announced2, 1);
    EXPECT_TRUE(h.store().getBool("SatiOpenFlag6"));
    EXPECT_TRUE(h.store().getBool("SatiOpenFlag2"));
    EXPECT_EQ(h.store().pendingCount(), 0u);
}

// An unattended rank-3 thought at 律 level 1 steps down a rank about every 318 visits (6040
// frames) plus its one-second fade; once Mara is born a rank-0 thought becomes hers.
TEST(SatiLayer, UnattendedThoughtsDropRankAsTheyAge) {
    for (const bool born : {false, true}) {
        SCOPED_TRACE(born);
        harness::Harness h(largeAssetOptions());
        // A full field of rank-3 thoughts of the same age: nothing new comes, and no Mara's
        // thought (which would feed Mara's arrival) appears before the one followed here.
        FieldSetup setup = fullField();
        setup.maraBorn = born;
        for (auto& saved : setup.saved) {
            saved.type = 3;
        }
        setup.saved[0].word = 1;
        SatiStage stage(h, setup);
        std::vector<int> types = {3};
        int frames = 0;
        for (int step = 0; step < 4; ++step) {
            // A drop re-places the thought with age 0.
            const int aged = stage.stepUntil([&] { return stage.field->slotLife(0) > 5400; }, 7000);
            ASSERT_GT(aged, 0);
            const int dropped = stage.stepUntil([&] { return stage.field->slotLife(0) == 0; }, 100);
            ASSERT_GT(dropped, 0);
            ASSERT_TRUE(stage.field->isSlotOccupied(0));
            const int taken = aged + dropped;
            frames += taken;
            types.push_back(stage.field->slotType(0));
            EXPECT_NEAR(taken, 6040 + 50, 40);
            if (types.back() == SatiLayer::MaraType) {
                break;
            }
        }
        if (born) {
            EXPECT_EQ(types, (std::vector<int>{3, 2, 1, 0, SatiLayer::MaraType}));
            // Picture 0, and the word from the Mara rows.
            const auto* picture0 =
                static_cast<SpriteBatchNode*>(stage.field->getChildByTag(SatiLayer::PictureBatchTag));
            EXPECT_EQ(stage.thought(0)->texture(), picture0->texture());
            EXPECT_EQ(stage.field->slotWord(0), 1);
        } else {
            EXPECT_EQ(types, (std::vector<int>{3, 2, 1, 0, 0}));
        }
        EXPECT_GT(frames, 4 * 6000);
    }
}

TEST(SatiLayer, RingsAreCappedAtTwenty) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.kyou = 10;
    SatiStage stage(h, setup);
    for (int tag = SatiLayer::RingTagFirst + 1; tag <= SatiLayer::RingTagLast; ++tag) {
        stage.field->addChild(Node::create(), tag, tag);
    }
    h.stepFrames(33 + 1);
    // Every ring tag was taken at the beat (the first ring was still alive): no ring, no gauge.
    if (stage.field->getChildByTag(SatiLayer::RingTagFirst)) {
        EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 0);
    } else {
        EXPECT_EQ(stage.scene->count(Notification::AddGaugeRing), 1);
    }
}

// The chapter-1 tutorial: one thought in the centre with the tap hint, nothing more until it is
// dissolved, then three in slots 2, 3 and 4 half a second apart with the swipe hint.
TEST(SatiLayer, ChapterOneTutorialStaging) {
    harness::Harness h(largeAssetOptions());
    FieldSetup setup;
    setup.chapter = 1;
    setup.tutorial1 = false;
    setup.saved = {{9, 2, 2}}; // not restored in the tutorial
    SatiStage stage(h, setup);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    h.stepFrames(121);
    ASSERT_TRUE(stage.field->isSlotOccupied(3));
    EXPECT_EQ(stage.field->slotType(3), 0);
    EXPECT_EQ(stage.field->slotWord(3), 2);
    const auto* hint = dynamic_cast<Sprite*>(stage.field->getChildByTag(SatiLayer::TutorialIconTag));
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->texture()->path().find("meiso_tutorial_tap.png"), std::string::npos);
    // The first thought fades in without delay.
    h.stepFrames(10);
    EXPECT_GT(stage.thought(3)->opacity(), 0);
    // Nothing else comes while it waits.
    h.stepFrames(121 * 20);
    EXPECT_EQ(stage.field->getSatiNum(), 1);

    stage.tapSlot(3);
    EXPECT_EQ(stage.field->getSatiNum(), 0);
    EXPECT_EQ(stage.field->getChildByTag(SatiLayer::TutorialIconTag), nullptr);
    // The scene's dialogue pauses and resumes the field after the first dissolve.
    stage.field->setTalkFlag(true);
    stage.field->setTalkFlag(false);
    h.stepFrames(121);
    EXPECT_TRUE(stage.field->isSlotOccupied(2));
    hint = dynamic_cast<Sprite*>(stage.field->getChildByTag(SatiLayer::TutorialIconTag));
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->texture()->path().find("meiso_tutorial_swipe.png"), std::string::npos);
    EXPECT_EQ(stage.field->getSatiNum(), 1);
    h.advanceSeconds(0.5);
    EXPECT_TRUE(stage.field->isSlotOccupied(3));
    h.advanceSeconds(0.5);
    EXPECT_TRUE(stage.field->isSlotOccupied(4));
    EXPECT_EQ(stage.field->getSatiNum(), 3);
    for (int slot : {2, 3, 4}) {
        EXPECT_EQ(stage.field->slotType(slot), 0);
    }
    // Spawning waits until two of them are dissolved: the first removes the hint, the second
    // lets the field go on.
    h.advanceSeconds(2);
    h.stepFrames(121 * 10);
    EXPECT_EQ(stage.field->getSatiNum(), 3);
    stage.tapSlot(2);
    EXPECT_EQ(stage.field->getChildByTag(SatiLayer::TutorialIconTag), nullptr);
    h.stepFrames(121 * 12);
    EXPECT_EQ(stage.field->getSatiNum(), 2);
    stage.tapSlot(3);
    EXPECT_EQ(stage.field->getSatiNum(), 1);
    EXPECT_GT(stage.stepUntil([&] { return stage.field->getSatiNum() == 2; }, 121 * 10), 0);
}

// The full field as a player sees it, on the three frame shapes; the frames are kept beside the
// test program (sati_field_<w>x<h>.png). Every slot's thought is drawn where its slot is.
TEST(SatiLayer, FullFieldIsDrawnAtItsSlotsOnEveryFrameShape) {
    for (const Size frame : {Size{640, 1136}, Size{1080, 2400}, Size{768, 1024}}) {
        const std::string name = std::to_string(static_cast<int>(frame.width)) + "x" +
                                 std::to_string(static_cast<int>(frame.height));
        SCOPED_TRACE(name);
        harness::Harness::Options options = largeAssetOptions();
        options.framePixels = frame;
        options.render = true;
        harness::Harness h(options);
        FieldSetup setup = fullField();
        setup.maraBorn = true;
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            setup.saved[slot].type = slot % 5;
        }
        setup.sizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
        setup.bgCorrection = GameApplication::bgCorrection(setup.sizeCorrection);
        SatiStage stage(h, setup);
        // The meditation scene's background behind the field, as the scene places it.
        Sprite* background = Sprite::create("meiso_haikei_2.jpg");
        ASSERT_NE(background, nullptr);
        background->setScale(setup.sizeCorrection);
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        stage.scene->addChild(background, -1);
        // Faded in, the start-up ring still spreading.
        h.advanceSeconds(1.8);
        const std::string fieldPath =
            (std::filesystem::current_path() / ("sati_field_" + name + ".png")).string();
        ASSERT_TRUE(h.saveFrame(fieldPath));
        stage.field->setClear();
        h.advanceSeconds(3);
        const std::string emptyPath =
            (std::filesystem::current_path() / ("sati_empty_" + name + ".png")).string();
        ASSERT_TRUE(h.saveFrame(emptyPath));

        Image full;
        Image empty;
        std::string error;
        ASSERT_TRUE(loadImageFile(fieldPath, full, error)) << error;
        ASSERT_TRUE(loadImageFile(emptyPath, empty, error)) << error;
        ASSERT_EQ(full.width, static_cast<int>(frame.width));
        const GLView* view = Director::instance().openGLView();
        for (int slot = 0; slot < SatiLayer::SlotCount; ++slot) {
            const Vec2 pixel = view->designToFrame(stage.field->slotPosition(slot));
            const int x = static_cast<int>(pixel.x);
            const int y = static_cast<int>(pixel.y);
            ASSERT_TRUE(x >= 0 && x < full.width && y >= 0 && y < full.height) << slot;
            // The mean colour change over a square of a third of the thought around its centre
            // (the centre pixel alone may fall on a stroke of the word).
            const int half = static_cast<int>(112 * setup.sizeCorrection * view->scale() / 6);
            long difference = 0;
            long pixels = 0;
            for (int py = std::max(0, y - half); py <= std::min(full.height - 1, y + half); ++py) {
                for (int px = std::max(0, x - half); px <= std::min(full.width - 1, x + half); ++px) {
                    for (int c = 0; c < 3; ++c) {
                        difference += std::abs(full.pixel(px, py)[c] - empty.pixel(px, py)[c]);
                    }
                    ++pixels;
                }
            }
            EXPECT_GT(difference / pixels, 40) << "slot " << slot << " at " << x << "," << y;
        }
    }
}

#endif

} // namespace
