// Costs of the track system: the per-step curve queries, a mesh rebuild, and the physics step per cart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/physics/physics.h"
#include "game/track/rail_models.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/track_curve.h"
#include "game/track/train_driver.h"

namespace {

using namespace Korvane::Track;
namespace math = engine::math;

TrackCurve BankedTurn() {
    return TrackCurve(
        CurveType::HermiteV2,
        SimpleTransform(Vec3(15, 0, 15), math::AngleAxis(90, Vec3(0, 1, 0)) * math::AngleAxis(-20, Vec3(0, 0, 1))),
        TrackCurve::sqrt2, TrackCurve::sqrt2);
}

void BM_GetFraction(benchmark::State& state) {
    TrackCurve c = BankedTurn();
    std::vector<Vec3> points;
    for (int i = 0; i < 64; ++i) points.push_back(c.GetPointAt(i / 63.0f).position + Vec3(0.1f, 0.2f, -0.1f));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.GetFraction(points[i]));
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_GetFraction);

void BM_GetPointAt(benchmark::State& state) {
    TrackCurve c = BankedTurn();
    float f = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.GetPointAt(f));
        f += 0.0137f;
        if (f > 1.0f) f -= 1.0f;
    }
}
BENCHMARK(BM_GetPointAt);

// A 100-unit curved piece rebuilt from the rail and tie models (tie interval from the argument, in
// hundredths of a unit).
void BM_MeshRebuild100(benchmark::State& state) {
    engine::Engine eng;
    RegisterTrackTypes();
    auto* g = engine::GameObject::Create("piece");
    g->SetActive(false);
    g->AddComponent<engine::MeshFilter>();
    Track* t = g->AddComponent<Track>();
    t->endTransform = MakeRef(SimpleTransform(Vec3(40, 0, 85), math::AngleAxis(60, Vec3(0, 1, 0))));
    t->railMesh = MakeRailModel();
    t->tieMesh = MakeTieModel();
    t->tieInterval = static_cast<float>(state.range(0)) / 100.0f;
    g->SetActive(true);
    TrackMeshGenerator gen;
    gen.SetMeshes(t->railMesh, t->tieMesh);
    engine::Mesh mesh;
    for (auto _ : state) {
        gen.GenerateMesh(mesh, *t);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["length"] = t->Length();
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
}
BENCHMARK(BM_MeshRebuild100)->Arg(200)->Arg(25)->Unit(benchmark::kMicrosecond);

// N carts driven round closed rings of four curved pieces (up to 32 carts a ring, about 4 units
// apart), so they ride curves and roll between pieces for as long as the benchmark runs. One
// engine frame holds exactly one physics step. With the second argument 0 only the physics world
// steps (bodies and joints as they stand): the solver's share of the figure.
void BM_CartStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool tracking = state.range(1) != 0;
    constexpr int kPerRing = 32;
    constexpr float kRadius = 20.0f;
    engine::Engine eng;
    engine::PhysicsSystem physics(eng);
    RegisterTrackTypes();
    auto* train = engine::GameObject::Create("train")->AddComponent<SteadyThrottle>();
    train->Accel = 0.5f;

    std::vector<Track*> ring;
    for (int i = 0; i < n; ++i) {
        const int slot = i % kPerRing;
        if (slot == 0) {
            const int r = i / kPerRing;
            const Vec3 centre(static_cast<float>(r % 10) * 50.0f, 0.0f, static_cast<float>(r / 10) * 50.0f);
            const Vec3 starts[4] = {Vec3(-kRadius, 0, 0), Vec3(0, 0, kRadius), Vec3(kRadius, 0, 0),
                                    Vec3(0, 0, -kRadius)};
            ring.clear();
            for (int k = 0; k < 4; ++k) {
                auto* pg = engine::GameObject::Create("piece");
                pg->SetActive(false);
                pg->transform().SetPositionAndRotation(centre + starts[k], math::AngleAxis(90.0f * k, Vec3(0, 1, 0)));
                Track* t = pg->AddComponent<Track>();
                t->endTransform =
                    MakeRef(SimpleTransform(Vec3(kRadius, 0, kRadius), math::AngleAxis(90, Vec3(0, 1, 0))));
                pg->SetActive(true);
                t->acceleration->targetSpeed = 8.0f;
                ring.push_back(t);
            }
            for (int k = 0; k < 4; ++k) {
                ring[k]->SetNextTrack(ring[(k + 1) % 4]);
                ring[(k + 1) % 4]->SetPrevTrack(ring[k]);
            }
        }
        const float at = static_cast<float>(slot) * 4.0f / kPerRing;
        Track* piece = ring[static_cast<int>(at)];
        SimpleTransform pose = piece->TrackAbsoluteStart() * piece->Curve().GetPointAt(at - std::floor(at));

        auto* cg = engine::GameObject::Create("cart");
        cg->SetActive(false);
        pose.ApplyTo(*cg);
        cg->AddComponent<engine::Rigidbody>()->mass = 10.0f;
        auto* box = cg->AddComponent<engine::BoxCollider>();
        box->size = Vec3(1.0f, 1.0f, 2.0f);
        auto* cart = cg->AddComponent<TrackCart>();
        cart->_currentTrack = engine::Handle<Track>(piece);
        cart->TrainCont = engine::Handle<TrainDriver>(train);
        cg->SetActive(true);
    }
    for (int i = 0; i < 50; ++i) eng.Tick(0.02f);  // guides built, speed picked up
    if (tracking) {
        for (auto _ : state) eng.Tick(0.02f);
    } else {
        for (auto _ : state) physics.Step(0.02f);
    }
    state.counters["us_per_cart"] = benchmark::Counter(
        static_cast<double>(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CartStep)->ArgsProduct({{1, 10, 100, 1000}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace
