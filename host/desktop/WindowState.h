#pragma once

#include <optional>
#include <string>

// The program window as the player left it, kept between runs in a small text file of the data
// directory ("window.ini": one "key = value" a line).
struct WindowState {
    int x = 0, y = 0;          // the frame's top left (its decoration included), in the desktop's coordinates
    int width = 0, height = 0; // the window's size when not fullscreen
    bool fullscreen = false;

    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // A window manager puts a window's frame where the program asks; SDL reports where the client area
    // lies inside the frame. Saving the client's place and asking for it again would move the window by
    // its decoration at every start, so the state keeps the frame's place.
    struct Borders {
        int top = 0, left = 0;
    };
    struct Point {
        int x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    // The frame's top left for a client area at `client` inside `borders`.
    static Point frameOf(Point client, Borders borders) {
        return {client.x - borders.left, client.y - borders.top};
    }
    // The place to hand SDL so that the frame lands at `frame`: SDL subtracts the borders it knows
    // (none before the window manager has framed the window, which then places the frame itself).
    static Point requestFor(Point frame, Borders known) {
        return {frame.x + known.left, frame.y + known.top};
    }

    static std::string fileIn(const std::string& dataDirectory);
    // Nothing for a missing file; a damaged one (unreadable numbers, a size of 0 or less) is logged
    // and read as nothing.
    static std::optional<WindowState> load(const std::string& file);
    bool save(const std::string& file) const;
    // The state fitted to a usable desktop area: a window larger than the area shrinks to it, keeping
    // its shape, and one that lies off the area is moved back onto it.
    WindowState fittedTo(Area usable) const;
};
