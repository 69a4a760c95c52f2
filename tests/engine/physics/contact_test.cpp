// Triggers, collisions, who hears about them and in which order, ignoring pairs and layers,
// mesh colliders and raycasts.
#include <climits>
#include <cmath>
#include <functional>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

// Colliders are placed so that the step of an overlap, or whether it happens at all, can be worked
// out by hand; after stepping, the tests compare what was heard. Watch attaches a ContactLog that
// counts the callbacks of one object and can run a hook inside them, while ctx.events() keeps the
// calls of the watched objects in one ordered list. Parameterised cases change a collider, pair or
// layer between steps and expect the contact to follow. Raycasts are asked directly, without a
// step first. The helper here builds the bodiless trigger several tests share.
GameObject& TriggerBox(PhysicsTest& t, TestContext& ctx, const std::string& name, const Vec3& pos, const Vec3& size) {
    (void)t;
    GameObject& g = ctx.Make(name);
    g.transform().SetPosition(pos);
    auto* b = g.AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = true;
    return g;
}

// A ball (radius 0.5, no gravity) crossing a 2-unit trigger box at 0.1 units per step.
TEST_F(PhysicsTest, TriggerEnterStayExitCountsForABodyPassingThrough) {
    auto& gate = TriggerBox(*this, ctx, "Gate", Vec3(0), Vec3(2));
    // The extra 0.05 keeps the ball half a step away from the 1.5 boundary, so rounding cannot
    // shift the count: after 16 steps it is at -1.45, after 45 at 1.45.
    auto& ball = Ball("Ball", Vec3(-3.05f, 0, 0), 0.5f, 1.0f);
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->useGravity = false;
    // 0.1 units per 0.02 s step is a speed of 5.
    rb->SetVelocity(Vec3(0.1f / TestContext::kDt, 0, 0));
    auto& gateLog = Watch(gate);
    auto& ballLog = Watch(ball);
    Steps(70);
    // Overlapping while the centre is within 1.5 of the box centre: x = -1.45 ... 1.45, 30 steps.
    for (ContactLog* l : {&gateLog, &ballLog}) {
        EXPECT_EQ(l->triggerEnter, 1);
        // Of the 30 overlapping steps the first reports Enter and the other 29 report Stay.
        EXPECT_EQ(l->triggerStay, 29);
        EXPECT_EQ(l->triggerExit, 1);
        EXPECT_EQ(l->collisionEnter, 0);
    }
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-5f);  // triggers do not push
    auto ev = ctx.events().events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front(), "Gate.TriggerEnter(Ball)");
    EXPECT_EQ(ev.back(), "Ball.TriggerExit(Gate)");
}

// A box turned 45 degrees: its bounding box reaches the corner column at (1, y, 1), the box does not.
TEST_F(PhysicsTest, TriggersUseTheExactShapeNotTheBounds) {
    auto& gate = TriggerBox(*this, ctx, "Gate", Vec3(0), Vec3(2));
    // The turned box reaches 1.414 along X and Z, so its bounds cover (1, 1). Its faces now look
    // along the diagonals at distance 1, and (1, 1) lies 1.414 out: the gap of 0.414 is more than
    // the radius 0.2. The inner ball at 0.707 is within the box.
    gate.transform().SetRotation(math::FromEuler(0, 45, 0));
    auto& outside = Ball("Outside", Vec3(1.0f, 3, 1.0f), 0.2f, 1.0f);
    auto& inside = Ball("Inside", Vec3(0.5f, 3, 0.5f), 0.2f, 1.0f);
    auto& outLog = Watch(outside);
    auto& inLog = Watch(inside);
    Steps(60);
    // Shows that the ball really fell past the whole height of the gate; otherwise a count of zero
    // would prove nothing.
    EXPECT_LT(outside.transform().position().y, -3.0f);
    EXPECT_EQ(outLog.triggerEnter, 0);
    EXPECT_EQ(inLog.triggerEnter, 1);
    EXPECT_EQ(inLog.triggerExit, 1);
}

