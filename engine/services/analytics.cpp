// Analytics events in SQLite. Writes happen on the main thread under the db's lock; the check and the
// uploads run on the network worker and report back through the dispatcher.
#include "engine/services/analytics.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/core/core.h"
#include "engine/reflect/reflect.h"
#include "engine/services/dispatcher.h"
#include "engine/services/settings.h"
#include "engine/services/worker.h"
#include "http.h"
#include "ids.h"

namespace engine {

// Stores named events in a SQLite table and posts them in batches as JSON, marking each batch only
// after the server has accepted it. The connection, its mutex and its path sit in one shared
// object: queued worker jobs hold their own reference to it, so the database closes only when the
// last holder lets go. The constructor opens the store and settles the install id before anything
// else can run. After that, logging, listing, checking and uploading each take the mutex for their
// database work, and results of worker jobs travel back through the dispatcher.
struct Analytics::Db {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    ~Db() {
        if (db) sqlite3_close(db);
    }
    bool Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
        Log::Error("Analytics store " + path + ": " + (err ? err : "error"));
        sqlite3_free(err);
        return false;
    }
};

namespace {

// The explicit ASCII ranges keep the answer independent of the locale. A name of 40 characters
// passes and one of 41 fails; "level_1" passes, while "level-1" and the empty name are refused.
bool ValidEventName(const std::string& n) {
    if (n.empty() || n.size() > 40) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The IF NOT EXISTS clauses let this run at every start on a store that already has its tables.
// AUTOINCREMENT keeps ids rising without reuse, which the upload relies on when it marks a batch
// by its highest id.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "time INTEGER NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0);";

}  // namespace

Analytics::Analytics(const std::string& dataDir, const ServiceSettings& settings, MainThreadDispatcher& dispatcher,
                     Worker& worker)
    : url_(settings.analyticsUploadUrl),
      batch_(settings.analyticsBatchSize),
      dispatcher_(dispatcher),
      worker_(worker),
      db_(std::make_shared<Db>()) {
    // Without a data directory the store lives in memory, so its events and install id last only
    // as long as the connection.
    db_->path = dataDir.empty() ? ":memory:" : dataDir + "/" + kFileName;
    // May run up to three times, so it first closes the handle of the attempt before; SQLite can
    // hand back a handle even when opening fails. Running the schema is part of the test, because
    // SQLite reads the file lazily and a damaged one often opens without complaint.
    auto open = [this] {
        if (db_->db) sqlite3_close(db_->db);
        db_->db = nullptr;
        return sqlite3_open(db_->path.c_str(), &db_->db) == SQLITE_OK && db_->Exec(kSchema);
    };
    if (!open()) {
        // A damaged file is put aside; the events in it are not worth the game's start.
        std::string aside = db_->path + ".damaged-" + std::to_string(std::time(nullptr));
        Log::Error("Analytics store " + db_->path + " cannot be used; moved aside as " + aside);
        // The error code overload keeps a failed rename from throwing. If the file could not be
        // moved, the second open most likely fails too and the in-memory store takes over.
        std::error_code ec;
        std::filesystem::rename(db_->path, aside, ec);
        if (!open()) {
            db_->path = ":memory:";
            open();
        }
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_->db, "SELECT value FROM meta WHERE key='install_id'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        installId_ = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    // Reached with an empty id on a new store, or after the old one was put aside. The id is then
    // written back so that later starts on the same file find it.
    if (installId_.empty()) {
        installId_ = RandomId();
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db_->db, "INSERT OR REPLACE INTO meta(key, value) VALUES('install_id', ?)", -1, &ins,
                           nullptr);
        sqlite3_bind_text(ins, 1, installId_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_finalize(ins);
    }
}

Analytics::~Analytics() = default;

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    // The job captures the shared store and a plain dispatcher pointer instead of this object, so
    // it can still run after the Analytics object is gone. The dispatcher itself must outlive the
    // job.
    std::shared_ptr<Db> db = db_;
    MainThreadDispatcher* d = &dispatcher_;
    worker_.Post([db, d, done = std::move(done)] {
        DependencyStatus status = DependencyStatus::Available;
        {
            std::lock_guard<std::mutex> lock(db->mutex);
            if (!db->db || !db->Exec("PRAGMA quick_check")) status = DependencyStatus::UnavailableOther;
        }
        d->Post([done, status] {
            if (done) done(status);
        });
    });
}

bool Analytics::LogEvent(const std::string& name) {
    if (!ValidEventName(name)) {
        Log::Error("Analytics: \"" + name + "\" is not an event name (letters, digits and _, up to 40)");
        return false;
    }
    // Taken only after the name check, so a refused name never waits for the worker. An upload
    // releases this mutex during its HTTP request, which keeps a slow server from stalling the
    // caller.
    std::lock_guard<std::mutex> lock(db_->mutex);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_->db, "INSERT INTO events(name, time) VALUES(?, ?)", -1, &st, nullptr) != SQLITE_OK)
        return false;
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding doesn't depend
    // on how long the string lives.
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(std::time(nullptr)));
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) Log::Error("Analytics store " + db_->path + ": the event " + name + " was not kept");
    return ok;
}

