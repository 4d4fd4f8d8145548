/*
 * Exercises how DataManager handles a player's absence, with a clock the tests move by hand.
 * processBackground records the departure, asks observers for two predicted times and schedules at
 * most one reminder; passageTimeAdd later turns the saved time into seconds away and cancels the
 * reminders. The stored IsSaveFlag links them: recording needs it clear and sets it, measuring
 * needs it set and clears it. The daily reset in updateSaveDay keeps its own date, which a
 * departure must not touch.
 */
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/NotificationCenter.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

using namespace engine;

namespace {

// Stands in for the meditation scene's handlers: they write the computed times before the post returns.
class TimeAwayTest : public ::testing::Test {
protected:
    // Called while the harness is being initialised, so the time zone is set before anything asks
    // for a local date. Without it, the dates expected below would depend on the machine running
    // the test.
    harness::Harness::Options utc() {
        setenv("TZ", "UTC", 1);
        tzset();
        return {};
    }
    // Declared first because members are initialised in order: the recorder and the DataManager
    // pointer below are taken once the harness exists.
    harness::Harness h{utc()};
    RecordingHostServices& host = RecordingHostServices::install();
    DataManager* data = DataManager::sharedDataManager();
    // The answers the handlers will give, in seconds from the departure. Tests set them before
    // calling processBackground.
    int maraSeconds = 0;
    int samadhiSeconds = 0;
    // Names of the notifications in the order they arrived, so tests can check both the sequence
    // and what was left out.
    std::vector<std::string> handled;

    void SetUp() override {
        data->firstPlayProcess();
        NotificationCenter& centre = NotificationCenter::instance();
        centre.addObserver(
            this, [this] { handled.push_back("save"); }, Notification::SaveSatiStatus);
        // The answer travels through the store, not a return value. It works because posting is
        // synchronous: the value is there when processBackground reads it.
        centre.addObserver(
            this,
            [this] {
                handled.push_back("mara");
                h.store().setInt("MaraAppearTime", maraSeconds);
            },
            Notification::CalcuMaraAppearTime);
        centre.addObserver(
            this,
            [this] {
                handled.push_back("samadhi");
                h.store().setInt("SamadhiMaxTime", samadhiSeconds);
            },
            Notification::CalcuSamadhiMaxTime);
        centre.addObserver(
            this, [this] { handled.push_back("passage"); }, Notification::ProcessPassageTime);
        // Nothing is recorded until the first tutorial is done, so the tests start beyond it. Host
        // calls made during set-up are then dropped to keep the counts exact.
        h.store().setBool("Tutorial1", true);
        h.store().setBool("MeisoStart", true);
        host.clear();
    }
    void TearDown() override {
        // The handlers capture this fixture, so they must be gone before it is destroyed.
        NotificationCenter::instance().removeAllObservers(this);
        HostServices::setShared(nullptr);
    }
};

// One below the limit and the limit itself: with 29 pens the bonuses reopen, with 30 they stay as
// they were.
TEST_F(TimeAwayTest, DailyResetReopensBonusesUntilThirtyPensWereGiven) {
    Clock::setFixed(1723075200); // 2024-08-08 00:00 UTC
    // The date is packed into one int as year * 10000 + month * 100 + day, here 20240000 + 800 +
    // 8.
    EXPECT_EQ(data->getDay(), 20240808);
    for (int presents : {29, 30}) {
        h.store().setInt("SaveDay", 20240807);
        h.store().setInt("PresentFeather", presents);
        h.store().setBool("OpenLogin", true);
        h.store().setBool("PostedShare", true);
        data->updateSaveDay();
        // Reopening shows that the reset was saved and not just held in memory.
        h.reopenStore();
        const bool reset = presents == 29;
        EXPECT_EQ(h.store().getBool("OpenLogin"), !reset) << presents;
        EXPECT_EQ(h.store().getBool("PostedShare"), !reset) << presents;
        // At the limit even the saved day stays on the 7th.
        EXPECT_EQ(h.store().getInt("SaveDay"), reset ? 20240808 : 20240807) << presents;
    }
}

// One departure and the single host call it should make. The call's arguments are the text, the
// delay in seconds and the id, "1" for Mara and "2" for samadhi.
struct ReminderCase {
    bool born;
    int mara;
    int samadhi;
    RecordingHostServices::Call expected;
};

// The shorter time wins, and at 700 against 700 Mara does. In the last row Mara isn't born, so its
// 10 seconds are ignored and samadhi's 900 are used.
TEST_F(TimeAwayTest, GoingAwaySchedulesTheReminderThatComesFirst) {
    const char* samadhiText = "サマーディが満タンになった！\n次のシナリオを進めよう！";
    const char* maraText = "執着が現れてしまった！\n執着を追い払え！";
    const ReminderCase cases[] = {
        {true, 600, 900, {"showLocalNotification", {maraText, "600", "1"}}},
        {true, 900, 600, {"showLocalNotification", {samadhiText, "600", "2"}}},
        {true, 700, 700, {"showLocalNotification", {maraText, "700", "1"}}},
        {false, 10, 900, {"showLocalNotification", {samadhiText, "900", "2"}}},
    };
    for (const auto& c : cases) {
        // Cleared for each row; otherwise the first departure would still be open and the rest
        // would do nothing.
        h.store().setBool("IsSaveFlag", false);
        h.store().setBool("MaraBornFlag", c.born);
        maraSeconds = c.mara;
        samadhiSeconds = c.samadhi;
        host.clear();
        handled.clear();
        // Moves time on so that a SaveTime left by the previous row can't pass for this one's.
        Clock::advance(60);
        // A leftover value, to show that going away sets the count back to zero.
        data->m_PassageTime = 5;
        data->processBackground();
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0], c.expected) << c.mara << " " << c.samadhi;
        // Saving comes before the predictions, and Mara's time isn't even asked for when it isn't
        // born.
        EXPECT_EQ(handled, c.born ? (std::vector<std::string>{"save", "mara", "samadhi"})
                                  : (std::vector<std::string>{"save", "samadhi"}));
        EXPECT_EQ(h.store().getInt("SaveTime"), Clock::now());
        EXPECT_EQ(h.store().getInt("SaveDay"), 0) << "the daily reset's key is left alone";
        EXPECT_EQ(data->m_PassageTime, 0);
        EXPECT_TRUE(h.logged("バックグラウンド移行処理 実行"));
        // The id picks which log line to expect, with the same delay the host was given.
        EXPECT_TRUE(
            h.logged(std::string(c.expected.arguments[2] == "1" ? "執着の通知を" : "サマーディの通知を") +
                     c.expected.arguments[1] + "秒後に予約"));
    }
}

