#pragma once

#include "engine/Types.h"

#include <string>

class AdvScene;

// The page's input, turned into what the game takes, as the desktop does it (host/desktop/DesktopInput):
// one pointer is the finger (others are ignored by the page), Escape is the back key, and the reading
// keys (Space, Enter, the arrows, PageUp and PageDown, the wheel, Ctrl, A and H) go to the story page
// only. Points come in canvas pixels from the top left, the game's frame.
class WebInput {
public:
    enum class Pointer { Down, Move, Up, Cancel };
    void pointer(Pointer phase, engine::Vec2 framePixel);
    // `key` is the KeyboardEvent's key ("Enter", " ", "ArrowLeft", "a", "Control", "Escape"...).
    void key(const std::string& key, bool down, bool repeat);
    // deltaY as the browser gives it: positive scrolls down (towards the reader, a page on).
    void wheel(double deltaY, bool shift);
    // The page lost the keyboard (hidden, another window): a held Ctrl must not skip on.
    void focusLost();
    // Cancels a pointer held down (the page went to the background).
    void cancelPointer();

    static constexpr int PointerTouchId = 0;

private:
    static AdvScene* storyPage();
    static void stopSkipping();
    bool m_pointerDown = false;
};
