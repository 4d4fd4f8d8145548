#pragma once

// What the harnesses share: one headless director for the whole process (renewed now and then so
// that what it records stays small) and quiet logging.
#include "Harness.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fuzz {

// The running harness, booted on first use with these options and booted anew every `renewEvery`
// calls, so that recorded sounds, messages and reports cannot grow without bound.
harness::Harness& harnessFor(const harness::Harness::Options& options, int renewEvery = 200);

// The bytes of a file (empty when it cannot be read).
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
