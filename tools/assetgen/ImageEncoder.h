#pragma once

#include "Canvas.h"

#include <cstdint>
#include <vector>

namespace assetgen {

using Bytes = std::vector<uint8_t>;

// PNG keeps alpha; JPEG is flattened on black. Both are deterministic (no time stamps).
Bytes encodePng(const Canvas& canvas);
Bytes encodeJpeg(const Canvas& canvas, int quality);

} // namespace assetgen
