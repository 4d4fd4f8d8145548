#include "engine/Clock.h"

#include "engine/Log.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace engine {
namespace {

enum class Mode { System, Fixed, Running };

struct ClockState {
    Mode mode = Mode::System;
    // Fixed: the moment. Running: the moment at startedAt.
    int64_t epochSeconds = 0;
    // Running mode measures on the steady clock, so a change of the system time does not jump it.
    std::chrono::steady_clock::time_point startedAt;
};

ClockState g_clock;

int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t Clock::now() {
    switch (g_clock.mode) {
    case Mode::System:
        return systemNow();
    case Mode::Fixed:
        return g_clock.epochSeconds;
    case Mode::Running: {
        auto elapsed = std::chrono::steady_clock::now() - g_clock.startedAt;
        int64_t moment = 0;
        if (__builtin_add_overflow(g_clock.epochSeconds,
                                   std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(),
                                   &moment)) {
            return std::numeric_limits<int64_t>::max();
        }
        return moment;
    }
    }
    return systemNow();
}

LocalDate Clock::today() {
    return localDateOf(now());
}

LocalDate Clock::localDateOf(int64_t epochSeconds) {
    // Day numbers are yyyymmdd in an int: years outside 1 to 9999 are held at the nearest end.
    constexpr LocalDate First{1, 1, 1};
    constexpr LocalDate Last{9999, 12, 31};
    std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        const LocalDate nearest = epochSeconds < 0 ? First : Last;
        logError("clock: %lld seconds is outside the calendar; using %d",
                 static_cast<long long>(epochSeconds), nearest.yyyymmdd());
        return nearest;
    }
    // tm_year counts from 1900 and can be near INT_MAX for a far clock: compare before adding.
    if (local.tm_year > Last.year - 1900 || local.tm_year < First.year - 1900) {
        const LocalDate nearest = local.tm_year < 0 ? First : Last;
        logWarning("clock: %lld seconds is beyond the years 1 to 9999; the date is %d",
                   static_cast<long long>(epochSeconds), nearest.yyyymmdd());
        return nearest;
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void Clock::setFixed(int64_t epochSeconds) {
    g_clock.mode = Mode::Fixed;
    g_clock.epochSeconds = epochSeconds;
}

void Clock::advance(int64_t seconds) {
    // Saturates instead of wrapping: a clock moved past the end of int64 stays at the end.
    int64_t moved = 0;
    const int64_t from = g_clock.mode == Mode::Fixed ? g_clock.epochSeconds : now();
    if (__builtin_add_overflow(from, seconds, &moved)) {
        moved = seconds > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        logWarning("clock: moving %lld seconds by %lld leaves the range; the clock stops at %lld",
                   static_cast<long long>(from), static_cast<long long>(seconds),
                   static_cast<long long>(moved));
    }
    if (g_clock.mode == Mode::Fixed) {
        g_clock.epochSeconds = moved;
    } else {
        startFrom(moved);
    }
}

void Clock::startFrom(int64_t epochSeconds) {
    g_clock.mode = Mode::Running;
    g_clock.epochSeconds = epochSeconds;
    g_clock.startedAt = std::chrono::steady_clock::now();
}

void Clock::useSystem() {
    g_clock.mode = Mode::System;
}

bool Clock::isFixed() {
    return g_clock.mode == Mode::Fixed;
}

} // namespace engine