// A day's bonuses reopen on that day even when the player went away after midnight and came back.
TEST_F(TimeAwayTest, GoingAwayAfterMidnightKeepsTheDailyReset) {
    // Ten minutes before midnight: updateSaveDay stores the 7th, and the bonuses are then used up
    // on that day.
    Clock::setFixed(1723075200 - 600); // 2024-08-07 23:50 UTC
    data->updateSaveDay();
    h.store().setBool("OpenLogin", true);
    h.store().setBool("PostedShare", true);
    h.store().flush();
    Clock::advance(1200); // 00:10 on the 8th
    // Leaves at 00:10 on the 8th. If this wrote the new date into SaveDay, the check on return at
    // 01:10 would find the same day and the bonuses would stay closed.
    data->processBackground();
    Clock::advance(3600);
    data->passageTimeAdd();
    data->updateSaveDay(); // as the meditation scene does once the time away is processed
    h.reopenStore();
    EXPECT_FALSE(h.store().getBool("OpenLogin"));
    EXPECT_FALSE(h.store().getBool("PostedShare"));
    EXPECT_EQ(h.store().getInt("SaveDay"), 20240808);
    for (const char* line : {"前回ログイン日:20240807", "現在の日付:20240808", "現在の羽根ペン獲得枚数：0"}) {
        EXPECT_TRUE(h.logged(line)) << line;
    }
}

