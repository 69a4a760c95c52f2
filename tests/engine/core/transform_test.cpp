// Transform hierarchy poses and the rotation conventions they rest on.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/core.h"
#include "engine/math/math.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float eps = kEps) {
    // Written as "within eps succeeds", so a NaN component makes the comparison false and fails
    // the check.
    if (glm::length(a - b) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Same rotation: q and -q are one rotation.
::testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float eps = kEps) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // absolute value makes q and -q equal. With the default eps this accepts a difference of up to
    // about 1.6 degrees.
    if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

const Vec3 kForward(0, 0, 1), kRight(1, 0, 0), kUp(0, 1, 0);

// ---------------------------------------------------------------- math conventions

TEST(MathConventions, PositiveAnglesTurnTheWayTheGameExpects) {
    // Left-handed, Y up: +90 about Y turns forward to the right; +90 about X (pitch) looks down;
    // +90 about Z (roll) turns right to up.
    EXPECT_TRUE(Near(math::AngleAxis(90, kUp) * kForward, kRight));
    EXPECT_TRUE(Near(math::AngleAxis(90, kRight) * kForward, -kUp));
    EXPECT_TRUE(Near(math::AngleAxis(90, kForward) * kRight, kUp));
    EXPECT_TRUE(Near(math::AngleAxis(90, Vec3(0, 5, 0)) * kForward, kRight)) << "the axis need not be unit length";
    // A zero axis has no direction to turn about, so the result is identity rather than NaN from
    // normalising it.
    EXPECT_TRUE(SameRotation(math::AngleAxis(30, Vec3(0)), math::Identity()));
}

TEST(MathConventions, ProductAppliesTheRightFactorFirst) {
    Quat yaw = math::AngleAxis(90, kUp), pitch = math::AngleAxis(90, kRight);
    // Pitch first: forward goes down, and a yaw leaves down alone.
    EXPECT_TRUE(Near(math::Mul(yaw, pitch) * kForward, -kUp));
    // Yaw first: forward goes right, and a pitch leaves right alone.
    EXPECT_TRUE(Near(math::Mul(pitch, yaw) * kForward, kRight));
    // The named functions must agree with the quaternion operators, as the engine code may use
    // either form.
    EXPECT_TRUE(Near(math::Rotate(math::Mul(yaw, pitch), kForward), yaw * (pitch * kForward)));
    EXPECT_TRUE(SameRotation(math::Mul(yaw, math::Inverse(yaw)), math::Identity()));
}

TEST(MathConventions, LookRotation) {
    // The forward and up vectors need not be unit length, so the check below normalises the
    // forward before comparing.
    struct Case {
        Vec3 forward, up, expectEuler;
    } cases[] = {
        {kForward, kUp, {0, 0, 0}},
        {kRight, kUp, {0, 90, 0}},
        {-kForward, kUp, {0, 180, 0}},
        {-kRight, kUp, {0, 270, 0}},
        {Vec3(0, -1, 1), kUp, {45, 0, 0}},  // looking down is a positive pitch
        {Vec3(3, 0, 0), Vec3(0, 2, 0), {0, 90, 0}},
    };
    for (const auto& c : cases) {
        Quat q = math::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * kForward, glm::normalize(c.forward)));
        EXPECT_TRUE(Near(math::ToEuler(q), c.expectEuler, 1e-3f));
    }
    // Up is kept as close to the hint as the forward allows.
    Quat tilted = math::LookRotation(kRight, Vec3(0, 1, 1));
    // The hint is perpendicular to the forward here, so up can match it exactly instead of merely
    // coming near.
    EXPECT_TRUE(Near(tilted * kUp, glm::normalize(Vec3(0, 1, 1))));
    // Degenerate inputs stay finite: no forward gives identity, forward along up still faces forward.
    EXPECT_TRUE(SameRotation(math::LookRotation(Vec3(0), kUp), math::Identity()));
    Quat upward = math::LookRotation(kUp, kUp);
    EXPECT_TRUE(Near(upward * kForward, kUp));
    // Looking straight up is a pitch of -90, read back as 270. Yaw and roll can't be told apart
    // there, and both must read as 0.
    EXPECT_TRUE(Near(math::ToEuler(upward), Vec3(270, 0, 0), 1e-3f));
}

