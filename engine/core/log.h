// The log (stderr, an optional file, captures for tests and scripts) and KR_ASSERT for
// programmer mistakes, kept on in every build the tests run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };
const char* LogLevelName(LogLevel l);
// Parses "info" / "warning" / "error" (also "warn"); false when unknown.
bool ParseLogLevel(std::string_view s, LogLevel& out);

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void Write(LogLevel level, std::string_view text);
inline void Info(std::string_view t) { Write(LogLevel::Info, t); }
inline void Warning(std::string_view t) { Write(LogLevel::Warning, t); }
inline void Error(std::string_view t) { Write(LogLevel::Error, t); }
// Lines below this level are dropped from stderr and the file (captures still see everything).
void SetMinLevel(LogLevel level);
// Also append every line to this file (empty path: stop). A file that reaches the size limit (when
// opened, or while written) is renamed <path>.1 (older ones .2, .3, ...) and a fresh one begun.
void SetFile(const std::string& path);
inline constexpr size_t kDefaultFileLimit = 4u << 20;
inline constexpr int kDefaultFilesKept = 3;
void SetFileLimit(size_t bytes, int filesKept = kDefaultFilesKept);
void SetStderr(bool on);
// Every line written since the capture was made, for tests and the scenario runner.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    friend void Write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};
}  // namespace Log

[[noreturn]] void AssertFailed(const char* expr, const char* msg, const char* file, int line);
#define KR_ASSERT(cond, msg)                                                   \
    do {                                                                       \
        if (!(cond)) ::engine::AssertFailed(#cond, (msg), __FILE__, __LINE__); \
    } while (0)

}  // namespace engine
