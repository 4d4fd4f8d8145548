/*
 * Builds the XML property list text that describes a short particle burst. A table function turns
 * the chosen effect into a plain record of numbers, and particlePlist then writes that record out
 * key by key and adds the texture name. Nothing is kept between calls and no file is touched, so
 * the same arguments give the same text. A new effect needs an enumerator and a matching case in
 * the table; a new property needs a field, a value in each case and an entry in the key list.
 */
#include "Particles.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

namespace {

// Filled by position in emitterFor, so the order of the fields is part of the contract: moving or
// inserting one silently shifts the later numbers of each effect. Colours are red, green, blue,
// alpha, with 1.0 as full strength. Each variance is the spread around the value it is named
// after.
struct Emitter {
    double maxParticles, angle, angleVariance, duration;
    int blendSource, blendDestination;
    double start[4], startVariance[4], finish[4], finishVariance[4];
    double startSize, startSizeVariance, finishSize, finishSizeVariance;
    double sourceVarianceX, sourceVarianceY;
    double speed, speedVariance, gravityX, gravityY;
    double lifespan, lifespanVariance;
    double radialAcceleration, tangentialAcceleration, rotationStart, rotationEnd;
};

// GL blend factors as the editors write them.
constexpr int kSrcAlpha = 770, kOne = 1, kOneMinusSrcAlpha = 771;

// Angle 90 with variance 180 covers the full circle in each effect, and the duration of 0.3 makes
// each a single burst rather than a steady stream.
Emitter emitterFor(ParticleEffect effect) {
    switch (effect) {
    // With 200 particles and a lifespan of 1.6 the rate is 125 a second, so 0.3 s releases about
    // 37 of them, well short of the maximum. The speed variance of 6 on 110 is what keeps the ring
    // thin; at that speed it reaches a radius of about 176 by the end of a life.
    case ParticleEffect::Ring:
        // Emitted in all directions at one speed for 0.3 s: a pale gold ring that widens
        // and fades. The emission rate follows maxParticles / particleLifespan.
        return {200,
                90,
                180,
                0.3,
                kSrcAlpha,
                kOne,
                {1.0, 0.92, 0.7, 0.55},
                {0, 0.05, 0.1, 0.1},
                {1.0, 0.85, 0.6, 0.0},
                {0, 0, 0, 0},
                22,
                6,
                10,
                4,
                0,
                0,
                110,
                6,
                0,
                0,
                1.6,
                0.1,
                0,
                0,
                0,
                0};
    // Starts from a small area (source variance 8) with a wide speed spread, 90 give or take 40,
    // so it reads as a puff instead of a ring. The destination factor of one adds light to what
    // lies behind. The rate is 60 / 0.5 = 120 a second, about 36 particles in the burst.
    case ParticleEffect::Vanish:
        return {60,
                90,
                180,
                0.3,
                kSrcAlpha,
                kOne,
                {1.0, 0.97, 0.85, 0.9},
                {0, 0.05, 0.15, 0.1},
                {0.8, 0.9, 1.0, 0.0},
                {0.1, 0.1, 0, 0},
                30,
                10,
                6,
                4,
                8,
                8,
                90,
                40,
                0,
                60,
                0.5,
                0.2,
                0,
                0,
                0,
                0};
    // Uses one-minus-source-alpha as the destination factor, so the dark red covers what is behind
    // it. Additive blending, as in the other two effects, can only brighten and would lose the
    // dark tone.
    case ParticleEffect::VanishRed:
        return {60,
                90,
                180,
                0.3,
                kSrcAlpha,
                kOneMinusSrcAlpha,
                {0.62, 0.04, 0.1, 0.95},
                {0.1, 0.02, 0.05, 0.05},
                {0.2, 0.0, 0.05, 0.0},
                {0.05, 0, 0, 0},
                34,
                10,
                10,
                6,
                8,
                8,
                80,
                40,
                0,
                30,
                0.6,
                0.2,
                0,
                0,
                0,
                0};
    }
    // Reached only with a value outside the enumerators; the result is an emitter with zero in
    // every field.
    return {};
}

} // namespace

std::string particlePlist(ParticleEffect effect, const std::string& texture) {
    Emitter e = emitterFor(effect);
    // A vector keeps the keys in the order listed, so the output is stable and easy to compare.
    // The literal zeros are properties that no effect varies and that therefore have no field in
    // Emitter.
    std::vector<std::pair<std::string, double>> reals = {
        {"angle", e.angle},
        {"angleVariance", e.angleVariance},
        {"duration", e.duration},
        {"finishColorAlpha", e.finish[3]},
        {"finishColorBlue", e.finish[2]},
        {"finishColorGreen", e.finish[1]},
        {"finishColorRed", e.finish[0]},
        {"finishColorVarianceAlpha", e.finishVariance[3]},
        {"finishColorVarianceBlue", e.finishVariance[2]},
        {"finishColorVarianceGreen", e.finishVariance[1]},
        {"finishColorVarianceRed", e.finishVariance[0]},
        {"finishParticleSize", e.finishSize},
        {"finishParticleSizeVariance", e.finishSizeVariance},
        {"gravityx", e.gravityX},
        {"gravityy", e.gravityY},
        {"maxParticles", e.maxParticles},
        {"particleLifespan", e.lifespan},
        {"particleLifespanVariance", e.lifespanVariance},
        {"radialAccelVariance", 0},
        {"radialAcceleration", e.radialAcceleration},
        {"rotationEnd", e.rotationEnd},
        {"rotationEndVariance", 0},
        {"rotationStart", e.rotationStart},
        {"rotationStartVariance", 0},
        {"sourcePositionVariancex", e.sourceVarianceX},
        {"sourcePositionVariancey", e.sourceVarianceY},
        {"sourcePositionx", 0},
        {"sourcePositiony", 0},
        {"speed", e.speed},
        {"speedVariance", e.speedVariance},
        {"startColorAlpha", e.start[3]},
        {"startColorBlue", e.start[2]},
        {"startColorGreen", e.start[1]},
        {"startColorRed", e.start[0]},
        {"startColorVarianceAlpha", e.startVariance[3]},
        {"startColorVarianceBlue", e.startVariance[2]},
        {"startColorVarianceGreen", e.startVariance[1]},
        {"startColorVarianceRed", e.startVariance[0]},
        {"startParticleSize", e.startSize},
        {"startParticleSizeVariance", e.startSizeVariance},
        {"tangentialAccelVariance", 0},
        {"tangentialAcceleration", e.tangentialAcceleration},
    };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    // Shared by the lambda and the loop below. The longest key has 26 characters, and with markup
    // and number a line pair stays under 80, so 160 leaves room; snprintf would cut a longer one
    // rather than overrun.
    char buffer[160];
    auto integer = [&](const char* key, int value) {
        std::snprintf(buffer, sizeof buffer, "\t<key>%s</key>\n\t<integer>%d</integer>\n", key, value);
        out += buffer;
    };
    integer("blendFuncDestination", e.blendDestination);
    integer("blendFuncSource", e.blendSource);
    integer("emitterType", 0);
    // %g drops trailing zeros and keeps six significant digits, so 1.0 is written as 1 and 0.92 as
    // 0.92.
    for (const auto& [key, value] : reals) {
        std::snprintf(buffer, sizeof buffer, "\t<key>%s</key>\n\t<real>%g</real>\n", key.c_str(), value);
        out += buffer;
    }
    // Appended directly instead of through the buffer, so a long texture path is not cut off.
    out += "\t<key>textureFileName</key>\n\t<string>" + texture + "</string>\n";
    out += "</dict>\n</plist>\n";
    return out;
}

} // namespace assetgen
