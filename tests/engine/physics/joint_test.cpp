// Six-axis and weld joints: sliding on a guide that is re-based every step, rest-pose capture on
// connected-body assignment, limited axes with an explicit connected anchor, break force and notice.
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

// Moves its guide every step the way the track cart does: swap the lock's connected body away,
// move the guide, assign the original connected body again so the new pose becomes the rest pose.
class GuideDriver : public Component {
public:
    ConfigurableJoint* lock = nullptr;
    Rigidbody* cart = nullptr;
    std::function<void(Vec3&, Quat&)> path;  // the guide's next pose from the cart's
    void FixedUpdate() override {
        Vec3 p = cart->position() + cart->velocity() * Time::fixedDeltaTime();  // where it is about to be
        Quat q = cart->rotation();
        path(p, q);
        Rigidbody* b = lock->connectedBody();
        lock->SetConnectedBody(b ? nullptr : cart);
        transform().SetPositionAndRotation(p, q);
        lock->SetConnectedBody(b);
    }
};

struct Rig {
    GameObject* guide;
    GameObject* cart;
    ConfigurableJoint* slide;
    ConfigurableJoint* lock;
};

Rig MakeRig(PhysicsTest& t, TestContext& ctx, const Vec3& start, const Quat& rot, float cartMass) {
    Rig r;
    r.cart = &ctx.Make("Cart");
    r.cart->transform().SetPositionAndRotation(start, rot);
    r.cart->AddComponent<BoxCollider>()->size = Vec3(1, 1, 2);
    auto* crb = r.cart->AddComponent<Rigidbody>();
    crb->mass = cartMass;
    r.guide = &ctx.Make("TrackCartGuide");
    auto* grb = r.guide->AddComponent<Rigidbody>();
    grb->drag = 0.0f;
    grb->angularDrag = 0.0f;
    r.guide->transform().SetPositionAndRotation(start, rot);
    r.lock = r.guide->AddComponent<ConfigurableJoint>();
    r.lock->SetAllMotions(ConfigurableJointMotion::Locked);
    r.lock->swapBodies = true;
    r.lock->SetConnectedBody(nullptr);
    r.slide = r.guide->AddComponent<ConfigurableJoint>();
    r.slide->SetAllMotions(ConfigurableJointMotion::Locked);
    r.slide->zMotion = ConfigurableJointMotion::Free;
    r.slide->anchor = Vec3(0);
    r.slide->SetConnectedBody(crb);
    (void)t;
    return r;
}

struct Offsets {
    float lateral = 0, angle = 0;
};
Offsets OffsetsInGuide(const Rig& r) {
    const Transform& g = r.guide->transform();
    Vec3 local = g.InverseTransformPoint(r.cart->transform().position());
    return {std::sqrt(local.x * local.x + local.y * local.y),
            math::Angle(g.rotation(), r.cart->transform().rotation())};
}

// The guide stands on the tangent of a circle of radius 20 at the cart's position; the cart is
// pushed forward and sideways. It must keep on the circle, facing along it, and move along it.
TEST_F(PhysicsTest, BodyOnAMovingGuideSlidesOnlyAlongTheFreeAxisAndKeepsItsRotation) {
    const float R = 20.0f;
    Rig r = MakeRig(*this, ctx, Vec3(R, 0, 0), math::Identity(), 10.0f);
    auto* driver = r.guide->AddComponent<GuideDriver>();
    driver->lock = r.lock;
    driver->cart = r.cart->GetComponent<Rigidbody>();
    driver->path = [R](Vec3& p, Quat& q) {
        // Nearest point of the circle; forward (+Z) along the circle, turning left.
        float a = std::atan2(p.z, p.x);
        p = Vec3(R * std::cos(a), 0, R * std::sin(a));
        q = math::LookRotation(Vec3(-std::sin(a), 0, std::cos(a)));
    };
    auto* crb = r.cart->GetComponent<Rigidbody>();
    float worstLateral = 0, worstAngle = 0;
    for (int i = 0; i < 250; ++i) {
        Vec3 fwd = r.cart->transform().forward();
        crb->AddForce(fwd * 20.0f + r.cart->transform().right() * 150.0f);  // the side push must not move it
        Steps(1);
        if (i < 10) continue;  // let the joints settle on the first tangent
        Offsets o = OffsetsInGuide(r);
        worstLateral = std::max(worstLateral, o.lateral);
        worstAngle = std::max(worstAngle, o.angle);
        // The rail never lets it off the circle (the guide follows with one step's lag).
        EXPECT_NEAR(glm::length(r.cart->transform().position()), R, 0.05f) << "step " << i;
    }
    EXPECT_LT(worstLateral, 0.02f);
    EXPECT_LT(worstAngle, 1.0f);  // degrees
    // It travelled well round the circle, anticlockwise seen from above (+Z first).
    float a = std::atan2(r.cart->transform().position().z, r.cart->transform().position().x);
    EXPECT_GT(a, 0.5f);
    Vec3 tangent(-std::sin(a), 0, std::cos(a));
    EXPECT_GT(glm::dot(crb->velocity(), tangent), 3.0f);
    EXPECT_LT(std::fabs(glm::dot(crb->velocity(), glm::normalize(r.cart->transform().position()))), 0.5f);
}

