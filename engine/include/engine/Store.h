#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

// The saved-state store: typed values by key, read from memory, written to
// <directory>/save.sqlite3 by flush(). Main thread only; nothing is locked.
class Store {
public:
    struct Entry {
        enum class Type { Bool, Int, Float };
        std::string key;
        Type type;
        double value;
    };

    // Opens or creates <directory>/save.sqlite3 (creating the directory if needed). A damaged or foreign
    // file is moved aside as save.sqlite3.damaged-YYYYMMDD-HHMMSS (kept), logged, and the store starts
    // empty. When the directory or the file cannot be used the store lives in memory only: values still
    // read back, and flush() reports failure until the file can be opened for writing (see flush()). A
    // save that can be read but not written (a read-only directory or mount, a full disk) is read, and
    // lives on in memory meanwhile.
    static std::unique_ptr<Store> open(const std::string& directory);

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // Writes keys still unflushed (logging a warning: every group of writes should end with a flush).
    ~Store();

    // A key never written reads as the fallback (false, 0, 0.0 by default). A key written with another
    // type is converted (a float read as int truncates toward zero; nonzero reads as true).
    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    // Setting the value a key already holds (same type) does not mark it changed.
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    bool contains(const std::string& key) const;

    // Writes only the changed keys, in one transaction. On failure it empties the log and retries once;
    // if that fails too it returns false and keeps the keys changed so that a later flush retries them.
    // A failure is logged once per cause, and the player is told once (in the message box) until saving
    // works again, and then once that it does. Every 64 flushes a checkpoint keeps the log short.
    // A store in memory tries to open its file for writing at later flushes, 1, 2, 4 ... and at most 64
    // flushes apart; once it can, the keys changed meanwhile are written (the whole state into a file
    // still empty). A save the session did not read is never overwritten this way.
    bool flush();
    // Makes every flushed change durable against power loss too (a WAL checkpoint, which syncs to
    // disk). Costs an fsync or two: call it when the app goes to the background, not every frame.
    // False for a store in memory (logged once while it stays there).
    bool syncToDisk();

    // The type a key holds, if it was ever written.
    std::optional<Entry::Type> typeOf(const std::string& key) const;
    // The key's value as text ("true", "42", "0.850000"), or "(not set)".
    std::string describe(const std::string& key) const;

    // Every key with its type and value, sorted by key.
    std::vector<Entry> entries() const;
    // Keys set since the last successful flush.
    size_t pendingCount() const { return m_pending.size(); }
    // The file path (also for a store that fell back to memory, naming the file it could not use).
    const std::string& path() const { return m_path; }
    // False when the store lives in memory only.
    bool isPersistent() const { return m_db != nullptr; }
    // Flushes that wrote to the file so far: a host that copies the file elsewhere after each one (the
    // web edition's browser storage) compares it with the count it last copied.
    uint64_t flushesWritten() const { return m_flushesWritten; }

    // The process-wide store the game uses; the host or the test harness installs it.
    // Logs an error (once) and returns a private in-memory store when none is installed.
    static Store& shared();
    static void setShared(std::unique_ptr<Store> store);
    static bool hasShared();

    // What the player is told, once, when progress cannot be kept; Japanese until the game sets them.
    struct PlayerNotices {
        std::string title;
        std::string readOnly;   // the save location cannot be written
        std::string saveFailed; // a flush failed (a full disk)
        std::string savingAgainTitle;
        std::string savingAgain; // saving works again after the player was told it did not
    };
    static void setPlayerNotices(PlayerNotices notices);
    static const PlayerNotices& playerNotices();

private:
    struct Value {
        Entry::Type type;
        double value;
        bool pending = false;
    };
    struct Statements;

    // Why a store lives in memory only: No (it does not), ReadOnly (the file was read but could not be
    // opened for writing), NotOpened (nothing was read from it), Never (no save location at all).
    enum class Unsaved { No, ReadOnly, NotOpened, Never };

    Store(std::string path, sqlite3* db);
    // The values of a save that cannot be written, read without writing beside it; null when unreadable.
    static std::unique_ptr<Store> openReadOnly(const std::string& path, const std::string& why);
    // Opens the file for writing, for a store that lives in memory; "" or why it cannot be used.
    std::string reopenForWriting();
    // One transaction of the pending keys; "" or the step and cause of the failure (rolled back).
    std::string writePending();
    // A flush that could not save: logged once per cause, the player told once until saving works again.
    void noteUnsaved(const std::string& cause, const std::string& playerText);
    void set(const std::string& key, Entry::Type type, double value);
    const Value* find(const std::string& key) const;
    bool loadRows(std::string& error, bool& damaged);
    // Journal settings, the table of a fresh file, the statements; "" or what failed.
    std::string prepare(bool createSchema);

    std::string m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    std::map<std::string, Value, std::less<>> m_values;
    std::vector<std::string> m_pending;
    Unsaved m_unsaved = Unsaved::No;
    int m_failedFlushes = 0;
    int m_flushesSinceCheckpoint = 0;
    std::string m_failureCause;
    bool m_told = false;
    // Retries of a store in memory: the current gap, the flushes left before the next attempt, and why
    // the last one failed.
    int m_reopenGap = 0;
    int m_flushesUntilReopen = 0;
    std::string m_reopenFailure;
    bool m_reportedForeignSave = false;
    bool m_reportedNoSync = false;
    uint64_t m_flushesWritten = 0;
};

} // namespace engine
