// Durable writes and reads of the store in a data folder on the local disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        path = mkdtemp(buf.data());
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
    std::string path;
};

void DurableSetInt(benchmark::State& state) {
    BenchDir dir;
    engine::Prefs prefs(dir.path);
    int i = 0;
    for (auto _ : state) {
        prefs.SetInt("TotalMoney" + std::to_string(i % 64), i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void DurableSetString(benchmark::State& state) {
    BenchDir dir;
    engine::Prefs prefs(dir.path);
    int i = 0;
    for (auto _ : state) {
        // A new value each time: rewriting an identical value costs SQLite no disk write at all.
        prefs.SetString("TrainUnlocked" + std::to_string(i % 64), "v" + std::to_string(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void GetInt(benchmark::State& state) {
    BenchDir dir;
    engine::Prefs prefs(dir.path);
    for (int i = 0; i < 64; ++i) prefs.SetInt("k" + std::to_string(i), i);
    int i = 0, sum = 0;
    for (auto _ : state) sum += prefs.GetInt("k" + std::to_string(i++ % 64));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// Wall time: the cost of a durable write is mostly the wait for the disk.
BENCHMARK(DurableSetInt)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(DurableSetString)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(GetInt)->Unit(benchmark::kMicrosecond);

}  // namespace
