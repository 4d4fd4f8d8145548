#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

// Pictures, their levels and frame buffers are megabytes each. A block of at least LargePixelBlockBytes
// is mapped straight from the system and unmapped when freed, so its pages leave the resident set at
// once: left to malloc, a large block freed on another thread than the one that made it (decoded on a
// worker, dropped on the main thread) stays in that thread's arena, resident, once the allocator's
// mapping threshold has risen past a picture's size. Smaller blocks come from the heap as usual.
inline constexpr size_t LargePixelBlockBytes = size_t{1} << 20;

// Never null: throws std::bad_alloc when the system refuses.
void* allocatePixelMemory(size_t bytes);
// bytes: what was asked of allocatePixelMemory for this block.
void freePixelMemory(void* block, size_t bytes) noexcept;
// Bytes in mapped blocks now (the memory benchmarks break the resident set down with it).
size_t mappedPixelBytes();

template <typename T> struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U> PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(allocatePixelMemory(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { freePixelMemory(block, count * sizeof(T)); }
    template <typename U> bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

// RGBA bytes of a picture (straight alpha, rows top to bottom).
using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;
// 0xAARRGGBB words of the software renderer's images and frames.
using PixelWords = std::vector<uint32_t, PixelAllocator<uint32_t>>;

} // namespace engine
