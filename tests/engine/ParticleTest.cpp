/*
 * Checks `ParticleSystem` from the emitter file to the pixels. Each test writes a plist made of
 * defaults plus its own changes, loads it, steps time and then looks at particle counts, at the
 * log or at the lit pixels of the frame. With the default speed and gravity of 0 particles stay
 * where they are born, so their centre shows the emitter's position. Bad input has two outcomes
 * here: the file is refused with null, or a value is clamped and logged.
 */
#include "GraphicsSupport.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <utility>

using engine::ParticleSystem;

namespace {

// A plist as particle editors write it, with some keys replaced or added.
std::string emitterPlist(std::map<std::string, std::string> changes) {
    // The defaults fit together: 300 particles a second for 0.1 seconds make the 30 of
    // `maxParticles`.
    std::map<std::string, std::string> keys = {
        {"maxParticles", "<real>30</real>"},
        {"angle", "<real>90</real>"},
        {"angleVariance", "<real>0</real>"},
        {"duration", "<real>0.1</real>"},
        {"emissionRate", "<real>300</real>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"startColorRed", "<real>1</real>"},
        {"startColorGreen", "<real>1</real>"},
        {"startColorBlue", "<real>1</real>"},
        {"startColorAlpha", "<real>1</real>"},
        {"finishColorRed", "<real>1</real>"},
        {"finishColorGreen", "<real>1</real>"},
        {"finishColorBlue", "<real>1</real>"},
        {"finishColorAlpha", "<real>1</real>"},
        {"startParticleSize", "<real>6</real>"},
        {"finishParticleSize", "<real>-1</real>"},
        {"speed", "<real>0</real>"},
        {"gravityx", "<real>0</real>"},
        {"gravityy", "<real>0</real>"},
        {"particleLifespan", "<real>0.5</real>"},
        {"particleLifespanVariance", "<real>0</real>"},
        {"emitterType", "<real>0</real>"},
        {"textureFileName", "<string>dot.png</string>"},
    };
    for (auto& [key, value] : changes) {
        // An empty value drops the key from the file, while any other value replaces or adds it.
        // To write a key whose text is empty, pass an empty element such as `<string></string>`.
        if (value.empty()) {
            keys.erase(key);
        } else {
            keys[key] = value;
        }
    }
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
)";
    for (auto& [key, value] : keys) {
        // Values go in as raw XML, so the caller supplies the element around them and thereby
        // picks its type.
        xml += "<key>" + key + "</key>" + value + "\n";
    }
    return xml + "</dict></plist>\n";
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plist names its picture as plain "dot.png", which is looked for beside the plist, so
        // both live in `effect`. The dot is pure white and so does not alter the particle's
        // colour.
        gfx::writePicture(screen.dir() + "/effect/dot.png", 4, 4, [](int, int) {
            return engine::Color4B{255, 255, 255, 255};
        });
        scene = engine::Scene::create();
        engine::Director::instance().runWithScene(scene);
        screen.harness().stepFrames(1);
    }
    ParticleSystem* load(const std::map<std::string, std::string>& changes,
                         const std::string& name = "effect/p.plist") {
        // By default each call overwrites the same file, so the tests count on `create` reading it
        // again. The temporary stream closes at the end of the statement, before the load.
        std::ofstream(screen.dir() + "/" + name) << emitterPlist(changes);
        return ParticleSystem::create(name);
    }
    // Centre of the lit pixels of the last frame, in design coordinates (the test screen maps 1:1).
    engine::Vec2 litCentre() {
        const engine::Image frame = screen.frame();
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (gfx::at(frame, x, y).r > 100) {
                    // The extra 0.5 takes the middle of the pixel rather than its left edge.
                    sx += x + 0.5;
                    // Rows count from the top and design y from the bottom. In a frame 512 high,
                    // row 255 becomes 512 - 255 - 0.5 = 256.5.
                    sy += frame.height - y - 0.5;
                    ++n;
                }
            }
        }
        // Without a lit pixel the result is (-1, -1), which is far from the expected positions and
        // so fails the test instead of dividing by zero.
        return n ? engine::Vec2{static_cast<float>(sx / n), static_cast<float>(sy / n)}
                 : engine::Vec2{-1, -1};
    }

    gfx::HeadlessScreen screen;
    engine::Scene* scene = nullptr;
};

