#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// printf-style; lines go to stderr and to the sink, if one is set.
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests and hosts may capture every line; pass an empty function to restore the default.
using LogSink = std::function<void(LogLevel, const std::string&)>;
void setLogSink(LogSink sink);
// Lines below this level are dropped (default: Debug, i.e. everything).
void setLogLevel(LogLevel minimum);
// Whether lines also go to stderr (default true).
void setLogToStderr(bool enabled);

} // namespace engine
