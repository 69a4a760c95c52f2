// The store on SQLite: one table of (key, type, value); every write is its own transaction.
#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/core/core.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Keeps typed values under string keys in a SQLite table and serves them through a few prepared
// statements. TryOpen checks a file, creates the table and prepares the statements; OpenFile acts
// on the result by using the store, putting a damaged file aside and trying once more, or falling
// back to memory. Getters and setters then take mutex_, borrow a shared statement through
// StatementUse, bind, step once, and reset it before the lock is released. The numbers below are
// written into the rows, so renumbering them would change the meaning of values already stored.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// Another process may hold the write lock for a moment; wait for it rather than fail the write.
constexpr int kBusyTimeoutMs = 5000;

// The v2 close accepts a connection that still has unfinalized statements and frees it once the
// last one is gone, where plain sqlite3_close would refuse.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

// Owns one prepared statement. Copying is disabled because two owners would finalize the same
// handle.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    int Prepare(sqlite3* db, const char* sql) {
        // Finalizing null does nothing, so the first Prepare and a repeated one take the same
        // path. After a failure stmt_ stays null.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the call is done with it, so no read or write stays open between calls.
class StatementUse {
public:
    explicit StatementUse(const Statement& s) : stmt_(s.get()) {}
    ~StatementUse() {
        // Reset ends the read or write but keeps the bindings. They are cleared separately because
        // they point into the caller's strings (SQLITE_STATIC), which may be gone by the next
        // call.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

using ExecCallback = int (*)(void*, int, char**, char**);

// sqlite3_exec that waits out a lock. SQLite skips the busy handler where waiting could deadlock
// (two processes creating the store and switching it to WAL at once), so retry here as well.
int ExecWaiting(sqlite3* db, const char* sql, ExecCallback callback = nullptr, void* arg = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int rc = sqlite3_exec(db, sql, callback, arg, nullptr);
        int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Only these two codes blame the file's content. A lock, a full disk or missing permissions must
// not count, since OpenFile moves a damaged file away.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// UTC down to the second, with no characters that are awkward in file names. Two calls within one
// second give the same text, which MoveAside resolves with a counter.
std::string Timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

struct Prefs::Db {
    // Declared first so that it is destroyed last, after the statements prepared on it are
    // finalized.
    DbPtr db;
    Statement select, upsert, remove, removeAll;
};

namespace {

struct OpenResult {
    std::unique_ptr<Prefs::Db> db;
    bool damaged = false;
    std::string why;
};

}  // namespace

// A file name as an SQLite URI that opens it for reading only, without locks or a log: a store on
// a read-only mount cannot create the files a shared reader needs. Every byte but the unreserved
// ones is escaped, so nothing in the path reads as a URI parameter.
static std::string ReadOnlyUri(const std::string& absolutePath) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : absolutePath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=ro";
}

// Opens and checks one database file; on failure says whether the file itself is at fault. The
// name is an absolute path (never read as a URI) or, for reading only, a URI from ReadOnlyUri.
static OpenResult TryOpen(const std::string& file, bool readOnly = false) {
    OpenResult r;
    sqlite3* raw = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    DbPtr db(raw);
    auto fail = [&](int code, std::string what) {
        r.damaged = IsDamage(code);
        r.why = std::move(what);
        if (db) r.why += std::string(": ") + sqlite3_errmsg(db.get());
        return std::move(r);
    };
    if (rc != SQLITE_OK) return fail(rc, "cannot open");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    {
        Statement check;
        rc = check.Prepare(db.get(), "PRAGMA quick_check");
        if (rc != SQLITE_OK) return fail(rc, "cannot read the database");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, "cannot read the database");
        const unsigned char* text = sqlite3_column_text(check.get(), 0);
        std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
        if (verdict != "ok") {
            r.damaged = true;
            r.why = "integrity check failed: " + verdict;
            return r;
        }
    }

    if (!readOnly) {
        rc = ExecWaiting(db.get(),
                         "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
                         " WITHOUT ROWID");
        if (rc != SQLITE_OK) return fail(rc, "cannot create the table");
    }

    auto d = std::make_unique<Prefs::Db>();
    struct {
        Statement* s;
        const char* sql;
    } stmts[] = {
        {&d->select, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&d->upsert,
         "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&d->remove, "DELETE FROM prefs WHERE key = ?1"},
        {&d->removeAll, "DELETE FROM prefs"},
    };
    for (auto& s : stmts) {
        rc = s.s->Prepare(db.get(), s.sql);
        if (rc != SQLITE_OK) {
            // A table of another shape under our name is as unusable as a broken page.
            OpenResult bad = fail(rc, "unexpected table layout");
            bad.damaged = bad.damaged || (rc & 0xff) == SQLITE_ERROR;
            return bad;
        }
    }
    if (readOnly) {
        d->db = std::move(db);
        r.db = std::move(d);
        return r;
    }
    // WAL: a commit is one append to the log, and readers in other processes never block the writer.
    // synchronous=FULL syncs the log at every commit, so an acknowledged write survives a killed process
    // and a power cut alike; NORMAL would only cover the first.
    std::string mode;
    rc = ExecWaiting(
        db.get(), "PRAGMA journal_mode=WAL",
        [](void* out, int n, char** values, char**) {
            if (n > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode);
    if (rc != SQLITE_OK) return fail(rc, "cannot switch to the WAL journal");
    if (mode != "wal" && file != ":memory:")
        Log::Warning("Prefs: " + file + " keeps the \"" + mode + "\" journal; writes are still synchronous");
    rc = sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot set synchronous writes");

    d->db = std::move(db);
    r.db = std::move(d);
    return r;
}

// Moves a damaged file (and its log) out of the way; returns the new name, or "" when it cannot.
static std::string MoveAside(const std::string& file) {
    std::string base = file + ".damaged-" + Timestamp();
    std::string aside = base;
    std::error_code ec;
    // Tries the plain name, then the suffixes -2, -3 and so on until a name is free.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) return "";
    // A log left by the damaged file must never be replayed into the fresh one.
    if (fs::exists(file + "-wal", ec)) fs::rename(file + "-wal", aside + "-wal", ec);
    fs::remove(file + "-shm", ec);
    return aside;
}

Prefs::Prefs(const std::string& dataDir) : dir_(dataDir) { OpenFile(); }

Prefs::Prefs() { OpenMemory(); }

// Defined here because destroying db_ needs the complete Db type, which the header only declares.
Prefs::~Prefs() = default;

void Prefs::OpenFile() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // Absolute, so that a directory named like "file:x" stays a path and never reads as a URI.
    fs::path absolute = fs::absolute(fs::path(dir_) / kFileName, ec);
    std::string file = ec ? (fs::path(dir_) / kFileName).string() : absolute.lexically_normal().string();
    if (!fs::is_directory(dir_, ec)) {
        Log::Error("Prefs: cannot use the data directory " + dir_ + " for " + file +
                   "; progress is kept in memory for this run");
        OpenMemory();
        return;
    }
    bool exists = fs::exists(file, ec);
    // A store the process cannot write (the file, or the directory its log lives in): read what it
    // holds, keep new progress in memory and say so, rather than open it as if writes would land.
    if (exists && (::access(file.c_str(), W_OK) != 0 || ::access(dir_.c_str(), W_OK) != 0)) {
        if (OpenReadOnly(file, "it is read-only")) return;
        OpenMemory();
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        OpenResult r = TryOpen(file);
        if (r.db) {
            if (sqlite3_db_readonly(r.db->db.get(), "main") == 1) {
                r.db.reset();
                if (OpenReadOnly(file, "it opens for reading only")) return;
                break;
            }
            db_ = std::move(r.db);
            path_ = file;
            return;
        }
        if (!r.damaged || attempt > 0) {
            if (exists && OpenReadOnly(file, "it cannot be opened for writing (" + r.why + ")")) return;
            Log::Error("Prefs: cannot open " + file + " (" + r.why + "); progress is kept in memory for this run");
            break;
        }
        std::string aside = MoveAside(file);
        if (aside.empty()) {
            Log::Error("Prefs: " + file + " is damaged (" + r.why +
                       ") and cannot be moved aside; progress is kept in memory for this run");
            break;
        }
        Log::Error("Prefs: " + file + " is damaged (" + r.why + "); kept it as " + aside +
                   " and started a fresh store");
    }
    OpenMemory();
}

bool Prefs::OpenReadOnly(const std::string& file, const std::string& why) {
    // A shared reader first (it sees what a killed writer left in the log); where even that cannot be
    // set up (a read-only mount without the shared-memory file), the file alone, as never changing.
    OpenResult r = TryOpen(ReadOnlyUri(file), true);
    if (!r.db) r = TryOpen(ReadOnlyUri(file) + "&immutable=1", true);
    if (!r.db) {
        Log::Error("Prefs: cannot read " + file + " (" + r.why + "); progress is kept in memory for this run");
        return false;
    }
    db_ = std::move(r.db);
    path_ = file;
    readOnly_ = true;
    Log::Error("Prefs: " + file + " cannot be saved to (" + why +
               "); saved progress is read from it and new progress is kept in memory for this run");
    return true;
}

void Prefs::OpenMemory() {
    // An empty path is what makes persistent() return false and the log messages say "memory".
    path_.clear();
    OpenResult r = TryOpen(":memory:");
    KR_ASSERT(r.db, "SQLite cannot open a store in memory");
    db_ = std::move(r.db);
}

namespace {

// Reads the row of `key`; returns the type and leaves the statement on the value column.
bool ReadRow(const StatementUse& q, const std::string& key, sqlite3* db, const std::string& path, Kind& kind) {
    sqlite3_bind_text(q.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW) {
        kind = static_cast<Kind>(sqlite3_column_int(q.get(), 0));
        return true;
    }
    if (rc != SQLITE_DONE)
        Log::Error("Prefs: cannot read \"" + key + "\" from " + (path.empty() ? "memory" : path) + ": " +
                   sqlite3_errmsg(db));
    return false;
}

}  // namespace

int Prefs::GetInt(const std::string& key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    if (const Pending* p = PendingOf(key)) {
        if (p->removed || p->kind != 0) return defaultValue;
        return static_cast<int>(p->i);
    }
    StatementUse q(db_->select);
    Kind kind;
    if (!ReadRow(q, key, db_->db.get(), path_, kind)) return defaultValue;
    if (kind != Kind::Int || sqlite3_column_type(q.get(), 1) != SQLITE_INTEGER) return defaultValue;
    sqlite3_int64 v = sqlite3_column_int64(q.get(), 1);
    if (v < INT_MIN || v > INT_MAX) return defaultValue;
    return static_cast<int>(v);
}

float Prefs::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    if (const Pending* p = PendingOf(key)) {
        if (p->removed || p->kind != 1) return defaultValue;
        return static_cast<float>(p->f);
    }
    StatementUse q(db_->select);
    Kind kind;
    if (!ReadRow(q, key, db_->db.get(), path_, kind)) return defaultValue;
    if (kind != Kind::Float || sqlite3_column_type(q.get(), 1) != SQLITE_FLOAT) return defaultValue;
    return static_cast<float>(sqlite3_column_double(q.get(), 1));
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    if (const Pending* p = PendingOf(key)) {
        if (p->removed || p->kind != 2) return defaultValue;
        return p->s;
    }
    StatementUse q(db_->select);
    Kind kind;
    if (!ReadRow(q, key, db_->db.get(), path_, kind)) return defaultValue;
    if (kind != Kind::String || sqlite3_column_type(q.get(), 1) != SQLITE_TEXT) return defaultValue;
    const unsigned char* text = sqlite3_column_text(q.get(), 1);
    int n = sqlite3_column_bytes(q.get(), 1);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
}

bool Prefs::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const Pending* p = PendingOf(key)) return !p->removed;
    StatementUse q(db_->select);
    Kind kind;
    return ReadRow(q, key, db_->db.get(), path_, kind);
}

