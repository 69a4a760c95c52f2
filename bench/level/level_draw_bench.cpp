// Level1 (and Level17, the largest level) drawn as a player sees them, and how long Level1 takes to open: offscreen at
// 1280x720 with the autopilot driving, every frame a full Engine::Tick(1/60) ending in glFinish, for each anti-aliasing
// mode. The fps counter is frames per wall second over the run (20 s of them). BM_Level17Presented ticks as the game's
// own loop does instead: the renderer lets one frame queue behind the one being made, and the driver is waited for
// only once, at the end of the timed span. Pin the cores and the rasteriser's threads to measure a small machine:
//   taskset -c 0,1 env LP_NUM_THREADS=2 build/<dir>/bench/level/level_draw_bench
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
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

namespace {

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// The cores this process may run on (what `taskset` left it).
int AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// How the frames are paced: each one waited for before the next starts (glFinish), or as the game presents them,
// the renderer's one-frame queue only, every frame drawn by the end of the timed span.
enum class Pacing { FinishEach, Presented };

// Drives `level` drawn offscreen with `aa` and shadows as asked: past the opening shot, then `seconds` of wall time
// of frames; the fps counter is frames per wall second. The 3D world at `scale` of the frame (full size unless
// asked), the sun's shadows at `quality` (the full map unless asked; `shadows` false turns the scene's off).
void DriveDrawn(benchmark::State& state, const std::string& level, engine::AntiAliasing aa, bool shadows,
                double seconds, float scale = 1.0f, engine::ShadowQuality quality = engine::ShadowQuality::High,
                Pacing pacing = Pacing::FinishEach) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    RegisterAllTypes();
    engine::Engine eng;
    engine::RenderOptions ro;
    ro.offscreen = true;
    ro.antiAliasing = aa;
    ro.renderScale = scale;
    ro.shadows = quality;
    std::string err;
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::Create(ro, &err, eng);
    if (!renderer) return state.SkipWithError(("no OpenGL context: " + err).c_str());
    if (renderer->antiAliasing() != ro.antiAliasing && ro.antiAliasing != engine::AntiAliasing::Auto)
        return state.SkipWithError("the driver does not offer this anti-aliasing");
    {
        engine::SceneManager scenes{eng};
        engine::InputSystem input(eng);
        engine::UiSystem ui(eng);
        engine::AudioSettings s;
        s.device = engine::AudioSettings::Device::Null;
        engine::AudioSystem audio(eng, s);
        engine::PhysicsSystem physics(eng);
        Autopilot::Attach(eng);
        if (!scenes.LoadSceneNow(level)) return state.SkipWithError((level + " did not load").c_str());
        // past the opening shot, with the train under way
        for (int i = 0; i < 60 * 8; ++i) eng.Tick(1.0f / 60.0f);
        if (!shadows)
            if (engine::RenderSettings* rs = engine::RenderSettings::current()) rs->shadows = false;
        // Nothing of the frames before the span still drawing when it starts.
        renderer->Finish();
        // One iteration is `seconds` of wall time drawing frames: the figure is frames per wall second.
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            double cpuStart = ProcessCpuSeconds();
            long frames = 0;
            auto since = [&] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            while (since() < seconds) {
                eng.Tick(1.0f / 60.0f);
                if (pacing == Pacing::FinishEach) renderer->Finish();
                ++frames;
            }
            // Presented: the last frames queued are drawn inside the span, so every frame counted is a drawn one.
            if (pacing == Pacing::Presented) renderer->Finish();
            double elapsed = since();
            double cpu = ProcessCpuSeconds() - cpuStart;
            state.counters["fps"] = double(frames) / elapsed;
            // CPU time of every thread (the game's and the rasteriser's) per frame: steadier than the wall
            // clock on a shared machine, and on two cores that stay busy, 2000 / cpu_ms is the frame rate.
            state.counters["cpu_ms"] = cpu * 1000.0 / double(frames);
            // How many of the allowed cores the run kept busy (CPU time over wall time): it can be no more than
            // `cores`; with the frame's CPU work the same either way, a higher figure is the overlap.
            state.counters["busy_cores"] = cpu / elapsed;
            state.counters["cores"] = AllowedCores();
            state.counters["frames"] = double(frames);
        }
        state.counters["draws"] = renderer->lastFrame().drawCalls;
        state.counters["triangles"] = renderer->lastFrame().triangles;
        state.counters["lights"] = renderer->lastFrame().pointLights;
        state.SetLabel(std::string(engine::AntiAliasingName(renderer->antiAliasing())) + ", 3D at " +
                       engine::RenderScaleName(renderer->renderScale()) + ", shadows " +
                       engine::ShadowQualityName(renderer->shadowQuality()));
    }
}

