#include "engine/Clock.h"

#include "engine/Log.h"

#include <chrono>
#include <ctime>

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
        return g_clock.epochSeconds + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    }
    }
    return systemNow();
}

LocalDate Clock::today() {
    return localDateOf(now());
}

LocalDate Clock::localDateOf(int64_t epochSeconds) {
    std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        logError("clock: %lld seconds is outside the calendar; using 1970-01-01",
                 static_cast<long long>(epochSeconds));
        return {};
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void Clock::setFixed(int64_t epochSeconds) {
    g_clock.mode = Mode::Fixed;
    g_clock.epochSeconds = epochSeconds;
}

void Clock::advance(int64_t seconds) {
    if (g_clock.mode == Mode::Fixed) {
        g_clock.epochSeconds += seconds;
    } else {
        startFrom(now() + seconds);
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
