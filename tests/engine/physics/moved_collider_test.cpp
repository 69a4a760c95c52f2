// A step looks at the pose of only the colliders whose transform, or one above it, moved since the step
// before: a collider under a parent that is moved, turned, scaled or reparented follows in Bullet after
// the next step, one left alone is not looked at again, and colliders that come, go or are destroyed
// between steps are handled.
#include <functional>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

::testing::AssertionResult BoundsAre(const Collider& c, const Vec3& center, const Vec3& size) {
    const Bounds b = c.bounds();
    for (int k = 0; k < 3; ++k) {
        // Bullet pads bounds by the collision margin.
        if (std::fabs(b.center()[k] - center[k]) > 0.02f || std::fabs(b.size()[k] - size[k]) > 0.1f)
            return ::testing::AssertionFailure()
                   << c.gameObject().name() << " spans (" << b.center().x << ", " << b.center().y << ", "
                   << b.center().z << ") size (" << b.size().x << ", " << b.size().y << ", " << b.size().z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Rig (static, at the origin) > Arm (at (2, 0, 0)) > Box, a static 3 x 1 x 1 box; Still, a static box
// far off; Other, an empty object at (0, 0, 10) to reparent onto.
class MovedColliders : public PhysicsTest {
protected:
    MovedColliders() {
        rig = &At("Rig", Vec3(0.0f));
        arm = &At("Arm", Vec3(2, 0, 0), rig);
        GameObject& b = At("Box", Vec3(2, 0, 0), arm);
        box = b.AddComponent<BoxCollider>();
        box->size = Vec3(3, 1, 1);
        still = Box("Still", Vec3(-20, 0, 0), Vec3(1.0f), 0.0f).GetComponent<BoxCollider>();
        other = &At("Other", Vec3(0, 0, 10));
        Steps(2);
    }
    GameObject* rig = nullptr;
    GameObject* arm = nullptr;
    GameObject* other = nullptr;
    BoxCollider* box = nullptr;
    BoxCollider* still = nullptr;
};

struct MoveCase {
    const char* name;
    std::function<void(GameObject& rig, GameObject& arm, GameObject& other)> change;
    Vec3 center, size;  // the box's world bounds afterwards
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MovedCollider : public MovedColliders, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovedCollider, FollowsInBulletAfterTheNextStepAndNothingElseIsLookedAt) {
    ASSERT_TRUE(BoundsAre(*box, Vec3(2, 0, 0), Vec3(3, 1, 1)));
    ASSERT_EQ(physics->movedColliderCount(), 0) << "nothing moved in the second step";
    GetParam().change(*rig, *arm, *other);
    EXPECT_TRUE(BoundsAre(*box, Vec3(2, 0, 0), Vec3(3, 1, 1))) << "Bullet holds the old pose until the step";
    Steps(1);
    EXPECT_TRUE(BoundsAre(*box, GetParam().center, GetParam().size));
    EXPECT_EQ(physics->movedColliderCount(), 1) << "only the box under the change";
    EXPECT_TRUE(BoundsAre(*still, Vec3(-20, 0, 0), Vec3(1.0f)));
    Steps(1);
    EXPECT_EQ(physics->movedColliderCount(), 0) << "nothing moved since";
    EXPECT_TRUE(BoundsAre(*box, GetParam().center, GetParam().size));
}

const MoveCase kMoveCases[] = {
    {"ParentMoved", [](GameObject& r, GameObject&, GameObject&) { r.transform().SetPosition(Vec3(0, 4, 0)); },
     Vec3(2, 4, 0), Vec3(3, 1, 1)},
    {"ParentTurned",
     [](GameObject& r, GameObject&, GameObject&) { r.transform().SetRotation(math::FromEuler(0, 90, 0)); },
     Vec3(0, 0, -2), Vec3(1, 1, 3)},
    {"ParentScaled", [](GameObject& r, GameObject&, GameObject&) { r.transform().SetLocalScale(Vec3(1, 2, 1)); },
     Vec3(2, 0, 0), Vec3(3, 2, 1)},
    {"ParentReparented",
     [](GameObject&, GameObject& a, GameObject& o) { a.transform().SetParent(&o.transform(), false); }, Vec3(2, 0, 10),
     Vec3(3, 1, 1)},
    {"ParentOfTheParentMovedAfterTheParentWasRead",
     [](GameObject& r, GameObject& a, GameObject&) {
         (void)a.transform().position();
         r.transform().SetLocalPosition(Vec3(0, 0, -3));
     },
     Vec3(2, 0, -3), Vec3(3, 1, 1)},
};
INSTANTIATE_TEST_SUITE_P(Changes, MovedCollider, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

// Body (kinematic, at (0, 5, 0)) > Mid > Leaf (1 to the right), a 2 x 1 x 1 box on Leaf: the body's
// moves are taken with the pose in its frame kept, and a move between the body and the box is seen.
struct BelowBodyCase {
    const char* name;
    std::function<void(GameObject& body, GameObject& mid)> change;
    Vec3 center, size;
};

void PrintTo(const BelowBodyCase& c, std::ostream* os) { *os << c.name; }

class BelowABody : public PhysicsTest, public ::testing::WithParamInterface<BelowBodyCase> {};

TEST_P(BelowABody, TheBoxFollowsTheBodyAndWhatLiesBetween) {
    GameObject& body = At("Body", Vec3(0, 5, 0));
    body.AddComponent<Rigidbody>()->isKinematic = true;
    GameObject& mid = At("Mid", Vec3(0, 5, 0), &body);
    auto* box = At("Leaf", Vec3(1, 5, 0), &mid).AddComponent<BoxCollider>();
    box->size = Vec3(2, 1, 1);
    Steps(2);
    ASSERT_TRUE(BoundsAre(*box, Vec3(1, 5, 0), Vec3(2, 1, 1)));
    for (int round = 0; round < 2; ++round) {
        // The second round moves the body on by code once more: the pose in its frame stays as found.
        GetParam().change(body, mid);
        if (round == 1) body.transform().SetPosition(body.transform().position() + Vec3(0, 0, 4));
        Steps(1);
        EXPECT_TRUE(BoundsAre(*box, GetParam().center + Vec3(0, 0, 4.0f * float(round)), GetParam().size))
            << "round " << round;
    }
}

const BelowBodyCase kBelowBodyCases[] = {
    {"BodyMoved", [](GameObject& b, GameObject&) { b.transform().SetPosition(Vec3(3, 5, 0)); }, Vec3(4, 5, 0),
     Vec3(2, 1, 1)},
    {"MidTurned", [](GameObject&, GameObject& m) { m.transform().SetLocalRotation(math::FromEuler(0, 0, 90)); },
     Vec3(0, 6, 0), Vec3(1, 2, 1)},
    {"MidScaled", [](GameObject&, GameObject& m) { m.transform().SetLocalScale(Vec3(2, 1, 1)); }, Vec3(2, 5, 0),
     Vec3(4, 1, 1)},
    {"BodyScaled", [](GameObject& b, GameObject&) { b.transform().SetLocalScale(Vec3(1, 1, 3)); }, Vec3(1, 5, 0),
     Vec3(2, 1, 3)},
};
INSTANTIATE_TEST_SUITE_P(Changes, BelowABody, ::testing::ValuesIn(kBelowBodyCases),
                         [](const ::testing::TestParamInfo<BelowBodyCase>& p) { return std::string(p.param.name); });

TEST_F(MovedColliders, ACollidersFieldsAreStillSeenWithoutAMove) {
    box->size = Vec3(1, 1, 5);
    Steps(1);
    EXPECT_TRUE(BoundsAre(*box, Vec3(2, 0, 0), Vec3(1, 1, 5)));
    EXPECT_EQ(physics->movedColliderCount(), 0);
}

TEST_F(MovedColliders, ACollidersMovedWhileOutOfTheWorldIsPlacedWhenItComesBack) {
    box->SetEnabled(false);
    rig->transform().SetPosition(Vec3(0, 6, 0));
    Steps(1);
    EXPECT_FALSE(Physics::Raycast(Vec3(2, 20, 0), Vec3(0, -1, 0), 100.0f)) << "disabled, out of the world";
    rig->transform().SetPosition(Vec3(0, 8, 0));
    box->SetEnabled(true);
    Steps(1);
    EXPECT_TRUE(BoundsAre(*box, Vec3(2, 8, 0), Vec3(3, 1, 1)));
    EXPECT_EQ(physics->movedColliderCount(), 1) << "the box, new in the world";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(2, 20, 0), Vec3(0, -1, 0), hit, 100.0f));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.y, 8.5f, 0.05f);
}

