// How long each level takes to load, headless, from the request to its first frame done, and where the
// time goes: reading the scene file and its prefabs, parsing them, expanding the prefab instances and
// checking every value, creating the objects and waking them (Awake, OnEnable), and the first frame
// (Start). Levels 1 to 20 of the game and the stress level (bench/level/Stress.json).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/level/headless_level.h"
#include "engine/reflect/json_text.h"

namespace {

using bench_level::kFrame;
using bench_level::Level;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The prefabs a parsed file places, by name.
void PrefabNames(const engine::Json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "prefab" && it.value().is_string()) out.insert(it.value().get<std::string>());
            else PrefabNames(it.value(), out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) PrefabNames(v, out);
    }
}

struct Phases {
    double read = 0, parse = 0, build = 0, create = 0, start = 0;
    std::size_t bytes = 0;
    int objects = 0;
};

// One load taken apart. The scene manager reads, parses, expands and checks in one call
// (BuildSceneFile), timed whole as the game makes it; reading and parsing are also timed on their own,
// on this thread. The rest of the build cannot be had by taking them away: a large file is parsed and
// expanded on several threads inside the call. Creating and waking is the scene load less the build,
// the first frame runs every Start.
bool MeasurePhases(const std::string& scene, Phases& p) {
    const std::string path = engine::Assets::ScenePath(scene);
    std::vector<std::string> files{path};
    std::set<std::string> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string text;
        auto t0 = Clock::now();
        if (!ReadFile(files[i], text)) return false;
        auto t1 = Clock::now();
        engine::Json j;
        engine::JsonTextError err;
        if (!engine::ParseJsonText(text, j, err)) return false;
        auto t2 = Clock::now();
        p.read += Ms(t1 - t0);
        p.parse += Ms(t2 - t1);
        p.bytes += text.size();
        std::set<std::string> names;
        PrefabNames(j, names);
        for (const auto& n : names)
            if (seen.insert(n).second) files.push_back(engine::Assets::PrefabPath(n));
    }
    auto t0 = Clock::now();
    engine::SceneBuild built = engine::BuildSceneFile(path);
    auto t1 = Clock::now();
    if (!built.doc) return false;
    p.objects = engine::SceneDocObjectCount(*built.doc);
    p.build = Ms(t1 - t0);
    built = {};

    Level level("");
    auto t2 = Clock::now();
    if (!level.scenes.LoadSceneNow(scene)) return false;
    auto t3 = Clock::now();
    level.eng.Tick(kFrame);
    auto t4 = Clock::now();
    p.create = Ms(t3 - t2) - Ms(t1 - t0);
    p.start = Ms(t4 - t3);
    return true;
}

// The whole load as the game does it, then the phases of one more load as counters (milliseconds).
void LoadLevel(benchmark::State& state, const std::string& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>("");
        state.ResumeTiming();
        if (!level->scenes.LoadSceneNow(scene)) {
            state.SkipWithError(("the scene " + scene + " did not load").c_str());
            return;
        }
        level->eng.Tick(kFrame);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    Phases p;
    if (!MeasurePhases(scene, p)) {
        state.SkipWithError(("the scene " + scene + " could not be taken apart").c_str());
        return;
    }
    state.counters["read_ms"] = p.read;
    state.counters["parse_ms"] = p.parse;
    state.counters["build_ms"] = p.build;
    state.counters["create_awake_ms"] = p.create;
    state.counters["start_ms"] = p.start;
    state.counters["objects"] = p.objects;
    state.SetLabel(scene + ", " + std::to_string(p.bytes / 1024) + " KiB with its prefabs");
}

void BM_LevelLoad(benchmark::State& state) { LoadLevel(state, "Level" + std::to_string(state.range(0))); }
BENCHMARK(BM_LevelLoad)->DenseRange(1, 20)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StressLoad(benchmark::State& state) {
    bench_level::UseStressAssets();
    LoadLevel(state, "Stress");
    engine::Assets::SetRoot("");
}
BENCHMARK(BM_StressLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
