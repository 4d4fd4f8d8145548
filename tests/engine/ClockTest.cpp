#include "engine/Clock.h"

#include "engine/Random.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using engine::Clock;
using engine::LocalDate;

namespace {

// Runs each test in a known time zone and leaves the clock on the system time afterwards.
class ClockTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            m_oldTz = tz;
        }
        useZone("UTC");
    }
    void TearDown() override {
        Clock::useSystem();
        if (m_oldTz) {
            setenv("TZ", m_oldTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> m_oldTz;
};

constexpr int64_t k20240808Utc = 1723075200; // 2024-08-08 00:00:00 UTC

} // namespace

TEST_F(ClockTest, FixedStaysFrozenWhileStartedRunsInRealTime) {
    Clock::setFixed(k20240808Utc);
    EXPECT_TRUE(Clock::isFixed());
    int64_t started = k20240808Utc + 500;
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(Clock::now(), k20240808Utc);

    Clock::startFrom(started);
    EXPECT_FALSE(Clock::isFixed());
    EXPECT_LE(Clock::now() - started, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    int64_t elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 1);
    EXPECT_LE(elapsed, 5);
}

TEST_F(ClockTest, AdvanceMovesEveryKindOfClockBothWays) {
    Clock::setFixed(k20240808Utc);
    Clock::advance(3 * 3600); // three hours away
    EXPECT_EQ(Clock::now(), k20240808Utc + 10800);
    Clock::advance(-20000); // set back
    EXPECT_EQ(Clock::now(), k20240808Utc + 10800 - 20000);
    EXPECT_TRUE(Clock::isFixed());

    Clock::startFrom(k20240808Utc);
    Clock::advance(86400);
    EXPECT_FALSE(Clock::isFixed());
    EXPECT_LE(Clock::now() - (k20240808Utc + 86400), 1);
    EXPECT_GE(Clock::now() - (k20240808Utc + 86400), 0);

    Clock::useSystem();
    int64_t system = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(Clock::now() - system), 2);
    Clock::advance(7 * 86400);
    EXPECT_LE(std::llabs(Clock::now() - (system + 7 * 86400)), 2);
}

TEST_F(ClockTest, TodayIsTheLocalCalendarDateOfNow) {
    struct Case {
        const char* tz;
        int64_t epoch;
        int yyyymmdd;
    };
    const Case cases[] = {
        {"UTC", 0, 19700101},
        {"UTC", k20240808Utc - 1, 20240807}, // the last second of a day
        {"UTC", k20240808Utc, 20240808},
        {"UTC", 1709164800, 20240229}, // leap day
        {"UTC", 1735689599, 20241231}, // the last second of a year
        {"UTC", 1735689600, 20250101},
        {"JST-9", k20240808Utc - 9 * 3600, 20240808}, // midnight in Tokyo, 15:00 the day before in UTC
        {"JST-9", k20240808Utc - 9 * 3600 - 1, 20240807},
        {"PST8", k20240808Utc, 20240807}, // 16:00 the evening before, west of UTC
        {"UTC", 4102444800, 21000101},    // past the 32-bit end of 2038
        // Far clocks keep a day number that fits: the calendar's last day, or its first.
        {"UTC", 9999999999999, 99991231},
        {"UTC", INT64_MAX, 99991231},
        {"UTC", -99999999999999, 10101},
        {"UTC", INT64_MIN, 10101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.epoch));
        useZone(c.tz);
        Clock::setFixed(c.epoch);
        EXPECT_EQ(Clock::today().yyyymmdd(), c.yyyymmdd);
        EXPECT_EQ(Clock::localDateOf(c.epoch), Clock::today());
    }
    useZone("UTC");
    Clock::setFixed(k20240808Utc);
    EXPECT_EQ(Clock::today(), (LocalDate{2024, 8, 8}));
}

TEST_F(ClockTest, AdvancingPastTheEndOfTheRangeStopsThere) {
    Clock::setFixed(1000);
    Clock::advance(INT64_MAX);
    EXPECT_EQ(Clock::now(), INT64_MAX);
    Clock::advance(-1);
    EXPECT_EQ(Clock::now(), INT64_MAX - 1);
    Clock::setFixed(-1000);
    Clock::advance(INT64_MIN);
    EXPECT_EQ(Clock::now(), INT64_MIN);
    Clock::startFrom(INT64_MAX - 1);
    Clock::advance(INT64_MAX);
    EXPECT_EQ(Clock::now(), INT64_MAX);
}

// The seed stands beside the clock: both are inputs the host fixes to make a run reproducible.
TEST(RandomSeed, AFixedSeedGivesARepeatableSequenceAndNulloptReturnsToTheDevice) {
    auto draw = [](int n) {
        std::vector<uint32_t> values;
        for (int i = 0; i < n; ++i) {
            values.push_back(engine::randomSeed());
        }
        return values;
    };
    engine::setRandomSeed(42u);
    std::vector<uint32_t> first = draw(4);
    engine::setRandomSeed(42u); // restarts the sequence
    EXPECT_EQ(draw(4), first);
    EXPECT_NE(first[0], first[1]); // a sequence, not one value repeated

    engine::setRandomSeed(43u);
    EXPECT_NE(draw(4), first);

    engine::setRandomSeed(42u);
    engine::setRandomSeed(std::nullopt);
    EXPECT_NE(draw(4), first);
}
