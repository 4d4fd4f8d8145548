/*
 * Keeps the window's place and size in a small text file and fits them to a desktop area. load
 * takes the text from readSmallRegularFile, parses it line by line and yields a complete state or
 * nothing. save writes the same keys, so a key changed in one must be changed in the other. load
 * checks that the size is positive but knows no screen: bringing a stored window back onto the
 * desktop is left to fittedTo.
 */
#include "WindowState.h"

#include "engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Both "data" and "data/" give "data/window.ini"; an empty directory gives a name relative to the
// working directory.
std::string WindowState::fileIn(const std::string& dataDirectory) {
    if (dataDirectory.empty() || dataDirectory.back() == '/') {
        return dataDirectory + "window.ini";
    }
    return dataDirectory + "/window.ini";
}

namespace {

// The file holds five short lines; anything longer is not ours.
constexpr size_t kMostBytes = 4096;

// The text of a regular file of at most kMostBytes; nullopt for none, and (logged) for anything else
// at that name: a FIFO would block the open, a device like /dev/zero would never end.
std::optional<std::string> readSmallRegularFile(const std::string& file) {
    // O_NONBLOCK lets the open of a FIFO return at once, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. The type is then checked with fstat on the open descriptor, so
    // the file checked is the file read, even if the name changes in between.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            engine::logWarning("%s: cannot be opened (%s); the window opens at its default size",
                               file.c_str(), std::strerror(errno));
        }
        return std::nullopt;
    }
    // Stays empty on each failing branch below, so they all share the one close and return at the
    // end.
    std::optional<std::string> text;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        engine::logWarning("%s: not a regular file; the window opens at its default size", file.c_str());
    } else if (info.st_size > static_cast<off_t>(kMostBytes)) {
        engine::logWarning("%s: %lld bytes, more than a window's state; the window opens at its default size",
                           file.c_str(), static_cast<long long>(info.st_size));
    } else {
        // The buffer's size limits the read even if the file grows after fstat. A read may deliver
        // less than asked, so the loop goes on until end of file or a full buffer.
        std::string bytes(kMostBytes, '\0');
        size_t got = 0;
        ssize_t n = 0;
        while (got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) != 0) {
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            got += static_cast<size_t>(n);
        }
        // n is negative here only after a real read error: an EINTR pass leaves got unchanged, and
        // the next read overwrites n.
        if (n < 0) {
            engine::logWarning("%s: cannot be read (%s); the window opens at its default size", file.c_str(),
                               std::strerror(errno));
        } else {
            bytes.resize(got);
            text = std::move(bytes);
        }
    }
    close(fd);
    return text;
}

} // namespace

std::optional<WindowState> WindowState::load(const std::string& file) {
    const std::optional<std::string> text = readSmallRegularFile(file);
    if (!text) {
        return std::nullopt;
    }
    std::istringstream in(*text);
    WindowState state;
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // save writes "width = 800", and from_chars accepts no leading space, so the spaces must
        // go from both sides first.
        key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
        value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
        int number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be a number: "800px" stops at the "p", an empty value is invalid
        // and one too large for int gives an error. This comes before the key is looked at, so an
        // unknown key with a text value also rejects the file.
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
            state.fullscreen = number != 0;
        }
    }
    // The count covers x, y, width and height; without a fullscreen line the state is simply
    // windowed. x and y may be negative, as on a monitor left of the main one.
    if (found < 4 || state.width <= 0 || state.height <= 0) {
        engine::logWarning("%s: no usable window size; the window opens at its default size", file.c_str());
        return std::nullopt;
    }
    return state;
}

bool WindowState::save(const std::string& file) const {
    // Written beside and renamed over: whatever stood at the name (a FIFO, a link to a device) is
    // replaced rather than opened, and a cut write never leaves half a file.
    const std::string fresh = file + ".new";
    std::ofstream out(fresh, std::ios::trunc);
    out << "# The sorahami window as it was left; deleting this file restores the default.\n"
        << "x = " << x << "\ny = " << y << "\nwidth = " << width << "\nheight = " << height
        << "\nfullscreen = " << (fullscreen ? 1 : 0) << "\n";
    // close flushes the buffer, so a late write error shows in the stream's state before the
    // rename. Renaming first could put a cut file over the good one.
    out.close();
    if (!out || std::rename(fresh.c_str(), file.c_str()) != 0) {
        // Just the side file is removed; an earlier state under the real name stays as it was.
        std::remove(fresh.c_str());
        engine::logWarning("%s: cannot be written; the window's size is not remembered", file.c_str());
        return false;
    }
    return true;
}

WindowState WindowState::fittedTo(Area usable) const {
    WindowState fitted = *this;
    // An area without a size gives nothing to fit to, so the state comes back unchanged.
    if (usable.width <= 0 || usable.height <= 0) {
        return fitted;
    }
    if (fitted.width > usable.width || fitted.height > usable.height) {
        // The smaller ratio makes both sides fit: 1600x1200 on 1280x720 has ratios 0.8 and 0.6,
        // and becomes 960x720. The clamps keep a very thin window from rounding down to 0.
        const double scale =
            std::min(double(usable.width) / fitted.width, double(usable.height) / fitted.height);
        fitted.width = std::clamp(static_cast<int>(std::lround(fitted.width * scale)), 1, usable.width);
        fitted.height = std::clamp(static_cast<int>(std::lround(fitted.height * scale)), 1, usable.height);
    }
    // The shrinking must come first: with a window wider than the area, clamp's upper bound would
    // lie below its lower one, which is undefined. A 960 wide window at x 1500, on an area from 0
    // to 1280, moves to 320.
    fitted.x = std::clamp(fitted.x, usable.x, usable.x + usable.width - fitted.width);
    fitted.y = std::clamp(fitted.y, usable.y, usable.y + usable.height - fitted.height);
    return fitted;
}
