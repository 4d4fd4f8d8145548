#pragma once

#include <string>

// Writes `bytes` as the whole file at `path`, or nothing at all: a temporary file beside it, every
// write, the sync and the close checked, then renamed over the name. On failure no file is left at
// either name and `why` says what failed (a full disk: "No space left on device").
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& why);
