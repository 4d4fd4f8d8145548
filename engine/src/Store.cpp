// The saved-state store on SQLite.
//
// File: <writable directory>/save.sqlite3, one table:
//
//   CREATE TABLE entries (
//       key   TEXT PRIMARY KEY NOT NULL,
//       type  INTEGER NOT NULL,   -- 0 bool, 1 int, 2 float
//       value NOT NULL            -- INTEGER for bool and int, REAL for float
//   ) WITHOUT ROWID;
//
//   The float is widened to double, so it reads back exactly. The value column has no declared type on
//   purpose: no affinity, so SQLite keeps what was bound. The rules on type and value are checked when
//   the file is loaded, not by CHECK constraints: with them every upsert opens a statement journal and
//   a flush of 20 keys costs about 0.5 ms instead of 0.03 ms.
//
//   PRAGMA application_id = 0x536F7261 ("Sora") marks the file as ours; PRAGMA user_version is the
//   schema version (1). A file that does not start with the SQLite header, or has another application
//   id, another version, a failed integrity check, a missing or unreadable table, or a row outside the
//   rules above is damaged: it is moved aside as save.sqlite3.damaged-YYYYMMDD-HHMMSS (its -wal, -shm
//   and -journal beside it under the same new stem, so the copy still opens with its log), untouched,
//   and the store starts empty.
//
// Journal and sync: WAL with synchronous=NORMAL.
//   - A flush is one transaction appended to the WAL. A process killed at any point (the usual end of
//     a phone game: the system kills it in the background) loses nothing that flush() reported
//     written: the committed frames are in the OS page cache and are replayed on the next open; a
//     half-written transaction has no valid commit frame and is ignored. The file is never a mix.
//   - NORMAL does not fsync at each commit. With synchronous=FULL every flush would wait for the
//     flash (milliseconds to tens of milliseconds on phones) on the main thread, and the game flushes
//     at every page turn: a dropped frame each time. The price of NORMAL: a power cut or OS crash can
//     roll the file back to its last sync (still a whole, consistent flush, never a mix). syncToDisk()
//     closes that window: it checkpoints the WAL, which fsyncs; the host calls it when the app goes to
//     the background, the moment after which a phone is most likely to lose power or kill the app, and
//     closing the store does the same.
//   - Checkpoints (the only syncs) happen in syncToDisk(), at close, after every 64 flushes (a passive
//     one: the log stays a few hundred KB even in a session that never leaves the app), when a flush
//     fails (the log is emptied so that a full disk has room for the retry), and when the WAL passes
//     4000 pages (kAutoCheckpointPages).
//   - A failed flush is logged once per cause and the player is told once, in the message box; the keys
//     stay pending and every later flush retries them.
//   - A save that can be read but not written (a read-only directory or mount, a disk too full for the
//     log's index) is read without writing anything beside it, and the game plays on from it in
//     memory. Later flushes try to open it for writing again (spaced out, see flush()); once one can,
//     the keys changed meanwhile are written and the player is told that saving works again.
//   - Reads never touch the file: every value is loaded at open and kept in memory.
#include "engine/Store.h"

#include "engine/Log.h"
#include "engine/MessageBox.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <system_error>
#include <utility>