// Static triggers and colliders sleep between moves: a zone moved onto a resting (sleeping) box still
// reports it on the next step and every step after while it stays, and its exit when moved off; a
// platform moved under a falling ball catches it.
TEST_F(PhysicsTest, RestingBodiesMeetStaticsWhereverTheyAreMoved) {
    Ground();
    auto& box = Box("Box", Vec3(0, 0.5f, 0), Vec3(1), 1.0f);
    auto* rb = box.GetComponent<Rigidbody>();
    auto& zone = TriggerBox(*this, ctx, "Zone", Vec3(10, 0.5f, 0), Vec3(2));
    auto& boxLog = Watch(box);
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_EQ(boxLog.triggerEnter, 0);

    zone.transform().SetPosition(Vec3(0, 0.5f, 0));
    Steps(1);
    EXPECT_EQ(boxLog.triggerEnter, 1);
    Steps(10);
    EXPECT_EQ(boxLog.triggerStay, 10);
    EXPECT_EQ(boxLog.triggerExit, 0);
    EXPECT_TRUE(rb->IsSleeping());  // a trigger does not wake what it finds

    zone.transform().SetPosition(Vec3(0, 0.5f, 1.55f));  // bounds still overlap, shapes do not
    Steps(1);
    EXPECT_EQ(boxLog.triggerExit, 1);

    auto& platform = Box("Platform", Vec3(40, 0, 0), Vec3(4, 1, 4), 0.0f);
    auto& ball = Ball("Ball", Vec3(20, 5, 0), 0.5f, 1.0f);
    Steps(1);
    platform.transform().SetPosition(Vec3(20, 0, 0));
    Steps(100);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);
}

// A body whose only collider is a trigger (no solid shape of its own) still carries it: moved by code
// across a resting ball, it reports the ball in and out once each.
TEST_F(PhysicsTest, ABodyWithOnlyATriggerCarriesItAcrossRestingBodies) {
    Ground();
    auto& ball = Ball("Ball", Vec3(0, 0.5f, 0), 0.5f, 1.0f);
    auto& sweeper = At("Sweeper", Vec3(-5, 0.5f, 0));
    auto* body = sweeper.AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto& sensor = ctx.Make("Sensor", &sweeper);
    auto* box = sensor.AddComponent<BoxCollider>();
    box->size = Vec3(1);
    box->isTrigger = true;
    auto& ballLog = Watch(ball);
    Steps(200);
    ASSERT_TRUE(ball.GetComponent<Rigidbody>()->IsSleeping());
    for (int i = 1; i <= 100; ++i) {
        body->MovePosition(Vec3(-5.0f + 0.1f * static_cast<float>(i), 0.5f, 0));
        Steps(1);
    }
    EXPECT_EQ(ballLog.triggerEnter, 1);
    EXPECT_EQ(ballLog.triggerExit, 1);
    EXPECT_GT(ballLog.triggerStay, 5);
}

TEST_F(PhysicsTest, ContactsReachColliderObjectThenBodyObjectOnBothSidesInOrder) {
    auto& gate = TriggerBox(*this, ctx, "Gate", Vec3(0), Vec3(2));
    auto& car = At("Car", Vec3(-3.05f, 0, 0));
    auto* rb = car.AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto& bumper = At("Bumper", Vec3(-3.05f, 0, 0), &car);
    bumper.AddComponent<SphereCollider>()->radius = 0.5f;
    Watch(gate);
    Watch(bumper);
    Watch(car);
    rb->SetVelocity(Vec3(5, 0, 0));
    Steps(17);  // the first overlap is at the start of step 17
    EXPECT_EQ(ctx.events().Take(), (std::vector<std::string>{"Gate.TriggerEnter(Bumper)", "Bumper.TriggerEnter(Gate)",
                                                             "Car.TriggerEnter(Gate)"}));
    Steps(1);
    EXPECT_EQ(ctx.events().Take(), (std::vector<std::string>{"Gate.TriggerStay(Bumper)", "Bumper.TriggerStay(Gate)",
                                                             "Car.TriggerStay(Gate)"}));
}