TEST_F(ParticleTest, ABurstEmitsUpToItsMaximumThenRemovesItselfWhenTheLastParticleDies) {
    ParticleSystem* burst = load({});
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->isAutoRemoveOnFinish());
    EXPECT_EQ(burst->blendMode(), engine::BlendMode::Additive);
    EXPECT_EQ(burst->totalParticles(), 30);
    burst->setPosition(144, 256);
    scene->addChild(burst);
    screen.harness().advanceSeconds(0.1);
    // 0.1 seconds x 300 = 30 born, and with a lifespan of 0.5 none has died yet.
    EXPECT_EQ(burst->particleCount(), 30u);
    EXPECT_FALSE(burst->isEmitting());
    EXPECT_EQ(scene->childrenCount(), 1u);
    // 0.7 seconds have passed in all. The last particle was born by 0.1 and dead by 0.6, so the
    // emitter has left the scene, and `burst` must not be used from here on.
    screen.harness().advanceSeconds(0.6);
    EXPECT_EQ(scene->childrenCount(), 0u);

    ParticleSystem* kept = load({});
    // Turned off, the finished emitter stays in the scene and can still be asked for its count of
    // 0.
    kept->setAutoRemoveOnFinish(false);
    scene->addChild(kept);
    screen.harness().advanceSeconds(1);
    EXPECT_EQ(scene->childrenCount(), 1u);
    EXPECT_EQ(kept->particleCount(), 0u);
}

TEST_F(ParticleTest, KeysThatChangeTheEmitter) {
    ParticleSystem* forever = load({{"duration", "<real>-1</real>"},
                                    {"emissionRate", ""},
                                    {"blendFuncSource", "<integer>1</integer>"},
                                    {"blendFuncDestination", "<integer>771</integer>"}});
    ASSERT_NE(forever, nullptr);
    // Without emissionRate: maxParticles / particleLifespan.
    EXPECT_FLOAT_EQ(forever->emissionRate(), 60);
    EXPECT_EQ(forever->blendMode(), engine::BlendMode::Normal);
    // A duration of -1 means no end: it still emits after five seconds.
    EXPECT_EQ(forever->duration(), -1);
    scene->addChild(forever);
    screen.harness().advanceSeconds(5);
    EXPECT_TRUE(forever->isEmitting());
    // 60 a second x 0.5 seconds of life keeps about 30 alive; 20 leaves a margin.
    EXPECT_GT(forever->particleCount(), 20u);
    // Stopping ends the emission only. The living particles use up their 0.5 seconds, and then the
    // emitter removes itself.
    forever->stopSystem();
    screen.harness().advanceSeconds(0.6);
    EXPECT_EQ(scene->childrenCount(), 0u);

    ParticleSystem* numbersAsStrings =
        load({{"maxParticles", "<string>12</string>"}, {"positionType", "<integer>1</integer>"}});
    ASSERT_NE(numbersAsStrings, nullptr);
    // A number inside a string element is accepted as well.
    EXPECT_EQ(numbersAsStrings->totalParticles(), 12);
    EXPECT_EQ(numbersAsStrings->positionType(), ParticleSystem::PositionType::Relative);
}

