#pragma once

#include "Audio.h"

#include <cstdint>
#include <vector>

namespace assetgen {

// Constant bit rate, mono, no ID3 and no encoder tag: the same samples give the same bytes.
std::vector<uint8_t> encodeMp3(const Sound& sound, int kbps);

} // namespace assetgen
