#pragma once

#include "engine/Types.h"

#include <optional>

union SDL_Event;
class AdvScene;

// The keyboard and mouse of a desktop, turned into what the game takes: the mouse is a finger,
// Escape and the right button are the back key, and the reading keys (Space, Enter, the arrows,
// PageUp and PageDown, the wheel, Ctrl, A, H and the middle button) go to the story page only; every
// other screen never sees them. Shift+A opens the accessibility page over any screen; while it is open
// the reading keys wait.
//
// The game's frame keeps its size and shape whatever the window's size: it is shown fitted with
// bars beside it (SdlRenderer::present), and mouse points are mapped through the same fit.
class DesktopInput {
public:
    // What the program itself does for a key: the window's state, a screenshot, reloading the content.
    enum class Request { None, ToggleFullscreen, Screenshot, Reload };

    // framePixels: the game's frame; windowSize: the window in the units of its mouse events.
    DesktopInput(engine::Size framePixels, engine::Size windowSize);

    // One event. Window events other than a size change or a lost focus are the caller's.
    Request handle(const SDL_Event& event);

    // A window point to design coordinates; empty on the bars.
    std::optional<engine::Vec2> windowToDesign(float x, float y) const;
    engine::Size windowSize() const { return m_windowSize; }

    static constexpr int MouseTouchId = 0;

private:
    // The frame pixel under a window point, clamped to the frame when `clamp` is set.
    std::optional<engine::Vec2> windowToFrame(float x, float y, bool clamp) const;
    std::optional<engine::Vec2> toDesign(std::optional<engine::Vec2> framePixel) const;
    void onKey(const SDL_Event& event, Request& request);
    void onMouseButton(const SDL_Event& event);
    // The story page of the running scene; null on any other screen and during a scene change.
    static AdvScene* storyPage();
    static void stopSkipping();

    engine::Size m_framePixels;
    engine::Size m_windowSize;
    bool m_mouseDown = false;
};
