// Collider shapes follow every change of what they are built from, though the world only looks again
// at a collider's pose when a transform above it moved: fields, local moves of a child collider,
// scaling further up the hierarchy, reparenting and the layer.
#include <functional>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::test {
namespace {

struct RefreshCase {
    const char* name;
    // Changes the rig after its shapes were built.
    std::function<void(GameObject& top, GameObject& body, GameObject& child)> change;
    Vec3 center;  // world bounds of the child's box afterwards
    Vec3 size;
};

void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class ShapeRefresh : public PhysicsTest, public ::testing::WithParamInterface<RefreshCase> {};

// Top (static, no body) > Body (kinematic rigidbody at (0, 5, 0)) > Child (box of 1 at 1 above the
// body). Gravity does not move a kinematic body, so only the change moves the bounds.
TEST_P(ShapeRefresh, BoundsFollowTheChange) {
    GameObject& top = At("Top", Vec3(0.0f));
    GameObject& body = At("Body", Vec3(0, 5, 0), &top);
    body.AddComponent<Rigidbody>()->isKinematic = true;
    GameObject& child = At("Child", Vec3(0, 6, 0), &body);
    auto* box = child.AddComponent<BoxCollider>();
    box->size = Vec3(1.0f);
    Steps(3);
    Bounds before = box->bounds();
    ASSERT_NEAR(before.center().y, 6.0f, 1e-3f);
    ASSERT_NEAR(before.size().x, 1.0f, 0.1f);

    GetParam().change(top, body, child);
    Steps(2);
    Bounds after = box->bounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(after.center()[k], GetParam().center[k], 0.02f) << "axis " << k;
        // Bullet pads bounds by the collision margin.
        EXPECT_NEAR(after.size()[k], GetParam().size[k], 0.1f) << "axis " << k;
    }
}

const RefreshCase kRefreshCases[] = {
    {"BoxSizeField",
     [](GameObject&, GameObject&, GameObject& c) { c.GetComponent<BoxCollider>()->size = Vec3(3, 1, 1); },
     Vec3(0, 6, 0), Vec3(3, 1, 1)},
    {"BoxCenterField",
     [](GameObject&, GameObject&, GameObject& c) { c.GetComponent<BoxCollider>()->center = Vec3(2, 0, 0); },
     Vec3(2, 6, 0), Vec3(1, 1, 1)},
    {"ChildMovedLocally",
     [](GameObject&, GameObject&, GameObject& c) { c.transform().SetLocalPosition(Vec3(0, 3, 0)); }, Vec3(0, 8, 0),
     Vec3(1, 1, 1)},
    {"ChildScaled", [](GameObject&, GameObject&, GameObject& c) { c.transform().SetLocalScale(Vec3(2, 1, 1)); },
     Vec3(0, 6, 0), Vec3(2, 1, 1)},
    {"ParentOfTheBodyScaled",
     [](GameObject& top, GameObject&, GameObject&) { top.transform().SetLocalScale(Vec3(1, 1, 2)); }, Vec3(0, 6, 0),
     Vec3(1, 1, 2)},
    {"BodyMovedByCode", [](GameObject&, GameObject& b, GameObject&) { b.transform().SetPosition(Vec3(4, 5, 0)); },
     Vec3(4, 6, 0), Vec3(1, 1, 1)},
    {"ChildMovedUnderAnotherBody",
     [](GameObject& top, GameObject&, GameObject& c) {
         GameObject& other = *top.engine().CreateObject("Other");
         other.transform().SetPosition(Vec3(-5, 2, 0));
         other.AddComponent<Rigidbody>()->isKinematic = true;
         c.transform().SetParent(&other.transform(), false);
     },
     Vec3(-5, 3, 0), Vec3(1, 1, 1)},
};
INSTANTIATE_TEST_SUITE_P(Changes, ShapeRefresh, ::testing::ValuesIn(kRefreshCases),
                         [](const ::testing::TestParamInfo<RefreshCase>& p) { return std::string(p.param.name); });

// A change of layer only re-filters: a ray that ignores the new layer no longer hits the box.
TEST_F(PhysicsTest, LayerChangeAfterBuildIsSeenByRaycasts) {
    GameObject& g = Box("Target", Vec3(0, 0, 5), Vec3(1.0f), 0.0f);
    Steps(1);
    const int notLayer3 = ~(1 << 3);
    EXPECT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), 100.0f, notLayer3));
    g.SetLayer(3);
    Steps(1);
    EXPECT_FALSE(Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), 100.0f, notLayer3));
    EXPECT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(0, 0, 1), 100.0f, 1 << 3));
}

}  // namespace
}  // namespace engine::test
