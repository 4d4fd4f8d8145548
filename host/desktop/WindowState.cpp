/*
 * Keeps the window's placement between runs as plain text and adapts a remembered placement to the
 * desktop at hand. save writes the same keys that load recognises, and load gives either a state
 * with a positive size or nothing, so a caller needs a default only for the empty result. fittedTo
 * works on a copy and leaves the remembered state as it was.
 */
#include "WindowState.h"

#include "engine/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

std::string WindowState::fileIn(const std::string& dataDirectory) {
    if (dataDirectory.empty() || dataDirectory.back() == '/') {
        return dataDirectory + "window.ini";
    }
    return dataDirectory + "/window.ini";
}

std::optional<WindowState> WindowState::load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    WindowState state;
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // Spaces go first because from_chars accepts none in front of a number and the end check
        // below refuses any behind it: "x = 12" becomes "x" and "12".
        key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
        value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
        int number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The end check refuses a value such as "12px", where from_chars stops after 12 without an
        // error. The test comes before the key is looked at, so a bad value under an unknown key
        // also rejects the file.
        if (error != std::errc() || end != value.data() + value.size()) {
            engine::logWarning("%s: \"%s\" is not a number; the window opens at its default size",
                               file.c_str(), line.c_str());
            return std::nullopt;
        }
        int* field = key == "x"        ? &state.x
                     : key == "y"      ? &state.y
                     : key == "width"  ? &state.width
                     : key == "height" ? &state.height
                                       : nullptr;
        if (field) {
            *field = number;
            ++found;
        } else if (key == "fullscreen") {
            // Not counted in found: a file without this key still loads, as a windowed state.
            state.fullscreen = number != 0;
        }
    }
    // Only the size must be positive; x and y may be negative.
    if (found < 4 || state.width <= 0 || state.height <= 0) {
        engine::logWarning("%s: no usable window size; the window opens at its default size", file.c_str());
        return std::nullopt;
    }
    return state;
}

bool WindowState::save(const std::string& file) const {
    std::ofstream out(file, std::ios::trunc);
    out << "# The sorahami window as it was left; deleting this file restores the default.\n"
        << "x = " << x << "\ny = " << y << "\nwidth = " << width << "\nheight = " << height
        << "\nfullscreen = " << (fullscreen ? 1 : 0) << "\n";
    // Buffered text may fail only when it is really written, so flush before testing the stream.
    out.flush();
    if (!out) {
        engine::logWarning("%s: cannot be written; the window's size is not remembered", file.c_str());
        return false;
    }
    return true;
}

WindowState WindowState::fittedTo(Area usable) const {
    WindowState fitted = *this;
    // An empty area would give std::clamp an upper bound below its lower one, which is undefined.
    if (usable.width <= 0 || usable.height <= 0) {
        return fitted;
    }
    if (fitted.width > usable.width || fitted.height > usable.height) {
        // The smaller ratio makes both sides fit: 2000 x 1000 on an area of 1000 x 800 gives
        // min(0.5, 0.8) = 0.5, so 1000 x 500. The clamp keeps a very thin window at least 1 pixel
        // wide or high.
        const double scale =
            std::min(double(usable.width) / fitted.width, double(usable.height) / fitted.height);
        fitted.width = std::clamp(static_cast<int>(std::lround(fitted.width * scale)), 1, usable.width);
        fitted.height = std::clamp(static_cast<int>(std::lround(fitted.height * scale)), 1, usable.height);
    }
    // Runs after the shrinking, which guarantees that the upper bound is not below the lower. With
    // an area from 0 to 1000, a window 400 wide at x = 900 moves to 600.
    fitted.x = std::clamp(fitted.x, usable.x, usable.x + usable.width - fitted.width);
    fitted.y = std::clamp(fitted.y, usable.y, usable.y + usable.height - fitted.height);
    return fitted;
}