std::vector<AnalyticsEvent> Analytics::Events() const {
    std::vector<AnalyticsEvent> out;
    std::lock_guard<std::mutex> lock(db_->mutex);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_->db, "SELECT id, name, time, uploaded FROM events ORDER BY id", -1, &st, nullptr) !=
        SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        AnalyticsEvent e;
        e.id = sqlite3_column_int64(st, 0);
        // The text pointer belongs to SQLite and is valid only until the next step or finalize, so
        // it is copied into the string here.
        e.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        e.time = sqlite3_column_int64(st, 2);
        e.uploaded = sqlite3_column_int(st, 3) != 0;
        // The id is not a column of the events table; each returned event gets the current one.
        e.installId = installId_;
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    return out;
}

void Analytics::UploadAsync(std::function<void(int, std::string)> done) {
    if (url_.empty()) {
        // Posted instead of called directly, so the callback arrives from the queue on this path
        // as well and never runs inside UploadAsync.
        dispatcher_.Post([done] {
            if (done) done(0, "");
        });
        return;
    }
    std::shared_ptr<Db> db = db_;
    MainThreadDispatcher* d = &dispatcher_;
    // Copied on the calling thread so that the job reads no members of this object.
    std::string url = url_, id = installId_;
    int batch = batch_;
    worker_.Post([db, d, url, id, batch, done = std::move(done)] {
        int sent = 0;
        std::string error;
        // Each pass reads, sends and marks one batch until no unsent row is left. With 45 events
        // waiting and a batch size of 20, the passes send 20, 20 and 5, a fourth finds nothing,
        // and the result is 45.
        for (;;) {
            std::vector<std::pair<long long, Json>> rows;
            {
                // The lock covers the read alone; the rows are copied out so that the request
                // below runs without it and events can be logged meanwhile.
                std::lock_guard<std::mutex> lock(db->mutex);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db->db, "SELECT id, name, time FROM events WHERE uploaded=0 ORDER BY id LIMIT ?", -1,
                                   &st, nullptr);
                sqlite3_bind_int(st, 1, batch);
                while (sqlite3_step(st) == SQLITE_ROW)
                    rows.emplace_back(sqlite3_column_int64(st, 0),
                                      Json{{"name", reinterpret_cast<const char*>(sqlite3_column_text(st, 1))},
                                           {"time", sqlite3_column_int64(st, 2)}});
                sqlite3_finalize(st);
            }
            if (rows.empty()) break;
            Json body{{"installId", id}, {"events", Json::array()}};
            for (auto& r : rows) body["events"].push_back(r.second);
            http::Result res = http::PostJson(url, body.dump(), 5000);
            // Rows of the refused batch stay unmarked and go out with the next call. Batches
            // accepted earlier in this call stay marked, although the callback gets -1.
            if (!res.ok) {
                error = res.error;
                break;
            }
            std::lock_guard<std::mutex> lock(db->mutex);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db->db, "UPDATE events SET uploaded=1 WHERE id<=?", -1, &st, nullptr);
            // Marking by the highest id is enough because rows were taken in ascending order:
            // every lower id is either in this batch or already uploaded. If the batch ended at id
            // 20 and event 21 was logged during the request, 21 stays unsent.
            sqlite3_bind_int64(st, 1, rows.back().first);
            sqlite3_step(st);
            sqlite3_finalize(st);
            sent += static_cast<int>(rows.size());
        }
        if (!error.empty()) Log::Error("Analytics upload failed: " + error);
        d->Post([done, sent, error] {
            if (done) done(error.empty() ? sent : -1, error);
        });
    });
}

}  // namespace engine
