// Frame dispatch cost of the core: one Tick over many live components.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0.0f;
    void Update() override { angle += engine::Time::deltaTime(); }
};

class Idle : public engine::Component {};

// A full frame (fixed step, Update, LateUpdate) at 50 fps: every component gets one fixed step and
// one Update per frame, as in play.
template <class C>
void Frame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int perObject = static_cast<int>(state.range(1));
    engine::Engine engine;
    engine.CreateScene("Bench", 0);
    std::vector<C*> comps;
    for (int i = 0; i < objects; ++i) {
        engine::GameObject* g = engine.CreateObject("Object");
        for (int k = 0; k < perObject; ++k) comps.push_back(g->AddComponent<C>());
    }
    engine.Tick(0.02f);  // Start everything first
    for (auto _ : state) engine.Tick(0.02f);
    const double n = static_cast<double>(objects) * perObject;
    state.counters["components"] = n;
    state.counters["per_component"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if constexpr (std::is_same_v<C, Spinner>) benchmark::DoNotOptimize(comps.front()->angle);
}

BENCHMARK(Frame<Spinner>)->Args({10000, 1})->Args({1000, 10})->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame<Idle>)->Args({10000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
