// The log: stderr, an optional file, and captures for tests and the scenario runner.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/core/core.h"

namespace engine {

namespace {
// Routes each message to the registered captures, to stderr and to an optional file. These
// functions take one mutex around the settings, the capture list and the captured lines, so
// threads can log while others reconfigure or count. A capture collects messages from its
// construction to its destruction.
struct LogState {
    std::mutex mutex;
    LogLevel minLevel = LogLevel::Info;
    bool toStderr = true;
    std::ofstream file;
    std::vector<Log::Capture*> captures;
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

const char* LogLevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

// Matching is case-sensitive, and out keeps its old value when the text is not recognised.
bool ParseLogLevel(std::string_view s, LogLevel& out) {
    if (s == "info") out = LogLevel::Info;
    else if (s == "warning" || s == "warn") out = LogLevel::Warning;
    else if (s == "error") out = LogLevel::Error;
    else return false;
    return true;
}

namespace Log {

void Write(LogLevel level, std::string_view text) {
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Captures are fed before the level filter, so a test sees an Info message even when minLevel
    // is Error.
    for (Capture* c : st.captures) c->lines_.push_back({level, std::string(text)});
    if (level < st.minLevel) return;
    // The explicit length is needed because a string_view need not end in a null character.
    if (st.toStderr) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
    if (st.file.is_open()) {
        st.file << '[' << LogLevelName(level) << "] " << text << '\n';
        st.file.flush();
    }
}

void SetMinLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().minLevel = level;
}

void SetFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(State().mutex);
    LogState& st = State();
    if (st.file.is_open()) st.file.close();
    if (!path.empty()) {
        st.file.open(path, std::ios::app);
        // Printed directly because Log::Write would lock the mutex already held here.
        if (!st.file.is_open()) std::fprintf(stderr, "[warning] cannot open log file %s\n", path.c_str());
    }
}

void SetStderr(bool on) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().toStderr = on;
}

Capture::Capture() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().captures.push_back(this);
}

Capture::~Capture() {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto& v = State().captures;
    std::erase(v, this);
}

bool Capture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

// Counts exact matches of the whole message, not substrings; the lock keeps Write from growing
// lines_ meanwhile.
int Capture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard<std::mutex> lock(State().mutex);
    int n = 0;
    for (const auto& l : lines_)
        if (l.level == level && l.text == text) ++n;
    return n;
}

}  // namespace Log

void AssertFailed(const char* expr, const char* msg, const char* file, int line) {
    // Bypasses Log::Write, so it works even if this thread holds the log mutex.
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", msg, expr, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