namespace engine {
namespace {

constexpr int kApplicationId = 0x536F7261;
constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "save.sqlite3";
// A checkpoint syncs to disk, a stall of milliseconds; SQLite's default (1000 pages, every few hundred
// flushes here) would put one in the middle of play. syncToDisk() at each trip to the background empties
// the log anyway; this bound (16 MB of log) only matters in a very long session.
constexpr int kAutoCheckpointPages = 4000;

std::string createSchemaSql() {
    return "CREATE TABLE entries ("
           " key TEXT PRIMARY KEY NOT NULL,"
           " type INTEGER NOT NULL,"
           " value NOT NULL"
           ") WITHOUT ROWID;"
           "PRAGMA application_id = " +
           std::to_string(kApplicationId) + ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
}

enum class Health { Ours, Fresh, Damaged, Unusable };

bool isDamageCode(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_SCHEMA || primary == SQLITE_ERROR;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    int prepareCode() const { return m_rc; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

// Reads a one-integer pragma; returns the sqlite result code of the step.
int pragmaInt(sqlite3* db, const char* sql, long long& out) {
    Statement statement(db, sql);
    if (!statement.ok()) {
        return sqlite3_extended_errcode(db);
    }
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) {
        return sqlite3_extended_errcode(db);
    }
    out = sqlite3_column_int64(statement.get(), 0);
    return SQLITE_OK;
}

Health checkHealth(sqlite3* db, std::string& cause) {
    long long applicationId = 0;
    long long version = 0;
    long long objects = 0;
    int rc = pragmaInt(db, "PRAGMA application_id", applicationId);
    if (rc == SQLITE_OK) {
        rc = pragmaInt(db, "PRAGMA user_version", version);
    }
    if (rc == SQLITE_OK) {
        rc = pragmaInt(db, "SELECT count(*) FROM sqlite_master", objects);
    }
    if (rc != SQLITE_OK) {
        cause = std::string("cannot read it: ") + sqlite3_errmsg(db);
        return isDamageCode(rc) ? Health::Damaged : Health::Unusable;
    }
    if (applicationId == 0 && version == 0 && objects == 0) {
        return Health::Fresh;
    }
    if (applicationId != kApplicationId) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "foreign database (application_id 0x%08llx, ours is 0x%08x)",
                      static_cast<unsigned long long>(applicationId) & 0xffffffffULL, kApplicationId);
        cause = buffer;
        return Health::Damaged;
    }
    if (version != kSchemaVersion) {
        cause = "unsupported schema version " + std::to_string(version) + " (this build reads version " +
                std::to_string(kSchemaVersion) + ")";
        return Health::Damaged;
    }
    Statement check(db, "PRAGMA integrity_check(1)");
    if (!check.ok() || sqlite3_step(check.get()) != SQLITE_ROW) {
        cause = std::string("integrity check could not run: ") + sqlite3_errmsg(db);
        return isDamageCode(sqlite3_extended_errcode(db)) ? Health::Damaged : Health::Unusable;
    }
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
        cause = std::string("integrity check failed: ") + (verdict ? verdict : "(no answer)");
        return Health::Damaged;
    }
    return Health::Ours;
}

// SQLite itself must not be the first to look at a file that is not a database: on close it deletes a
// -wal file that it cannot use, and that log may hold the newest data of a save worth recovering by hand.
// Opens (or creates) the file for reading and writing, as every connection of the store is set up:
// until the file is known to be ours, closing leaves it and its -wal exactly as found, and a locked
// file (another instance of the game) fails soon rather than stalling a frame for long. Null, with
// the reason in `detail`, when it cannot be opened.
sqlite3* openConnection(const std::string& path, std::string& detail) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 100);
    return db;
}

bool hasForeignHeader(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[16] = {};
    file.read(header, sizeof header);
    std::streamsize length = file.gcount();
    return length > 0 && (length < static_cast<std::streamsize>(sizeof header) ||
                          std::memcmp(header, "SQLite format 3", sizeof header) != 0);
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// The companions a database file can have. Which of them were there before SQLite looked at the file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
struct Companions {
    bool present[3] = {false, false, false};
};
Companions companionsOf(const std::string& path) {
    Companions found;
    std::error_code ec;
    for (size_t i = 0; i < 3; ++i) {
        found.present[i] = std::filesystem::exists(path + kCompanions[i], ec);
    }
    return found;
}

// Renames the file and the companions it came with. The ones that only our own look at the file made
// (an empty -wal and -shm beside a damaged WAL file) are removed: they hold nothing of the save. Nothing
// the file came with is deleted. Returns the new path, or "" if the main file could not be moved.
std::string moveAside(const std::string& path, const Companions& before) {
    namespace fs = std::filesystem;
    std::string stem = path + ".damaged-" + timestamp();
    std::string target = stem;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
        target = stem + "-" + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) {
        logError("store: could not move %s aside to %s: %s", path.c_str(), target.c_str(),
                 ec.message().c_str());
        return "";
    }
    for (size_t i = 0; i < 3; ++i) {
        const std::string companion = path + kCompanions[i];
        if (!fs::exists(companion, ec)) {
            continue;
        }
        if (before.present[i]) {
            fs::rename(companion, target + kCompanions[i], ec);
        } else {
            fs::remove(companion, ec);
        }
        if (ec) {
            logError("store: could not move %s aside: %s", companion.c_str(), ec.message().c_str());
        }
    }
    return target;
}

