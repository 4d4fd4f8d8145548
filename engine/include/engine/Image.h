#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A picture in memory: RGBA bytes, straight alpha, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* pixel(int x, int y) {
        return rgba.data() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    const uint8_t* pixel(int x, int y) const {
        return rgba.data() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
};

// Any format SDL2_image reads. False with error set when the file is missing or cannot be decoded.
bool loadImageFile(const std::string& path, Image& out, std::string& error);
// JPEG for ".jpg"/".jpeg" (alpha dropped), PNG otherwise. False with error set when it cannot be written.
bool saveImageFile(const std::string& path, const Image& image, std::string& error);

} // namespace engine
