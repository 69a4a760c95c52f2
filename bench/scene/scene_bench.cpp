// Loading a 5,000-object scene file: read, parse, check and create (target: 100 ms or less).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

// A component with one field of each kind the scene file has to fill: float, int, string, vector
// and a reference to another object. The benchmarks register it under the name and field keys that
// MakeScene writes; the two must stay in step.
struct Crate : Component {
    float speed = 0.0f;
    int count = 0;
    std::string label;
    Vec3 offset{0.0f};
    Handle<GameObject> next;
};

// 1,000 roots with four children each; every object has a mesh and a Crate with a reference.
std::string MakeScene(int objects) {
    std::string s = "{\"objects\": [\n";
    // A root and its four children make five objects, so 5000 gives 1000 roots; a count that is
    // not a multiple of five is rounded down.
    int roots = objects / 5;
    for (int r = 0; r < roots; ++r) {
        std::string id = "r" + std::to_string(r);
        // The roots refer to each other in a ring: r0 names r1, and the last, r999, names r0. All
        // but the last point forward, to an id that comes later in the file.
        std::string next = "r" + std::to_string((r + 1) % roots);
        s += r ? ",\n" : "";
        s += "{\"id\": \"" + id + "\", \"name\": \"Root" + std::to_string(r) +
             "\", \"tag\": \"Crate\", \"layer\": 2, " + "\"transform\": {\"position\": [" + std::to_string(r) +
             ", 0, 1], \"rotation\": [0, 90, 0]}, " +
             "\"components\": [{\"type\": \"MeshFilter\", \"fields\": {\"mesh\": \"box\"}}, {\"type\": \"Crate\", " +
             "\"fields\": {\"speed\": 1.5, \"count\": 3, \"label\": \"crate\", \"offset\": [0, 1, 0], \"next\": "
             "{\"ref\": \"" +
             next + "\"}}}], \"children\": [";
        // Children refer back to their parent: r7c2 is Part2, at height 2, and its next is r7.
        for (int c = 0; c < 4; ++c) {
            s += c ? ", " : "";
            s +=
                "{\"id\": \"" + id + "c" + std::to_string(c) + "\", \"name\": \"Part" + std::to_string(c) +
                "\", \"transform\": {\"position\": [0, " + std::to_string(c) + ", 0], \"scale\": [1, 1, 1]}, " +
                "\"components\": [{\"type\": \"MeshFilter\", \"fields\": {\"mesh\": \"box\"}}, {\"type\": \"Crate\", " +
                "\"fields\": {\"speed\": 2, \"next\": {\"ref\": \"" + id + "\"}}}]}";
        }
        s += "]}";
    }
    s += "\n]}\n";
    return s;
}

void BM_LoadScene5000(benchmark::State& state) {
    TypeBuilder<Crate>("Crate")
        .Field("speed", &Crate::speed)
        .Field("count", &Crate::count)
        .Field("label", &Crate::label)
        .Field("offset", &Crate::offset)
        .Field("next", &Crate::next);
    // The process id in the name keeps two runs at the same time out of each other's files.
    auto root = std::filesystem::temp_directory_path() / ("korvane-scene-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load opens it.
    std::ofstream(root / "scenes" / "Big.json") << MakeScene(5000);
    std::ofstream(root / "scenes" / "build_list.json") << "{\"scenes\": [\"Big\"]}";
    Assets::SetRoot(root.string());
    Log::SetMinLevel(LogLevel::Error);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new engine and manager, made and destroyed with the clock paused,
        // so only the load is timed.
        auto engine = std::make_unique<Engine>();
        auto scenes = std::make_unique<SceneManager>(*engine);
        state.ResumeTiming();
        Scene* s = scenes->LoadSceneNow("Big");
        benchmark::DoNotOptimize(s);
        if (!s) state.SkipWithError("the scene was refused");
        state.PauseTiming();
        // The manager was built on a reference to the engine, so it goes first.
        scenes.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = 5000;
    std::filesystem::remove_all(root);
    Assets::SetRoot("");
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

// The part a background load does on its worker: read, parse, expand and check.
void BM_BuildSceneFile5000(benchmark::State& state) {
    TypeBuilder<Crate>("Crate")
        .Field("speed", &Crate::speed)
        .Field("count", &Crate::count)
        .Field("label", &Crate::label)
        .Field("offset", &Crate::offset)
        .Field("next", &Crate::next);
    // No Engine is created in this benchmark, so the core types are registered here, before the
    // build looks up component types.
    RegisterCoreTypes();
    auto path =
        std::filesystem::temp_directory_path() / ("korvane-scene-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << MakeScene(5000);
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so freeing the document is part of the
        // time.
        SceneBuild b = BuildSceneFile(path.string());
        if (b.error) state.SkipWithError(b.error->message.c_str());
        benchmark::DoNotOptimize(b.doc);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_BuildSceneFile5000)->Unit(benchmark::kMillisecond);

// Closing a scene of N roots (each with a component still waiting for its Start): the time per root
// must stay flat as N grows (it grew with N when each root left the scene's list on its own).
void BM_CloseScene(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        // The local variable engine does not hide the namespace here: a name before :: is looked
        // up only among namespaces and types.
        engine::Scene* s = engine->CreateScene("Crowd", -1);
        for (int i = 0; i < roots; ++i) engine->CreateObject("R", s)->AddComponent<Crate>();
        state.ResumeTiming();
        engine->CloseScene(s);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    // Items are roots, so flat cost shows as the same items per second at both sizes: 5 ms for
    // 10,000 and 50 ms for 100,000 would both give 2 million.
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_CloseScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
