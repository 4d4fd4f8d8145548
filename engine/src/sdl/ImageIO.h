#pragma once

#include "engine/PixelMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::sdl {

// RGBA bytes, straight alpha, rows top to bottom.
struct DecodedImage {
    int width = 0;
    int height = 0;
    PixelBytes rgba;
};

// PNG, JPEG and whatever else SDL2_image reads. False with error set when the file cannot be decoded.
bool decodeImageFile(const std::string& path, DecodedImage& out, std::string& error);

enum class ImageFormat { Png, Jpeg };
// JPEG drops alpha. False with error set when the file cannot be written.
bool encodeImageFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                     ImageFormat format, std::string& error);

} // namespace engine::sdl