namespace {

// A passing I/O error is tried again at once. A lock held past the busy timeout (which has already
// waited), a full disk or a read-only file wait for the next write or Flush instead.
bool Transient(int rc) { return (rc & 0xff) == SQLITE_IOERR; }

constexpr int kWriteAttempts = 3;

}  // namespace

const Prefs::Pending* Prefs::PendingOf(const std::string& key) const {
    auto it = pending_.find(key);
    if (it != pending_.end()) return &it->second;
    static const Pending kRemoved{0, true, 0, 0.0, {}};
    // After a DeleteAll that is not saved yet, the rows still in the file do not count.
    return pendingClear_ ? &kRemoved : nullptr;
}

bool Prefs::Write(const std::string& key, const Pending& change, bool all) {
    const std::string where = path_.empty() ? "memory" : path_;
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        if (change.removed) {
            StatementUse q(all ? db_->removeAll : db_->remove);
            if (!all) sqlite3_bind_text(q.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            rc = sqlite3_step(q.get());
        } else {
            StatementUse q(db_->upsert);
            sqlite3_bind_text(q.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(q.get(), 2, change.kind);
            if (change.kind == 0) sqlite3_bind_int64(q.get(), 3, change.i);
            else if (change.kind == 1) sqlite3_bind_double(q.get(), 3, change.f);
            else sqlite3_bind_text(q.get(), 3, change.s.data(), static_cast<int>(change.s.size()), SQLITE_STATIC);
            rc = sqlite3_step(q.get());
        }
        if (rc == SQLITE_DONE) return true;
        if (!Transient(rc)) break;
    }
    std::string what = all ? std::string("delete every key") : (change.removed ? "delete \"" : "write \"") + key + "\"";
    Log::Error("Prefs: cannot " + what + " in " + where + ": " + sqlite3_errmsg(db_->db.get()) +
               "; kept in memory and tried again with the next write");
    return false;
}

// Saves one change, after whatever earlier writes left unsaved; a change that does not land waits
// in memory (reads see it) for the next try.
bool Prefs::Save(const std::string& key, const Pending& change) {
    bool earlier = FlushLocked();
    if (earlier && Write(key, change)) {
        pending_.erase(key);
        return true;
    }
    pending_[key] = change;
    return false;
}

bool Prefs::FlushLocked() {
    if (pendingClear_) {
        if (!Write("", Pending{0, true, 0, 0.0, {}}, true)) return false;
        pendingClear_ = false;
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!Write(it->first, it->second)) return false;
        it = pending_.erase(it);
    }
    return true;
}