TEST_F(ParticleTest, SpeedAngleAndGravityMoveTheParticle) {
    // One particle shot straight up at 100/s against a gravity of -100/s².
    ParticleSystem* shot = load({{"maxParticles", "<real>1</real>"},
                                 {"speed", "<real>100</real>"},
                                 {"gravityy", "<real>-100</real>"},
                                 {"particleLifespan", "<real>2</real>"},
                                 {"duration", "<real>0.02</real>"}});
    // The rate would allow 300 x 0.02 = 6 particles, but the maximum of 1 leaves a single one to
    // follow.
    ASSERT_NE(shot, nullptr);
    shot->setPosition(144, 200);
    scene->addChild(shot);
    screen.harness().advanceSeconds(1.0);
    // y = v t - g t² / 2 = 50 after one second (the fixed-step integration lands within a few units).
    const engine::Vec2 c = litCentre();
    // Angle 90 without variance is straight up, so x does not change; y is the emitter's 200 plus
    // the 50 units climbed.
    EXPECT_NEAR(c.x, 144, 1);
    EXPECT_NEAR(c.y, 250, 4);
}

TEST_F(ParticleTest, FreeParticlesStayWhereTheyWereBornRelativeOnesFollow) {
    for (auto type : {ParticleSystem::PositionType::Free, ParticleSystem::PositionType::Relative}) {
        ParticleSystem* p =
            load({{"maxParticles", "<real>1</real>"}, {"particleLifespan", "<real>5</real>"}});
        ASSERT_NE(p, nullptr);
        p->setPositionType(type);
        p->setPosition(100, 200);
        scene->addChild(p);
        // After three frames the one particle is born. The emitter is still within its 0.1
        // seconds, but the maximum of 1 prevents a second birth at the new position, which would
        // shift the measured centre.
        screen.harness().stepFrames(3);
        p->setPosition(200, 300);
        screen.harness().stepFrames(1);
        const engine::Vec2 c = litCentre();
        const engine::Vec2 expected =
            type == ParticleSystem::PositionType::Free ? engine::Vec2{100, 200} : engine::Vec2{200, 300};
        EXPECT_NEAR(c.x, expected.x, 1);
        EXPECT_NEAR(c.y, expected.y, 1);
        // Otherwise this particle, alive for 5 seconds, would be lit in the next pass too.
        p->removeFromParent();
    }
}

TEST_F(ParticleTest, BrokenFilesGiveNullAndSayWhy) {
    EXPECT_EQ(ParticleSystem::create("effect/absent.plist"), nullptr);
    struct Case {
        std::map<std::string, std::string> changes;
        const char* reason;
    };
    // The same key is missing, zero, far too large and not a number; each is refused, and the log
    // names the key.
    for (const Case& c : {Case{{{"maxParticles", ""}}, "maxParticles"},
                          Case{{{"maxParticles", "<real>0</real>"}}, "maxParticles"},
                          Case{{{"maxParticles", "<real>1e9</real>"}}, "maxParticles"},
                          Case{{{"maxParticles", "<string>many</string>"}}, "maxParticles"}}) {
        EXPECT_EQ(load(c.changes), nullptr);
        EXPECT_TRUE(screen.harness().logged(c.reason));
    }
    // Well-formed XML with an array where the dictionary of keys should be.
    std::ofstream(screen.dir() + "/effect/array.plist")
        << "<plist><array><integer>1</integer></array></plist>";
    EXPECT_EQ(ParticleSystem::create("effect/array.plist"), nullptr);
    EXPECT_TRUE(screen.harness().logged("the root is not a dictionary"));
    // The file stops after a key, with no value and no closing tags, as after an interrupted
    // write.
    std::ofstream(screen.dir() + "/effect/cut.plist") << "<plist><dict><key>maxParticles</key>";
    EXPECT_EQ(ParticleSystem::create("effect/cut.plist"), nullptr);
}

