// Frame time of the Sandbox scene at 1280x720 offscreen (Mesa llvmpipe on a CI machine), plus the
// cost of many renderers and of a generated mesh re-uploaded every frame. Each frame ends with a
// glFinish so the figure is the drawn frame, not just the queued commands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#ifdef KORVANE_HAVE_UI
#include "engine/ui/ui.h"
#endif

namespace {

using namespace engine;

// Everything one benchmark run needs: the engine, an offscreen renderer and a scene manager built
// on that engine. When no renderer can be made the constructor returns early and leaves renderer
// and scenes null, so each benchmark tests renderer before it touches anything else.
struct Rig {
    Log::Capture quiet;
    Engine engine;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<SceneManager> scenes;

    explicit Rig(int samples) {
        Log::SetStderr(false);
        RegisterRenderTypes();
        RegisterSceneTypes();
#ifdef KORVANE_HAVE_UI
        RegisterUiTypes();
#endif
        RenderOptions o;
        o.offscreen = true;
        o.renderScale = 1.0f;
        o.shadows = ShadowQuality::High;
        // 1 picks FXAA, 2 picks 2x MSAA, 4 or more picks 4x MSAA, and whatever remains (0, 3,
        // negative) turns anti-aliasing off.
        o.antiAliasing = samples == 1   ? AntiAliasing::Fxaa
                         : samples >= 4 ? AntiAliasing::Msaa4
                         : samples == 2 ? AntiAliasing::Msaa2
                                        : AntiAliasing::Off;
        std::string err;
        renderer = Renderer::Create(o, &err, engine);
        if (!renderer) return;
        scenes = std::make_unique<SceneManager>(engine);
    }
    // The resets run before the members are destroyed, so scenes and renderer go while the engine
    // they were built on still exists, and before stderr logging comes back on.
    ~Rig() {
        scenes.reset();
        renderer.reset();
        Log::SetStderr(true);
    }
};

// The step is a fixed 1/60 s, so the simulated time per frame does not depend on how fast the
// machine draws.
void Frame(Rig& rig) {
    rig.engine.Tick(1.0f / 60.0f);
    rig.renderer->Finish();
}

void BM_SandboxFrame(benchmark::State& state) {
    Rig rig(int(state.range(0)));
    if (!rig.renderer) return state.SkipWithError("no OpenGL context");
    if (!rig.scenes->LoadSceneNow("Sandbox")) return state.SkipWithError("Sandbox did not load");
    // Five untimed frames keep the scene's first-frame work out of the figure.
    for (int i = 0; i < 5; ++i) Frame(rig);
    for (auto _ : state) Frame(rig);
    state.counters["draws"] = rig.renderer->lastFrame().drawCalls;
    state.counters["samples"] = rig.renderer->samples();
    // A rate counter divides by the elapsed time, which UseRealTime makes wall time, so this reads
    // as frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SandboxFrame)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A level-sized scene: many small lit objects, half of them behind the camera.
void BM_ManyRenderers(benchmark::State& state) {
    Rig rig(4);
    if (!rig.renderer) return state.SkipWithError("no OpenGL context");
    GameObject* cam = rig.engine.CreateObject("Cam");
    cam->transform().SetPosition(Vec3(0, 5, 0));
    cam->AddComponent<Camera>();
    rig.engine.CreateObject("Sun")->AddComponent<Light>()->transform().SetEulerAngles(Vec3(50, 30, 0));
    auto box = Mesh::CreateBox();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* g = rig.engine.CreateObject("Box");
        // Rows of 40 boxes, 2 units apart, centred on the camera's z. With n = 2000 there are 50
        // rows: box 0 stands at (-40, 0, -50) and box 1999 at (38, 0, 48). The divisions are
        // integer ones on purpose, since i / 40 is the row number.
        g->transform().SetPosition(
            Vec3(float(i % 40) * 2.0f - 40.0f, 0.0f, float(i / 40) * 2.0f - float(n / 80) * 2.0f));
        g->AddComponent<MeshFilter>()->SetSharedMesh(box);
        g->AddComponent<MeshRenderer>();
    }
    for (int i = 0; i < 3; ++i) Frame(rig);
    for (auto _ : state) Frame(rig);
    state.counters["draws"] = rig.renderer->lastFrame().drawCalls;
    state.counters["culled"] = rig.renderer->lastFrame().culled;
}
BENCHMARK(BM_ManyRenderers)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A generated mesh of about 10,000 vertices edited and re-uploaded every frame.
void BM_ChangingMesh(benchmark::State& state) {
    Rig rig(4);
    if (!rig.renderer) return state.SkipWithError("no OpenGL context");
    GameObject* cam = rig.engine.CreateObject("Cam");
    cam->transform().SetPosition(Vec3(0, 5, -10));
    cam->AddComponent<Camera>();
    auto mesh = Mesh::CreatePlane(10, 10, 70);
    GameObject* g = rig.engine.CreateObject("Track");
    g->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    g->AddComponent<MeshRenderer>();
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        // Each height is computed afresh from x and t, not added to the last one, so it stays
        // within 0.1 of zero however long the run. This loop is inside the timed part.
        for (auto& v : mesh->vertices) v.y = 0.1f * std::sin(v.x + t);
        // The vertices were written directly, so the mesh has to be told before the frame is
        // drawn.
        mesh->MarkChanged();
        Frame(rig);
    }
    state.counters["vertices"] = double(mesh->vertices.size());
}
BENCHMARK(BM_ChangingMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
