// The log: stderr, an optional file, and captures for tests and the scenario runner.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/core.h"

namespace engine {

namespace {
// Sends each message to the registered captures, then, if its level reaches the minimum, to stderr
// and a file rotated by size. Everything shares this one state, whose mutex the Log functions hold
// while they use it. Rotate and OpenFile take no lock themselves and rely on their caller holding
// it.
struct LogState {
    std::mutex mutex;
    LogLevel minLevel = LogLevel::Info;
    bool toStderr = true;
    std::ofstream file;
    std::string path;
    size_t written = 0;  // bytes in the open file
    size_t limit = Log::kDefaultFileLimit;
    int keep = Log::kDefaultFilesKept;
    // Not owned: a Capture adds itself on construction and removes itself on destruction.
    std::vector<Log::Capture*> captures;
};
LogState& State() {
    // Built on first use, so logging works even during the initialisation of other statics.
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

// Matches exact lowercase names and leaves out untouched when it returns false.
bool ParseLogLevel(std::string_view s, LogLevel& out) {
    if (s == "info") out = LogLevel::Info;
    else if (s == "warning" || s == "warn") out = LogLevel::Warning;
    else if (s == "error") out = LogLevel::Error;
    else return false;
    return true;
}

namespace {

// korvane-rail.log becomes korvane-rail.log.1, .1 becomes .2 and so on; the oldest kept goes.
void Rotate(LogState& st) {
    namespace fs = std::filesystem;
    // Errors are ignored, since some of the numbered files may not exist yet.
    std::error_code ec;
    fs::remove(st.path + "." + std::to_string(st.keep), ec);
    // Runs from the highest number down so no file overwrites one not yet moved. With keep = 3, .3
    // is removed, .2 becomes .3, .1 becomes .2, and the live file becomes .1.
    for (int i = st.keep - 1; i >= 1; --i)
        fs::rename(st.path + "." + std::to_string(i), st.path + "." + std::to_string(i + 1), ec);
    if (st.keep >= 1) fs::rename(st.path, st.path + ".1", ec);
    else fs::remove(st.path, ec);
}

void OpenFile(LogState& st) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto size = fs::file_size(st.path, ec);
    // For a missing file file_size sets ec and returns the largest value, so ec must be tested
    // before the size.
    if (!ec && size >= st.limit) {
        Rotate(st);
        size = 0;
    }
    st.written = ec ? 0 : static_cast<size_t>(size);
    st.file.open(st.path, std::ios::app);
    // Goes straight to stderr because Log::Write would lock the mutex the caller already holds.
    if (!st.file.is_open()) std::fprintf(stderr, "[warning] cannot open log file %s\n", st.path.c_str());
}
}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Captures come before the level filter, so they also receive messages below minLevel.
    for (Capture* c : st.captures) c->lines_.push_back({level, std::string(text)});
    if (level < st.minLevel) return;
    if (st.toStderr) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
    if (st.file.is_open()) {
        st.file << '[' << LogLevelName(level) << "] " << text << '\n';
        // Flushed per line so the text is not lost in the buffer if the process aborts.
        st.file.flush();
        // The 4 counts the two brackets, the space and the newline: "abc" at info adds 3 + 4 + 4 =
        // 11 bytes.
        st.written += text.size() + 4 + std::char_traits<char>::length(LogLevelName(level));
        // A long run starts a fresh file as well, so the log never grows without end.
        if (st.written >= st.limit) {
            // The stream must be closed before OpenFile can open it again.
            st.file.close();
            Rotate(st);
            OpenFile(st);
        }
    }
}

void SetMinLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().minLevel = level;
}

// An empty path turns file logging off.
void SetFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(State().mutex);
    LogState& st = State();
    if (st.file.is_open()) st.file.close();
    st.path = path;
    if (!path.empty()) OpenFile(st);
}

void SetFileLimit(size_t bytes, int filesKept) {
    std::lock_guard<std::mutex> lock(State().mutex);
    // A limit of 0 restores the default; a negative filesKept becomes 0, which makes Rotate delete
    // the full file instead of renaming it.
    State().limit = bytes > 0 ? bytes : kDefaultFileLimit;
    State().keep = filesKept < 0 ? 0 : filesKept;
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

// Takes no lock, because Count locks the same non-recursive mutex.
bool Capture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

// Counts lines whose whole text equals the argument, not those merely containing it.
int Capture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard<std::mutex> lock(State().mutex);
    int n = 0;
    for (const auto& l : lines_)
        if (l.level == level && l.text == text) ++n;
    return n;
}

}  // namespace Log

// Bypasses the log state and its mutex, so it can report even when the failing thread holds that
// lock.
void AssertFailed(const char* expr, const char* msg, const char* file, int line) {
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", msg, expr, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
