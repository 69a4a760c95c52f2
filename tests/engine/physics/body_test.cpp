// Rigid bodies: drag, gravity, kinematic bodies, forces, sleeping, frozen rotation, transform sync
// and bodies following their object's activation.
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

// Checks rigid bodies against numbers worked out by hand. The tests place objects with the
// fixture's Ball, Box, At and Ground helpers, set up the Rigidbody, advance the world with Steps,
// and then read velocities and transforms back. Forces and moves asked for between steps show
// their effect in the next one, so the order of requests and Steps calls is part of each test. The
// expected values are built from this step length, 0.02 s, as 50 steps make one second.
constexpr float kDt = TestContext::kDt;

struct DragCase {
    float drag, angularDrag;
    int steps;
};

class DragFormula : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

// Each step multiplies the velocity by 1 / (1 + drag * dt). With drag 5 that is 1 / 1.1, so after
// 25 steps about 0.092 is left and the 3 along x has become about 0.277. Spin follows the same
// rule with angularDrag.
TEST_P(DragFormula, VelocityShrinksByOneOverOnePlusDragDtEachStep) {
    const DragCase& c = GetParam();
    auto& g = Ball("B", Vec3(0, 10, 0), 0.5f, 2.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    // Without gravity, drag is the only thing that changes the velocity.
    rb->useGravity = false;
    rb->drag = c.drag;
    rb->angularDrag = c.angularDrag;
    // The length of (3, 0, -4) is 5, the speed used in the distance sum below.
    rb->SetVelocity(Vec3(3, 0, -4));
    rb->SetAngularVelocity(Vec3(0, 2, 0));
    Steps(c.steps);
    float k = std::pow(1.0f / (1.0f + c.drag * kDt), static_cast<float>(c.steps));
    float ka = std::pow(1.0f / (1.0f + c.angularDrag * kDt), static_cast<float>(c.steps));
    Vec3 v = rb->velocity(), w = rb->angularVelocity();
    EXPECT_NEAR(v.x, 3.0f * k, 1e-4f * 3.0f);
    EXPECT_NEAR(v.z, -4.0f * k, 1e-4f * 4.0f);
    EXPECT_NEAR(w.y, 2.0f * ka, 1e-4f * 2.0f);
    // The body travelled with the damped velocity of every step: sum of 5 * k^i * dt.
    float travelled = 0.0f;
    // The sum starts at i = 1 because a step damps the velocity first and then moves the body with
    // it. Without drag, 10 steps give 10 * 5 * 0.02 = 1 unit.
    for (int i = 1; i <= c.steps; ++i) travelled += 5.0f * std::pow(1.0f / (1.0f + c.drag * kDt), float(i)) * kDt;
    EXPECT_NEAR(glm::length(g.transform().position() - Vec3(0, 10, 0)), travelled, 1e-3f);
}

// Drag 50 makes the divisor 1 + 50 * 0.02 = 2, so the speed halves each step and 1/32 is left
// after five. A linear factor of 1 - drag * dt would already be zero there, which tells the two
// formulas apart.
INSTANTIATE_TEST_SUITE_P(Cases, DragFormula,
                         ::testing::Values(DragCase{0.0f, 0.0f, 10}, DragCase{0.3f, 0.05f, 50},
                                           DragCase{5.0f, 2.0f, 25}, DragCase{50.0f, 0.0f, 5}));

TEST_F(PhysicsTest, GravitySwitchAndKinematicFlag) {
    auto& falling = Ball("Falling", Vec3(0, 10, 0), 0.5f, 1.0f);
    auto& floating = Ball("Floating", Vec3(5, 10, 0), 0.5f, 1.0f);
    auto& kinematic = Ball("Kinematic", Vec3(10, 10, 0), 0.5f, 1.0f);
    floating.GetComponent<Rigidbody>()->useGravity = false;
    kinematic.GetComponent<Rigidbody>()->isKinematic = true;
    Steps(50);  // one second
    // Semi-implicit Euler: y drops by g * dt^2 * n(n+1)/2.
    float expectedDrop = 9.81f * kDt * kDt * 50 * 51 / 2.0f;
    // The drop is 9.81 * 0.0004 * 1275, about 5.003, against 4.905 for the exact parabola, so the
    // tolerance of 0.001 also pins down the integration method.
    EXPECT_NEAR(10.0f - falling.transform().position().y, expectedDrop, 1e-3f);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 10.0f);
    EXPECT_FLOAT_EQ(kinematic.transform().position().y, 10.0f);
    // Switching gravity on later takes effect from the next step.
    floating.GetComponent<Rigidbody>()->useGravity = true;
    Steps(1);
    EXPECT_NEAR(floating.GetComponent<Rigidbody>()->velocity().y, -9.81f * kDt, 1e-5f);
}

