#include "engine/PixelMemory.h"

#if defined(__linux__) || defined(__APPLE__)
#include <sys/mman.h>
#define SORAHAMI_PIXEL_MMAP 1
#endif

#include <atomic>

namespace engine {
namespace {
std::atomic<size_t> g_mappedBytes{0};
} // namespace

void* allocatePixelMemory(size_t bytes) {
#ifdef SORAHAMI_PIXEL_MMAP
    if (bytes >= LargePixelBlockBytes) {
        // Fresh pages read as zero and are only made resident when written.
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
#ifdef MADV_HUGEPAGE
        // Faulted in 2 MiB at a time where the system allows it: a fresh picture is written whole at once.
        madvise(block, bytes, MADV_HUGEPAGE);
#endif
        g_mappedBytes.fetch_add(bytes, std::memory_order_relaxed);
        return block;
    }
#endif
    return ::operator new(bytes);
}

void freePixelMemory(void* block, [[maybe_unused]] size_t bytes) noexcept {
    if (!block) {
        return;
    }
#ifdef SORAHAMI_PIXEL_MMAP
    if (bytes >= LargePixelBlockBytes) {
        munmap(block, bytes);
        g_mappedBytes.fetch_sub(bytes, std::memory_order_relaxed);
        return;
    }
#endif
    ::operator delete(block);
}

size_t mappedPixelBytes() {
    return g_mappedBytes.load(std::memory_order_relaxed);
}

} // namespace engine