// An overlap can end without the shapes moving apart; the flags say which side must still be told.
struct RemovalCase {
    const char* name;
    // What happens to the ball resting inside the trigger.
    std::function<void(GameObject& ball, GameObject& gate)> act;
    bool gateHearsExit;
    bool ballHearsExit;
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class ColliderRemoval : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ColliderRemoval, EndsTheOverlapWithAnExitAndNoDanglingReference) {
    auto& gate = TriggerBox(*this, ctx, "Gate", Vec3(0), Vec3(4));
    auto& ball = Ball("Ball", Vec3(0), 0.5f, 1.0f);
    ball.GetComponent<Rigidbody>()->useGravity = false;
    auto& gateLog = Watch(gate);
    auto& ballLog = Watch(ball);
    std::string exitName;
    // Reads the other object's name during the callback, which also covers the cases where the
    // ball is being destroyed.
    gateLog.hook = [&](ContactLog&, const std::string& call, Collider* other) {
        if (call == "TriggerExit") exitName = other->gameObject().name();  // must still be readable
    };
    Steps(3);
    // Without an overlap to begin with, the exit checks below would mean nothing.
    ASSERT_EQ(gateLog.triggerEnter, 1);
    // ballLog refers to a component on the ball, so it may be read only while this handle says the
    // ball still exists.
    Handle<GameObject> ballAlive(&ball);
    GetParam().act(ball, gate);
    // More than one step, so that a wrong second Enter after the Exit would show up too.
    Steps(3);
    EXPECT_EQ(gateLog.triggerExit, GetParam().gateHearsExit ? 1 : 0);
    if (GetParam().gateHearsExit) {
        EXPECT_EQ(exitName, "Ball");
    }
    if (ballAlive) {
        EXPECT_EQ(ballLog.triggerExit, GetParam().ballHearsExit ? 1 : 0);
    }
    EXPECT_EQ(gateLog.triggerEnter, 1);  // no re-entry
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColliderRemoval,
    ::testing::Values(
        RemovalCase{"DestroyBall", [](GameObject& b, GameObject&) { GameObject::Destroy(&b); }, true, false},
        RemovalCase{"DeactivateBall", [](GameObject& b, GameObject&) { b.SetActive(false); }, true, false},
        RemovalCase{"DisableBallCollider",
                    [](GameObject& b, GameObject&) { b.GetComponent<Collider>()->SetEnabled(false); }, true, true},
        RemovalCase{"DisableGateCollider",
                    [](GameObject&, GameObject& g) { g.GetComponent<Collider>()->SetEnabled(false); }, true, true},
        RemovalCase{"DestroyBallImmediately", [](GameObject& b, GameObject&) { b.engine().DestroyImmediate(&b); }, true,
                    false}));

