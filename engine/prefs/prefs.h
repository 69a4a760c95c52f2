// The persistent key-value store: 32-bit ints, 32-bit floats and strings under string keys, kept in
// SQLite (prefs.db in the data directory). Every write is on disk when the call returns, a damaged file
// is put aside and replaced by a fresh store, and several processes may share one data directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

class Prefs {
public:
    static constexpr const char* kFileName = "prefs.db";

    // Opens (or creates) `dataDir`/prefs.db, making the directory when needed. Never fails: a damaged
    // file is moved aside as prefs.db.damaged-<time>; a directory that cannot hold a store leaves the
    // values in memory for this run. Both are logged as errors naming the file.
    explicit Prefs(const std::string& dataDir);
    // A store that lives in memory only (nothing is kept).
    Prefs();
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The process-wide store that game code uses. Open replaces any store opened before.
    static Prefs& Open(const std::string& dataDir);
    // The store opened last; without one, a store in memory (with a warning, once).
    static Prefs& Get();
    static void Close();
    static bool IsOpen();

    // A missing key, or one holding a value of another type, reads as the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // Writes return true once the value is on disk (or, for a store in memory, kept). A write that
    // fails (a full disk, a read-only file, a lock held too long) returns false: the value is kept in
    // memory, reads see it, and every later write (and Flush) tries to save it again.
    bool SetInt(const std::string& key, int value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    bool DeleteKey(const std::string& key);
    bool DeleteAll();
    // Tries again to save what earlier writes could not; true when nothing is left unsaved.
    bool Flush();
    // Changes kept in memory only, waiting for a write that succeeds.
    size_t unsavedCount() const;
    // True when the file could only be opened for reading (a read-only file or mount).
    bool readOnly() const { return readOnly_; }

    // The note shown to the player while progress cannot be saved ("" when all is saved).
    static constexpr const char* kUnsavedNotice = "Progress could not be saved";
    static std::string PlayerNotice();

    // The database file ("" for a store in memory).
    const std::string& path() const { return path_; }
    // False when the values only live in memory.
    bool persistent() const { return !path_.empty(); }

    struct Db;  // the connection and its prepared statements (prefs.cpp)
    // A change that could not be saved yet: a value, or the key's removal.
    struct Pending {
        int kind = 0;  // 0 int, 1 float, 2 string
        bool removed = false;
        std::int64_t i = 0;
        double f = 0.0;
        std::string s;
    };

private:
    void OpenFile();
    void OpenMemory();
    bool OpenReadOnly(const std::string& file, const std::string& why);
    // Writes one change; false (with the error logged) when it did not reach the file.
    bool Write(const std::string& key, const Pending& change, bool all = false);
    bool Save(const std::string& key, const Pending& change);
    bool FlushLocked();
    const Pending* PendingOf(const std::string& key) const;

    std::string dir_;
    std::string path_;
    std::unique_ptr<Db> db_;
    bool readOnly_ = false;
    bool pendingClear_ = false;               // a DeleteAll not yet saved: the file's rows do not count
    std::map<std::string, Pending> pending_;  // by key
    mutable std::mutex mutex_;
};

}  // namespace engine
