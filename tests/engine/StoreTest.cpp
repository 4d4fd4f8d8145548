/*
 * Drives the save store against real SQLite files in a throwaway directory: a test sets values,
 * flushes, closes the store, opens it again and compares what comes back. Trouble is made for real
 * rather than mocked: a second connection holding the write lock, immutable files, a file-size
 * limit, a plain file where a directory should be, damaged fixtures and a writer killed mid-work.
 * The log sink, the shared message box, the shared store and the file-size limit belong to the
 * whole process, so a test that changes one puts it back before it ends. The directory is declared
 * first in a test, so it is destroyed last, after the stores and guards that use it.
 */
#include "engine/Store.h"

#include "engine/Log.h"
#include "engine/MessageBox.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using engine::Store;

namespace {

struct TempDir {
    TempDir() {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error_code, remove_all reports a file it cannot delete instead of throwing; an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Must match the name the store gives its file; the first test checks that against
    // Store::path().
    std::string file() const { return path + "/save.sqlite3"; }
    std::string path;
};

// Collects log lines while it lives. The sink holds `this`, so the object must not be moved or
// copied, and its destructor installs an empty sink so that no later line reaches a dead object.
// It does not bring back an earlier sink: use captures one after another, not nested.
struct LogCapture {
    LogCapture() {
        engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            lines.push_back({level, line});
        });
    }
    ~LogCapture() { engine::setLogSink({}); }
    // True when a single line has this level and contains all the parts, in any order. Parts
    // spread over two lines do not match, and an empty list matches any line of the level.
    bool has(engine::LogLevel level, const std::vector<std::string>& parts) const {
        for (const auto& [lineLevel, text] : lines) {
            bool all = lineLevel == level;
            for (const std::string& part : parts) {
                all = all && text.find(part) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }
    // Counts lines of whatever level, not occurrences: a line holding the part twice counts once.
    int count(const std::string& part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.second.find(part) != std::string::npos;
        }));
    }
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
};

// A file that cannot be opened reads as an empty string, so callers that need it to exist check
// for that themselves.
std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Directory iteration has no fixed order, so a caller that indexes the result sorts it first. A
// -wal or -shm moved along with a copy shares its prefix and is listed too.
std::vector<fs::path> damagedCopies(const std::string& directory) {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(directory)) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (item.path().filename().string().rfind("save.sqlite3.damaged-", 0) == 0) {
            found.push_back(item.path());
        }
    }
    return found;
}

// Runs one statement on the file through a connection of its own, outside the store.
void execOnFile(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // message is still null after a success, and sqlite3_free does nothing with null.
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace

TEST(Store, NeverWrittenKeysReadAsZeroOrTheFallback) {
    TempDir dir;
    auto store = Store::open(dir.path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->path(), dir.file());
    EXPECT_TRUE(fs::exists(dir.file()));
    EXPECT_FALSE(store->getBool("SaveDay"));
    EXPECT_EQ(store->getInt("SaveDay"), 0);
    EXPECT_EQ(store->getFloat("SaveDay"), 0.0f);
    EXPECT_FALSE(store->contains("SaveDay"));
    EXPECT_TRUE(store->getBool("SaveDay", true));
    EXPECT_EQ(store->getInt("BgmVolume", 3), 3);
    EXPECT_EQ(store->getFloat("SamadhiGuage", 0.5f), 0.5f);
    // Checked after the reads above, so it also shows that asking for a key, with or without a
    // fallback, does not create it.
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(store->flush());
}

// The first store lives in its own block and is closed before the second opens, so the values
// compared come from the file and not from memory.
TEST(Store, TypedValuesSurviveAReopen) {
    TempDir dir;
    {
        auto store = Store::open(dir.path);
        store->setBool("FirstPlay", true);
        store->setBool("GameClear", false);
        store->setInt("SaveTime", INT_MAX);
        store->setInt("StoryPage", -7);
        // 0.1 has no exact binary form, yet the check after the reopen is for equality: the trip
        // through the file must not round the float any further.
        store->setFloat("SamadhiGuage", 0.1f);
        store->setFloat("TotalMaraPower", -1234.5678f);
        store->setInt("SatiType3", 2);
        store->setFloat("SatiType3", 2.75f); // a later write of another type wins
        ASSERT_TRUE(store->flush());
    }
    auto store = Store::open(dir.path);
    EXPECT_TRUE(store->getBool("FirstPlay"));
    EXPECT_FALSE(store->getBool("GameClear"));
    // A stored false reads the same as a missing key; contains() is what tells them apart.
    EXPECT_TRUE(store->contains("GameClear"));
    EXPECT_EQ(store->getInt("SaveTime"), INT_MAX);
    EXPECT_EQ(store->getInt("StoryPage"), -7);
    EXPECT_EQ(store->getFloat("SamadhiGuage"), 0.1f);
    EXPECT_EQ(store->getFloat("TotalMaraPower"), -1234.5678f);
    EXPECT_EQ(store->getFloat("SatiType3"), 2.75f);
    // The int 2 written first is gone; this 2 is the float 2.75 cut to an int.
    EXPECT_EQ(store->getInt("SatiType3"), 2);

    using Type = Store::Entry::Type;
    // Sorted by key, as entries() must return them. Eight writes give seven entries because
    // SatiType3 was written twice and keeps the type of its last write.
    std::vector<std::pair<std::string, Type>> expected = {
        {"FirstPlay", Type::Bool},      {"GameClear", Type::Bool}, {"SamadhiGuage", Type::Float},
        {"SatiType3", Type::Float},     {"SaveTime", Type::Int},   {"StoryPage", Type::Int},
        {"TotalMaraPower", Type::Float}};
    std::vector<Store::Entry> entries = store->entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, expected[i].first);
        EXPECT_EQ(entries[i].type, expected[i].second) << entries[i].key;
    }
    // Index 4 is SaveTime in the sorted list. A double holds every 32-bit int exactly, so equality
    // is fair here.
    EXPECT_EQ(entries[4].value, static_cast<double>(INT_MAX));
}

