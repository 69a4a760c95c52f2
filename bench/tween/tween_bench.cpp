// Cost of running tweens per frame: a page entrance's worth of moves and scales, and walking passengers.
#include <benchmark/benchmark.h>

#include "engine/tween/tween.h"

using namespace engine;

// Args are the tween count and a flag: 0 alternates scales and y moves, 1 sends every object along
// one five-point path.
static void BM_FrameWithTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool paths = state.range(1) != 0;
    Engine engine;
    std::vector<GameObject*> objs;
    std::vector<Vec3> way{{0, 0, 0}, {2, 0, 3}, {5, 0, 4}, {7, 0, 8}, {9, 0, 9}};
    for (int i = 0; i < n; ++i) objs.push_back(engine.CreateObject("T"));
    // Each tween lasts 1e6 seconds, or 60 million ticks of 1/60 s, so none ends while timing runs.
    auto restart = [&] {
        for (int i = 0; i < n; ++i) {
            if (paths) Tween::MovePath(objs[i], way, 1.0e6f).SetOrientToPath();
            else if (i % 2) Tween::MoveY(objs[i], 500.0f, 1.0e6f).SetEase(Ease::OutBack);
            else Tween::Scale(objs[i], Vec3(2.0f), 1.0e6f).SetEase(Ease::OutExpo);
        }
    };
    restart();
    // The first tick runs untimed, which keeps any first-update work out of the measured frames.
    engine.Tick(1.0f / 60.0f);
    for (auto _ : state) engine.Tick(1.0f / 60.0f);
    state.counters["tweens"] = n;
}
BENCHMARK(BM_FrameWithTweens)->Args({100, 0})->Args({100, 1})->Args({1000, 0})->Unit(benchmark::kMicrosecond);
