/*
 * Opens the window or the offscreen surface, creates the renderer for it and writes the last frame
 * to an image file. On any failure open returns null, and the half-built Screen cleans up after
 * itself through the destructor.
 */
#include "Screen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        // The hint has to be set before SDL makes the window's framebuffer.
        // SORAHAMI_RENDERER=accelerated leaves the choice to SDL.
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
    if (!screen->m_renderer) {
        std::fprintf(stderr, "sorahami: cannot create the renderer: %s\n", SDL_GetError());
        return nullptr;
    }
    return screen;
}

Screen::~Screen() {
    // The renderer was created for the window, so it goes first; left to the member's own
    // destruction, it would outlive the window. Headless, m_window is null.
    m_renderer.reset();
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
}

bool Screen::saveLastFrame(const std::string& path) const {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!m_renderer->readPixels(rgba, width, height) || width <= 0 || height <= 0) {
        return false;
    }
    // The surface borrows the pixels of rgba, so the vector must outlive it. A row is width * 4
    // bytes: 5120 for a width of 1280.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        return false;
    }
    // The match is case-sensitive: "a.JPG" is written as PNG.
    const bool jpeg = path.size() > 4 && (path.ends_with(".jpg") || path.ends_with(".jpeg"));
    const int result = jpeg ? IMG_SaveJPG(surface, path.c_str(), 90) : IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return result == 0;
}
