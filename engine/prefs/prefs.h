// The persistent key-value store: 32-bit ints, 32-bit floats and strings under string keys, kept in
// SQLite (prefs.db in the data directory). Every write is on disk when the call returns, a damaged file
// is put aside and replaced by a fresh store, and several processes may share one data directory.
#pragma once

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
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // The database file ("" for a store in memory).
    const std::string& path() const { return path_; }
    // False when the values only live in memory.
    bool persistent() const { return !path_.empty(); }

    struct Db;  // the connection and its prepared statements (prefs.cpp)

private:
    void OpenFile();
    void OpenMemory();

    std::string dir_;
    std::string path_;
    std::unique_ptr<Db> db_;
    mutable std::mutex mutex_;
};

}  // namespace engine