std::unique_ptr<Store> g_shared;

// The path as the path part of an SQLite URI: '?', '#' and '%' would end or escape it.
std::string uriPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// What the player is told, once, when progress cannot be kept, and once when saving works again
// after the player was told it did not; in Japanese until the game sets its language's texts.
Store::PlayerNotices& notices() {
    static Store::PlayerNotices texts{"保存できません",
                                      "保存先に書き込めないため、ここから先の進行状況は保存されません。",
                                      "端末の空き容量が足りないなどの理由で、進行状況を保存できませんでした。"
                                      "空きができしだい、次の保存で記録します。",
                                      "保存を再開しました", "進行状況をふたたび保存できるようになりました。"};
    return texts;
}
// The widest gap, in flushes, between attempts to open a store that lives in memory for writing.
constexpr int kMaxReopenGap = 64;
// A passive checkpoint after this many flushes keeps the log small even when the app never goes to
// the background: on a nearly full disk a long log is what fills it.
constexpr int kFlushesPerCheckpoint = 64;

// A whole number held as a double, as a 64-bit integer: truncated, held at the ends of the range (a crafted
// file can hold 1e300 in an int row), NaN as 0.
long long wholeOf(double value) {
    constexpr double Limit = 9223372036854775808.0; // 2^63, the first double beyond long long
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= Limit) {
        return LLONG_MAX;
    }
    return value < -Limit ? LLONG_MIN : static_cast<long long>(value);
}

} // namespace