TEST(MathConventions, SlerpIsClampedAndTakesTheShortArc) {
    Quat a = math::Identity(), b = math::AngleAxis(90, kUp);
    EXPECT_TRUE(SameRotation(math::Slerp(a, b, 0.5f), math::AngleAxis(45, kUp)));
    // Slerp holds t within 0 to 1, so 2 gives b and -1 gives a. The unclamped form goes on along
    // the arc: twice 90 degrees is 180.
    EXPECT_TRUE(SameRotation(math::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(math::Slerp(a, b, -1.0f), a));
    EXPECT_TRUE(SameRotation(math::SlerpUnclamped(a, b, 2.0f), math::AngleAxis(180, kUp)));
    // -b is the same rotation; the result must not swing the long way round.
    EXPECT_TRUE(SameRotation(math::Slerp(a, -b, 0.5f), math::AngleAxis(45, kUp)));
    EXPECT_NEAR(math::Angle(a, b), 90.0f, 1e-3f);
}

// Angles in degrees, as (pitch, yaw, roll). The output is the form ToEuler settles on, which may
// differ from the input while meaning the same rotation.
struct EulerCase {
    Vec3 in, out;
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackYawPitchRollIn0To360) {
    const EulerCase& c = GetParam();
    Quat q = math::FromEuler(c.in);
    Vec3 e = math::ToEuler(q);
    for (int i = 0; i < 3; ++i) {
        // The range is half open: a full turn must read as 0, never as 360.
        EXPECT_GE(e[i], 0.0f);
        EXPECT_LT(e[i], 360.0f);
    }
    EXPECT_TRUE(Near(e, c.out, 2e-3f));
    // The angles read back must rebuild the same rotation even where they differ from the input,
    // as with (100, 0, 0) and (80, 180, 180).
    EXPECT_TRUE(SameRotation(math::FromEuler(e), q));
}

// Covers negative angles (-30 becomes 330), more than a full turn (735 becomes 15), a pitch just
// short of the pole (89), and one past it.
INSTANTIATE_TEST_SUITE_P(MathConventions, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-30, -45, -60}, {330, 315, 300}},
                                           EulerCase{{0, 720 + 15, 0}, {0, 15, 0}},
                                           EulerCase{{350, 200, 5}, {350, 200, 5}},
                                           // Pitch past 90 reads back as the same pose the other way round.
                                           EulerCase{{100, 0, 0}, {80, 180, 180}}, EulerCase{{89, 40, 0}, {89, 40, 0}},
                                           EulerCase{{0, 0, -30}, {0, 0, 330}}));

TEST(MathConventions, EulerComposesYawPitchRollWithRollFirst) {
    Vec3 e(20, 30, 40);
    // The rightmost factor acts first: roll by 40, then pitch by 20, then yaw by 30.
    Quat expected = math::AngleAxis(30, kUp) * math::AngleAxis(20, kRight) * math::AngleAxis(40, kForward);
    EXPECT_TRUE(SameRotation(math::FromEuler(e), expected));
}

TEST(MathConventions, AngleWrapping) {
    struct {
        float in, w360, w180;
    } cases[] = {{0, 0, 0}, {360, 0, 0}, {-90, 270, -90}, {540, 180, 180}, {-1e-7f, 0, 0}, {190, 190, -170}};
    // The tiny negative case matters because -1e-7 + 360 rounds to exactly 360 in a float, which
    // is outside the range and has to become 0. 540 must give +180, not -180, in the signed form.
    for (auto c : cases) {
        EXPECT_NEAR(math::WrapAngle360(c.in), c.w360, 1e-4f) << c.in;
        EXPECT_NEAR(math::WrapAngle180(c.in), c.w180, 1e-4f) << c.in;
        EXPECT_LT(math::WrapAngle360(c.in), 360.0f);
    }
}

// ---------------------------------------------------------------- transform hierarchy