TEST_F(PhysicsTest, CollisionEnterTellsBothSidesWithContactPoints) {
    Ground();
    auto& ball = Ball("Ball", Vec3(0, 2, 0), 0.5f, 1.0f);
    auto& groundLog = Watch(*GameObject::Find("Ground"));
    auto& ballLog = Watch(ball);
    Steps(60);
    ASSERT_EQ(ballLog.collisionEnter, 1);
    ASSERT_EQ(groundLog.collisionEnter, 1);
    const Collision& b = ballLog.collisions[0];
    EXPECT_EQ(b.gameObject->name(), "Ground");
    EXPECT_EQ(b.rigidbody, nullptr);
    ASSERT_GE(b.contactCount(), 1);
    EXPECT_NEAR(b.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_NEAR(b.GetContact(0).normal.y, 1.0f, 1e-3f);  // from the ground towards the ball
    EXPECT_GT(b.relativeVelocity.y, 3.0f);               // the ground came at the ball at ~4.4 / s
    const Collision& g = groundLog.collisions[0];
    EXPECT_EQ(g.gameObject, &ball);
    EXPECT_EQ(g.rigidbody, ball.GetComponent<Rigidbody>());
    EXPECT_NEAR(g.GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(g.relativeVelocity.y, -b.relativeVelocity.y, 1e-5f);
    // A ball resting in contact does not enter again; lifting it off ends the contact.
    ball.GetComponent<Rigidbody>()->SetPosition(Vec3(0, 10, 0));
    Steps(2);
    EXPECT_EQ(ballLog.collisionEnter, 1);
    EXPECT_EQ(ballLog.collisionExit, 1);
    EXPECT_EQ(groundLog.collisionExit, 1);
}

struct IgnoreCase {
    const char* name;
    std::function<void(PhysicsTest&, Collider* ball, Collider* ground, int step)> each;  // before each step
    bool restsOnGround;
};
void PrintTo(const IgnoreCase& c, std::ostream* os) { *os << c.name; }

class IgnoreSwitch : public PhysicsTest, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoreSwitch, PairPassesThroughOnlyWhileIgnored) {
    auto& ground = Ground();
    auto& ball = Ball("Ball", Vec3(0, 1, 0), 0.5f, 1.0f);
    auto& other = Ball("Other", Vec3(3, 1, 0), 0.5f, 1.0f);  // never ignored
    Collider* bc = ball.GetComponent<Collider>();
    Collider* gc = ground.GetComponent<Collider>();
    for (int i = 0; i < 100; ++i) {
        // Runs before the step, so a change at i = 60 comes after 60 finished steps.
        GetParam().each(*this, bc, gc, i);
        Steps(1);
    }
    float y = ball.transform().position().y;
    if (GetParam().restsOnGround) {
        EXPECT_NEAR(y, 0.5f, 0.05f);
    } else {
        // Low enough to rule out resting, yet within reach of the cases that let go at step 60: 40
        // steps of free fall from 0.5 end near -2.7.
        EXPECT_LT(y, -2.0f);
    }
    // The second ball shows that the switch affects only the pair or layers named and not the
    // ground as a whole.
    EXPECT_NEAR(other.transform().position().y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoreSwitch,
                         ::testing::Values(IgnoreCase{"Never", [](PhysicsTest&, Collider*, Collider*, int) {}, true},
                                           IgnoreCase{"PairIgnored",
                                                      [](PhysicsTest&, Collider* b, Collider* g, int i) {
                                                          if (i == 0) Physics::IgnoreCollision(b, g);
                                                          EXPECT_TRUE(Physics::GetIgnoreCollision(g, b));
                                                      },
                                                      false},
                                           IgnoreCase{"PairIgnoredThenResumedBeforeContact",
                                                      [](PhysicsTest&, Collider* b, Collider* g, int i) {
                                                          if (i == 0) Physics::IgnoreCollision(b, g, true);
                                                          if (i == 3) Physics::IgnoreCollision(b, g, false);
                                                          if (i >= 3) {
                                                              EXPECT_FALSE(Physics::GetIgnoreCollision(b, g));
                                                          }
                                                      },
                                                      true},
                                           IgnoreCase{"IgnoredWhileResting",
                                                      [](PhysicsTest&, Collider* b, Collider* g, int i) {
                                                          if (i == 60) Physics::IgnoreCollision(b, g);
                                                      },
                                                      false},
                                           IgnoreCase{"LayersIgnored",
                                                      [](PhysicsTest&, Collider* b, Collider* g, int i) {
                                                          if (i != 0) return;
                                                          b->gameObject().SetLayer(8);
                                                          g->gameObject().SetLayer(9);
                                                          Physics::IgnoreLayerCollision(9, 8);
                                                          EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
                                                      },
                                                      false},
                                           IgnoreCase{"LayerChangedIntoAnIgnoredLayerWhileResting",
                                                      [](PhysicsTest&, Collider* b, Collider*, int i) {
                                                          if (i == 0) Physics::IgnoreLayerCollision(0, 12);
                                                          if (i == 60) b->gameObject().SetLayer(12);
                                                      },
                                                      false},
                                           IgnoreCase{"LayersIgnoredThenAllowedAgain",
                                                      [](PhysicsTest&, Collider* b, Collider*, int i) {
                                                          if (i == 0) {
                                                              b->gameObject().SetLayer(8);
                                                              Physics::IgnoreLayerCollision(8, 0);
                                                          }
                                                          if (i == 2) Physics::IgnoreLayerCollision(8, 0, false);
                                                      },
                                                      true}));

TEST_F(PhysicsTest, MeshColliderGivesExactContactAndFollowsMeshChanges) {
    auto& floor = At("Floor", Vec3(0));
    auto mesh = Mesh::CreatePlane(10, 10, 2);
    floor.AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    // No mesh is assigned to the collider itself; it uses the one from the MeshFilter added before
    // it.
    floor.AddComponent<MeshCollider>();
    auto& ball = Ball("Ball", Vec3(1, 2, 1), 0.5f, 1.0f);
    auto& log = Watch(ball);
    Steps(80);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
    ASSERT_EQ(log.collisionEnter, 1);
    EXPECT_EQ(log.collisions[0].gameObject, &floor);
    // The sign is left open, so only the direction of the plane's normal is checked and not which
    // side it faces.
    EXPECT_NEAR(std::fabs(log.collisions[0].GetContact(0).normal.y), 1.0f, 1e-3f);
    // Lift the mesh by 2: the collider is rebuilt and the ball is carried up.
    for (Vec3& v : mesh->vertices) v.y += 2.0f;
    // The vertices were edited in place, so the mesh has to be told that its content is new.
    mesh->MarkChanged();
    // Starts the ball above the raised surface at 2, so it lands on top and rests at 2 + 0.5.
    ball.GetComponent<Rigidbody>()->SetPosition(Vec3(1, 3, 1));
    Steps(80);
    EXPECT_NEAR(ball.transform().position().y, 2.5f, 0.03f);
    // An emptied mesh leaves no shape: the ball drops through.
    mesh->Clear();
    mesh->MarkChanged();
    Steps(60);
    EXPECT_LT(ball.transform().position().y, 0.0f);
}

TEST_F(PhysicsTest, MeshColliderWithoutAMeshHasNoShape) {
    auto& floor = At("Floor", Vec3(0));
    auto* mc = floor.AddComponent<MeshCollider>();
    auto& ball = Ball("Ball", Vec3(0, 1, 0), 0.5f, 1.0f);
    Steps(30);
    EXPECT_LT(ball.transform().position().y, 0.0f);
    EXPECT_EQ(mc->sharedMesh(), nullptr);
    // A broken mesh (index out of range) is refused with a warning, not a crash.
    auto bad = std::make_shared<Mesh>();
    bad->name = "broken";
    bad->vertices = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
    bad->indices = {0, 1, 7};
    mc->SetSharedMesh(bad);
    Steps(1);
    int warnings = 0;
    for (const LogLine& l : ctx.log().lines())
        if (l.level == LogLevel::Warning &&
            l.text.rfind("MeshCollider on Floor: mesh \"broken\" has no usable shape: ", 0) == 0)
            ++warnings;
    EXPECT_EQ(warnings, 1);
    Steps(5);  // said once per mesh version, not every step
    EXPECT_EQ(ctx.log().lines().size(), 1u);

    // A mesh that gave its data up after drawing cannot be collided with, and says so.
    auto released = Mesh::CreatePlane(10, 10, 2);
    released->name = "ground";
    released->keepData = false;
    ASSERT_TRUE(released->ReleaseData());
    mc->SetSharedMesh(released);
    ball.GetComponent<Rigidbody>()->SetPosition(Vec3(0, 1, 0));
    Steps(30);
    EXPECT_LT(ball.transform().position().y, 0.0f);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning,
                                   "MeshCollider on Floor: mesh \"ground\" has no usable shape: its data was released "
                                   "after upload (keepData is off)"));
}