TEST(Store, KeysAreCaseSensitiveAndTakenLiterally) {
    TempDir dir;
    {
        auto store = Store::open(dir.path);
        store->setInt("KyouLv", 4);
        store->setInt("kyoulv", 9);
        // Pasted into SQL text, this key would end the string or the statement; it comes back
        // whole only if it is handled as data.
        store->setInt("it's \"quoted\"; DROP TABLE entries; --", 1);
        // The empty string is a key like the others, not a sign for a missing one.
        store->setInt("", 5);
        store->setBool("念", true);
        ASSERT_TRUE(store->flush());
    }
    auto store = Store::open(dir.path);
    EXPECT_EQ(store->getInt("KyouLv"), 4);
    EXPECT_EQ(store->getInt("kyoulv"), 9);
    EXPECT_EQ(store->getInt("it's \"quoted\"; DROP TABLE entries; --"), 1);
    EXPECT_EQ(store->getInt(""), 5);
    EXPECT_TRUE(store->getBool("念"));
}

TEST(Store, ReadsOfAnotherTypeConvert) {
    TempDir dir;
    auto store = Store::open(dir.path);
    store->setFloat("f", -2.9f);
    store->setFloat("huge", 1e20f);
    store->setInt("i", 3);
    store->setBool("b", true);
    // The fraction is dropped toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(store->getInt("f"), -2);
    EXPECT_TRUE(store->getBool("f"));
    // 1e20 is far beyond an int, and a plain C++ cast of it is undefined, so the read has to clamp
    // to the nearest end of the range.
    EXPECT_EQ(store->getInt("huge"), INT_MAX);
    EXPECT_EQ(store->getFloat("i"), 3.0f);
    EXPECT_EQ(store->getInt("b"), 1);
}

TEST(Store, IntRowsBeyondSixtyFourBitsReadClamped) {
    // A crafted save: int rows holding 1e19, -1e300 and 2^63 - 1.
    TempDir dir;
    fs::copy_file(std::string(SORAHAMI_TEST_DATA) + "/store_int_beyond_64_bits.sqlite3", dir.file());
    {
        auto store = Store::open(dir.path);
        ASSERT_TRUE(store->isPersistent());
        // describe() shows the value at 64 bits, before getInt narrows it: 1e19 is above 2^63 - 1
        // and stops there, and -1e300 stops at -2^63.
        EXPECT_EQ(store->describe("FeatherNum"), "9223372036854775807");
        EXPECT_EQ(store->describe("SaveTime"), "-9223372036854775808");
        // This row fits 64 bits and must come through unchanged. Taken through a double it would
        // round up to 2^63, one past the largest value.
        EXPECT_EQ(store->describe("StoryPage"), "9223372036854775807");
        // A second clamp, from 64 bits to the range of int.
        EXPECT_EQ(store->getInt("FeatherNum"), INT_MAX);
        EXPECT_EQ(store->getInt("SaveTime"), INT_MIN);
    }
}

