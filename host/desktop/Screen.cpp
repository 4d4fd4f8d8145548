/*
 * Opens the target that frames are drawn to and saves the last frame as a picture. open returns a
 * Screen only when it has a renderer, which is why saveLastFrame uses m_renderer without a null
 * check. Saving reads the pixels back, wraps them in an SDL surface, lets SDL_image encode them
 * into a string through a custom stream, and passes the string to writeWholeFile. The file is not
 * touched until the encoding has succeeded.
 */
#include "Screen.h"

#include "FileWrite.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

std::unique_ptr<Screen> Screen::open(bool headless, engine::Size framePixels, const std::string& title) {
    std::unique_ptr<Screen> screen(new Screen);
    if (headless) {
        screen->m_renderer = engine::SdlRenderer::createHeadless(framePixels);
    } else {
        // Our rasteriser hands SDL finished frames: without this hint SDL would make the window's
        // framebuffer a GL texture (a hidden probe window, the GL stack, llvmpipe's threads) only to
        // copy them once more.
        const char* choice = std::getenv("SORAHAMI_RENDERER");
        // Just the exact value "accelerated" leaves the choice to SDL; an unset variable or
        // another value sets the hint.
        if (!choice || std::strcmp(choice, "accelerated") != 0) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        screen->m_window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(framePixels.width), static_cast<int>(framePixels.height),
                             SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!screen->m_window) {
            std::fprintf(stderr, "sorahami: cannot open a window: %s (try --headless)\n", SDL_GetError());
            return nullptr;
        }
        screen->m_renderer = engine::SdlRenderer::createForWindow(screen->m_window);
    }
    // In window mode the window is already open here; returning drops `screen`, whose destructor
    // closes it.
    if (!screen->m_renderer) {
        std::fprintf(stderr, "sorahami: cannot create the renderer: %s\n", SDL_GetError());
        return nullptr;
    }
    return screen;
}

Screen::~Screen() {
    // Members are destroyed after the destructor's body, so without this reset the renderer would
    // outlive the window it was made for.
    m_renderer.reset();
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
}

namespace {

// An SDL stream that appends to a string: the picture is encoded in memory, so that the file is
// written (and every write checked) by writeWholeFile.
SDL_RWops* streamInto(std::string& bytes) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        return nullptr;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    // The stream keeps just the address: the string must stay in place until the stream is closed.
    stream->hidden.unknown.data1 = &bytes;
    stream->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    stream->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Encoders only ask where they are; the end is the only place.
        const auto* text = static_cast<std::string*>(self->hidden.unknown.data1);
        // The offset is ignored: with 120 bytes written, a seek from the current place or the end
        // answers 120, and RW_SEEK_SET fails.
        return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? static_cast<Sint64>(text->size()) : -1;
    };
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // SDL expects the number of objects, not bytes: size 4 and count 10 append 40 bytes and return
    // 10.
    stream->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    stream->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return stream;
}

} // namespace

bool Screen::saveLastFrame(const std::string& path, std::string& why) const {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!m_renderer->readPixels(rgba, width, height) || width <= 0 || height <= 0) {
        why = "no frame has been drawn";
        return false;
    }
    // The surface borrows the memory of rgba, which must live until SDL_FreeSurface. Rows are
    // packed at 4 bytes a pixel, so 640 pixels make a pitch of 2560.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        why = SDL_GetError();
        return false;
    }
    std::string bytes;
    SDL_RWops* stream = streamInto(bytes);
    const bool jpeg = path.size() > 4 && (path.ends_with(".jpg") || path.ends_with(".jpeg"));
    // The argument 1 hands the closing of the stream to SDL_image, so it is not closed here; 90 is
    // the JPEG quality.
    const int result = !stream ? -1
                       : jpeg  ? IMG_SaveJPG_RW(surface, stream, 1, 90)
                               : IMG_SavePNG_RW(surface, stream, 1);
    SDL_FreeSurface(surface);
    // An encoder that reports success without output counts as failed too, so an empty picture is
    // not written.
    if (result != 0 || bytes.empty()) {
        why = std::string("the picture could not be encoded: ") + SDL_GetError();
        return false;
    }
    return writeWholeFile(path, bytes, why);
}
