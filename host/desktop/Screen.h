#pragma once

#include "engine/SdlRenderer.h"
#include "engine/Types.h"

#include <memory>
#include <string>

struct SDL_Window;

// Where frames go: a window, or an offscreen surface of the same size when headless.
class Screen {
public:
    // Null (with a message on stderr) when the window or the renderer cannot be made.
    static std::unique_ptr<Screen> open(bool headless, engine::Size framePixels, const std::string& title);
    ~Screen();

    SDL_Window* window() const { return m_window; }
    engine::Renderer* renderer() const { return m_renderer.get(); }
    engine::Size framePixels() const { return m_renderer->framePixels(); }
    void present() { m_renderer->present(); }
    // The window lost what it showed (uncovered, resized): the next present shows the frame again.
    void presentAgain() { m_renderer->presentAgain(); }
    // Writes the last frame: JPEG for ".jpg"/".jpeg", PNG otherwise. A relative path is relative to the
    // working directory. The file is whole or not there: on failure `why` says what failed.
    bool saveLastFrame(const std::string& path, std::string& why) const;

private:
    Screen() = default;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<engine::SdlRenderer> m_renderer;
};
