/*
 * Hands out seeds from the system's random device or, while a fixed seed is set, from a repeatable
 * mt19937 sequence shared by both functions.
 */
#include "engine/Random.h"

#include <random>

namespace engine {
namespace {

std::optional<std::mt19937> g_fixedSequence;

} // namespace

uint32_t randomSeed() {
    if (g_fixedSequence) {
        return static_cast<uint32_t>((*g_fixedSequence)());
    }
    std::random_device device;
    return device();
}

void setRandomSeed(std::optional<uint32_t> seed) {
    if (seed) {
        g_fixedSequence.emplace(*seed);
    } else {
        g_fixedSequence.reset();
    }
}

} // namespace engine
