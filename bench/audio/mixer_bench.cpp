// Mixing cost: 16 sources of the game's own sounds, looped and resampled, into 48 kHz stereo.
// The figure that matters is CPU time per second of audio (items/s: frames mixed per second of CPU).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/audio.h"
#include "game/sounds/game_sounds.h"

using namespace engine;

// Every clip RegisterGameSounds adds.
static const char* const kGameSounds[] = {"horn",       "brake",      "rail",         "click",
                                          "menu_music", "rail_click", "station_chime"};

static void BM_Mix16Sources(benchmark::State& state) {
    RegisterGameSounds();
    const char* names[] = {"horn", "brake", "rail", "click", "menu_music"};
    AudioMixer mixer(48000);
    for (int i = 0; i < 16; ++i) {
        VoiceParams p;
        p.loop = true;
        p.volume = 0.05f;
        p.pitch = 0.7f + 0.05f * i;  // every voice resamples
        mixer.Play(AudioClips::Find(names[i % 5]), p);
    }
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (auto _ : state) {
        mixer.Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    // Share of one core used to play audio in real time.
    state.counters["core_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / 48000.0 / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16Sources)->Arg(1024)->Arg(256);

// Making every clip (on the worker thread RegisterGameSounds starts), waited for.
static void BM_SynthesiseGameSounds(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* n : kGameSounds) AudioClips::Remove(n);
        RegisterGameSounds();
        WaitForGameSounds();
    }
}
BENCHMARK(BM_SynthesiseGameSounds)->Unit(benchmark::kMillisecond);

// What start-up waits for: registering the sounds, without waiting for the worker.
static void BM_RegisterGameSounds(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        WaitForGameSounds();
        for (const char* n : kGameSounds) AudioClips::Remove(n);
        state.ResumeTiming();
        RegisterGameSounds();
    }
    WaitForGameSounds();
}
BENCHMARK(BM_RegisterGameSounds)->Unit(benchmark::kMicrosecond)->Iterations(20);
