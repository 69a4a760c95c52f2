// Level1 as the game runs it headless: one frame with the selected train under way (game code,
// physics, interface), how much faster than real time a headless drive runs, and the peak memory
// of a windowed (offscreen) run of the game itself; and how long the largest level file takes to load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/level/headless_level.h"
#include "engine/core/mesh.h"
#include "engine/render/render.h"
#include "game/level/autopilot.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/track/track.h"

namespace {

using bench_level::kFrame;
using bench_level::Level;

void BM_Level1FrameUnderWay(benchmark::State& state) {
    Level level;
    Autopilot::Attach(level.eng);
    level.Run(25.0f);  // boarded, departed and up to speed
    GameManager* gm = GameManager::Live();
    if (!gm || gm->TrainSpeed < 40) {
        state.SkipWithError("the train is not under way");
        return;
    }
    for (auto _ : state) level.eng.Tick(kFrame);
    state.counters["speed"] = gm->TrainSpeed;
}
BENCHMARK(BM_Level1FrameUnderWay)->Unit(benchmark::kMillisecond);

// Simulated seconds per wall second: the autopilot drives the level, halt included, up to the terminus
// (the tutorial takes about three minutes).
void BM_Level1HeadlessDrive(benchmark::State& state) {
    const float seconds = static_cast<float>(state.range(0));
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        Autopilot::Attach(level->eng);
        state.ResumeTiming();
        level->Run(seconds);
        simulated += seconds;
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["sim_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Level1HeadlessDrive)->Arg(170)->Unit(benchmark::kMillisecond)->Iterations(2);

// The largest of the twenty level files, read, checked and created, from the request to the scene's
// first frame done.
void BM_LargestLevelLoad(benchmark::State& state) {
    std::string largest;
    std::uintmax_t bytes = 0;
    for (int n = 1; n <= 20; ++n) {
        const std::string name = "Level" + std::to_string(n);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(engine::Assets::ScenePath(name), ec);
        if (!ec && size > bytes) {
            bytes = size;
            largest = name;
        }
    }
    if (largest.empty()) {
        state.SkipWithError("no level files");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>("");
        state.ResumeTiming();
        if (!level->scenes.LoadSceneNow(largest)) {
            state.SkipWithError("the level did not load");
            return;
        }
        level->eng.Tick(kFrame);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.SetLabel(largest + ", " + std::to_string(bytes / 1024) + " KiB");
}
BENCHMARK(BM_LargestLevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef KORVANE_APP
// Peak resident memory of the game drawing Level1 offscreen (the windowed path, with no display).
void BM_Level1WindowedPeakMemory(benchmark::State& state) {
    long peakKiB = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(KORVANE_APP, KORVANE_APP, "--offscreen", "--scene", "Level1", "--autopilot", "--seconds", "12",
                  "--data-dir", "/tmp/korvane-level-bench", "--log-level", "error", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage use{};
        if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the offscreen run of korvane-rail failed");
            return;
        }
        peakKiB = std::max(peakKiB, use.ru_maxrss);
    }
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_Level1WindowedPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);
#endif

}  // namespace
