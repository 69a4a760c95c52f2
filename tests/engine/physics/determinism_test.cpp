// A busy scene run twice from scratch gives bit-identical poses.
#include <cstring>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

// Builds one scene in a fresh context and physics system, steps it, and collects position and
// rotation per dynamic body; the test does this twice and compares the bytes. Every starting value
// is a constant or computed from loop indices, so the two runs get the same input. Poses come back
// in creation order, which is what lets the test pair them by index.
struct Pose {
    Vec3 p;
    Quat q;
};

// Falling boxes and balls on a ground and a mesh ramp, a chain of six-axis joints, a weld that breaks,
// a trigger and ignored pairs; returns every body's pose after 150 steps.
std::vector<Pose> RunScene() {
    TestContext ctx;
    RegisterMeshTypes();
    RegisterPhysicsTypes();
    PhysicsSystem physics(ctx.engine());
    std::vector<GameObject*> bodies;
    // The tilt is derived from the position, so bodies start at varied angles without random
    // numbers: x = -4, z = 0 gives Euler angles (-28, 0, 0).
    auto body = [&](const std::string& name, const Vec3& pos, bool ball) {
        GameObject& g = ctx.Make(name);
        g.transform().SetPositionAndRotation(pos, math::FromEuler(pos.x * 7, pos.z * 11, 0));
        if (ball) g.AddComponent<SphereCollider>()->radius = 0.4f;
        else g.AddComponent<BoxCollider>()->size = Vec3(0.8f, 0.6f, 1.0f);
        auto* rb = g.AddComponent<Rigidbody>();
        rb->mass = 1.0f + pos.y * 0.1f;
        rb->drag = 0.1f;
        bodies.push_back(&g);
        return &g;
    };
    GameObject& ground = ctx.Make("Ground");
    ground.transform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    GameObject& ramp = ctx.Make("Ramp");
    ramp.transform().SetPositionAndRotation(Vec3(6, 1, 0), math::FromEuler(0, 0, 20));
    ramp.AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane(6, 6, 3));
    ramp.AddComponent<MeshCollider>();
    GameObject& gate = ctx.Make("Gate");
    gate.transform().SetPosition(Vec3(0, 1, 0));
    auto* gc = gate.AddComponent<BoxCollider>();
    gc->size = Vec3(3);
    gc->isTrigger = true;
    // Bodies are stored column by column, at index i * 4 + k, and odd i + k makes a ball. So
    // bodies[0] is a box at (-4, 1, 0) and bodies[3] a ball.
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            body("B", Vec3(-4.0f + 2.0f * i + 0.1f * k, 1.0f + 1.1f * k, 0.3f * k), (i + k) % 2);
    GameObject* prev = nullptr;
    for (int i = 0; i < 6; ++i) {
        GameObject* link = body("Link", Vec3(-8, 6 - i * 0.9f, 3), false);
        auto* j = link->AddComponent<ConfigurableJoint>();
        j->SetAllMotions(ConfigurableJointMotion::Locked);
        j->angularXMotion = ConfigurableJointMotion::Free;
        // Half the 0.9 spacing between links.
        j->anchor = Vec3(0, 0.45f, 0);
        j->SetConnectedBody(prev ? prev->GetComponent<Rigidbody>() : nullptr);
        prev = link;
    }
    GameObject* welded = body("Welded", Vec3(8, 4, 4), false);
    welded->AddComponent<FixedJoint>()->breakForce = 5.0f;
    // Must stay on bodies[0], because the test's last check expects that body below the ground.
    Physics::IgnoreCollision(bodies[0]->GetComponent<Collider>(), ground.GetComponent<Collider>());
    int events = 0;
    for (GameObject* g : bodies)
        g->AddComponent<ContactLog>()->hook = [&](ContactLog&, const std::string&, Collider*) { ++events; };
    bodies[3]->GetComponent<Rigidbody>()->AddForceAtPosition(Vec3(30, 0, 0), Vec3(0, 3, 0), ForceMode::Impulse);
    ctx.Run(150);
    // Guards against a scene in which nothing touches, where equal poses would prove little.
    EXPECT_GT(events, 10);
    std::vector<Pose> out;
    for (GameObject* g : bodies) out.push_back({g->transform().position(), g->transform().rotation()});
    return out;
}

TEST(PhysicsDeterminism, SameSceneTwiceGivesBitIdenticalPoses) {
    std::vector<Pose> a = RunScene();
    std::vector<Pose> b = RunScene();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&a[i].p, &b[i].p, sizeof(Vec3)), 0) << "body " << i;
        EXPECT_EQ(std::memcmp(&a[i].q, &b[i].q, sizeof(Quat)), 0) << "body " << i;
    }
    // Something actually happened.
    EXPECT_LT(a[0].p.y, -1.0f);  // ignored against the ground: fell through
}

}  // namespace
}  // namespace engine::test
