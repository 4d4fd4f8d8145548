#pragma once

#include "Manifest.h"

#include <vector>

namespace assetgen {

// The digits, space and multiplication sign in AngelCode BMFont text format plus its page.
// Glyphs keep the same pixel size in both sets: the game multiplies these labels' scale by
// the content scale factor itself.
std::vector<OutputFile> makeNumberFont(PaintContext& ctx, const std::string& fntName,
                                       const std::string& pageName);

} // namespace assetgen