class TransformTest : public EngineTest {
protected:
    // The parent has an offset, a turn and a scale, so applying them to the child in the wrong
    // order gives a visibly different position.
    void SetUp() override {
        parent = &ctx.Make("Parent").transform();
        child = &ctx.Make("Child", &parent->gameObject()).transform();
        parent->SetLocalPosition(Vec3(10, 0, 5));
        parent->SetLocalRotation(math::FromEuler(0, 90, 0));
        parent->SetLocalScale(Vec3(2));
        child->SetLocalPosition(Vec3(0, 1, 1));
    }
    Transform* parent = nullptr;
    Transform* child = nullptr;
};

TEST_F(TransformTest, WorldPoseComposesParentFirst) {
    // Local (0,1,1) scaled by 2 is (0,2,2); yaw 90 turns +Z to +X: (2,2,0); plus (10,0,5).
    EXPECT_TRUE(Near(child->position(), Vec3(12, 2, 5)));
    child->SetLocalRotation(math::FromEuler(30, 0, 0));
    // The parent's yaw acts after the child's pitch, the same order FromEuler uses, so the angles
    // combine without mixing.
    EXPECT_TRUE(Near(child->eulerAngles(), Vec3(30, 90, 0), 1e-3f));
    EXPECT_TRUE(Near(child->forward(), math::FromEuler(30, 90, 0) * kForward));
    EXPECT_TRUE(Near(child->lossyScale(), Vec3(2)));
    // The matrix must carry the local origin to the position worked out without it.
    EXPECT_TRUE(Near(Vec3(child->localToWorldMatrix() * Vec4(0, 0, 0, 1)), child->position()));
}

TEST_F(TransformTest, WorldLocalRoundTrips) {
    const Vec3 points[] = {Vec3(0), Vec3(1, -2, 3), Vec3(-50, 7, 0.25f)};
    for (const Vec3& p : points) {
        // Each pair must undo the parent's scale and turn in its own way. The zero point is among
        // the inputs, so the direction functions must also cope with a vector that has no
        // direction.
        EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint(p)), p));
        EXPECT_TRUE(Near(child->TransformVector(child->InverseTransformVector(p)), p));
        EXPECT_TRUE(Near(child->InverseTransformDirection(child->TransformDirection(p)), p));
        // Goes out by the point function and back by the matrix, so the result is the local point
        // again. The tolerance is wider for the error the matrix inverse adds.
        Vec3 world = Vec3(child->worldToLocalMatrix() * Vec4(child->TransformPoint(p), 1));
        EXPECT_TRUE(Near(world, p, 1e-3f));
    }
    Quat wr = math::FromEuler(10, 200, 30);
    child->SetPosition(Vec3(-3, 4, 8));
    // Set after the position, which must not move: turning a transform leaves its own origin in
    // place.
    child->SetRotation(wr);
    EXPECT_TRUE(Near(child->position(), Vec3(-3, 4, 8)));
    EXPECT_TRUE(SameRotation(child->rotation(), wr));
    // The stored local rotation must be the world one with the parent's turn taken out, so putting
    // the parent's turn back in front gives wr.
    EXPECT_TRUE(SameRotation(parent->rotation() * child->localRotation(), wr));
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalPoseAsAsked) {
    child->SetLocalRotation(math::FromEuler(0, 45, 0));
    Vec3 wp = child->position();
    Quat wr = child->rotation();
    child->SetParent(nullptr);
    EXPECT_TRUE(Near(child->position(), wp));
    EXPECT_TRUE(SameRotation(child->rotation(), wr));
    // With no parent left, the local scale has to take over the factor of 2 that came from it.
    EXPECT_TRUE(Near(child->localScale(), Vec3(2)));

    child->SetParent(parent);
    EXPECT_TRUE(Near(child->position(), wp));
    // Returning to the same parent restores the first local values, so the two conversions are
    // inverses of each other.
    EXPECT_TRUE(Near(child->localPosition(), Vec3(0, 1, 1)));
    EXPECT_TRUE(Near(child->localScale(), Vec3(1)));

    child->SetParent(nullptr, false);
    // With false the local values stay as they are, so the old local position is now the world
    // position.
    EXPECT_TRUE(Near(child->position(), Vec3(0, 1, 1)));
}