void BM_Level1DrawnFrame(benchmark::State& state) {
    // the second argument 0 draws without the sun's shadows, to show their share
    DriveDrawn(state, "Level1", static_cast<engine::AntiAliasing>(state.range(0)), state.range(1) != 0, 20.0);
}
BENCHMARK(BM_Level1DrawnFrame)
    ->Args({int(engine::AntiAliasing::Off), 1})
    ->Args({int(engine::AntiAliasing::Fxaa), 1})
    ->Args({int(engine::AntiAliasing::Msaa2), 1})
    ->Args({int(engine::AntiAliasing::Msaa4), 1})
    ->Args({int(engine::AntiAliasing::Fxaa), 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The largest level (the longest route, the most line-side objects) for 20 s, as the frame-rate target is measured.
void BM_Level17DrawnFrame(benchmark::State& state) {
    DriveDrawn(state, "Level17", static_cast<engine::AntiAliasing>(state.range(0)), state.range(1) != 0, 20.0);
}
BENCHMARK(BM_Level17DrawnFrame)
    ->Args({int(engine::AntiAliasing::Off), 1})
    ->Args({int(engine::AntiAliasing::Fxaa), 1})
    ->Args({int(engine::AntiAliasing::Fxaa), 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Level17 with FXAA for 20 s at a render scale (percent; 0 the renderer's default) and a shadow quality (-1 the
// renderer's default, 0 off, 1 low, 2 high): the quality settings' cost on a small machine.
void BM_Level17Quality(benchmark::State& state) {
    float scale = state.range(0) == 0 ? engine::kRenderScaleAuto : float(state.range(0)) / 100.0f;
    DriveDrawn(state, "Level17", engine::AntiAliasing::Fxaa, true, 20.0, scale,
               static_cast<engine::ShadowQuality>(state.range(1)));
}
BENCHMARK(BM_Level17Quality)
    ->Args({0, -1})
    ->Args({100, 2})
    ->Args({100, 0})
    ->Args({75, 2})
    ->Args({75, 1})
    ->Args({75, 0})
    ->Args({50, 2})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Args({40, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Level17 at the software-GL default (FXAA, the renderer's own scale and shadows) for 20 s, paced as the game presents
// its frames: the frame-rate target's figure. BM_Level17Quality/0/-1 is the same run with a glFinish every frame.
void BM_Level17Presented(benchmark::State& state) {
    DriveDrawn(state, "Level17", engine::AntiAliasing::Fxaa, true, 20.0, engine::kRenderScaleAuto,
               engine::ShadowQuality::Auto, Pacing::Presented);
}
BENCHMARK(BM_Level17Presented)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Any level drawn with the software-GL default (FXAA, shadows): for the levels' own looks (lamps and headlights after
// dark, weather, bridges and tunnels) against the same route in another assets folder (KORVANE_ASSETS).
void BM_LevelDrawnFrame(benchmark::State& state) {
    DriveDrawn(state, "Level" + std::to_string(state.range(0)), engine::AntiAliasing::Fxaa, true, 15.0);
}
BENCHMARK(BM_LevelDrawnFrame)->Arg(17)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Opening Level1 headless (no renderer): reading the file, building the track and terrain meshes,
// Awake and the first frame, then closing it again.
void BM_Level1Load(benchmark::State& state) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    RegisterAllTypes();
    engine::Engine eng;
    engine::SceneManager scenes{eng};
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateNull({}, eng);
    for (auto _ : state) {
        if (!scenes.LoadSceneNow("Level1")) return state.SkipWithError("Level1 did not load");
        eng.Tick(1.0f / 60.0f);
        state.PauseTiming();
        scenes.LoadSceneNow("Sample");
        eng.Tick(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Level1Load)->Unit(benchmark::kMillisecond);

}  // namespace
