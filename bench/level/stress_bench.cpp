// The stress level (bench/level/Stress.json, built from Stress.route) as the game runs it headless:
// 6,000 units of route, the twenty-train fleet, five AI freights, 25 stations with their people and
// every kind of line-side object. One frame while all five freights run and the autopilot drives
// train 20 (four cars), and how much faster than real time the whole route drives to its terminus.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/level/headless_level.h"
#include "game/level/ai_train_controller.h"
#include "game/level/autopilot.h"
#include "game/level/game_manager.h"
#include "game/menus/progress_store.h"

// Under callgrind, `--collect-atstart=no` counts the timed frames only (no load, no run-up); outside
// valgrind the marks do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KORVANE_COUNT_FROM_HERE CALLGRIND_TOGGLE_COLLECT
#define KORVANE_COUNT_TO_HERE CALLGRIND_TOGGLE_COLLECT
#else
#define KORVANE_COUNT_FROM_HERE
#define KORVANE_COUNT_TO_HERE
#endif

namespace {

using bench_level::kFrame;
using bench_level::Level;

constexpr int kStressTrain = 20;  // Korvane Crown: a locomotive and four cars
constexpr float kDriveLimit = 3600.0f;

std::unique_ptr<Level> OpenStress() {
    bench_level::UseStressAssets();
    ProgressStore().SetSelectedTrain(kStressTrain);
    auto level = std::make_unique<Level>("Stress");
    Autopilot::Attach(level->eng);
    return level;
}

int Running(const std::vector<AITrainController*>& trains) {
    int n = 0;
    for (AITrainController* c : trains) n += c->Active ? 1 : 0;
    return n;
}

// A frame without drawing: game code, the autopilot, tracking of the player's and the AI trains' carts,
// physics and the interface layout, with all five freights under way.
void BM_StressFrameUnderWay(benchmark::State& state) {
    auto level = OpenStress();
    const std::vector<AITrainController*> ai = level->eng.FindObjectsOfType<AITrainController>();
    float t = 0.0f;
    while (Running(ai) < 5 && t < 300.0f) {
        level->eng.Tick(kFrame);
        t += kFrame;
    }
    if (Running(ai) < 5) {
        state.SkipWithError("the five AI trains did not all start");
        return;
    }
    KORVANE_COUNT_FROM_HERE;
    for (auto _ : state) level->eng.Tick(kFrame);
    KORVANE_COUNT_TO_HERE;
    GameManager* gm = GameManager::Live();
    state.counters["ai_running"] = Running(ai);
    state.counters["speed"] = gm ? gm->TrainSpeed : -1;
    state.counters["game_s"] = t;
}
BENCHMARK(BM_StressFrameUnderWay)->Unit(benchmark::kMillisecond);

// Simulated seconds per wall second, from the scene load (the start platform's boarding) through the 25
// stations to the terminus.
void BM_StressHeadlessDrive(benchmark::State& state) {
    double simulated = 0.0;
    float last = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = OpenStress();
        state.ResumeTiming();
        float t = 0.0f;
        for (GameManager* gm = GameManager::Live(); gm && !gm->LevelCompleted && t < kDriveLimit;
             gm = GameManager::Live()) {
            level->eng.Tick(kFrame);
            t += kFrame;
        }
        GameManager* gm = GameManager::Live();
        if (!gm || !gm->LevelCompleted) {
            state.SkipWithError("the autopilot did not finish the stress route");
            return;
        }
        simulated += t;
        last = t;
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["sim_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["game_s"] = last;
}
BENCHMARK(BM_StressHeadlessDrive)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
