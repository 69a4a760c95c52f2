// Heap allocations per steady frame of Level1 under way, headless (the app's null-renderer set-up)
// and drawn offscreen. The program replaces malloc and friends with counting wrappers around
// glibc's own allocator, so every allocation made on the main thread during a frame is seen: the
// game's containers, strings and shared pointers as well as Bullet's and SDL's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/level/autopilot.h"
#include "game/level/game_manager.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Only the main thread counts, and only while a measured frame runs: the mixer thread and the
// software rasteriser's worker threads have their own lives.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
// KORVANE_ALLOC_TRACE=N prints the call stacks of the first N counted allocations to stderr, to find
// where a frame allocates.
long g_traceLeft = 0;
thread_local long t_ownAllocations = 0;

// Whether the allocation was asked for by the program's own code (the engine and the game are linked
// into it) rather than by a shared library (the GL driver, Bullet, SDL). operator new is looked through.
__attribute__((noinline)) bool FromTheProgram() {
    void* frames[6];
    int n = backtrace(frames, 6);  // this function, Count, malloc, its caller, the caller's caller
    static Dl_info self{};
    if (!self.dli_fname) dladdr(reinterpret_cast<void*>(&FromTheProgram), &self);
    for (int i = 3; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) return false;
        if (std::strstr(info.dli_fname, "libstdc++")) continue;  // operator new: ask who called it
        return std::strcmp(info.dli_fname, self.dli_fname) == 0;
    }
    return false;
}

__attribute__((noinline)) void Count() {
    if (!t_counting) return;
    ++t_allocations;
    t_counting = false;  // backtrace and dladdr may allocate on their first call
    if (FromTheProgram()) ++t_ownAllocations;
    t_counting = true;
    if (g_traceLeft > 0) {
        --g_traceLeft;
        t_counting = false;
        void* frames[24];
        int n = backtrace(frames, 24);
        static const char kSep[] = "---- allocation\n";
        (void)!write(STDERR_FILENO, kSep, sizeof kSep - 1);
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
        t_counting = true;
    }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Level {
    engine::Engine eng;
    engine::SceneManager scenes{eng};
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::InputSystem> input;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::PhysicsSystem> physics;
    bool ok = false;

    explicit Level(bool drawn) {
        engine::Log::SetMinLevel(engine::LogLevel::Error);
        RegisterAllTypes();
        if (drawn) {
            engine::RenderOptions o;
            o.offscreen = true;
            std::string err;
            renderer = engine::Renderer::Create(o, &err, eng);
            if (!renderer) return;
        }
        input = std::make_unique<engine::InputSystem>(eng);
        ui = std::make_unique<engine::UiSystem>(eng);
        engine::AudioSettings s;
        s.device = engine::AudioSettings::Device::Null;
        audio = std::make_unique<engine::AudioSystem>(eng, s);
        physics = std::make_unique<engine::PhysicsSystem>(eng);
        ok = scenes.LoadSceneNow("Level1");
    }
    ~Level() {
        physics.reset();
        audio.reset();
        ui.reset();
        input.reset();
        renderer.reset();
    }
    void Frame() {
        eng.Tick(kFrame);
        if (renderer) renderer->Finish();
    }
};

// Argument: 1 drawn offscreen, 0 headless. The level runs 25 s first (boarding, departure, up to
// speed), then every measured frame is one Tick with the train under way.
void BM_Level1AllocationsPerFrame(benchmark::State& state) {
    Level level(state.range(0) != 0);
    if (!level.ok) return state.SkipWithError("Level1 did not open (no OpenGL context?)");
    Autopilot::Attach(level.eng);
    for (float t = 0.0f; t < 25.0f; t += kFrame) level.Frame();
    GameManager* gm = GameManager::Live();
    if (!gm || gm->TrainSpeed < 40) return state.SkipWithError("the train is not under way");
    if (const char* trace = std::getenv("KORVANE_ALLOC_TRACE")) g_traceLeft = std::atol(trace);
    long frames = 0, total = 0, worst = 0, own = 0, ownWorst = 0, ownFrames = 0;
    for (auto _ : state) {
        t_allocations = t_ownAllocations = 0;
        t_counting = true;
        level.Frame();
        t_counting = false;
        total += t_allocations;
        worst = std::max(worst, t_allocations);
        own += t_ownAllocations;
        ownWorst = std::max(ownWorst, t_ownAllocations);
        if (t_ownAllocations > 0) ++ownFrames;
        ++frames;
    }
    auto perFrame = [&](long n) { return frames ? static_cast<double>(n) / static_cast<double>(frames) : 0.0; };
    // Everything on the main thread, then only what the engine and game code asked for themselves.
    state.counters["allocs_per_frame"] = perFrame(total);
    state.counters["worst_frame"] = static_cast<double>(worst);
    state.counters["own_per_frame"] = perFrame(own);
    state.counters["own_worst"] = static_cast<double>(ownWorst);
    state.counters["frames_own_alloc"] = static_cast<double>(ownFrames);
}
BENCHMARK(BM_Level1AllocationsPerFrame)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
