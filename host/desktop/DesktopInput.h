#pragma once

#include "engine/Types.h"

#include <map>
#include <optional>

union SDL_Event;
struct _SDL_GameController;
class AdvScene;

// The keyboard, mouse and game controllers of a desktop, turned into what the game takes. A game
// controller (SDL's, any plugged in, also while the game runs) moves the focus with its d-pad and left
// stick, taps the focused button (or reads on) with its south button, is the back key with its east
// one, rolls back and forward with its shoulders, skips while a trigger is held and opens the menu
// with start. The mouse is a finger,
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
    // How far a stick or a trigger must go (of 32767) to count as pushed, and back to count as let go.
    static constexpr int StickPushed = 16000;
    static constexpr int StickReleased = 8000;
    // The controllers open now, by joystick instance id.
    size_t controllerCount() const { return m_controllers.size(); }
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;
    DesktopInput(DesktopInput&& other) noexcept;
    // Rows a notch of the wheel scrolls a list by.
    static constexpr float WheelLines = 3;

private:
    // The frame pixel under a window point, clamped to the frame when `clamp` is set.
    std::optional<engine::Vec2> windowToFrame(float x, float y, bool clamp) const;
    std::optional<engine::Vec2> toDesign(std::optional<engine::Vec2> framePixel) const;
    void onKey(const SDL_Event& event, Request& request);
    void onMouseButton(const SDL_Event& event);
    void onControllerDevice(const SDL_Event& event);
    void onControllerButton(int button, bool down);
    void onControllerAxis(int axis, int value);
    // The story page of the running scene; null on any other screen and during a scene change.
    static AdvScene* storyPage();
    static void stopSkipping();
    // Up, Down, PageUp, PageDown, Home and End scroll a list on screen; false when none took the key.
    static bool scrollKey(int key);

    engine::Size m_framePixels;
    engine::Size m_windowSize;
    bool m_mouseDown = false;
    std::map<int, _SDL_GameController*> m_controllers;
    // The stick's direction last pushed (0 none, else the d-pad button it acts as), and the triggers held.
    int m_stickX = 0;
    int m_stickY = 0;
    int m_triggersHeld = 0;
};
