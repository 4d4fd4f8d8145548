/*
 * Formats printf-style messages and passes each finished line to stderr and to an optional sink.
 * The public functions all end in vlog(), which reads the threshold, the stderr switch and the
 * sink from globals that the setters replace.
 */
#include "engine/Log.h"

#include <cstdio>
#include <vector>

namespace engine {
namespace {

LogSink g_sink;
LogLevel g_minimum = LogLevel::Debug;
bool g_toStderr = true;

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void vlog(LogLevel level, const char* format, va_list args) {
    // Comes before any formatting, so suppressed messages cost little. It relies on the enum
    // values rising with severity.
    if (level < g_minimum) {
        return;
    }
    // Measuring uses up a va_list, so the first pass works on a copy and leaves args intact for
    // the second.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    // The extra byte holds the terminating null: "abc" has length 3 and needs 4. The string below
    // leaves it out.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line(buffer.data(), static_cast<size_t>(length));
    if (g_toStderr) {
        std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    }
    if (g_sink) {
        g_sink(level, line);
    }
}

} // namespace

void log(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, format, args);
    va_end(args);
}

// Variadic arguments cannot be handed on to log() as they are, so each function collects its own
// va_list for vlog().
#define ENGINE_LOG_AT(name, level)                                                                           \
    void name(const char* format, ...) {                                                                     \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        vlog(level, format, args);                                                                           \
        va_end(args);                                                                                        \
    }
ENGINE_LOG_AT(logDebug, LogLevel::Debug)
ENGINE_LOG_AT(logInfo, LogLevel::Info)
ENGINE_LOG_AT(logWarning, LogLevel::Warning)
ENGINE_LOG_AT(logError, LogLevel::Error)
#undef ENGINE_LOG_AT

void setLogSink(LogSink sink) {
    g_sink = std::move(sink);
}
void setLogLevel(LogLevel minimum) {
    // Messages at exactly this level still pass.
    g_minimum = minimum;
}
void setLogToStderr(bool enabled) {
    g_toStderr = enabled;
}

} // namespace engine