TEST_F(PhysicsTest, GuideDraggedSidewaysTakesTheCartAlongButNotForward) {
    Rig r = MakeRig(*this, ctx, Vec3(0), math::FromEuler(0, 30, 0), 5.0f);
    auto* crb = r.cart->GetComponent<Rigidbody>();
    crb->useGravity = false;
    r.guide->GetComponent<Rigidbody>()->useGravity = false;
    Quat q = math::FromEuler(0, 30, 0);
    Vec3 side = q * Vec3(1, 0, 0);
    for (int i = 1; i <= 100; ++i) {
        Rigidbody* b = r.lock->connectedBody();
        r.lock->SetConnectedBody(crb);
        r.guide->transform().SetPosition(side * (0.02f * static_cast<float>(i)));
        r.lock->SetConnectedBody(b);
        Steps(1);
    }
    Vec3 local = r.guide->transform().InverseTransformPoint(r.cart->transform().position());
    EXPECT_NEAR(local.x, 0.0f, 0.03f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
    // Sideways motion of the guide gives the cart no motion along the free axis.
    EXPECT_NEAR(local.z, 0.0f, 0.01f);
    EXPECT_NEAR(math::Angle(r.cart->transform().rotation(), q), 0.0f, 0.5f);
}

struct RecaptureCase {
    const char* name;
    bool connectToBody;  // jointed to another (static-ish) body instead of the world
    bool reassign;
};
void PrintTo(const RecaptureCase& c, std::ostream* os) { *os << c.name; }

class RestPoseCapture : public PhysicsTest, public ::testing::WithParamInterface<RecaptureCase> {};

TEST_P(RestPoseCapture, AssigningTheConnectedBodyTakesTheCurrentPoseAsRest) {
    const RecaptureCase& c = GetParam();
    auto& anchorBody = Box("Post", Vec3(0, 0, -3), Vec3(0.5f), 1000.0f);
    anchorBody.GetComponent<Rigidbody>()->isKinematic = true;
    auto& body = Box("Body", Vec3(0), Vec3(1), 1.0f);
    body.GetComponent<Rigidbody>()->useGravity = false;
    auto* j = body.AddComponent<ConfigurableJoint>();
    j->SetAllMotions(ConfigurableJointMotion::Locked);
    Rigidbody* conn = c.connectToBody ? anchorBody.GetComponent<Rigidbody>() : nullptr;
    j->SetConnectedBody(conn);
    Steps(5);
    EXPECT_NEAR(glm::length(body.transform().position()), 0.0f, 1e-3f);
    Vec3 moved(4, 1, 2);
    Quat turned = math::FromEuler(0, 60, 10);
    body.transform().SetPositionAndRotation(moved, turned);
    if (c.reassign) j->SetConnectedBody(conn);
    Steps(120);
    Vec3 expectPos = c.reassign ? moved : Vec3(0);
    Quat expectRot = c.reassign ? turned : math::Identity();
    EXPECT_NEAR(glm::length(body.transform().position() - expectPos), 0.0f, 0.02f);
    EXPECT_NEAR(math::Angle(body.transform().rotation(), expectRot), 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestPoseCapture,
                         ::testing::Values(RecaptureCase{"WorldKeepsOldRest", false, false},
                                           RecaptureCase{"WorldReassigned", false, true},
                                           RecaptureCase{"BodyKeepsOldRest", true, false},
                                           RecaptureCase{"BodyReassigned", true, true}));

// The end-stop window: every axis free but the owner's forward, limited to ±0.5 about a connected
// anchor given in world coordinates. The owner faces +X, so the window runs along world X.
TEST_F(PhysicsTest, LimitedAxisWithExplicitConnectedAnchorHoldsTheBodyInItsWindow) {
    auto& body = Box("Cart", Vec3(2.6f, 0, 0), Vec3(0.5f), 1.0f);
    body.transform().SetRotation(math::FromEuler(0, 90, 0));
    auto* rb = body.GetComponent<Rigidbody>();
    rb->useGravity = false;
    auto* j = body.AddComponent<ConfigurableJoint>();
    j->SetAllMotions(ConfigurableJointMotion::Free);
    j->zMotion = ConfigurableJointMotion::Limited;
    j->axis = Vec3(1, 0, 0);
    j->secondaryAxis = Vec3(0, 1, 0);
    j->autoConfigureConnectedAnchor = false;
    j->anchor = Vec3(0);
    j->linearLimit.limit = 0.5f;
    j->SetConnectedBody(nullptr);
    j->connectedAnchor = Vec3(3, 0, 0);
    rb->SetVelocity(Vec3(4, 0, 1));
    float maxX = 0;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        maxX = std::max(maxX, body.transform().position().x);
    }
    EXPECT_LT(maxX, 3.5f + 0.05f);
    EXPECT_GT(maxX, 3.4f);
    EXPECT_GT(body.transform().position().z, 0.9f);  // sideways it is free
    // Moving the window moves the body along with it.
    j->connectedAnchor = Vec3(0, 0, 0);
    Steps(60);
    EXPECT_LT(body.transform().position().x, 0.5f + 0.05f);
    EXPECT_GT(body.transform().position().x, -0.5f - 0.05f);
}

struct WeldCase {
    float push;
    bool breaks;
};

class WeldBreak : public PhysicsTest, public ::testing::WithParamInterface<WeldCase> {};

TEST_P(WeldBreak, HoldsBelowAndBreaksAboveItsBreakForce) {
    auto& g = Box("Cart", Vec3(0), Vec3(1), 2.0f);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->useGravity = false;
    auto& log = Watch(g);
    auto* weld = g.AddComponent<FixedJoint>();
    weld->breakForce = 100.0f;
    weld->SetConnectedBody(nullptr);
    Steps(2);
    for (int i = 0; i < 20; ++i) {
        rb->AddForce(Vec3(0, 0, GetParam().push));
        Steps(1);
    }
    if (GetParam().breaks) {
        EXPECT_EQ(log.jointBreaks, 1);
        EXPECT_EQ(log.lastBreakForce, 100.0f);
        EXPECT_EQ(g.GetComponent<FixedJoint>(), nullptr);        // removed by the engine
        EXPECT_GT(std::fabs(g.transform().position().z), 0.5f);  // free to move with the push
        EXPECT_EQ(physics->jointCount(), 0);
    } else {
        EXPECT_EQ(log.jointBreaks, 0);
        EXPECT_EQ(g.GetComponent<FixedJoint>(), weld);
        EXPECT_NEAR(g.transform().position().z, 0.0f, 1e-3f);
        EXPECT_EQ(physics->jointCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WeldBreak,
                         ::testing::Values(WeldCase{90.0f, false}, WeldCase{99.0f, false}, WeldCase{101.0f, true},
                                           WeldCase{150.0f, true}, WeldCase{-101.0f, true}));

TEST_F(PhysicsTest, WeldToAnotherBodyCarriesIt) {
    auto& track = Box("Track", Vec3(0, 0, 0), Vec3(1), 10.0f);
    auto* trb = track.GetComponent<Rigidbody>();
    trb->useGravity = false;
    auto& cart = Box("Cart", Vec3(0, 2, 0), Vec3(1), 1.0f);
    cart.GetComponent<Rigidbody>()->useGravity = false;
    cart.AddComponent<FixedJoint>()->SetConnectedBody(trb);
    trb->SetVelocity(Vec3(1, 0, 0));
    Steps(50);
    // The pair moves and turns as one piece.
    Vec3 local = track.transform().InverseTransformPoint(cart.transform().position());
    EXPECT_NEAR(glm::length(local - Vec3(0, 2, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(math::Angle(track.transform().rotation(), cart.transform().rotation()), 0.0f, 0.5f);
    EXPECT_GT(track.transform().position().x, 0.3f);
}

TEST_F(PhysicsTest, JointsSurviveMissingAndVanishingBodies) {
    // No Rigidbody on the joint's object: said once, nothing simulated.
    auto& lone = At("Lone", Vec3(0));
    lone.AddComponent<FixedJoint>();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "Joint on Lone needs a Rigidbody on the same object"));
    // The connected body goes away: the joint holds nothing, and comes back with it.
    auto& post = Box("Post", Vec3(0, 5, 0), Vec3(1), 1.0f);
    post.GetComponent<Rigidbody>()->isKinematic = true;
    auto& hanging = Box("Hanging", Vec3(0, 3, 0), Vec3(1), 1.0f);
    hanging.AddComponent<FixedJoint>()->SetConnectedBody(post.GetComponent<Rigidbody>());
    Steps(10);
    EXPECT_NEAR(hanging.transform().position().y, 3.0f, 0.01f);
    EXPECT_EQ(physics->jointCount(), 1);
    post.SetActive(false);
    Steps(10);
    EXPECT_EQ(physics->jointCount(), 0);
    EXPECT_LT(hanging.transform().position().y, 2.9f);
    GameObject::Destroy(&post);
    Steps(10);
    EXPECT_EQ(hanging.GetComponent<FixedJoint>()->connectedBody(), nullptr);
    EXPECT_EQ(physics->jointCount(), 0);  // an emptied handle is not the world
}

}  // namespace
}  // namespace engine::test