TEST(Store, FlushWritesOnlyTheChangedKeys) {
    TempDir dir;
    {
        auto store = Store::open(dir.path);
        store->setInt("FeatherNum", 1);
        store->setInt("KyouLv", 1);
        ASSERT_TRUE(store->flush());
    }
    // Someone else changes KyouLv behind the store's back; a flush that rewrote every key would undo it.
    execOnFile(dir.file(), "UPDATE entries SET value = 99 WHERE key = 'KyouLv'");
    {
        auto store = Store::open(dir.path);
        EXPECT_EQ(store->getInt("KyouLv"), 99);
        store->setInt("FeatherNum", 2);
        store->setInt("FeatherNum", 3);
        store->setInt("KyouLv", 99); // the value it already holds: not a change
        // Keys are counted, not writes: two writes to FeatherNum and one write of an unchanged
        // value leave one key pending.
        EXPECT_EQ(store->pendingCount(), 1u);
        // Changed while the store is open and still remembers 99. If the flush wrote KyouLv as
        // well, the 42 would be lost and the last check would read 99.
        execOnFile(dir.file(), "UPDATE entries SET value = 42 WHERE key = 'KyouLv'");
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(store->pendingCount(), 0u);
        EXPECT_TRUE(store->flush()); // nothing changed: nothing to do
    }
    auto store = Store::open(dir.path);
    EXPECT_EQ(store->getInt("FeatherNum"), 3);
    EXPECT_EQ(store->getInt("KyouLv"), 42);
}

TEST(Store, FailedFlushKeepsTheKeysForTheNextOne) {
    TempDir dir;
    auto store = Store::open(dir.path);
    store->setInt("StoryChapter", 4);
    store->setBool("MeisoStart", true);

    // Another connection holds the write lock longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take no lock until its first
    // statement.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto box = std::make_unique<engine::RecordingMessageBox>();
    // Taken before the move, since box is null afterwards. The object itself stays where it is
    // until setShared(nullptr) below, so shown must not be used after that.
    engine::RecordingMessageBox& shown = *box;
    engine::MessageBox::setShared(std::move(box));
    {
        LogCapture log;
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(log.has(engine::LogLevel::Error, {"cannot save 2 changed keys", dir.file(), "locked"}));
        // The same cause again: not logged again, the player is not told again.
        const size_t lines = log.lines.size();
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(log.lines.size(), lines);
        ASSERT_EQ(shown.shown().size(), 1u);
        EXPECT_EQ(shown.shown()[0].title, "保存できません");
    }
    // Three failed flushes have neither dropped the two keys nor counted them again.
    EXPECT_EQ(store->pendingCount(), 2u);
    EXPECT_EQ(store->getInt("StoryChapter"), 4);
    // The lock has to go before the next flush, which is expected to succeed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    {
        LogCapture log;
        EXPECT_TRUE(store->flush());
        // The 3 counts all the failures since the last success: the one that was logged and the
        // two silent repeats.
        EXPECT_TRUE(log.has(engine::LogLevel::Info, {"works again after 3 failed flushes"}));
    }
    engine::MessageBox::setShared(nullptr);
    store.reset();
    auto reopened = Store::open(dir.path);
    EXPECT_EQ(reopened->getInt("StoryChapter"), 4);
    EXPECT_TRUE(reopened->getBool("MeisoStart"));
}

// Makes a directory and its files unwritable, even for root (a read-only mount, as far as the store can
// tell), and writable again when done.
struct Immutable {
    explicit Immutable(std::vector<std::string> paths) : paths(std::move(paths)) { ok = run("+i"); }
    // Clears the flag even if setting it failed, as it may have been set on some of the paths.
    // Declare this after the TempDir: an immutable file cannot be deleted, so the flag must be
    // gone before the directory is removed.
    ~Immutable() { run("-i"); }
    bool run(const char* flag) {
        std::string command = std::string("chattr ") + flag;
        // The single quotes keep spaces in a path together; a path that itself holds a single
        // quote would break the command.
        for (const std::string& path : paths) {
            command += " '" + path + "'";
        }
        // True only if the shell reports that chattr succeeded for the whole list.
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
    std::vector<std::string> paths;
    bool ok = false;
};

// Swaps in a recording message box so that tests can count what the player is told. The shared
// slot owns the box, and recording is a plain pointer into it, good only while this object lives.
struct BoxCapture {
    BoxCapture() {
        auto box = std::make_unique<engine::RecordingMessageBox>();
        recording = box.get();
        engine::MessageBox::setShared(std::move(box));
    }
    ~BoxCapture() { engine::MessageBox::setShared(nullptr); }
    engine::RecordingMessageBox* recording = nullptr;
};

TEST(Store, ASaveInAReadOnlyPlaceIsReadAndThePlayerIsToldOnce) {
    TempDir dir;
    {
        auto store = Store::open(dir.path);
        store->setInt("StoryChapter", 6);
        store->setFloat("SamadhiGuage", 0.5f);
        ASSERT_TRUE(store->flush());
        store->setInt("FeatherNum", 9);
        ASSERT_TRUE(store->flush());
    }
    // The directory is listed too: with the file alone immutable, SQLite could still create a log
    // beside it.
    Immutable readOnly({dir.file(), dir.path});
    if (!readOnly.ok) {
        GTEST_SKIP() << "chattr +i is not available here (needs CAP_LINUX_IMMUTABLE)";
    }
    BoxCapture box;
    LogCapture log;
    auto store = Store::open(dir.path);
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->getInt("StoryChapter"), 6);
    EXPECT_EQ(store->getFloat("SamadhiGuage"), 0.5f);
    EXPECT_EQ(store->getInt("FeatherNum"), 9);
    EXPECT_TRUE(log.has(engine::LogLevel::Error, {dir.file(), "cannot be written", "read its"}));
    // A change is still accepted in memory; it is the flush that fails.
    store->setInt("StoryChapter", 7);
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->getInt("StoryChapter"), 7);
    // One message for the whole session, although the opening and two flushes ran into the same
    // obstacle.
    ASSERT_EQ(box.recording->shown().size(), 1u);
    EXPECT_NE(box.recording->shown()[0].text.find("保存されません"), std::string::npos);
    // A file that cannot be written is not a damaged one and must stay in its place.
    EXPECT_TRUE(damagedCopies(dir.path).empty());
}