TEST_F(ParticleTest, ValuesBeyondWhatCanBeDrawnAreClampedWithALogLine) {
    // Blend factors no int can hold are compared as numbers: normal blending, nothing converted.
    for (const char* factor : {"<real>1e10</real>", "<real>-3e9</real>", "<real>1e300</real>"}) {
        ParticleSystem* p = load({{"blendFuncSource", factor}, {"blendFuncDestination", factor}});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->blendMode(), engine::BlendMode::Normal);
    }
    // A size variance of a million: the particles stay within 256 units, drawn in one small patch.
    ParticleSystem* huge = load({{"startParticleSizeVariance", "<real>-1e6</real>"},
                                 {"particleLifespan", "<real>5</real>"},
                                 {"duration", "<real>-1</real>"}});
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(screen.harness().logged("clamped to at most 256"));
    huge->setPosition(144, 256);
    scene->addChild(huge);
    screen.harness().advanceSeconds(0.2);
    const engine::Image frame = screen.frame();
    // A particle of 256 units reaches 128 from its centre, so a point 140 away must stay dark. The
    // default speed of 0 keeps the particles on the emitter.
    EXPECT_LT(gfx::at(frame, 144 + 140, 256).r, 100);
    EXPECT_LT(gfx::at(frame, 144, 256 - 140).r, 100);
    huge->removeFromParent();
    // Ten thousand particles of 256 units would cover the screen hundreds of times: fewer are kept.
    ParticleSystem* crowd =
        load({{"maxParticles", "<real>10000</real>"}, {"startParticleSize", "<real>1e9</real>"}});
    ASSERT_NE(crowd, nullptr);
    // At 256 x 256 units, 36 particles cover about 2.4 million square units, while ten thousand
    // would cover 655 million.
    EXPECT_EQ(crowd->totalParticles(), 36);
    EXPECT_TRUE(screen.harness().logged("10000 particles of up to 256 units"));
}

// Spins no float can carry through a particle's life (found by fuzzing: rotationStartVariance -3e90,
// rotationEnd 1e100): clamped and logged, and the particles are still drawn.
TEST_F(ParticleTest, SpinsBeyondTheFloatRangeAreClampedAndDrawn) {
    // The last value still fits a float, whose limit is about 3.4028e38, but leaves almost no room
    // for further arithmetic. The first two are far beyond that limit.
    for (const auto& [key, value] : {std::pair{"rotationStartVariance", "<real>-3e90</real>"},
                                     std::pair{"rotationEnd", "<real>1e100</real>"},
                                     std::pair{"rotationEndVariance", "<real>3.4e38</real>"}}) {
        // Adds the key to a failure message, since the three passes share the same checks.
        SCOPED_TRACE(key);
        ParticleSystem* spinning = load({{key, value}, {"duration", "<real>-1</real>"}});
        ASSERT_NE(spinning, nullptr);
        // The space ends the key name: without it, "rotationEnd" would also match a line about
        // "rotationEndVariance".
        EXPECT_TRUE(screen.harness().logged(std::string(key) + " "));
        EXPECT_TRUE(screen.harness().logged("clamped to"));
        spinning->setPosition(144, 256);
        scene->addChild(spinning);
        screen.harness().advanceSeconds(0.2);
        const engine::Vec2 c = litCentre();
        // Spinning on the spot does not move the centre. If the rotation spoiled the particle's
        // corners and nothing was drawn, `litCentre` would return (-1, -1) and fail here.
        EXPECT_NEAR(c.x, 144, 2);
        EXPECT_NEAR(c.y, 256, 2);
        spinning->removeFromParent();
    }
}

TEST_F(ParticleTest, AMissingPictureIsLoggedAndDrawnAsDots) {
    ParticleSystem* p = load({{"textureFileName", "<string>gone.png</string>"},
                              {"maxParticles", "<real>1</real>"},
                              {"startParticleSize", "<real>20</real>"},
                              {"particleLifespan", "<real>5</real>"}});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(screen.harness().logged("gone.png"));
    p->setPosition(144, 256);
    scene->addChild(p);
    screen.harness().stepFrames(2);
    // A particle of 20 units centred on the emitter covers this pixel, so something visible was
    // drawn in place of the missing picture.
    EXPECT_GT(gfx::at(screen.frame(), 144, 256).r, 100);

    ParticleSystem* embedded =
        load({{"textureFileName", "<string></string>"}, {"textureImageData", "<string>H4sIAAAA</string>"}});
    // Picture data inside the plist is passed over with a log line, and the emitter itself still
    // loads.
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(screen.harness().logged("embedded textureImageData is not read"));
}

} // namespace