// What going away and coming back write is on disk when they return, as a process killed right
// after would leave it: a second store reads the file while the game's own is still open (closing
// that one would write what it holds unflushed).
TEST_F(TimeAwayTest, GoingAwayAndComingBackAreOnDiskWhenTheyReturn) {
    samadhiSeconds = 900;
    // Puts the set-up on disk first, so what the second store finds changed later was written by
    // the calls under test.
    h.store().flush();
    Clock::advance(42);
    const int64_t away = Clock::now();
    data->processBackground();
    {
        // Lives only inside this block, so the second store is closed before the game's own writes
        // again.
        const std::unique_ptr<Store> disk = Store::open(h.dataDirectory());
        EXPECT_TRUE(disk->getBool("IsSaveFlag"));
        EXPECT_EQ(disk->getInt("SaveTime"), away);
    }
    Clock::advance(3 * 3600);
    data->passageTimeAdd();
    {
        const std::unique_ptr<Store> disk = Store::open(h.dataDirectory());
        EXPECT_FALSE(disk->getBool("IsSaveFlag"));
        EXPECT_EQ(disk->getInt("SaveTime"), away) << "coming back measures, it does not record";
    }
    // Three hours, 3 * 3600 seconds, counted from the departure.
    EXPECT_EQ(data->m_PassageTime, 10800);
    for (const char* line : {"経過時間加算処理 実行", "差分の時間:10800秒"}) {
        EXPECT_TRUE(h.logged(line)) << line;
    }
}

// Calls each step twice in a row. The second call finds the flag already in the state the first
// one left and must change nothing.
TEST_F(TimeAwayTest, RecordingAndMeasuringStrictlyAlternate) {
    samadhiSeconds = 900;
    data->processBackground();
    data->processBackground();
    EXPECT_EQ(host.calls().size(), 1u) << "the second background run does nothing";
    EXPECT_EQ(std::count(handled.begin(), handled.end(), "save"), 1);

    host.clear();
    Clock::advance(3 * 3600);
    data->passageTimeAdd();
    data->passageTimeAdd();
    // The repeat neither adds another three hours nor resets the count to zero.
    EXPECT_EQ(data->m_PassageTime, 10800);
    EXPECT_EQ(std::count(handled.begin(), handled.end(), "passage"), 1);
    // Both ids are cancelled although only samadhi was scheduled, so the return needn't know which
    // reminder was pending.
    EXPECT_EQ(host.calls(), (std::vector<RecordingHostServices::Call>{{"cancelLocalNotification", {"1"}},
                                                                      {"cancelLocalNotification", {"2"}}}));
}

// The flag still goes up and down, keeping the two steps in turn, but no time is saved, no
// observer is asked and no absence is counted.
TEST_F(TimeAwayTest, NothingIsRecordedBeforeTheFirstTutorial) {
    h.store().setBool("Tutorial1", false);
    const int saveTime = h.store().getInt("SaveTime");
    Clock::advance(100);
    data->processBackground();
    EXPECT_TRUE(h.store().getBool("IsSaveFlag"));
    EXPECT_EQ(h.store().getInt("SaveTime"), saveTime);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(handled.empty());
    data->passageTimeAdd();
    EXPECT_FALSE(h.store().getBool("IsSaveFlag"));
    EXPECT_EQ(data->m_PassageTime, 0);
    EXPECT_TRUE(handled.empty());
}