// A file-size limit stands in for a full disk: writes beyond it fail as they would there.
struct FullDisk {
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the limit raises SIGXFSZ, which by default kills the process. Once ignored,
        // the write fails with an error that SQLite can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the
        // soft one again in roomAgain().
        small.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk() { roomAgain(); }
    // May be called early to end the shortage; the destructor then calls it a second time, which
    // sets the same values again.
    void roomAgain() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
    }
    struct rlimit saved {};
    bool ok = false;
};

TEST(Store, AFullDiskIsEmptiedOfTheLogRetriedAndReportedOnce) {
    TempDir dir;
    auto store = Store::open(dir.path);
    store->setInt("StoryChapter", 1);
    ASSERT_TRUE(store->flush());
    BoxCapture box;
    LogCapture log;
    {
        // Room for the file and a short log: every page turn saves, as long as the log is kept short.
        FullDisk nearlyFull(64 * 1024);
        // The limit holds for each file by itself, not for their sum.
        ASSERT_TRUE(nearlyFull.ok);
        // With 4096-byte pages a log frame takes 4120 bytes, so about 15 fit into 65536. 300 saves
        // can succeed only if the log is emptied again and again on the way.
        for (int page = 0; page < 300; ++page) {
            store->setInt("StoryPage", page);
            ASSERT_TRUE(store->flush()) << "page " << page;
        }
    }
    EXPECT_TRUE(box.recording->shown().empty());
    {
        // No room at all: the flushes fail, logged once, the player told once; the keys wait.
        FullDisk full(1024);
        // 1024 bytes are less than the smallest log holding one 4096-byte page, so no flush can
        // get through, however short the log is kept.
        ASSERT_TRUE(full.ok);
        for (int page = 300; page < 320; ++page) {
            store->setInt("StoryPage", page);
            EXPECT_FALSE(store->flush());
        }
    }
    // The capture spans both blocks, so this one line stands for all twenty failures and for none
    // of the 300 saves before them.
    EXPECT_EQ(log.count("cannot save"), 1);
    EXPECT_EQ(box.recording->shown().size(), 1u);
    // Room again: the waiting keys are written.
    EXPECT_TRUE(store->flush());
    store.reset();
    // 319 is the last value set while the disk was full: a waiting key is written with its newest
    // value, not with each one it had.
    EXPECT_EQ(Store::open(dir.path)->getInt("StoryPage"), 319);
}