struct Store::Statements {
    explicit Statements(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"), rollback(db, "ROLLBACK"),
          upsert(db, "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3)"
                     " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value") {}
    bool ok() const { return begin.ok() && commit.ok() && rollback.ok() && upsert.ok(); }
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
};

Store::Store(std::string path, sqlite3* db) : m_path(std::move(path)), m_db(db) {}

Store::~Store() {
    if (m_db != nullptr && !m_pending.empty()) {
        logWarning(
            "store: %zu changed keys were not flushed before closing %s (first: \"%s\"); writing them now",
            m_pending.size(), m_path.c_str(), m_pending.front().c_str());
        flush();
    }
    m_statements.reset();
    if (m_db != nullptr) {
        // Closing the last connection checkpoints the WAL into the main file (and syncs it).
        sqlite3_close_v2(m_db);
    }
}

std::unique_ptr<Store> Store::open(const std::string& directory) {
    namespace fs = std::filesystem;
    std::string path = directory;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += kFileName;

    auto inMemory = [&path](const char* why, const std::string& detail) {
        logError("store: %s %s (%s); saved state lives in memory only until a later flush can open it "
                 "for writing",
                 why, path.c_str(), detail.c_str());
        std::unique_ptr<Store> store(new Store(path, nullptr));
        store->m_unsaved = Unsaved::NotOpened;
        return store;
    };

    std::error_code ec;
    if (directory.empty()) {
        logError(
            "store: no directory given for %s; saved state will live in memory only and will not be kept",
            path.c_str());
        std::unique_ptr<Store> store(new Store(path, nullptr));
        store->m_unsaved = Unsaved::Never;
        return store;
    }
    fs::create_directories(directory, ec);
    if (!fs::is_directory(directory, ec)) {
        return inMemory("cannot use the directory of", ec ? ec.message() : "not a directory");
    }

    // A damaged file is moved aside once; the second round then starts from a fresh file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string cause;
        Health health = Health::Damaged;
        const Companions before = companionsOf(path);
        if (hasForeignHeader(path)) {
            cause = "not an SQLite database";
        } else {
            std::string detail;
            sqlite3* db = openConnection(path, detail);
            if (!db) {
                if (auto readable = openReadOnly(path, detail)) {
                    return readable;
                }
                return inMemory("cannot open", detail);
            }

            health = checkHealth(db, cause);
            std::unique_ptr<Store> store(new Store(path, db));
            bool damaged = false;
            if (health == Health::Ours && !store->loadRows(cause, damaged)) {
                health = damaged ? Health::Damaged : Health::Unusable;
            }
            if (health == Health::Ours || health == Health::Fresh) {
                std::string failure = store->prepare(health == Health::Fresh);
                if (failure.empty()) {
                    if (health == Health::Fresh) {
                        logInfo("store: created %s", path.c_str());
                    }
                    return store;
                }
                store->m_values.clear();
                store.reset();
                if (auto readable = openReadOnly(path, failure)) {
                    return readable;
                }
                return inMemory("cannot set up", failure);
            }
            store->m_values.clear();
            store.reset();
        }
        if (health == Health::Unusable) {
            if (auto readable = openReadOnly(path, cause)) {
                return readable;
            }
            return inMemory("cannot read", cause);
        }
        std::string movedTo = moveAside(path, before);
        if (movedTo.empty()) {
            return inMemory("cannot replace the damaged file", cause);
        }
        logError("store: %s is damaged (%s); moved it aside as %s and starting from an empty store",
                 path.c_str(), cause.c_str(), movedTo.c_str());
    }
    return inMemory("gave up opening", "still damaged after moving the old file aside");
}

std::unique_ptr<Store> Store::openReadOnly(const std::string& path, const std::string& why) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || hasForeignHeader(path)) {
        return nullptr;
    }
    // mode=ro reads the -wal as well, when SQLite can share its index. In a read-only directory no -shm
    // can be made for a WAL file: immutable=1 then reads the main file alone (what the last checkpoint
    // wrote, the newest flushes excepted).
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        const std::string uri = "file:" + uriPath(path) + query;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            continue;
        }
        std::unique_ptr<Store> store(new Store(path, db));
        std::string cause;
        bool damaged = false;
        const bool readable = checkHealth(db, cause) == Health::Ours && store->loadRows(cause, damaged);
        sqlite3_close_v2(db);
        store->m_db = nullptr;
        if (!readable) {
            continue;
        }
        store->m_unsaved = Unsaved::ReadOnly;
        logError("store: %s cannot be written (%s); read its %zu saved keys, and changes live in memory "
                 "only until a later flush can open it for writing",
                 path.c_str(), why.c_str(), store->m_values.size());
        if (std::strchr(query, '&') && std::filesystem::file_size(path + "-wal", ec) > 0 && !ec) {
            logWarning("store: the changes still in %s-wal cannot be read without writing beside it",
                       path.c_str());
        }
        return store;
    }
    return nullptr;
}