// A mesh collider placed as its mesh is (no offset, turn or scale) reads the mesh's own arrays
// instead of a copy: whatever happens to the arrays afterwards, the shape never reads where they
// were and answers for what they hold now. Bullet is not built with AddressSanitizer, so a read of
// the freed arrays would go unseen there: it shows here as the floor where it was before.
struct MeshArraysCase {
    const char* name;
    std::function<void(std::shared_ptr<Mesh>&, MeshFilter&)> change;
    float floorY;  // where a ray straight down meets the floor afterwards; NaN: it meets nothing
};
void PrintTo(const MeshArraysCase& c, std::ostream* os) { *os << c.name; }

class MeshArrays : public PhysicsTest, public ::testing::WithParamInterface<MeshArraysCase> {};

TEST_P(MeshArrays, ShapeFollowsTheArraysItReads) {
    auto& floor = At("Floor", Vec3(0));
    auto mesh = Mesh::CreatePlane(10, 10, 2);
    mesh->name = "ground";
    auto* filter = floor.AddComponent<MeshFilter>();
    filter->SetSharedMesh(mesh);
    floor.AddComponent<MeshCollider>();
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(1, 5, 1), Vec3(0, -1, 0), hit));
    ASSERT_NEAR(hit.point.y, 0.0f, 1e-4f);

    GetParam().change(mesh, *filter);
    for (int step = 0; step < 2; ++step) {  // a query before the next step, and one after it
        bool met = Physics::Raycast(Vec3(1, 5, 1), Vec3(0, -1, 0), hit);
        if (std::isnan(GetParam().floorY)) {
            EXPECT_FALSE(met) << "step " << step;
        } else {
            ASSERT_TRUE(met) << "step " << step;
            EXPECT_NEAR(hit.point.y, GetParam().floorY, 1e-4f) << "step " << step;
        }
        Steps(1);
    }
}