TEST_F(MovedColliders, CollidersDestroyedAfterAMoveAreForgotten) {
    // The box's move is heard, then it goes before the step; so does the whole rig after a later move,
    // and a collider made on the same object afterwards still follows.
    rig->transform().SetPosition(Vec3(0, 1, 0));
    ctx.engine().DestroyImmediate(&box->gameObject());
    Steps(1);
    EXPECT_EQ(physics->movedColliderCount(), 0);
    auto* again = arm->AddComponent<SphereCollider>();
    again->radius = 0.5f;
    Steps(1);
    EXPECT_TRUE(BoundsAre(*again, Vec3(2, 1, 0), Vec3(1.0f)));
    rig->transform().SetPosition(Vec3(0, 3, 0));
    Steps(1);
    EXPECT_TRUE(BoundsAre(*again, Vec3(2, 3, 0), Vec3(1.0f)));
    rig->transform().SetPosition(Vec3(0, 5, 0));
    ctx.engine().DestroyImmediate(rig);
    still->transform().SetPosition(Vec3(-20, 2, 0));
    Steps(1);
    EXPECT_EQ(physics->movedColliderCount(), 1) << "only the one still here";
    EXPECT_TRUE(BoundsAre(*still, Vec3(-20, 2, 0), Vec3(1.0f)));
}

}  // namespace
}  // namespace engine::test