TEST_F(TransformTest, ChildrenKeepTheirOrderAndCyclesAreRefused) {
    auto& b = ctx.Make("B", &parent->gameObject());
    auto& c = ctx.Make("C", &parent->gameObject());
    ASSERT_EQ(parent->childCount(), 3);
    EXPECT_EQ(parent->GetChild(1), &b.transform());
    // Moving C to the front shifts the others along: the order becomes C, Child, B, which puts
    // Child at index 1.
    c.transform().SetSiblingIndex(0);
    EXPECT_EQ(parent->GetChild(0), &c.transform());
    EXPECT_EQ(child->GetSiblingIndex(), 1);

    // Child is already below parent, so this would close a loop and a walk up the hierarchy would
    // never end. The call must leave the parent as it was and log an error.
    parent->SetParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "SetParent: Parent cannot become a child of its own descendant"));
}

TEST_F(TransformTest, MovesAndTurns) {
    Transform& t = ctx.Make("Free").transform();
    t.Translate(Vec3(0, 0, 2));
    t.Rotate(Vec3(0, 90, 0));
    t.Translate(Vec3(0, 0, 3));  // along its own forward, now +X
    // Two forward along +Z, then three along +X after the turn: (3, 0, 2).
    EXPECT_TRUE(Near(t.position(), Vec3(3, 0, 2)));
    t.LookAt(Vec3(3, 0, -10));
    EXPECT_TRUE(Near(t.eulerAngles(), Vec3(0, 180, 0), 1e-3f));
    // The offset from the pivot is (3, 0, 0). A quarter turn about Y takes +X to -Z, making it (0,
    // 0, -3), so the position is (0, 0, -1). The object turns as well, from 180 to 270.
    t.RotateAround(Vec3(0, 0, 2), kUp, 90);
    EXPECT_TRUE(Near(t.position(), Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(t.eulerAngles(), Vec3(0, 270, 0), 1e-3f));
}

// ---------------------------------------------------------------- cached world values

// The world values worked out from the local ones by a walk up the hierarchy, as a transform with no
// cache computes them: a cached value must match these bit for bit.
Vec3 WalkPoint(const Transform* t, Vec3 p) {
    // Each step takes p from t's local space to its parent's: scale, then turn, then offset.
    // Changing the order or grouping of these operations changes the rounding and breaks the exact
    // match.
    for (; t; t = t->parent()) p = t->localPosition() + t->localRotation() * (t->localScale() * p);
    return p;
}
// Starts at the parent because a local position is already expressed in the parent's space.
Vec3 WalkPosition(const Transform& t) { return WalkPoint(t.parent(), t.localPosition()); }
Quat WalkRotation(const Transform& t) {
    // Recursion goes to the root first, so the products group as ((root * middle) * parent) *
    // leaf. Grouping them from the leaf up would be equal in theory but could differ in the last
    // bits.
    return t.parent() ? WalkRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
// Scales multiply component by component and ignore rotation, so this is what lossyScale is held
// to under a turned, unevenly scaled parent.
Vec3 WalkScale(const Transform& t) { return t.parent() ? WalkScale(*t.parent()) * t.localScale() : t.localScale(); }

// Root > Middle > Parent > Leaf, and Other beside them to reparent onto.
class CachedWorldTest : public EngineTest {
protected:
    // Also called from inside the tests' loops to get a fresh hierarchy; each call points the
    // members at new objects.
    void SetUp() override {
        root = &ctx.Make("Root").transform();
        middle = &ctx.Make("Middle", &root->gameObject()).transform();
        parent = &ctx.Make("Parent", &middle->gameObject()).transform();
        leaf = &ctx.Make("Leaf", &parent->gameObject()).transform();
        other = &ctx.Make("Other").transform();
        // Gives each transform different, uneven values so that no factor is neutral and a missing
        // level shows. The leaf, for one, has i = 4: position (6, -3, 1.2) and scale (1.4, 0.8,
        // 1.2).
        int i = 1;
        for (Transform* t : {root, middle, parent, leaf, other}) {
            t->SetLocalPosition(Vec3(1.5f * i, -0.75f * i, 0.3f * i));
            t->SetLocalRotation(math::FromEuler(11.0f * i, 23.0f * i, 7.0f * i));
            t->SetLocalScale(Vec3(1.0f + 0.1f * i, 1.0f - 0.05f * i, 1.2f));
            ++i;
        }
    }
    // Reads every world value, so the next read comes from the cache unless something invalidated it.
    static void ReadAll(const Transform& t) {
        (void)t.position();
        (void)t.rotation();
        (void)t.lossyScale();
        (void)t.version();
    }
    static ::testing::AssertionResult MatchesWalk(const Transform& t) {
        const Vec3 p = t.position(), wp = WalkPosition(t), s = t.lossyScale(), ws = WalkScale(t);
        const Quat r = t.rotation(), wr = WalkRotation(t);
        // Compares exactly, without a tolerance, since the cache must return the same bits as a
        // fresh walk.
        if (p == wp && r == wr && s == ws) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << t.gameObject().name() << " is at (" << p.x << ", " << p.y << ", " << p.z << "), a walk gives ("
               << wp.x << ", " << wp.y << ", " << wp.z << ")" << (r == wr ? "" : "; the rotations differ")
               << (s == ws ? "" : "; the scales differ");
    }
    Transform* root = nullptr;
    Transform* middle = nullptr;
    Transform* parent = nullptr;
    Transform* leaf = nullptr;
    Transform* other = nullptr;
};

TEST_F(CachedWorldTest, ALeafFollowsEveryKindOfChangeOfEveryAncestor) {
    struct Change {
        const char* what;
        // The float is the round, 1 or 2, so the second application differs from the first and
        // really changes something.
        std::function<void(Transform&, float)> apply;
    };
    // The lambdas capture the fixture rather than the pointers, so they use the "other" made by
    // the latest SetUp. The reparenting ones go under it in round 1 and to no parent in round 2.
    const Change changes[] = {
        {"local position", [](Transform& t, float k) { t.SetLocalPosition(t.localPosition() + Vec3(k, 2 * k, -k)); }},
        {"local rotation", [](Transform& t, float k) { t.SetLocalRotation(math::FromEuler(5 * k, 40 * k, -3 * k)); }},
        {"local scale", [](Transform& t, float k) { t.SetLocalScale(Vec3(0.5f * k, 2.0f, 1.0f + k)); }},
        {"world position", [](Transform& t, float k) { t.SetPosition(Vec3(-4 * k, 1, 9)); }},
        {"world rotation", [](Transform& t, float k) { t.SetRotation(math::FromEuler(0, 77 * k, 12)); }},
        {"reparented, world pose kept", [this](Transform& t, float k) { t.SetParent(k < 1.5f ? other : nullptr); }},
        {"reparented, local pose kept",
         [this](Transform& t, float k) { t.SetParent(k < 1.5f ? other : nullptr, false); }},
        {"reparented, then the new parent moves",
         [this](Transform& t, float k) {
             // Reparents in the first round only. In the second just the new parent moves, which
             // shows that the new link passes changes down.
             if (t.parent() != other) t.SetParent(other, false);
             other->SetLocalPosition(Vec3(3 * k, 0, -k));
             other->SetLocalRotation(math::FromEuler(0, 15 * k, 0));
         }},
    };
    for (const Change& change : changes) {
        // Level 0 is the root and level 3 the leaf itself.
        for (int level = 0; level < 4; ++level) {
            SetUp();
            Transform* chain[] = {root, middle, parent, leaf};
            Transform& changed = *chain[level];
            for (float k : {1.0f, 2.0f}) {
                // Fills every cache on the chain first; a value that was not invalidated would
                // then come back stale and fail the comparison.
                for (Transform* t : chain) ReadAll(*t);
                const std::uint64_t before = leaf->version();
                change.apply(changed, k);
                // On the first round a read halfway down comes first, leaving the leaf to read later.
                if (k == 1.0f) ReadAll(*middle);
                // The version must rise although the leaf's pose hasn't been read since the
                // change, and although middle may have been refreshed already.
                EXPECT_GT(leaf->version(), before) << change.what << " of level " << level;
                // Reads from the top down. The walk follows the current parents, so it stays right
                // when a change has taken a transform out of the original chain.
                for (Transform* t : chain) EXPECT_TRUE(MatchesWalk(*t)) << change.what << " of level " << level;
            }
        }
    }
}

TEST_F(CachedWorldTest, AnUnrelatedChangeKeepsTheCacheAndAFormerParentNoLongerMovesIt) {
    ReadAll(*leaf);
    const std::uint64_t before = leaf->version();
    other->SetLocalPosition(Vec3(100, 0, 0));
    // An unchanged version means that no write on or above the leaf has happened since it was
    // read.
    EXPECT_EQ(leaf->version(), before);
    EXPECT_TRUE(MatchesWalk(*leaf));

    parent->SetParent(other);
    // Read after the reparenting, which itself counts as a change, so the checks below measure
    // just the later writes.
    const Vec3 at = leaf->position();
    const std::uint64_t moved = leaf->version();
    middle->SetLocalPosition(Vec3(-50, 0, 0));  // no longer above the leaf
    root->SetLocalRotation(math::FromEuler(0, 90, 0));
    EXPECT_EQ(leaf->version(), moved);
    // Exact equality is right here: nothing above the leaf changed, so the cached value must come
    // back untouched.
    EXPECT_EQ(leaf->position(), at);
    EXPECT_TRUE(MatchesWalk(*leaf));
}

// A listener hears of a move at the first write on or above its transform after a read, once until
// the next read, and never of a write elsewhere; the transform's end is told too.
struct HeardMoves final : TransformListener {
    int moves = 0, gone = 0;
    void TransformMoved(Transform&) override { ++moves; }
    void TransformGone(Transform&) override { ++gone; }
};

TEST_F(CachedWorldTest, AListenerHearsEachMoveOnOrAboveItsTransformOnceUntilTheNextRead) {
    const std::function<void(Transform&)> changes[] = {
        [](Transform& t) { t.SetLocalPosition(t.localPosition() + Vec3(1, 0, 0)); },
        [](Transform& t) { t.SetLocalRotation(math::FromEuler(0, 33, 0)); },
        [](Transform& t) { t.SetLocalScale(Vec3(2.0f)); },
        [this](Transform& t) { t.SetParent(t.parent() == other ? nullptr : other); },
    };
    for (int level = 0; level < 4; ++level) {
        for (size_t c = 0; c < std::size(changes); ++c) {
            SetUp();
            Transform* chain[] = {root, middle, parent, leaf};
            HeardMoves heard;
            leaf->SetListener(&heard);
            ReadAll(*leaf);
            other->SetLocalPosition(Vec3(7, 0, 0));
            EXPECT_EQ(heard.moves, 0) << "a transform off the chain";
            changes[c](*chain[level]);
            EXPECT_EQ(heard.moves, 1) << "change " << c << " of level " << level;
            chain[level]->SetLocalScale(Vec3(0.5f));
            EXPECT_EQ(heard.moves, 1) << "change " << c << " of level " << level << ", a second write before a read";
            ReadAll(*middle);  // a read above the leaf leaves it stale
            root->SetLocalPosition(Vec3(0, 3, 0));
            EXPECT_EQ(heard.moves, 1) << "change " << c << " of level " << level << ", the leaf is still stale";
            (void)leaf->version();
            changes[c](*chain[level]);
            EXPECT_EQ(heard.moves, 2) << "change " << c << " of level " << level << " after the leaf was read";
            leaf->SetListener(nullptr);
        }
    }
}

TEST_F(CachedWorldTest, ATransformTellsItsListenerItIsGone) {
    HeardMoves heard;
    GameObject& g = ctx.Make("Short-lived", &leaf->gameObject());
    g.transform().SetListener(&heard);
    ctx.engine().DestroyImmediate(&leaf->gameObject());
    EXPECT_EQ(heard.gone, 1);
}

}  // namespace
}  // namespace engine::test