std::vector<Vec3> Lifted(const Mesh& m, float by) {
    std::vector<Vec3> v = m.vertices;
    for (Vec3& p : v) p.y += by;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshArrays,
    ::testing::Values(
        MeshArraysCase{"VerticesReplacedAndMarked",
                       [](std::shared_ptr<Mesh>& m, MeshFilter&) {
                           m->vertices = Lifted(*m, 2.0f);
                           m->MarkChanged();
                       },
                       2.0f},
        MeshArraysCase{"VerticesReplacedWithoutMarking",
                       [](std::shared_ptr<Mesh>& m, MeshFilter&) { m->vertices = Lifted(*m, 2.0f); }, 2.0f},
        MeshArraysCase{"IndicesReplacedWithoutMarking",
                       [](std::shared_ptr<Mesh>& m, MeshFilter&) {
                           std::vector<std::uint32_t> reversed(m->indices.rbegin(), m->indices.rend());
                           m->indices = std::move(reversed);
                       },
                       0.0f},
        MeshArraysCase{"VerticesMovedToANewBuffer",
                       [](std::shared_ptr<Mesh>& m, MeshFilter&) {
                           std::vector<Vec3> same = m->vertices;
                           m->vertices.swap(same);  // the old buffer is freed here
                       },
                       0.0f},
        MeshArraysCase{"MeshSwappedAndTheOldOneDropped",
                       [](std::shared_ptr<Mesh>& m, MeshFilter& f) {
                           auto other = Mesh::CreatePlane(10, 10, 2);
                           other->vertices = Lifted(*other, 3.0f);
                           f.SetSharedMesh(other);
                           m.reset();  // the test's hold; the filter let go of it too
                       },
                       3.0f},
        MeshArraysCase{"KeepDataTurnedOffAndReleased",
                       [](std::shared_ptr<Mesh>& m, MeshFilter&) {
                           m->keepData = false;
                           ASSERT_TRUE(m->ReleaseData());
                       },
                       std::nanf("")},
        MeshArraysCase{"Cleared", [](std::shared_ptr<Mesh>& m, MeshFilter&) { m->Clear(); }, std::nanf("")}));

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    // Mass 0 gives a collider without a Rigidbody, as the null hit.rigidbody further down shows.
    auto& near = Box("Near", Vec3(0, 0, 5), Vec3(1), 0.0f);
    auto& far = Box("Far", Vec3(0, 0, 10), Vec3(1), 1.0f);
    far.GetComponent<Rigidbody>()->useGravity = false;
    auto& gate = TriggerBox(*this, ctx, "Gate", Vec3(0, 0, 2), Vec3(1));
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must come back in world units, 2 - 0.5 =
    // 1.5, and not in multiples of the direction.
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 2), hit));
    EXPECT_EQ(hit.collider, gate.GetComponent<Collider>());  // triggers are hit by default
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.transform(), &near.transform());
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    // With layer 3 masked out the ray passes through the near box and hits the far one at 9.5,
    // which is why the limit of 9 below finds nothing.
    near.SetLayer(3);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, ~(1 << 3)));
    EXPECT_EQ(hit.rigidbody, far.GetComponent<Rigidbody>());
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), 9.0f, ~(1 << 3)));
    // A zero direction is answered with no hit.
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0), 100.0f));
    // No mask is given, so the near box counts again; the gate does not, because triggers are
    // still switched off for queries.
    EXPECT_EQ(Physics::RaycastAll(Vec3(0), Vec3(0, 0, 1)).size(), 2u);
    // Objects moved by code since the last step are seen where they are now.
    far.transform().SetPosition(Vec3(0, 0, 20));
    // No step has run since the move, so the query itself has to pick up the new position: 20 -
    // 0.5 = 19.5.
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100.0f, ~(1 << 3)));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-4f);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// A capsule's axis out of range (as a scene file may write it) lies along the nearest valid one.
TEST_F(PhysicsTest, ACapsuleAxisOutOfRangeIsClampedBeforeItBecomesAFloat) {
    struct Case {
        int direction;
        Vec3 along;  // the capsule's long axis once clamped
    };
    for (const Case& c : {Case{INT_MAX, Vec3(0, 0, 1)}, Case{INT_MIN, Vec3(1, 0, 0)}, Case{-1, Vec3(1, 0, 0)}}) {
        GameObject& g = At("Capsule" + std::to_string(c.direction), Vec3(0, 0, 0));
        auto* k = g.AddComponent<CapsuleCollider>();
        k->radius = 0.5f;
        k->height = 10.0f;
        k->direction = c.direction;
        Steps(1);
        // Along its axis the capsule reaches 5 from its centre; across it, only its radius.
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.along * 20.0f, -c.along, hit)) << c.direction;
        EXPECT_NEAR(hit.distance, 15.0f, 1e-3f) << c.direction;
        GameObject::Destroy(&g);
        Steps(1);
    }
}

}  // namespace
}  // namespace engine::test
