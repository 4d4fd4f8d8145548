/*
 * Loads and saves RGBA images through the SDL image layer, passing its error text on to the
 * caller.
 */
#include "engine/Image.h"

#include "sdl/ImageIO.h"

#include <algorithm>
#include <cctype>

namespace engine {

bool loadImageFile(const std::string& path, Image& out, std::string& error) {
    sdl::DecodedImage decoded;
    if (!sdl::decodeImageFile(path, decoded, error)) {
        return false;
    }
    // Reached only after a successful decode, so a failed load leaves out unchanged.
    out.width = decoded.width;
    out.height = decoded.height;
    out.rgba.assign(decoded.rgba.begin(), decoded.rgba.end());
    return true;
}

bool saveImageFile(const std::string& path, const Image& image, std::string& error) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The extension picks the format, whatever its case: "a.JPG" is written as JPEG, while "a.bmp"
    // or no extension gives PNG.
    const bool jpeg = lower.ends_with(".jpg") || lower.ends_with(".jpeg");
    return sdl::encodeImageFile(path, image.width, image.height, image.rgba,
                                jpeg ? sdl::ImageFormat::Jpeg : sdl::ImageFormat::Png, error);
}

} // namespace engine
