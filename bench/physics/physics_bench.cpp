// One physics step with N bodies on six-axis joints: plain sliders, and carts on guides that are
// re-based every step the way track carts are (2 bodies and 2 joints per cart, rest pose re-captured).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/core.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

// Times engine ticks over bodies that slide along Z, in two set-ups. A slider has one joint with
// its Z axis free; a cart hangs on a separate guide, whose slide joint holds the cart and whose
// lock joint holds the guide. Rebase runs on each guide in the fixed step, moving it to where its
// cart is heading and reconnecting the lock there. Both benchmarks build a Scene, fill it, warm it
// up and then time one tick per iteration.
class Rebase : public Component {
public:
    ConfigurableJoint* lock = nullptr;
    Rigidbody* cart = nullptr;
    void FixedUpdate() override {
        // Aims at the cart's place one step ahead: at 10 units/s and a 0.02 s step the guide goes
        // 0.2 beyond the cart's present Z.
        Vec3 p = cart->position() + cart->velocity() * Time::fixedDeltaTime();
        p.x = transform().position().x;  // straight rails along Z
        p.y = 0.5f;
        Rigidbody* b = lock->connectedBody();
        // The lock is moved off its present connection before the guide is posed and put back
        // after, so the rest pose is taken at the new place. Carts connects it to null, so it goes
        // to the cart and back each step.
        lock->SetConnectedBody(b ? nullptr : cart);
        transform().SetPositionAndRotation(p, math::Identity());
        lock->SetConnectedBody(b);
        // Carts start with no velocity, so this push is what sets them moving.
        cart->AddForce(Vec3(0, 0, 50));
    }
};

struct Scene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<PhysicsSystem> physics;
    Scene() {
        RegisterPhysicsTypes();
        physics = std::make_unique<PhysicsSystem>(*engine);
        GameObject* ground = engine->CreateObject("Ground");
        // A box 1 thick centred at -0.5 has its top at y = 0; bodies 1 high placed at 0.55 start
        // 0.05 above it.
        ground->transform().SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->size = Vec3(4000, 1, 4000);
    }
    ~Scene() {
        // Physics was built on the engine, so it must go first.
        physics.reset();
        engine.reset();
    }
    // Lays out rows of 50, 3 apart in X and 6 in Z, which leaves gaps between boxes 1 wide and 2
    // long. Index 123 is column 23 of row 2, at x = 69, z = 12.
    static Vec3 Spot(int i) { return Vec3(static_cast<float>(i % 50) * 3.0f, 0.5f, static_cast<float>(i / 50) * 6.0f); }
};

void Sliders(Scene& s, int n) {
    for (int i = 0; i < n; ++i) {
        GameObject* g = s.engine->CreateObject("Slider");
        g->transform().SetPosition(Scene::Spot(i) + Vec3(0, 0.05f, 0));
        g->AddComponent<BoxCollider>()->size = Vec3(1, 1, 2);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = 10;
        rb->drag = 0.3f;
        rb->SetVelocity(Vec3(0, 0, 2));
        auto* j = g->AddComponent<ConfigurableJoint>();
        // Locks everything before the next line frees Z; in the other order this call would lock Z
        // again.
        j->SetAllMotions(ConfigurableJointMotion::Locked);
        j->zMotion = ConfigurableJointMotion::Free;
        j->SetConnectedBody(nullptr);
    }
}

void Carts(Scene& s, int n) {
    for (int i = 0; i < n; ++i) {
        GameObject* cart = s.engine->CreateObject("Cart");
        cart->transform().SetPosition(Scene::Spot(i) + Vec3(0, 0.05f, 0));
        cart->AddComponent<BoxCollider>()->size = Vec3(1, 1, 2);
        auto* crb = cart->AddComponent<Rigidbody>();
        crb->mass = 10;
        crb->drag = 0.3f;
        GameObject* guide = s.engine->CreateObject("TrackCartGuide");
        guide->transform().SetPosition(cart->transform().position());
        guide->AddComponent<Rigidbody>()->drag = 0;
        auto* lock = guide->AddComponent<ConfigurableJoint>();
        lock->SetAllMotions(ConfigurableJointMotion::Locked);
        lock->swapBodies = true;
        lock->SetConnectedBody(nullptr);
        auto* slide = guide->AddComponent<ConfigurableJoint>();
        slide->SetAllMotions(ConfigurableJointMotion::Locked);
        slide->zMotion = ConfigurableJointMotion::Free;
        slide->SetConnectedBody(crb);
        auto* r = guide->AddComponent<Rebase>();
        r->lock = lock;
        r->cart = crb;
    }
}

void BM_StepSliders(benchmark::State& state) {
    Scene s;
    Sliders(s, static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) s.engine->Tick(0.02f);  // warm: bodies built, contacts settled
    for (auto _ : state) s.engine->Tick(0.02f);
    state.counters["bodies"] = static_cast<double>(s.physics->bodyCount());
    state.counters["joints"] = static_cast<double>(s.physics->jointCount());
}
BENCHMARK(BM_StepSliders)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The argument counts carts, not bodies: 500 makes 1000 rigidbodies here, against 500 in
// BM_StepSliders.
void BM_StepRebasedCarts(benchmark::State& state) {
    Scene s;
    Carts(s, static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) s.engine->Tick(0.02f);
    for (auto _ : state) s.engine->Tick(0.02f);
    state.counters["bodies"] = static_cast<double>(s.physics->bodyCount());
    state.counters["joints"] = static_cast<double>(s.physics->jointCount());
}
BENCHMARK(BM_StepRebasedCarts)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
