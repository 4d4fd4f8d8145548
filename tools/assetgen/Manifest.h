#pragma once

#include "Content.h"
#include "ImageEncoder.h"
#include "PaintKit.h"

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct OutputFile {
    std::string name; // relative to the resource set directory
    Bytes bytes;
};

struct AssetEntry {
    std::string name;
    std::string why;
    // Sounds and particle files are the same bytes in both sets; they are made once.
    bool sameInEverySet = false;
    std::function<std::vector<OutputFile>(PaintContext&)> make;
};

// Every file the game asks for, with the reason it exists. Numbered families expand to the
// numbers that the content uses (backgrounds, characters, choices) or that code names.
std::vector<AssetEntry> buildManifest(const Content& content);

} // namespace assetgen