TEST(Store, ADiskFullAtStartUpIsRetriedAndSavingResumesWhenThereIsRoom) {
    TempDir dir;
    {
        auto store = Store::open(dir.path);
        store->setInt("StoryChapter", 3);
        store->setInt("FeatherNum", 7);
        ASSERT_TRUE(store->flush());
    }
    BoxCapture box;
    LogCapture log;
    // Set before the store opens, so the very first attempt on the file already fails.
    FullDisk full(1024);
    ASSERT_TRUE(full.ok);
    auto store = Store::open(dir.path);
    ASSERT_FALSE(store->isPersistent()) << "the full disk did not keep the file from opening";
    // The earlier save can still be read although its file cannot be opened for writing.
    EXPECT_EQ(store->getInt("FeatherNum"), 7);
    for (int page = 0; page < 200; ++page) {
        store->setInt("StoryPage", page);
        EXPECT_FALSE(store->flush());
    }
    // The flushes tried to open the file again, spaced out: 200 flushes make 1 + 2 + ... attempts
    // whose gaps double up to 64 (at flushes 1, 2, 4, 8, 16, 32, 64, 128, 192).
    EXPECT_EQ(log.count("cannot save"), 1) << "the same cause is logged once";
    ASSERT_EQ(box.recording->shown().size(), 1u);
    EXPECT_EQ(box.recording->shown()[0].title, "保存できません");

    full.roomAgain();
    store->setInt("StoryChapter", 4);
    // Counts failures only, as ++flushes is skipped once a flush succeeds. With gaps of at most
    // 64, an attempt must fall within 64 calls: the last one was at flush 192, the next is due at
    // 256, so 55 failures come first.
    int flushes = 0;
    while (!store->flush() && ++flushes < 64) {
    }
    EXPECT_LT(flushes, 64) << "saving did not resume";
    EXPECT_TRUE(store->isPersistent());
    EXPECT_TRUE(log.has(engine::LogLevel::Info, {"can be written again"}));
    // The second message tells the player that saving works again; the successful flush further
    // down must not add a third.
    ASSERT_EQ(box.recording->shown().size(), 2u);
    EXPECT_EQ(box.recording->shown()[1].title, "保存を再開しました");
    store->setInt("StoryPage", 500);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(box.recording->shown().size(), 2u);
    store.reset();
    auto reopened = Store::open(dir.path);
    // The three keys cover three cases: changed while the file could not be written, changed after
    // saving resumed, and only read at the start.
    EXPECT_EQ(reopened->getInt("StoryChapter"), 4);
    EXPECT_EQ(reopened->getInt("StoryPage"), 500);
    EXPECT_EQ(reopened->getInt("FeatherNum"), 7);
}

// A session that could read nothing of its file plays from defaults: when the file can be opened
// later, a save it never read is left as it is; an empty place gets the whole state.
TEST(Store, AStoreThatReadNothingNeverOverwritesASaveItFindsLater) {
    TempDir dir;
    // With a plain file of that name in the way, the directory cannot be made, so the store starts
    // without a file.
    std::ofstream(dir.path + "/saves") << "x"; // a regular file where the directory should be
    BoxCapture box;
    LogCapture log;
    auto store = Store::open(dir.path + "/saves");
    ASSERT_FALSE(store->isPersistent());
    // Both values differ from what the other session saves, so an overwrite would show up in the
    // last check.
    store->setInt("StoryChapter", 0);
    store->setBool("FirstPlay", true);
    EXPECT_FALSE(store->flush());
    // The place becomes usable and a save appears there (another session wrote it).
    fs::remove(dir.path + "/saves");
    {
        auto other = Store::open(dir.path + "/saves");
        other->setInt("StoryChapter", 9);
        ASSERT_TRUE(other->flush());
    }
    // Attempts are spaced out, so a single flush might not try the file at all. One flush has been
    // made already; numbers 2 to 131 leave room for several attempts, and none may report success.
    for (int i = 0; i < 130; ++i) {
        EXPECT_FALSE(store->flush());
    }
    EXPECT_TRUE(log.has(engine::LogLevel::Error, {"holds a save this session did not read", "untouched"}));
    store.reset();
    EXPECT_EQ(Store::open(dir.path + "/saves")->getInt("StoryChapter"), 9);

    // An empty place: the first attempt that can open it writes everything.
    TempDir fresh;
    std::ofstream(fresh.path + "/saves") << "x";
    // Opened while the place is still blocked, so this store too has read nothing; what differs is
    // that no save turns up later.
    auto unsaved = Store::open(fresh.path + "/saves");
    unsaved->setInt("FeatherNum", 3);
    unsaved->setFloat("SamadhiGuage", 0.5f);
    EXPECT_FALSE(unsaved->flush());
    fs::remove(fresh.path + "/saves");
    int flushes = 0;
    while (!unsaved->flush() && ++flushes < 64) {
    }
    EXPECT_TRUE(unsaved->isPersistent());
    unsaved.reset();
    auto reopened = Store::open(fresh.path + "/saves");
    EXPECT_EQ(reopened->getInt("FeatherNum"), 3);
    EXPECT_EQ(reopened->getFloat("SamadhiGuage"), 0.5f);
}

TEST(Store, AStoreInMemoryReportsOnceThatItCannotSync) {
    TempDir dir;
    std::ofstream(dir.path + "/plain-file") << "x";
    auto store = Store::open(dir.path + "/plain-file/saves");
    // Installed after the opening, so the errors logged there are not part of what is checked.
    LogCapture log;
    for (int trip = 0; trip < 5; ++trip) {
        EXPECT_FALSE(store->syncToDisk());
    }
    EXPECT_EQ(log.count("cannot sync"), 1);
}