bool Prefs::SetInt(const std::string& key, int value) {
    std::lock_guard lock(mutex_);
    return Save(key, Pending{0, false, value, 0.0, {}});
}

bool Prefs::SetFloat(const std::string& key, float value) {
    std::lock_guard lock(mutex_);
    return Save(key, Pending{1, false, 0, static_cast<double>(value), {}});
}

bool Prefs::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    return Save(key, Pending{2, false, 0, 0.0, value});
}

bool Prefs::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    return Save(key, Pending{0, true, 0, 0.0, {}});
}

bool Prefs::DeleteAll() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    pendingClear_ = true;
    return FlushLocked();
}

bool Prefs::Flush() {
    std::lock_guard lock(mutex_);
    return FlushLocked();
}

size_t Prefs::unsavedCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size() + (pendingClear_ ? 1 : 0);
}

// ---------------------------------------------------------------- the process-wide store

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<Prefs> g_instance;
}  // namespace

Prefs& Prefs::Open(const std::string& dataDir) {
    std::lock_guard lock(g_instanceMutex);
    // This also ends the life of references that earlier Open or Get calls returned.
    g_instance.reset();  // close the old connection before the same file may open again
    g_instance = std::make_unique<Prefs>(dataDir);
    return *g_instance;
}

Prefs& Prefs::Get() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) {
        Log::Warning("Prefs: no data directory was opened; values are kept in memory for this run");
        // The fallback becomes the instance, so later calls find it and do not warn again until
        // Close.
        g_instance = std::make_unique<Prefs>();
    }
    return *g_instance;
}

void Prefs::Close() {
    std::lock_guard lock(g_instanceMutex);
    g_instance.reset();
}

// Also true after Get has created its fallback in memory; use persistent() to tell the two apart.
bool Prefs::IsOpen() {
    std::lock_guard lock(g_instanceMutex);
    return g_instance != nullptr;
}

std::string Prefs::PlayerNotice() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) return "";
    return g_instance->readOnly() || g_instance->unsavedCount() > 0 ? kUnsavedNotice : "";
}

}  // namespace engine
