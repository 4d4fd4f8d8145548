#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// A failed content check: which source file and function found it, and what was wrong.
struct AssertReport {
    std::string source;
    std::string function;
    std::string message;
};

// Logs the failure as an error, counts it and keeps it for tests. It never aborts: the caller
// goes on with a safe fallback (skip the entry, clamp the index).
void reportAssert(const std::string& source, const std::string& function, const std::string& message);
// The reports since the last clear, oldest first. Only the first kMaxKeptAsserts are kept (a
// broken file read every frame must not grow memory); assertCount() counts them all.
const std::vector<AssertReport>& assertReports();
size_t assertCount();
void clearAssertReports();

inline constexpr size_t kMaxKeptAsserts = 1000;

} // namespace engine
