// Cost of one physics step per cart: N carts, each on its own straight piece, driven at a steady
// speed by the piece. Whole step (every cart's tracking and push, then the solver), the carts' part
// alone, and the solver's part alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/physics/physics.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/train_driver.h"

namespace {

using engine::Vec3;
using Korvane::Track::ActDirection;
using Korvane::Track::MakeRef;
using Korvane::Track::SimpleTransform;
using Korvane::Track::SteadyThrottle;
using Korvane::Track::Track;
using Korvane::Track::TrackCart;

constexpr float kDt = 0.02f;

struct Yard {
    engine::Engine eng;
    engine::PhysicsSystem physics{eng};
    std::vector<TrackCart*> carts;

    explicit Yard(int n) {
        engine::RegisterCoreTypes();
        engine::RegisterPhysicsTypes();
        Korvane::Track::RegisterTrackTypes();
        auto* trainObj = engine::GameObject::Create("Train");
        trainObj->SetActive(false);
        auto* train = trainObj->AddComponent<SteadyThrottle>();
        for (int i = 0; i < n; ++i) {
            // Parallel lines 3 units apart, long enough that no cart reaches an end.
            const Vec3 origin(3.0f * static_cast<float>(i), 0.0f, 0.0f);
            engine::GameObject* tg = engine::GameObject::Create("Line");
            tg->SetActive(false);
            tg->transform().SetPosition(origin);
            auto* t = tg->AddComponent<Track>();
            t->TrackIndex = -1;
            t->endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 1.0e6f), engine::math::Identity()));
            tg->SetActive(true);
            t->acceleration->targetSpeed = 10.0f;
            t->acceleration->direction = ActDirection::Forward;

            engine::GameObject* cg = engine::GameObject::Create("Cart");
            cg->SetActive(false);
            cg->transform().SetParent(&trainObj->transform());
            cg->transform().SetPosition(origin + Vec3(0, 0, 5));
            auto* rb = cg->AddComponent<engine::Rigidbody>();
            rb->mass = 20.0f;
            rb->drag = 0.3f;
            auto* box = cg->AddComponent<engine::BoxCollider>();
            box->center = Vec3(0, 0.55f, 0);
            box->size = Vec3(0.62f, 0.7f, 2.2f);
            auto* cart = cg->AddComponent<TrackCart>();
            cart->_currentTrack = engine::Handle<Track>(t);
            cg->SetActive(true);
            carts.push_back(cart);
        }
        trainObj->SetActive(true);
        train->Accel = 1.0f;
        // Up to speed, guides made, nothing sleeping.
        for (int i = 0; i < 100; ++i) eng.Tick(kDt);
    }
};

void PerCart(benchmark::State& state, int n) {
    state.counters["per_cart"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One frame of exactly one fixed step: every cart's FixedUpdate, then the physics step.
void BM_CartStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Yard yard(n);
    for (auto _ : state) yard.eng.Tick(kDt);
    PerCart(state, n);
}

// The carts' own share: tracking (nearest-point search, tangent, guide re-base) and the push.
void BM_CartTrackingAndPush(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Yard yard(n);
    for (auto _ : state) {
        for (TrackCart* c : yard.carts) c->FixedUpdate();
        state.PauseTiming();
        yard.physics.Step(kDt);
        state.ResumeTiming();
    }
    PerCart(state, n);
}

// The solver's share: the physics step with its joints, bodies and contacts.
void BM_CartSolver(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Yard yard(n);
    for (auto _ : state) {
        state.PauseTiming();
        for (TrackCart* c : yard.carts) c->FixedUpdate();
        state.ResumeTiming();
        yard.physics.Step(kDt);
    }
    PerCart(state, n);
}

BENCHMARK(BM_CartStep)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CartTrackingAndPush)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CartSolver)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// How the step grows with the number of carts: the whole step (as BM_CartStep) timed in this thread's
// CPU time at 10, 100 and 1,000 carts, and the exponent k of a least-squares fit of time = a * n^k
// through the three (1 is linear). Counters: microseconds per cart at each size, and k.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_CartStepGrowth(benchmark::State& state) {
    const int sizes[] = {10, 100, 1000};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto _ : state) {
        sx = sy = sxx = sxy = 0;
        for (int n : sizes) {
            Yard yard(n);
            // About the same number of cart steps at every size.
            const int steps = 200000 / n;
            const double t0 = ThreadCpuSeconds();
            for (int i = 0; i < steps; ++i) yard.eng.Tick(kDt);
            const double perStep = (ThreadCpuSeconds() - t0) / steps;
            state.counters["us_per_cart_" + std::to_string(n)] = perStep / n * 1e6;
            const double x = std::log(static_cast<double>(n)), y = std::log(perStep);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
    }
    const double m = 3.0;
    state.counters["exponent"] = (m * sxy - sx * sy) / (m * sxx - sx * sx);
}
BENCHMARK(BM_CartStepGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
