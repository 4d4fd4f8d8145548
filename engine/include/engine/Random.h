#pragma once

#include <cstdint>
#include <optional>

namespace engine {

// Where the game would ask the non-deterministic random device. By default it is the device;
// after setRandomSeed(s) it is a fixed sequence derived from s (the same s, the same sequence),
// so a run under --seed or in a test is reproducible.
uint32_t randomSeed();
// nullopt goes back to the device. Setting a seed again restarts its sequence.
void setRandomSeed(std::optional<uint32_t> seed);

} // namespace engine
