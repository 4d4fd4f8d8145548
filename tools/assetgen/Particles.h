#pragma once

#include <string>

namespace assetgen {

enum class ParticleEffect { Ring, Vanish, VanishRed };

// Gravity-mode emitter property list; textureFileName is relative to the plist's folder.
std::string particlePlist(ParticleEffect effect, const std::string& texture);

} // namespace assetgen
