#pragma once

#include <optional>
#include <string>

// The program window as the player left it, kept between runs in a small text file of the data
// directory ("window.ini": one "key = value" a line).
struct WindowState {
    int x = 0, y = 0;          // the top left, in the desktop's coordinates
    int width = 0, height = 0; // the window's size when not fullscreen
    bool fullscreen = false;

    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };

    static std::string fileIn(const std::string& dataDirectory);
    // Nothing for a missing file; a damaged one (unreadable numbers, a size of 0 or less) is logged
    // and read as nothing.
    static std::optional<WindowState> load(const std::string& file);
    bool save(const std::string& file) const;
    // The state fitted to a usable desktop area: a window larger than the area shrinks to it, keeping
    // its shape, and one that lies off the area is moved back onto it.
    WindowState fittedTo(Area usable) const;
};