std::string Store::prepare(bool createSchema) {
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    std::string walMode;
    {
        Statement journal(m_db, "PRAGMA journal_mode = WAL");
        if (journal.ok() && sqlite3_step(journal.get()) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(journal.get(), 0);
            walMode = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    if (walMode == "wal") {
        sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(m_db, kAutoCheckpointPages);
    } else {
        // Without WAL a commit is only safe against power loss when each one is synced.
        logWarning("store: %s cannot use WAL (journal mode \"%s\"); every flush will sync to disk",
                   m_path.c_str(), walMode.c_str());
        sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
    if (createSchema) {
        char* message = nullptr;
        int rc = sqlite3_exec(m_db, ("BEGIN;" + createSchemaSql() + "COMMIT;").c_str(), nullptr, nullptr,
                              &message);
        std::string failure = message ? message : "";
        sqlite3_free(message);
        if (rc != SQLITE_OK) {
            return "cannot create the table: " + failure;
        }
    }
    m_statements = std::make_unique<Statements>(m_db);
    if (!m_statements->ok()) {
        return std::string("cannot prepare the statements: ") + sqlite3_errmsg(m_db);
    }
    return "";
}

bool Store::loadRows(std::string& error, bool& damaged) {
    Statement select(m_db, "SELECT key, type, value FROM entries");
    if (!select.ok()) {
        error = std::string("unreadable schema: ") + sqlite3_errmsg(m_db);
        damaged = isDamageCode(select.prepareCode());
        return false;
    }
    damaged = true;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        const unsigned char* key = sqlite3_column_text(row, 0);
        // All 64 bits: a 32-bit read would take 2^32 + 1 for 1. A type that is not a whole number is
        // damage too.
        const long long type = sqlite3_column_int64(row, 1);
        const int typeType = sqlite3_column_type(row, 1);
        const int valueType = sqlite3_column_type(row, 2);
        if (key == nullptr || typeType != SQLITE_INTEGER || type < 0 || type > 2 ||
            (valueType != SQLITE_INTEGER && valueType != SQLITE_FLOAT)) {
            error = std::string("bad row for key \"") +
                    (key ? reinterpret_cast<const char*>(key) : "(null)") + "\"";
            return false;
        }
        m_values[reinterpret_cast<const char*>(key)] =
            Value{static_cast<Entry::Type>(type), sqlite3_column_double(row, 2), false};
    }
    if (rc != SQLITE_DONE) {
        error = std::string("cannot read the entries: ") + sqlite3_errmsg(m_db);
        damaged = isDamageCode(rc);
        return false;
    }
    return true;
}

const Store::Value* Store::find(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

bool Store::getBool(const std::string& key, bool fallback) const {
    const Value* value = find(key);
    return value ? value->value != 0.0 : fallback;
}

int Store::getInt(const std::string& key, int fallback) const {
    const Value* value = find(key);
    if (value == nullptr) {
        return fallback;
    }
    // Only a float can be out of range (or NaN in a file written elsewhere); clamp instead of overflowing.
    double number = std::trunc(value->value);
    if (!(number >= static_cast<double>(INT_MIN))) {
        return std::isnan(number) ? 0 : INT_MIN;
    }
    return number > static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(number);
}

float Store::getFloat(const std::string& key, float fallback) const {
    const Value* value = find(key);
    return value ? static_cast<float>(value->value) : fallback;
}

void Store::setBool(const std::string& key, bool value) {
    set(key, Entry::Type::Bool, value ? 1.0 : 0.0);
}

void Store::setInt(const std::string& key, int value) {
    set(key, Entry::Type::Int, static_cast<double>(value));
}

void Store::setFloat(const std::string& key, float value) {
    if (std::isnan(value)) {
        // SQLite would store NaN as NULL, which the table refuses: the flush would fail for good.
        logWarning("store: refused NaN for \"%s\"; it keeps its previous value", key.c_str());
        return;
    }
    set(key, Entry::Type::Float, static_cast<double>(value));
}

void Store::set(const std::string& key, Entry::Type type, double value) {
    auto [it, inserted] = m_values.try_emplace(key, Value{type, value, false});
    Value& slot = it->second;
    if (!inserted) {
        if (slot.type == type && slot.value == value) {
            return;
        }
        slot.type = type;
        slot.value = value;
    }
    if (!slot.pending) {
        slot.pending = true;
        m_pending.push_back(key);
    }
}

bool Store::contains(const std::string& key) const {
    return m_values.count(key) != 0;
}

bool Store::flush() {
    if (m_pending.empty()) {
        return true;
    }
    if (m_db == nullptr) {
        // (The private fallback of shared() has no path at all.)
        if (m_unsaved == Unsaved::Never || m_path.empty()) {
            noteUnsaved("no save location", notices().readOnly);
            return false;
        }
        if (m_flushesUntilReopen > 0) {
            --m_flushesUntilReopen;
            noteUnsaved(m_reopenFailure, notices().readOnly);
            return false;
        }
        const std::string failure = reopenForWriting();
        if (!failure.empty()) {
            // Attempts grow apart (1, 2, 4 ... 64 flushes): a save location that stays unwritable costs
            // one attempt every 64 flushes, and one that comes back is used within as many.
            m_reopenGap = std::min(std::max(1, m_reopenGap * 2), kMaxReopenGap);
            m_flushesUntilReopen = m_reopenGap - 1;
            m_reopenFailure = "cannot open it for writing: " + failure;
            noteUnsaved(m_reopenFailure, notices().readOnly);
            return false;
        }
    }
    std::string failure = writePending();
    if (!failure.empty()) {
        // A full disk is often a full log: moving it into the main file and emptying it frees the room
        // that the retry needs.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        m_flushesSinceCheckpoint = 0;
        failure = writePending();
    }
    if (!failure.empty()) {
        noteUnsaved(failure, notices().saveFailed);
        return false;
    }
    for (const std::string& key : m_pending) {
        m_values.at(key).pending = false;
    }
    m_pending.clear();
    ++m_flushesWritten;
    if (m_failedFlushes > 0) {
        logInfo("store: saving to %s works again after %d failed flushes", m_path.c_str(), m_failedFlushes);
        m_failedFlushes = 0;
        m_failureCause.clear();
        if (m_told) {
            m_told = false;
            MessageBox::shared().show(notices().savingAgain, notices().savingAgainTitle);
        }
    }
    if (++m_flushesSinceCheckpoint >= kFlushesPerCheckpoint) {
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        m_flushesSinceCheckpoint = 0;
    }
    return true;
}

std::string Store::writePending() {
    auto fail = [this](const char* step) {
        std::string cause = std::string(step) + ": " + sqlite3_errmsg(m_db);
        sqlite3_reset(m_statements->upsert.get());
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_step(m_statements->rollback.get());
            sqlite3_reset(m_statements->rollback.get());
        }
        return cause;
    };
    sqlite3_stmt* begin = m_statements->begin.get();
    int rc = sqlite3_step(begin);
    sqlite3_reset(begin);
    if (rc != SQLITE_DONE) {
        return fail("begin");
    }
    sqlite3_stmt* upsert = m_statements->upsert.get();
    for (const std::string& key : m_pending) {
        const Value& value = m_values.at(key);
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.type));
        if (value.type == Entry::Type::Float) {
            sqlite3_bind_double(upsert, 3, value.value);
        } else {
            sqlite3_bind_int64(upsert, 3, wholeOf(value.value));
        }
        rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        if (rc != SQLITE_DONE) {
            return fail("write");
        }
    }
    sqlite3_clear_bindings(upsert);
    sqlite3_stmt* commit = m_statements->commit.get();
    rc = sqlite3_step(commit);
    sqlite3_reset(commit);
    if (rc != SQLITE_DONE) {
        return fail("commit");
    }
    return "";
}