TEST(Store, NaNIsRefusedSoTheFlushCannotJam) {
    TempDir dir;
    auto store = Store::open(dir.path);
    store->setFloat("SamadhiGuage", 0.25f);
    LogCapture log;
    // SQLite turns a bound NaN into NULL, so it could not come back as a number. NaN is also
    // unequal to itself, so a comparison with the held value would see a change every time.
    store->setFloat("SamadhiGuage", std::nanf(""));
    EXPECT_TRUE(log.has(engine::LogLevel::Warning, {"NaN", "SamadhiGuage"}));
    // The refused write leaves the earlier value in place.
    EXPECT_EQ(store->getFloat("SamadhiGuage"), 0.25f);
    EXPECT_TRUE(store->flush());
}

TEST(Store, UnflushedKeysAreWrittenAtCloseWithAWarning) {
    TempDir dir;
    {
        LogCapture log;
        auto store = Store::open(dir.path);
        store->setInt("FeatherNum", 8);
        // Destroyed by hand while the capture is still in place, since the warning comes from
        // closing.
        store.reset();
        EXPECT_TRUE(log.has(engine::LogLevel::Warning, {"not flushed", "FeatherNum"}));
    }
    EXPECT_EQ(Store::open(dir.path)->getInt("FeatherNum"), 8);
}

