/*
 * These helpers run the generator as a separate process and inspect what it left on disk. Tests
 * compare whole trees through the bytes from readTree, and measure layout by counting alpha in a
 * loaded picture. A file that can't be opened reads as empty, and a picture that can't be loaded
 * comes back with loaded false.
 */
#include "TreeFiles.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace assetgen_test {

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> readTree(const fs::path& root) {
    std::map<std::string, Bytes> files;
    if (!fs::is_directory(root)) {
        return files;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            // Generic form keeps forward slashes on every platform, so a key looks like
            // "resources-large/bg_21.jpg".
            files[fs::relative(e.path(), root).generic_string()] = readFile(e.path());
        }
    }
    return files;
}

std::vector<std::string> manifestNames(const fs::path& manifest) {
    std::vector<std::string> names;
    std::ifstream in(manifest);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // A line without a tab is taken whole, because find then gives npos.
        names.push_back(line.substr(0, line.find('\t')));
    }
    return names;
}

int runGenerator(const fs::path& resources, const fs::path& out, const fs::path& log) {
    std::string command = std::string("\"") + ASSETGEN_EXE + "\" --resources \"" + resources.string() +
                          "\" --out \"" + out.string() + "\" 2> \"" + log.string() + "\"";
    return std::system(command.c_str());
}

int Picture::inkIn(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Alpha 32 doesn't count and 33 does; the caller keeps the rectangle inside the
            // picture, since at() checks no bounds.
            count += at(x, y) > 32 ? 1 : 0;
        }
    }
    return count;
}

Picture loadPicture(const fs::path& path) {
    Picture p;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    if (!raw) {
        return p;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    p.width = s->w;
    p.height = s->h;
    p.alpha.resize(static_cast<size_t>(p.width) * p.height);
    auto* bytes = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // RGBA32 fixes the byte order, so alpha is byte 3 of each pixel. Rows are stepped by
            // pitch, which may exceed width * 4.
            p.alpha[static_cast<size_t>(y) * p.width + x] = bytes[y * s->pitch + x * 4 + 3];
        }
    }
    SDL_FreeSurface(s);
    p.loaded = true;
    return p;
}

} // namespace assetgen_test