void Store::noteUnsaved(const std::string& cause, const std::string& playerText) {
    ++m_failedFlushes;
    // Once per cause, not at every flush: a full disk fails every page turn until it has room again.
    if (cause != m_failureCause) {
        m_failureCause = cause;
        logError("store: cannot save %zu changed keys to %s: %s; they stay unsaved and later flushes retry "
                 "(failures with this cause are not logged again)",
                 m_pending.size(), m_path.c_str(), cause.c_str());
    }
    if (!m_told && !m_path.empty()) {
        m_told = true;
        MessageBox::shared().show(playerText, notices().title);
    }
}

std::string Store::reopenForWriting() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path directory = fs::path(m_path).parent_path();
    if (!directory.empty()) {
        fs::create_directories(directory, ec);
        if (!fs::is_directory(directory, ec)) {
            return "the directory cannot be used (" + (ec ? ec.message() : std::string("not a directory")) +
                   ")";
        }
    }
    if (hasForeignHeader(m_path)) {
        return "the file is not an SQLite database";
    }
    std::string cause;
    sqlite3* db = openConnection(m_path, cause);
    if (!db) {
        return cause;
    }
    const Health health = checkHealth(db, cause);
    // The session's values replace the file's only where they came from it (read at open, or a file
    // still empty): a save this session never read is not overwritten with what it played from.
    if (health == Health::Ours && m_unsaved != Unsaved::ReadOnly) {
        cause = "it holds a save this session did not read";
    } else if (health == Health::Damaged || health == Health::Unusable) {
        cause = "cannot read it (" + cause + ")";
    }
    if (health != Health::Fresh && health != Health::Ours) {
        sqlite3_close_v2(db);
        return cause;
    }
    if (!cause.empty()) {
        sqlite3_close_v2(db);
        if (!m_reportedForeignSave) {
            m_reportedForeignSave = true;
            logError("store: %s can be written again but %s; leaving it untouched", m_path.c_str(),
                     cause.c_str());
        }
        return cause;
    }
    m_db = db;
    const std::string failure = prepare(health == Health::Fresh);
    if (!failure.empty()) {
        m_statements.reset();
        sqlite3_close_v2(std::exchange(m_db, nullptr));
        return failure;
    }
    if (health == Health::Fresh) {
        // An empty file: the whole state goes into it, not only what changed since the start.
        for (auto& [key, value] : m_values) {
            if (!value.pending) {
                value.pending = true;
                m_pending.push_back(key);
            }
        }
    }
    logInfo("store: %s can be written again; the %zu keys changed meanwhile are written now", m_path.c_str(),
            m_pending.size());
    m_unsaved = Unsaved::No;
    m_reopenGap = 0;
    m_flushesUntilReopen = 0;
    m_reopenFailure.clear();
    m_reportedNoSync = false;
    return "";
}

