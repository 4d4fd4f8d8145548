/*
 * Checks that reminders become the right systemd timer commands, and that sharing a picture writes
 * its files before it counts as posted. No real timer is set: the tools are small scripts that
 * append their arguments to one log, which the tests read back and compare with the complete
 * expected command lines. Reading the log also empties it, so each comparison covers just the
 * steps since the previous one, and an unexpected extra call fails as well. The later tests drive
 * the same path from the game's data manager through the desktop host, and the last one uses the
 * host without a timer.
 */
#include "DesktopHostServices.h"
#include "Harness.h"
#include "RecordedCalls.h"
#include "ReminderTimer.h"
#include "app/DataManager.h"
#include "app/HostServices.h"
#include "app/Notifications.h"
#include "engine/Clock.h"
#include "engine/NotificationCenter.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A folder of stand-in programs that append their name and arguments to one log, and a data
// directory beside it.
class RemindersTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path bin;
    std::filesystem::path log;

    void SetUp() override {
        char pattern[] = "/tmp/sorahami-reminders-XXXXXX";
        dir = mkdtemp(pattern);
        bin = dir / "bin";
        log = dir / "calls.log";
        std::filesystem::create_directories(bin);
        for (const char* name : {"systemd-run", "systemctl", "notify-send"}) {
            standIn(name, 0);
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Fields end with 0x1f, calls with 0x1e: the texts may hold newlines and quotes.
    void standIn(const std::string& name, int exitStatus) {
        // Calling this again for the same name replaces the script, which is how a test makes one
        // tool fail. The script logs its own base name as the first field, so one log can tell the
        // tools apart. printf repeats its format for each argument, and \037 and \036 are the
        // octal forms of the two separators. The stream is a temporary, so the file is closed
        // before chmod and before anything runs it.
        const std::filesystem::path path = bin / name;
        std::ofstream(path) << "#!/bin/sh\n"
                            << "{ printf '%s\\037' \"$(basename \"$0\")\" \"$@\"; printf '\\036'; } >> '"
                            << log.string() << "'\nexit " << exitStatus << "\n";
        chmod(path.c_str(), 0755);
    }
    ReminderTimer::Environment environment() const {
        return {bin.string(), "unix:path=/run/user/1000/bus", "", "abc"};
    }
    // A fatal gtest assertion cannot be used in a function that returns a value, so this only
    // records the failure. Callers repeat the check with ASSERT_NE before they use the pointer.
    std::unique_ptr<ReminderTimer> openTimer() {
        std::string whyNot;
        std::unique_ptr<ReminderTimer> timer = ReminderTimer::open(environment(), whyNot);
        EXPECT_NE(timer, nullptr) << whyNot;
        return timer;
    }
    // Every call recorded since the last look.
    std::vector<Call> calls() {
        // The tests look right after schedule or cancel, so those must not return before the tools
        // they started have finished.
        std::vector<Call> found = readRecordedCalls(log);
        std::filesystem::remove(log);
        return found;
    }
    // The .timer suffix is needed because systemctl takes a bare name for a service. systemd-run
    // gets the name without a suffix and derives both units from it.
    Call stopCall(int id) const {
        return {"systemctl", "--user", "stop", "sorahami-reminder-abc-" + std::to_string(id) + ".timer"};
    }
    // The exact command line of one reminder. AccuracySec replaces systemd's default tolerance of
    // a minute, and RemainAfterElapse=no together with --collect lets the units disappear after
    // use, so their name is free again. The bus address is passed on because the service manager,
    // not the game, starts notify-send. The second "--" keeps a text that begins with a dash from
    // being read as an option.
    Call runCall(const std::string& text, int seconds, int id) const {
        return {"systemd-run",
                "--user",
                "--quiet",
                "--collect",
                "--unit=sorahami-reminder-abc-" + std::to_string(id),
                "--on-active=" + std::to_string(seconds) + "s",
                "--timer-property=AccuracySec=1s",
                "--timer-property=RemainAfterElapse=no",
                "--setenv=DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                "--",
                (bin / "notify-send").string(),
                "--app-name=Sorahami",
                "--",
                "ソラハミ",
                text};
    }
};

TEST_F(RemindersTest, RemindersAreScheduledReplacedAndCancelledById) {
    std::unique_ptr<ReminderTimer> timer = openTimer();
    ASSERT_NE(timer, nullptr);
    const std::string samadhi = "サマーディが満タンになった！\n次のシナリオを進めよう！";
    timer->schedule(samadhi, 900, 2);
    // The stop comes first even when nothing was scheduled before, since systemd-run refuses a
    // unit name that is still in use.
    EXPECT_EQ(calls(), (std::vector<Call>{stopCall(2), runCall(samadhi, 900, 2)}));

    // Rescheduled: the earlier timer of the id is stopped first, the other id is left alone.
    timer->schedule(samadhi, 600, 2);
    EXPECT_EQ(calls(), (std::vector<Call>{stopCall(2), runCall(samadhi, 600, 2)}));
    timer->schedule("執着が現れてしまった！\n執着を追い払え！", 0, 1);
    EXPECT_EQ(calls(),
              (std::vector<Call>{stopCall(1), runCall("執着が現れてしまった！\n執着を追い払え！", 1, 1)}))
        << "a reminder due now fires in a second";

    // Cancelling is the stop call alone, one for each id and in the order asked.
    timer->cancel(1);
    timer->cancel(2);
    EXPECT_EQ(calls(), (std::vector<Call>{stopCall(1), stopCall(2)}));
}

TEST_F(RemindersTest, TextsReachTheToolVerbatimWithoutAShell) {
    std::unique_ptr<ReminderTimer> timer = openTimer();
    ASSERT_NE(timer, nullptr);
    const std::string marker = (dir / "ran").string();
    // Either touch would create the marker if a shell read this text, and the leading -x would
    // pass for an option without the "--" before it.
    const std::string hostile = "-x $(touch " + marker + "); `touch " + marker + "` 'single' \"double\" \\ *";
    timer->schedule(hostile, 60, 2);
    const std::vector<Call> recorded = calls();
    // Record 0 is the stop and record 1 the scheduling, whose last argument is the text.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].back(), hostile);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(RemindersTest, WithoutAUserBusOrAToolThereAreNoReminders) {
    std::string whyNot;
    ReminderTimer::Environment noBus = environment();
    noBus.busAddress.clear();
    noBus.runtimeDir = dir.string(); // no "bus" socket in it
    EXPECT_EQ(ReminderTimer::open(noBus, whyNot), nullptr);
    EXPECT_EQ(whyNot, "the session has no user bus");

    std::filesystem::remove(bin / "notify-send");
    // environment() brings the bus back, so the missing tool is the only reason left, and whyNot
    // is overwritten with it.
    EXPECT_EQ(ReminderTimer::open(environment(), whyNot), nullptr);
    EXPECT_EQ(whyNot, "notify-send is not on the PATH");

    harness::Harness h;
    EXPECT_EQ(DesktopHostServices::openReminders(true, dir.string() + "/"), nullptr);
    EXPECT_TRUE(h.logged("reminders are unavailable (the program runs headless)"));
    // Refusing to open must not run a tool: none of the attempts above left a record.
    EXPECT_TRUE(calls().empty());
}

TEST_F(RemindersTest, AFailingServiceManagerIsReportedAndTheGameGoesOn) {
    // Only systemd-run fails now. The systemctl script from SetUp still exits with 0, so the
    // message has to come from the scheduling step.
    standIn("systemd-run", 1);
    harness::Harness h;
    std::unique_ptr<ReminderTimer> timer = openTimer();
    ASSERT_NE(timer, nullptr);
    timer->schedule("text", 30, 2);
    EXPECT_TRUE(h.logged("reminder 2 is not set"));
    EXPECT_FALSE(h.logged("systemctl")) << "stopping a timer that does not exist is no failure";
}

// The game's own going away and coming back, through the desktop host.
TEST_F(RemindersTest, GoingAwaySchedulesUnlessNotificationsAreOffAndReturnOrResetCancels) {
    // The whole scenario runs once for each setting, with a new harness, queue and host every
    // time. The trace tells in a failure message which round it was.
    for (bool notificationsOff : {false, true}) {
        SCOPED_TRACE(notificationsOff ? "notifications off" : "notifications on");
        harness::Harness h;
        MainThreadQueue queue;
        HostServices::setShared(
            std::make_unique<DesktopHostServices>(queue, nullptr, h.dataDirectory() + "/", openTimer()));
        engine::Store& store = h.store();
        store.setBool("Tutorial1", true);
        store.setBool("MeisoStart", true);
        store.setBool("IsSaveFlag", false);
        // The flag is inverted against what its name suggests: true turns the notifications off.
        store.setBool("PushInfoFlag", notificationsOff);
        store.flush();
        // The meditation scene's answer: the gauge would be full in 900 s.
        int answer = 0;
        // The observer answers while the notification is being posted, and its 900 returns as the
        // delay in the expected command. The address of answer serves only as the observer's
        // identity; its value is not read.
        engine::NotificationCenter::instance().addObserver(
            &answer, [&store] { store.setInt("SamadhiMaxTime", 900); }, Notification::CalcuSamadhiMaxTime);
        // Discards whatever the setup may have recorded, so that the next look shows
        // processBackground alone.
        calls();

        DataManager* data = DataManager::sharedDataManager();
        data->processBackground();
        const std::string samadhi = "サマーディが満タンになった！\n次のシナリオを進めよう！";
        const std::vector<Call> scheduled = {stopCall(2), runCall(samadhi, 900, 2)};
        // With notifications off there must be no call at all, not even a stop. Otherwise just id
        // 2 is set, after its own stop.
        EXPECT_EQ(calls(), notificationsOff ? std::vector<Call>{} : scheduled);
        data->passageTimeAdd();
        // Coming back cancels both ids in either round, whether or not anything was scheduled.
        EXPECT_EQ(calls(), (std::vector<Call>{stopCall(1), stopCall(2)}));
        data->resetAllData();
        EXPECT_EQ(calls(), (std::vector<Call>{stopCall(1), stopCall(2)}));
        // The callback refers to this round's store and is keyed by a local variable, so it must
        // be gone before they are.
        engine::NotificationCenter::instance().removeAllObservers(&answer);
        // The host was built with this round's queue, so it is destroyed before the queue goes out
        // of scope.
        HostServices::setShared(nullptr);
    }
}

TEST_F(RemindersTest, AShareIsPostedOnceItsPictureAndTextAreWritten) {
    harness::Harness h;
    MainThreadQueue queue;
    const std::string data = h.dataDirectory() + "/";
    DesktopHostServices host(queue, nullptr, data, nullptr);
    const std::string picture = data + "screenshot.jpg";
    std::ofstream(picture, std::ios::binary) << "JPEG bytes";

    // Both rounds fall into the same second of the harness clock, which forces the second share to
    // find another file name.
    for (int n = 0; n < 2; ++n) {
        // Without this the second round would still see the name posted in the first.
        engine::NotificationCenter::instance().clearPostedNames();
        host.sendSocial("学ぼう！\n二行目", "#ソラハミ", "iOS https://a\nAndroid https://b", picture);
        EXPECT_TRUE(engine::NotificationCenter::instance().postedNames().empty())
            << "posted on the next frame";
        queue.runDue();
        EXPECT_EQ(engine::NotificationCenter::instance().postedNames(),
                  std::vector<std::string>{Notification::PostedSocial});
    }
    // Two shares in the same second keep both pairs.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data + "shares")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. In byte order '-' comes before '.', so the -2 files sort
    // ahead of the plain ones.
    std::sort(names.begin(), names.end());
    // The harness clock, in the local time zone.
    const std::time_t now = static_cast<std::time_t>(engine::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 6 + 8 + 1 + 6 = 21 characters and a terminating null, which fits into 32.
    char stampText[32];
    std::strftime(stampText, sizeof stampText, "share-%Y%m%d-%H%M%S", &local);
    const std::string stamp = stampText;
    ASSERT_EQ(names,
              (std::vector<std::string>{stamp + "-2.jpg", stamp + "-2.txt", stamp + ".jpg", stamp + ".txt"}));
    std::ifstream words(data + "shares/" + stamp + ".txt");
    std::stringstream text;
    text << words.rdbuf();
    // The message, the tag and the links each end with a newline, which makes 2 + 1 + 2 = 5 lines
    // here.
    EXPECT_EQ(text.str(), "学ぼう！\n二行目\n#ソラハミ\niOS https://a\nAndroid https://b\n");
    std::ifstream copy(data + "shares/" + stamp + ".jpg", std::ios::binary);
    std::stringstream bytes;
    bytes << copy.rdbuf();
    EXPECT_EQ(bytes.str(), "JPEG bytes");

    // No picture: nothing is written and nothing counts as posted.
    engine::NotificationCenter::instance().clearPostedNames();
    host.sendSocial("text", "#tag", "links", data + "missing.jpg");
    // The queue is run although nothing should be in it, because a post made by mistake would
    // appear only now.
    queue.runDue();
    EXPECT_TRUE(engine::NotificationCenter::instance().postedNames().empty());
    EXPECT_TRUE(h.logged("cannot copy the picture"));
    // Still the four files of the two shares: a text written without its picture would make it
    // five.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data + "shares"), {}), 4);
}

} // namespace
