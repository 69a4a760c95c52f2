// Start-up: wall time from launching the game to the end of its first drawn frame (offscreen,
// software GL), with the driver's shader cache warm and with it switched off (cold). The clock
// stops when the game reports the frame loop done ("Ran 1 frames"), so shutdown is not counted.
// KORVANE_STARTUP_APP names another build of the game to launch (to compare two builds side by side).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Seconds until the first frame, or a negative value when the run failed.
double FirstFrameSeconds(bool coldShaderCache) {
    const char* app = std::getenv("KORVANE_STARTUP_APP");
    if (!app || !*app) app = KORVANE_APP;
    int out[2];
    if (pipe(out) != 0) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (coldShaderCache) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        execl(app, app, "--offscreen", "--frames", "1", "--data-dir", "/tmp/korvane-startup-bench", "--log-level",
              "info", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return -1.0;
    }
    double seconds = -1.0;
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        if (seconds < 0.0 && pending.find("Ran 1 frames") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pending.size() > 65536) pending.erase(0, pending.size() - 256);
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return seconds;
}

// Argument: 0 warm shader cache, 1 cold (no cache).
void BM_FirstDrawnFrame(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    if (!cold && FirstFrameSeconds(false) < 0.0)  // fills the cache for the warm runs
        return state.SkipWithError("the offscreen run of korvane-rail failed");
    std::vector<double> ms;
    for (auto _ : state) {
        double s = FirstFrameSeconds(cold);
        if (s < 0.0) return state.SkipWithError("the offscreen run of korvane-rail failed");
        state.SetIterationTime(s);
        ms.push_back(s * 1e3);
    }
    // The time column is the mean; on a shared machine one slow launch moves it, the median less.
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_FirstDrawnFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