void Store::setPlayerNotices(PlayerNotices texts) {
    notices() = std::move(texts);
}

const Store::PlayerNotices& Store::playerNotices() {
    return notices();
}

bool Store::syncToDisk() {
    if (m_db == nullptr) {
        // Once per session in memory: the host asks at every trip to the background.
        if (!m_reportedNoSync) {
            m_reportedNoSync = true;
            logError("store: cannot sync %s: saved state lives in memory only (not logged again)",
                     m_path.c_str());
        }
        return false;
    }
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        logWarning("store: sync of %s did not complete: %s", m_path.c_str(), sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

std::vector<Store::Entry> Store::entries() const {
    std::vector<Entry> result;
    result.reserve(m_values.size());
    for (const auto& [key, value] : m_values) {
        result.push_back(Entry{key, value.type, value.value});
    }
    return result;
}

Store& Store::shared() {
    if (g_shared) {
        return *g_shared;
    }
    static std::unique_ptr<Store> fallback;
    if (!fallback) {
        logError(
            "store: Store::shared() called before the host installed a store (Store::setShared); using a "
            "private in-memory store that is never saved");
        fallback.reset(new Store("", nullptr));
    }
    return *fallback;
}

void Store::setShared(std::unique_ptr<Store> store) {
    g_shared = std::move(store);
}

bool Store::hasShared() {
    return g_shared != nullptr;
}

std::optional<Store::Entry::Type> Store::typeOf(const std::string& key) const {
    if (const Value* value = find(key)) {
        return value->type;
    }
    return std::nullopt;
}

std::string Store::describe(const std::string& key) const {
    const Value* value = find(key);
    if (!value) {
        return "(not set)";
    }
    switch (value->type) {
    case Entry::Type::Bool:
        return value->value != 0 ? "true" : "false";
    case Entry::Type::Int:
        return std::to_string(wholeOf(value->value));
    case Entry::Type::Float:
        return std::to_string(value->value);
    }
    return "?";
}

} // namespace engine