// The pusher's front face starts at x = 0.5 and the ball's near side at 0.95, so they meet at
// about the twelfth step. The face ends at 1.5, well past where the ball stood.
TEST_F(PhysicsTest, KinematicMovePositionPushesDynamicBodies) {
    auto& pusher = Box("Pusher", Vec3(0, 0.5f, 0), Vec3(1), 1.0f);
    auto* prb = pusher.GetComponent<Rigidbody>();
    prb->isKinematic = true;
    prb->useGravity = false;
    auto& ball = Ball("Ball", Vec3(1.2f, 0.5f, 0), 0.25f, 1.0f);
    ball.GetComponent<Rigidbody>()->useGravity = false;
    for (int i = 1; i <= 25; ++i) {
        // One target per step, 0.04 further each time; 0.04 / 0.02 s gives the velocity of 2
        // expected below.
        prb->MovePosition(Vec3(0.04f * static_cast<float>(i), 0.5f, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(prb->velocity().x, 2.0f, 1e-3f);            // Bullet derives it from the move
    EXPECT_GT(ball.transform().position().x, 1.2f + 0.1f);  // shoved ahead of the pusher
    EXPECT_GT(ball.GetComponent<Rigidbody>()->velocity().x, 0.5f);
}

struct ForceCase {
    ForceMode mode;
    Vec3 push;
    Vec3 expectedDv;  // for a body of mass 2 after one step
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// Applies one push to a resting body of mass 2 and reads the velocity after one step, then steps
// again without a push to see that nothing more is added.
TEST_P(ForceModes, ChangeVelocityAsTheModeSays) {
    auto& g = Ball("B", Vec3(0), 0.5f, 2.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->useGravity = false;
    // Puts the body into the simulation at rest before the push, so the velocity read later is the
    // change itself.
    Steps(1);
    rb->AddForce(GetParam().push, GetParam().mode);
    Steps(1);
    Vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, GetParam().expectedDv.x, 1e-5f);
    EXPECT_NEAR(v.y, GetParam().expectedDv.y, 1e-5f);
    // Forces last one step only.
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv.x, 1e-5f);
}

// Force is divided by mass and multiplied by dt: 100 / 2 * 0.02 = 1. Acceleration leaves out the
// mass: 10 * 0.02 = 0.2. Impulse leaves out the time: 4 / 2 = 2. VelocityChange leaves out both,
// so 4 stays 4.
INSTANTIATE_TEST_SUITE_P(Cases, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Force, Vec3(100, 0, 0), Vec3(100 / 2.0f * kDt, 0, 0)},
                                           ForceCase{ForceMode::Acceleration, Vec3(10, 0, 0), Vec3(10 * kDt, 0, 0)},
                                           ForceCase{ForceMode::Impulse, Vec3(4, 2, 0), Vec3(2, 1, 0)},
                                           ForceCase{ForceMode::VelocityChange, Vec3(4, 2, 0), Vec3(4, 2, 0)}));

TEST_F(PhysicsTest, ForceAtPointSpinsAndPointVelocityFollows) {
    auto& g = Box("B", Vec3(0), Vec3(1), 1.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->useGravity = false;
    // Keeps the spin undamped.
    rb->angularDrag = 0.0f;
    Steps(1);
    // A push along +X at a point above the centre turns the body about -Z.
    rb->AddForceAtPosition(Vec3(10, 0, 0), Vec3(0, 1, 0));
    Steps(1);
    Vec3 w = rb->angularVelocity();
    // The torque is arm x force = (0, 1, 0) x (10, 0, 0) = (0, 0, -10), hence a negative z and no
    // spin about x.
    EXPECT_LT(w.z, -0.1f);
    EXPECT_NEAR(w.x, 0.0f, 1e-6f);
    // An off-centre push changes the linear velocity as much as a central one: 10 * 0.02 = 0.2 for
    // mass 1.
    EXPECT_NEAR(rb->velocity().x, 10 * kDt, 1e-5f);
    // Taken from the current position, because the body has moved during the step.
    Vec3 p = rb->position() + Vec3(0, 1, 0);
    Vec3 expected = rb->velocity() + glm::cross(w, Vec3(0, 1, 0));
    Vec3 pv = rb->GetPointVelocity(p);
    EXPECT_NEAR(pv.x, expected.x, 1e-6f);
    EXPECT_GT(pv.x, rb->velocity().x);  // the top moves faster than the centre
}

TEST_F(PhysicsTest, FrozenRotationIgnoresTorque) {
    auto& g = Box("B", Vec3(0), Vec3(1), 1.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetFreezeRotation(true);
    EXPECT_TRUE(rb->freezeRotation());
    rb->AddTorque(Vec3(5, 5, 5));
    // With rotation frozen, this push loses its turning part but must still move the body along x,
    // as the last check shows.
    rb->AddForceAtPosition(Vec3(10, 0, 0), Vec3(0, 1, 0));
    Steps(3);
    EXPECT_EQ(rb->angularVelocity(), Vec3(0.0f));
    EXPECT_NEAR(math::Angle(g.transform().rotation(), math::Identity()), 0.0f, 1e-4f);
    EXPECT_GT(rb->velocity().x, 0.0f);
}

TEST_F(PhysicsTest, BodiesFallAsleepAndWakeUp) {
    Ground();
    auto& box = Box("Box", Vec3(0, 0.5f, 0), Vec3(1), 1.0f);
    auto* rb = box.GetComponent<Rigidbody>();
    EXPECT_FALSE(rb->IsSleeping());
    // Four seconds at rest on the ground, time enough for the body to be put to sleep.
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
    // 500 * 0.02 gives 10 units per second upwards for mass 1, far more than gravity takes away in
    // one step.
    rb->AddForce(Vec3(0, 500, 0));
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(rb->velocity().y, 0.0f);
    // Sleeping takes effect at once and stops the body, even though it is rising at this moment.
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
}

TEST_F(PhysicsTest, TransformMovedByCodeMovesTheBodyAndBodyMovesTheTransform) {
    auto& g = Ball("B", Vec3(0, 5, 0), 0.5f, 1.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity(Vec3(1, 0, 0));
    Steps(10);
    EXPECT_NEAR(g.transform().position().x, 10 * kDt, 1e-5f);
    // A teleport by code keeps the velocity and continues from the new place.
    g.transform().SetPosition(Vec3(100, 5, 0));
    g.transform().SetRotation(math::FromEuler(0, 90, 0));
    Steps(1);
    // The step starts from the new place and adds one step of the old velocity: 100 + 1 * 0.02.
    EXPECT_NEAR(g.transform().position().x, 100 + kDt, 1e-4f);
    EXPECT_NEAR(math::Angle(rb->rotation(), math::FromEuler(0, 90, 0)), 0.0f, 1e-3f);
    // Moving the parent of a body moves the body too.
    auto& parent = At("Parent", Vec3(0));
    auto& child = Ball("Child", Vec3(1, 0, 0), 0.5f, 1.0f);
    child.GetComponent<Rigidbody>()->useGravity = false;
    child.transform().SetParent(&parent.transform());
    // Lets the simulation run once with the child attached, so the parent's move below is a change
    // made after the body was already in place.
    Steps(1);
    parent.transform().SetPosition(Vec3(0, 0, 7));
    Steps(1);
    // Only the parent's transform was written; the child's body must pick up the change in its
    // world position, from z = 0 to 7.
    EXPECT_NEAR(child.GetComponent<Rigidbody>()->position().z, 7.0f, 1e-5f);
}

TEST_F(PhysicsTest, BodiesFollowActivationAndDestruction) {
    Ground();
    auto& g = Ball("B", Vec3(0, 3, 0), 0.5f, 1.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    Steps(1);
    // The ground is in the world too but is not counted: bodyCount covers the Rigidbody only.
    EXPECT_EQ(physics->bodyCount(), 1);
    float y = g.transform().position().y;
    rb->SetVelocity(Vec3(0, -1, 0));
    g.SetActive(false);
    // Deactivation removes the body right away, without waiting for a step; activation below adds
    // it back just as promptly.
    EXPECT_EQ(physics->bodyCount(), 0);
    Steps(10);
    EXPECT_EQ(g.transform().position().y, y);  // out of the world: nothing moves it
    g.SetActive(true);
    EXPECT_EQ(physics->bodyCount(), 1);
    EXPECT_EQ(rb->velocity(), Vec3(0, -1, 0));  // kept while away
    Steps(100);
    EXPECT_NEAR(g.transform().position().y, 0.5f, 0.05f);  // rests on the ground again
    // Destruction is checked only after a step, unlike deactivation, and g and rb must not be used
    // from here on.
    GameObject::Destroy(&g);
    Steps(1);
    EXPECT_EQ(physics->bodyCount(), 0);
    // One more step with the body gone, so that anything still referring to it gets a chance to
    // show.
    Steps(1);
}

TEST_F(PhysicsTest, ChildCollidersArePartOfTheBody) {
    Ground();
    // A body whose only collider sits on a child 1 unit below its origin.
    auto& body = At("Body", Vec3(0, 5, 0));
    body.AddComponent<Rigidbody>();
    auto& foot = At("Foot", Vec3(0, 4, 0));
    // The foot keeps its world position when attached, so it hangs 1 unit below the body.
    foot.transform().SetParent(&body.transform());
    foot.AddComponent<BoxCollider>()->size = Vec3(1, 1, 1);
    auto& log = Watch(body);
    Steps(150);
    // The foot is 1 unit high and rests with its centre at 0.5, which holds the body's origin at
    // 1.5.
    EXPECT_NEAR(body.transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(foot.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(foot.GetComponent<BoxCollider>()->attachedRigidbody(), body.GetComponent<Rigidbody>());
    // The body's object hears about its child collider's contact.
    EXPECT_EQ(log.collisionEnter, 1);
    ASSERT_FALSE(log.collisions.empty());
    EXPECT_EQ(log.collisions[0].gameObject->name(), "Ground");
}

TEST_F(PhysicsTest, SystemMadeAfterTheObjectsPicksThemUp) {
    // Drops the fixture's system so that the ball is created while none exists.
    physics.reset();
    auto& g = Ball("B", Vec3(0, 5, 0), 0.5f, 1.0f);
    physics = std::make_unique<PhysicsSystem>(ctx.engine());
    // Counted before any step: the new system must find existing bodies while it is being
    // constructed.
    EXPECT_EQ(physics->bodyCount(), 1);
    Steps(10);
    EXPECT_LT(g.transform().position().y, 5.0f);
}

}  // namespace
}  // namespace engine::test
