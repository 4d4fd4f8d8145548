#pragma once

#include "Harness.h"

#include <string>

#ifdef SORAHAMI_ASSET_DIR
// A harness that finds the game's pictures and sounds in the generated large resource set.
inline harness::Harness::Options largeAssetOptions() {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    return options;
}
#endif
