/*
 * Logs each failed assertion and keeps the first ones, up to kMaxKeptAsserts. The counter runs on
 * past that cap, so it can exceed the number of kept reports until both are cleared together.
 */
#include "engine/Assert.h"

#include "engine/Log.h"

namespace engine {
namespace {

std::vector<AssertReport> g_reports;
size_t g_count = 0;

} // namespace

void reportAssert(const std::string& source, const std::string& function, const std::string& message) {
    ++g_count;
    logError("assertion failed in %s, %s: %s", source.c_str(), function.c_str(), message.c_str());
    if (g_reports.size() < kMaxKeptAsserts) {
        g_reports.push_back({source, function, message});
    }
}

const std::vector<AssertReport>& assertReports() {
    return g_reports;
}

size_t assertCount() {
    return g_count;
}

void clearAssertReports() {
    g_reports.clear();
    g_count = 0;
}

} // namespace engine
