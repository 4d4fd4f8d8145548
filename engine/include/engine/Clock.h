#pragma once

#include <cstdint>

namespace engine {

struct LocalDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31

    // 20240807 for 7 August 2024.
    int yyyymmdd() const { return year * 10000 + month * 100 + day; }
    bool operator==(const LocalDate&) const = default;
};

// Time of day for the game. The host can freeze, set and advance it, so time away is testable
// without waiting. Main thread only.
class Clock {
public:
    // Seconds since the epoch.
    static int64_t now();
    // Local calendar date of now(), in the process's time zone (TZ).
    static LocalDate today();
    static LocalDate localDateOf(int64_t epochSeconds);

    // Frozen at that moment until advanced or released.
    static void setFixed(int64_t epochSeconds);
    // Moves the clock forward (negative: back). A frozen clock stays frozen at the new moment; a
    // running or system clock keeps running from there.
    static void advance(int64_t seconds);
    // Runs in real time from that moment on.
    static void startFrom(int64_t epochSeconds);
    // Back to the system's time of day.
    static void useSystem();
    static bool isFixed();
};

} // namespace engine
