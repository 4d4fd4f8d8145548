/*
 * Encodes a canvas as PNG or JPEG entirely in memory. Both entry points go through encodeWith,
 * which wraps the canvas pixels in an SDL surface and lets SDL_image write into a byte vector
 * through the sink callbacks. An encoding failure ends the program, so callers get a finished file
 * or nothing.
 */
#include "ImageEncoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace assetgen {

namespace {

// An SDL_RWops that appends to a byte vector, so the encoders never touch the disk.
struct MemorySink {
    // Borrowed: the vector belongs to encodeWith and outlives the stream.
    Bytes* bytes;
    Sint64 position;
};

Sint64 sinkSize(SDL_RWops* rw) {
    auto* sink = static_cast<MemorySink*>(rw->hidden.unknown.data1);
    return static_cast<Sint64>(sink->bytes->size());
}

// Moving past the end grows nothing; the next write does that.
Sint64 sinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* sink = static_cast<MemorySink*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? sink->position
                                          : static_cast<Sint64>(sink->bytes->size());
    sink->position = base + offset;
    return sink->position;
}

size_t sinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

// Writing 20 bytes at position 10 of a 25-byte vector overwrites 15 and grows it to 30. The result
// counts objects, not bytes, as SDL2 expects.
size_t sinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<MemorySink*>(rw->hidden.unknown.data1);
    size_t n = size * count;
    auto end = static_cast<size_t>(sink->position) + n;
    if (sink->bytes->size() < end) {
        sink->bytes->resize(end);
    }
    std::memcpy(sink->bytes->data() + sink->position, data, n);
    sink->position = static_cast<Sint64>(end);
    return count;
}

// Frees the stream alone, so the encoded bytes survive closing.
int sinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

template <typename Save> Bytes encodeWith(const Canvas& canvas, bool opaque, Save save) {
    Bytes pixels = canvas.toBytes(opaque);
    // The surface uses these pixels without copying them, so the vector must outlive it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), canvas.pixelWidth(), canvas.pixelHeight(), 32,
                                           canvas.pixelWidth() * 4, SDL_PIXELFORMAT_RGBA32);
    Bytes out;
    MemorySink sink{&out, 0};
    SDL_RWops* rw = SDL_AllocRW();
    rw->size = sinkSize;
    rw->seek = sinkSeek;
    rw->read = sinkRead;
    rw->write = sinkWrite;
    rw->close = sinkClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    // A null surface short-circuits the test, so save never receives one.
    if (!surface || save(surface, rw) != 0) {
        std::fprintf(stderr, "assetgen: cannot encode picture: %s\n", SDL_GetError());
        std::exit(2);
    }
    SDL_FreeSurface(surface);
    return out;
}

} // namespace

Bytes encodePng(const Canvas& canvas) {
    // The final 1 makes SDL_image close the stream, which runs sinkClose.
    return encodeWith(canvas, false, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 1); });
}

Bytes encodeJpeg(const Canvas& canvas, int quality) {
    return encodeWith(canvas, true,
                      [quality](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 1, quality); });
}

} // namespace assetgen
