#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace assetgen_test {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::filesystem::path& path);
// Every regular file under root, by its path relative to root.
std::map<std::string, Bytes> readTree(const std::filesystem::path& root);
// Names listed in a manifest.txt (the first column).
std::vector<std::string> manifestNames(const std::filesystem::path& manifest);
// Runs the generator; returns its exit status. stderr goes to `log`.
int runGenerator(const std::filesystem::path& resources, const std::filesystem::path& out,
                 const std::filesystem::path& log);

// A picture's alpha channel, for layout checks.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    bool loaded = false;
    uint8_t at(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
    // Pixels with alpha above a threshold inside [x0, x1) x [y0, y1).
    int inkIn(int x0, int y0, int x1, int y1) const;
};
Picture loadPicture(const std::filesystem::path& path);

} // namespace assetgen_test