// Whatever the reminder setting, the predictions are made afresh; with Mara on screen or a dialogue
// open there is nothing to predict, and the keys say so instead of keeping an earlier departure's.
TEST_F(TimeAwayTest, EveryDepartureWritesFreshPredictionsButOnlyRemindersSchedule) {
    // A flag to raise for one departure, the notifications it should still allow and the two
    // values it should leave in the store.
    struct Case {
        const char* key;
        std::vector<std::string> handled;
        int samadhi;
        int mara;
    };
    maraSeconds = 700;
    samadhiSeconds = 900;
    const Case cases[] = {
        {"MaraAppearFlag", {"save"}, DataManager::NoPrediction, DataManager::NoPrediction},
        {"MeisoTalkFlag", {"save"}, DataManager::NoPrediction, DataManager::NoPrediction},
        {"PushInfoFlag", {"save", "mara", "samadhi"}, 900, 700},
    };
    // With Mara born, a missing prediction in the first two rows can come only from the flag being
    // tested.
    h.store().setBool("MaraBornFlag", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        h.store().setBool("IsSaveFlag", false);
        // 5 plays the part of an earlier departure's prediction. It has to be replaced in each
        // row, by a new time or by NoPrediction.
        h.store().setInt("SamadhiMaxTime", 5);
        h.store().setInt("MaraAppearTime", 5);
        h.store().setBool(c.key, true);
        handled.clear();
        data->processBackground();
        EXPECT_EQ(handled, c.handled);
        EXPECT_TRUE(host.calls().empty());
        h.reopenStore();
        EXPECT_EQ(h.store().getInt("SamadhiMaxTime"), c.samadhi);
        EXPECT_EQ(h.store().getInt("MaraAppearTime"), c.mara);
        // Lowered again so that the next row is tested with its own flag alone.
        h.store().setBool(c.key, false);
    }
    // No field answered (none there): no reminder for a time nobody predicted.
    NotificationCenter::instance().removeAllObservers(this);
    h.store().setBool("IsSaveFlag", false);
    // With no handler left to write an answer, the keys must hold NoPrediction, and that value
    // must not be taken for a delay.
    data->processBackground();
    EXPECT_EQ(h.store().getInt("SamadhiMaxTime"), DataManager::NoPrediction);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(TimeAwayTest, ClockSetBackCountsAsNoTimeAway) {
    data->processBackground();
    // The clock now stands 5000 seconds before the departure; the difference of -5000 must become
    // 0, not a negative count.
    Clock::advance(-5000);
    data->passageTimeAdd();
    EXPECT_EQ(data->m_PassageTime, 0);
    EXPECT_TRUE(h.logged("差分の時間:0秒"));
}

} // namespace

// Whatever "SaveTime" holds and wherever the clock stands, the time away is a count of seconds from
// 0 to INT_MAX, and a moment after 2038 is saved at the last second an int can name.
TEST_F(TimeAwayTest, TimeAwayHoldsForAnySavedTimeAndClock) {
    constexpr int64_t k2038 = INT_MAX;      // 2038-01-19 03:14:07 UTC
    constexpr int64_t k2100 = 4102444800LL; // 2100-01-01
    struct Case {
        int64_t clock;
        int saveTime;
        int away;
    };
    // The first row's difference is 2147483647 + 2147483648 = 4294967295, cut to INT_MAX; the
    // second is 2147483648, just one too many. The row for 2100 gives 1954961153, which fits. With
    // the clock at either end of int64_t, even a 64-bit subtraction would overflow, so the limits
    // can't simply be applied to its result.
    const Case cases[] = {
        {k2038, INT_MIN, INT_MAX}, // 136 years in int arithmetic: more than an int holds
        {0, INT_MIN, INT_MAX},
        {k2100, INT_MAX, static_cast<int>(k2100 - k2038)},
        {k2038 + 3, k2038 - 10, 13}, // across the 32-bit end
        {INT64_MAX, INT_MIN, INT_MAX},
        {INT64_MIN, INT_MAX, 0}, // a clock set far back
        {1000, 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " - " + std::to_string(c.saveTime));
        // Sets up a pending departure by hand, because processBackground could not save some of
        // these times for the clock given.
        h.store().setBool("IsSaveFlag", true);
        h.store().setInt("SaveTime", c.saveTime);
        Clock::setFixed(c.clock);
        data->passageTimeAdd();
        EXPECT_EQ(data->m_PassageTime, c.away);
    }

    // The recording side: times outside an int are saved at the nearest end, so 2100 becomes
    // INT_MAX and its negative INT_MIN, while times that fit, INT_MAX included, are kept exactly.
    for (const auto& [clock, saved] : {std::pair<int64_t, int>{k2100, INT_MAX},
                                       {k2038, INT_MAX},
                                       {-k2100, INT_MIN},
                                       {1723075200, 1723075200}}) {
        Clock::setFixed(clock);
        // Cleared so that each pass counts as a new departure and really writes SaveTime.
        h.store().setBool("IsSaveFlag", false);
        data->processBackground();
        EXPECT_EQ(h.store().getInt("SaveTime"), saved);
    }
}
