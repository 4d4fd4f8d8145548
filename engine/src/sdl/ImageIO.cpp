/*
 * Turns picture files into tightly packed RGBA bytes and writes such bytes back as PNG or JPEG,
 * through SDL_image. Decoding first tries to convert straight into the output buffer and otherwise
 * goes through a second surface; both ways leave rows of width * 4 bytes. Failures return false
 * with a message in error.
 */
#include "sdl/ImageIO.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>

namespace engine::sdl {
namespace {

void ensureImageInit() {
    // The initialiser of a local static runs once, even if several threads decode their first
    // picture together; the others wait for it.
    static const bool initialised = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)initialised;
}

} // namespace

bool decodeImageFile(const std::string& path, DecodedImage& out, std::string& error) {
    ensureImageInit();
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return false;
    }
    if (loaded->w <= 0 || loaded->h <= 0) {
        SDL_FreeSurface(loaded);
        error = "empty picture";
        return false;
    }
    out.width = loaded->w;
    out.height = loaded->h;
    const size_t rowBytes = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * static_cast<size_t>(out.height));
    // Straight into the picture's bytes: a converted surface beside them would hold a third copy of a
    // large picture for a moment.
    SDL_LockSurface(loaded);
    // SDL_ConvertPixels gets only a format and the raw pixels, so it could see neither a palette
    // nor a colour key; such pictures skip it.
    const bool converted =
        loaded->format->palette == nullptr && !SDL_HasColorKey(loaded) &&
        SDL_ConvertPixels(out.width, out.height, loaded->format->format, loaded->pixels, loaded->pitch,
                          SDL_PIXELFORMAT_RGBA32, out.rgba.data(), static_cast<int>(rowBytes)) == 0;
    SDL_UnlockSurface(loaded);
    if (converted) {
        SDL_FreeSurface(loaded);
        return true;
    }
    // Paletted and colour-keyed pictures go through a surface, which turns the key into alpha.
    PixelBytes().swap(out.rgba);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = SDL_GetError();
        // The size was stored before the conversion, so the whole result is reset.
        out = {};
        return false;
    }
    out.rgba.resize(rowBytes * static_cast<size_t>(out.height));
    SDL_LockSurface(rgba);
    // SDL may pad its rows, so pitch can exceed rowBytes. At width 3, 12 bytes are copied from
    // each row and the padding is left behind.
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.rgba.data() + rowBytes * static_cast<size_t>(y),
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(rgba->pitch) * y,
                    rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool encodeImageFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                     ImageFormat format, std::string& error) {
    ensureImageInit();
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    // The surface borrows the caller's bytes without copying them, so rgba must stay alive and
    // unchanged until the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    int result = 0;
    if (format == ImageFormat::Png) {
        result = IMG_SavePNG(surface, path.c_str());
    } else {
        // JPEG stores no alpha, so the picture is reduced to RGB first. A failed conversion gives
        // -1 and shares the error path of a failed save.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
        result = rgb ? IMG_SaveJPG(rgb, path.c_str(), 90) : -1;
        if (rgb) {
            SDL_FreeSurface(rgb);
        }
    }
    SDL_FreeSurface(surface);
    if (result != 0) {
        error = IMG_GetError();
        if (error.empty()) {
            error = "cannot write the file";
        }
        return false;
    }
    return true;
}

} // namespace engine::sdl
