#include "sdl/SdlMemory.h"

#include "engine/PixelMemory.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace engine::sdl {
namespace {

SDL_malloc_func g_malloc = nullptr;
SDL_calloc_func g_calloc = nullptr;
SDL_realloc_func g_realloc = nullptr;
SDL_free_func g_free = nullptr;

// The blocks made here, with their sizes. SDL may free blocks it made before the functions were
// replaced: those are not in the table and go back to the functions that made them.
std::mutex& blocksMutex() {
    static std::mutex* mutex = new std::mutex; // never destroyed: SDL frees blocks during exit
    return *mutex;
}
std::unordered_map<void*, size_t>& blocks() {
    static auto* table = new std::unordered_map<void*, size_t>;
    return *table;
}

void* pageBlock(size_t bytes) {
    try {
        void* block = allocatePixelMemory(bytes);
        const std::lock_guard lock(blocksMutex());
        blocks().emplace(block, bytes);
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Zero when the block is not one of ours.
size_t takeBlock(void* block) {
    const std::lock_guard lock(blocksMutex());
    auto it = blocks().find(block);
    if (it == blocks().end()) {
        return 0;
    }
    const size_t bytes = it->second;
    blocks().erase(it);
    return bytes;
}

size_t sizeOfBlock(void* block) {
    const std::lock_guard lock(blocksMutex());
    auto it = blocks().find(block);
    return it == blocks().end() ? 0 : it->second;
}

void* SDLCALL routedMalloc(size_t bytes) {
    return bytes >= LargePixelBlockBytes ? pageBlock(bytes) : g_malloc(bytes);
}

void* SDLCALL routedCalloc(size_t count, size_t size) {
    if (size != 0 && count <= SIZE_MAX / size && count * size >= LargePixelBlockBytes) {
        // Fresh pages are zero already; another system's blocks are cleared here.
        void* block = pageBlock(count * size);
#if !defined(__linux__) && !defined(__APPLE__)
        if (block) {
            std::memset(block, 0, count * size);
        }
#endif
        return block;
    }
    return g_calloc(count, size);
}

void SDLCALL routedFree(void* block) {
    if (!block) {
        return;
    }
    if (const size_t bytes = takeBlock(block)) {
        freePixelMemory(block, bytes);
        return;
    }
    g_free(block);
}

void* SDLCALL routedRealloc(void* block, size_t bytes) {
    if (!block) {
        return routedMalloc(bytes);
    }
    const size_t old = sizeOfBlock(block);
    if (old == 0) {
        // The other functions' block, of a size only they know.
        return g_realloc(block, bytes);
    }
    if (bytes == 0) {
        routedFree(block);
        return nullptr;
    }
    void* moved = routedMalloc(bytes);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, std::min(old, bytes));
    routedFree(block);
    return moved;
}

} // namespace

void routeLargeSdlBlocksToPages() {
    static const bool routed = [] {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        return SDL_SetMemoryFunctions(routedMalloc, routedCalloc, routedRealloc, routedFree) == 0;
    }();
    (void)routed;
}

namespace {
// Installed as the program (or the library) is loaded, before any thread can be inside SDL: SDL reads its
// memory functions without a lock.
[[maybe_unused]] const bool g_routedAtLoad = (routeLargeSdlBlocksToPages(), true);
} // namespace

} // namespace engine::sdl