// Each fixture is a save file damaged in another way; each is moved aside untouched and the store starts
// empty.
TEST(Store, DamagedFileIsMovedAsideKeptAndReplaced) {
    // Pairs a damaged file with the words the log must give as the reason for rejecting it.
    struct Case {
        const char* fixture;
        const char* cause;
    };
    const Case cases[] = {
        {"store_garbage_bytes.sqlite3", "not an SQLite database"},
        {"store_foreign_application_id.sqlite3", "foreign database"},
        {"store_newer_schema_version.sqlite3", "unsupported schema version 2"},
        {"store_missing_entries_table.sqlite3", "unreadable schema"},
        {"store_row_with_unknown_type.sqlite3", "bad row for key \"FeatherNum\""},
        {"store_type_beyond_32_bits.sqlite3", "bad row for key \"FeatherNum\""},
        {"store_type_not_an_integer.sqlite3", "bad row for key \"FeatherNum\""},
        {"store_truncated_pages.sqlite3", "malformed"},
        {"store_scribbled_page.sqlite3", "integrity check failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        std::string original = readBytes(std::string(SORAHAMI_TEST_DATA) + "/" + c.fixture);
        // A missing fixture would read as empty; this stops the test before it compares nothing
        // with nothing.
        ASSERT_FALSE(original.empty());
        fs::copy_file(std::string(SORAHAMI_TEST_DATA) + "/" + c.fixture, dir.file());
        {
            LogCapture log;
            auto store = Store::open(dir.path);
            ASSERT_TRUE(store);
            EXPECT_TRUE(store->isPersistent());
            EXPECT_TRUE(store->entries().empty());
            EXPECT_EQ(store->getInt("FeatherNum"), 0);
            // One line has to name the file, the cause and what was done with it.
            EXPECT_TRUE(log.has(engine::LogLevel::Error, {dir.file(), c.cause, "moved it aside"}))
                << (log.lines.empty() ? "(no log)" : log.lines.back().second);
            store->setInt("FeatherNum", 1);
            EXPECT_TRUE(store->flush());
        }
        std::vector<fs::path> copies = damagedCopies(dir.path);
        ASSERT_EQ(copies.size(), 1u);
        // save.sqlite3.damaged-YYYYMMDD-HHMMSS
        EXPECT_EQ(copies[0].filename().string().size(),
                  std::string("save.sqlite3.damaged-20261223-084500").size());
        // EXPECT_EQ would print the bytes of both files on a failure; this form prints the message
        // alone.
        EXPECT_TRUE(readBytes(copies[0].string()) == original)
            << "the damaged file was changed before it was moved";
        EXPECT_EQ(Store::open(dir.path)->getInt("FeatherNum"), 1);
        // The replacement opens as a good file, so opening it again must not move anything aside.
        EXPECT_EQ(damagedCopies(dir.path).size(), 1u);
    }
}

TEST(Store, DamagedFileIsMovedAsideWithItsLog) {
    TempDir dir;
    fs::copy_file(std::string(SORAHAMI_TEST_DATA) + "/store_garbage_bytes.sqlite3", dir.file());
    std::ofstream(dir.file() + "-wal") << "not a log either";
    // The returned store is a temporary, closed at the end of this statement, before the directory
    // is listed.
    Store::open(dir.path);
    std::vector<fs::path> copies = damagedCopies(dir.path);
    ASSERT_EQ(copies.size(), 2u);
    // A name sorts before the same name with a suffix, so the database comes first and its -wal
    // second.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies[1].string(), copies[0].string() + "-wal");
    EXPECT_EQ(readBytes(copies[1].string()), "not a log either");
}

// A damaged file in WAL mode: looking at it makes an empty -wal and -shm, which hold nothing of the save
// and must not sit beside the copy as if they were its log.
TEST(Store, DamagedWalFileIsMovedAsideWithoutTheFilesOurLookMade) {
    TempDir dir;
    fs::copy_file(std::string(SORAHAMI_TEST_DATA) + "/store_scribbled_wal_file.sqlite3", dir.file());
    auto store = Store::open(dir.path);
    EXPECT_TRUE(store->isPersistent());
    // The new store is still open here, but its own log is named save.sqlite3-wal, which lacks the
    // .damaged- part and is not counted.
    const std::vector<fs::path> copies = damagedCopies(dir.path);
    ASSERT_EQ(copies.size(), 1u) << (copies.size() > 1 ? copies[1].string() : "");
}

// A foreign database whose newest rows are still only in its -wal: the copy moved aside must open with them.
TEST(Store, ForeignDatabaseKeepsTheRowsOfItsLog) {
    TempDir dir;
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &foreign), SQLITE_OK);
    // Closing the last connection normally copies the log into the main file and deletes it.
    // Switched off, the row stays in the -wal alone.
    sqlite3_db_config(foreign, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(foreign,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('only in the log');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(foreign);
    // Proves the setup: without a filled log the rest of the test would show nothing.
    ASSERT_GT(fs::file_size(dir.file() + "-wal"), 0u);

    auto store = Store::open(dir.path);
    EXPECT_TRUE(store->entries().empty());
    std::vector<fs::path> copies = damagedCopies(dir.path);
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 3u);
    // SQLite finds a log by adding -wal to the database's name, so these files must take the new
    // name with the suffix at its end.
    EXPECT_EQ(copies[1].string(), copies[0].string() + "-shm");
    EXPECT_EQ(copies[2].string(), copies[0].string() + "-wal");

    sqlite3* moved = nullptr;
    ASSERT_EQ(sqlite3_open(copies[0].c_str(), &moved), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(moved, "SELECT text FROM notes", -1, &select, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    // The text belongs to the statement, so it has to be compared before sqlite3_finalize.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), "only in the log");
    sqlite3_finalize(select);
    sqlite3_close(moved);
}

TEST(Store, UnusableDirectoryGivesAStoreInMemoryWhoseFlushFails) {
    TempDir dir;
    std::ofstream(dir.path + "/plain-file") << "x";
    LogCapture log;
    // The path runs through a plain file, so the saves directory cannot be created below it.
    auto store = Store::open(dir.path + "/plain-file/saves");
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isPersistent());
    EXPECT_TRUE(log.has(engine::LogLevel::Error, {"plain-file/saves/save.sqlite3", "memory only"}));
    store->setInt("FeatherNum", 5);
    EXPECT_EQ(store->getInt("FeatherNum"), 5);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(log.has(engine::LogLevel::Error, {"cannot save 1 changed keys"}));
    // The key stays pending after the failure, though there is no file to take it.
    EXPECT_EQ(store->pendingCount(), 1u);
}

TEST(Store, SharedIsWhatTheHostInstalled) {
    TempDir dir;
    {
        LogCapture log;
        // Asked for before a store is installed, shared() logs an error that names setShared and
        // gives out a store in memory. The test therefore needs the slot to be empty when it
        // starts.
        Store& fallback = Store::shared();
        EXPECT_TRUE(log.has(engine::LogLevel::Error, {"setShared"}));
        EXPECT_FALSE(fallback.isPersistent());
        // It has no file to open later either: its flushes keep failing.
        fallback.setInt("StoryChapter", 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(fallback.flush());
        }
        EXPECT_FALSE(fallback.isPersistent());
    }
    auto store = Store::open(dir.path);
    // Remembered before the move, which leaves store null; shared() must then return this same
    // object.
    Store* installed = store.get();
    Store::setShared(std::move(store));
    EXPECT_EQ(&Store::shared(), installed);
    Store::shared().setInt("StoryChapter", 2);
    EXPECT_TRUE(Store::shared().flush());
    // Empties the slot while the directory still exists and leaves it empty for the tests that
    // follow.
    Store::setShared(nullptr);
    EXPECT_EQ(Store::open(dir.path)->getInt("StoryChapter"), 2);
}

TEST(Store, SyncToDiskKeepsEverything) {
    TempDir dir;
    auto store = Store::open(dir.path);
    store->setInt("SaveTime", 1700000000);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(store->syncToDisk());
    // After the checkpoint the main file alone holds the flush.
    EXPECT_EQ(fs::file_size(dir.file() + "-wal"), 0u);
    EXPECT_EQ(Store::open(dir.path)->getInt("SaveTime"), 1700000000);
}

static std::string keyName(int i) {
    return std::string("k").append(std::to_string(i));
}

// A writer killed with SIGKILL at random moments: the file always holds one whole generation (every key
// of one flush), never a mix, and never less than what the writer's last completed flush() reported.
TEST(StoreCrash, KilledWriterLeavesOneWholeGeneration) {
    constexpr int kKeys = 300;
    constexpr int kRounds = 25;
    TempDir dir;
    // A new seed each run varies the kill times; the trace prints it on failure so that the same
    // delays can be tried again.
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to 25 ms, so that the kill can land in the opening, between flushes or inside one.
    std::uniform_int_distribution<int> delayMicroseconds(0, 25000);

    // The generation the last round found in the file; the next writer continues from it.
    int expected = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The writer reports each finished generation here. The kernel keeps the bytes, so reports
        // sent before the kill can still be read after it.
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child has copies of the parent's objects, TempDir among them. It leaves through
        // _exit, which runs no destructors; otherwise it would delete the directory the parent
        // still needs.
        if (child == 0) {
            close(channel[0]);
            engine::setLogToStderr(false);
            auto store = Store::open(dir.path);
            int generation = store->getInt("k0");
            // The bound makes the writer stop in the end even if it is never killed.
            for (int limit = 0; limit < 1000000; ++limit) {
                ++generation;
                for (int i = 0; i < kKeys; ++i) {
                    store->setInt(keyName(i), generation);
                }
                store->setFloat("half", generation * 0.5f);
                store->setBool("odd", generation % 2 == 1);
                // The exit codes 2 and 3 show up in the parent's status message and tell a failed
                // flush from a failed report.
                if (!store->flush()) {
                    _exit(2);
                }
                // Sent after flush() has returned true, so a reported number is already committed.
                // A write this small to a pipe is atomic: the parent gets a whole int or nothing.
                if (write(channel[1], &generation, sizeof generation) != sizeof generation) {
                    _exit(3);
                }
            }
            _exit(0);
        }
        // While the parent held a writing end, the pipe would never reach its end and the read
        // loop below would wait forever.
        close(channel[1]);
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Collects the child, so it is certain to be gone, along with its file locks, before the
        // store is opened here.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;
        int reported = 0;
        // Stands if the writer was killed before its first report: the file must then still hold
        // at least what the last round found.
        int completed = expected;
        // Reads up to the end of the pipe and keeps the last number, which is the highest because
        // generations only rise.
        while (read(channel[0], &reported, sizeof reported) == sizeof reported) {
            completed = reported;
        }
        close(channel[0]);

        auto store = Store::open(dir.path);
        ASSERT_TRUE(store->isPersistent());
        int generation = store->getInt("k0");
        SCOPED_TRACE("round " + std::to_string(round) + ", generation " + std::to_string(generation));
        // The flush in flight when the kill came may or may not have committed.
        EXPECT_GE(generation, completed);
        // If 7 was the last report, the file may hold 7, or 8 if that flush committed before its
        // report went out. 9 is impossible, as the writer starts it only after reporting 8.
        EXPECT_LE(generation, completed + 1);
        int mixed = 0;
        for (int i = 0; i < kKeys; ++i) {
            // The comparison adds 1 for each key that belongs to another generation.
            mixed += store->getInt(keyName(i)) != generation;
        }
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(store->getFloat("half"), generation * 0.5f);
        EXPECT_EQ(store->getBool("odd"), generation % 2 == 1);
        // Generation 0 means that no flush has ever committed, so there are no rows at all.
        // Otherwise there are 302: the 300 numbered keys, half and odd.
        EXPECT_EQ(store->entries().size(), generation == 0 ? 0u : static_cast<size_t>(kKeys + 2));
        // What a kill leaves behind must be recovered on opening, not taken for damage.
        EXPECT_TRUE(damagedCopies(dir.path).empty());
        expected = generation;
    }
    // If every writer died before its first flush, all the checks above would pass with 0 and
    // prove nothing.
    EXPECT_GT(expected, 0) << "no round got as far as a flush";
}
