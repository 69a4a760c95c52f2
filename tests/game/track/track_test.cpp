// Track pieces: defaults, the coincident-end repair, registration, neighbours and the dirty rules,
// snapping and alignment, poses and the collision-ignoring walk.
#include "engine/physics/physics.h"
#include "game/track/rail_models.h"
#include "game/track/track_cart.h"
#include "game/track/track_manager.h"
#include "track_fixture.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;

// Adds physics to the track fixture. The engine belongs to the base class, so it is built before
// the physics system that refers to it and destroyed after it.
class TrackTest : public TrackFixture {
protected:
    TrackTest() : physics(eng) {}
    engine::PhysicsSystem physics;
};

TEST(SpeedAndForce, IsActiveTable) {
    struct Case {
        ActDirection dir;
        float maxForce, speed;
        int expected;
    };
    // The result is the sign of the push, or 0 for none. No force means no push, and neither does
    // a direction outside the enum. The speed cases put the change of sign a little past
    // standstill: Both still pushes forward at -0.5 but backward at -1.5, while Forward gives up
    // at -1.5 and Backward at 1.5.
    const Case cases[] = {
        {ActDirection::Both, 0, 5, 0},
        {ActDirection::Forward, 0, 5, 0},
        {ActDirection::Backward, 0, -5, 0},
        {ActDirection::Both, 10, 3, 1},
        {ActDirection::Both, 10, -0.5f, 1},
        {ActDirection::Both, 10, -1.5f, -1},
        {ActDirection::Forward, 10, 3, 1},
        {ActDirection::Forward, 10, -0.5f, 1},
        {ActDirection::Forward, 10, -1.5f, 0},
        {ActDirection::Backward, 10, -3, -1},
        {ActDirection::Backward, 10, 0.5f, -1},
        {ActDirection::Backward, 10, 1.5f, 0},
        {static_cast<ActDirection>(7), 10, 0, 0},
    };
    for (const Case& k : cases) {
        SpeedAndForce s{5.0f, k.maxForce, k.dir};
        EXPECT_EQ(s.IsActive(k.speed), k.expected)
            << "direction " << static_cast<int>(k.dir) << " force " << k.maxForce << " speed " << k.speed;
    }
}

TEST_F(TrackTest, DefaultPieceIsFiveUnitsAlongZ) {
    // The set-up writes 3 into both values before the piece wakes; reading 80 and 600 below shows
    // that waking replaces them.
    Track* t = MakeTrack("piece", Vec3(0.0f), math::Identity(), [](Track& p) {
        p.acceleration->targetSpeed = 3;  // scene values are overwritten at creation
        p.acceleration->maxForce = 3;
    });
    EXPECT_NEAR(t->Length(), 5.0f, 1e-4f);
    EXPECT_EQ(t->Distance(), 5.0f);
    EXPECT_EQ(t->acceleration->targetSpeed, 80.0f);
    EXPECT_EQ(t->acceleration->maxForce, 600.0f);
    EXPECT_EQ(t->brakes->maxForce, 0.0f);
    EXPECT_EQ(t->curveType, CurveType::HermiteV2);
    // No frame has run yet, so the new piece is still waiting for its first build.
    EXPECT_TRUE(t->Dirty());
    ASSERT_NE(t->generatedMesh, nullptr);
    EXPECT_EQ(t->GetComponent<engine::MeshFilter>()->sharedMesh(), t->generatedMesh.get());

    // An index of -1 selects the lower pair of 50 and 400. Acceleration is also removed here, so
    // waking has to create the object before it can fill it in.
    Track* side = MakeTrack("siding", Vec3(0.0f), math::Identity(), [](Track& p) {
        p.TrackIndex = -1;
        p.acceleration.reset();
    });
    ASSERT_NE(side->acceleration, nullptr);
    EXPECT_EQ(side->acceleration->targetSpeed, 50.0f);
    EXPECT_EQ(side->acceleration->maxForce, 400.0f);
}

TEST_F(TrackTest, CoincidentEndIsMovedApartOnce) {
    // Capturing starts before the piece is made, so messages logged while it wakes are counted
    // too.
    engine::Log::Capture cap;
    // The piece is yawed 10 degrees and its end rolled 5, so the checks can tell that the repair
    // moves the end along the local z axis, to (0, 0, 1), and leaves the end's rotation as it was.
    Track* t = MakeTrack("stub", Vec3(0.0f), math::AngleAxis(10, Vec3(0, 1, 0)), [](Track& p) {
        p.endTransform = MakeRef(SimpleTransform(Vec3(0.0f), math::AngleAxis(5, Vec3(0, 0, 1))));
        p.railMesh = engine::MeshLibrary::Find(kRailModelName);
    });
    // Running three frames and then counting one error and one warning shows that the repair is
    // not repeated on later frames.
    Frames(3);  // repaired while the first frame builds the mesh
    EXPECT_NEAR(t->Length(), 1.0f, 1e-4f);
    EXPECT_EQ(t->Distance(), 1.0f);
    EXPECT_EQ(t->endTransform->position, Vec3(0, 0, 1));
    EXPECT_NEAR(math::Angle(t->endTransform->rotation, math::AngleAxis(5, Vec3(0, 0, 1))), 0.0f, 1e-3f);
    EXPECT_EQ(cap.Count(LogLevel::Error, "This track's end is coincident with the start."), 1);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "Moving start and end apart."), 1);
    EXPECT_FALSE(t->Dirty());
}

TEST_F(TrackTest, RegistrationInTheRouteList) {
    auto* managerObj = engine::GameObject::Create("TrackManager");
    auto* manager = managerObj->AddComponent<TrackManager>();
    // Four entries make 1 to 4 the valid indices, each stored one lower, so 0 and 5 fall just
    // outside on either side.
    manager->GameTracks.resize(4);

    struct Case {
        int index, layer;
        int slot;    // GameTracks entry filled, -1 none
        bool extra;  // appended to ExtraPlayerTracks
        bool error;
    };
    // Index 3 fills entry 2 and index 1 fills entry 0, whatever the layer. -1 is registered
    // nowhere and is no error; -2 goes to the extra list only on layer 10 and is otherwise passed
    // over in silence; 0 and 5 are reported.
    const Case cases[] = {{3, 0, 2, false, false},   {1, 10, 0, false, false},  {-1, 10, -1, false, false},
                          {-2, 10, -1, true, false}, {-2, 0, -1, false, false}, {0, 0, -1, false, true},
                          {5, 0, -1, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "TrackIndex " << k.index << " layer " << k.layer);
        // The manager outlives each case, so entries left by the previous piece are cleared first.
        for (auto& h : manager->GameTracks) h.Reset();
        manager->ExtraPlayerTracks.clear();
        engine::Log::Capture cap;
        Track* t = MakeTrack("piece", Vec3(0.0f), math::Identity(), [&](Track& p) {
            p.TrackIndex = k.index;
            p.gameObject().SetLayer(k.layer);
        });
        Frames(1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->GameTracks[i].Get() == t, i == k.slot) << "entry " << i;
        EXPECT_EQ(manager->ExtraPlayerTracks.size(), k.extra ? 1u : 0u);
        // This counts captured lines of every level, so a case that expects no error must log
        // nothing at all.
        EXPECT_EQ(cap.lines().size(), k.error ? 1u : 0u);
        EXPECT_FALSE(t->Dirty());  // the rest of the set-up ran all the same
        // Destruction waits for the frame's destroy pass, so a frame is run before the next piece
        // registers.
        engine::GameObject::Destroy(&t->gameObject());
        Frames(1);
    }
}

TEST_F(TrackTest, RouteLengthAndDirection) {
    auto* manager = engine::GameObject::Create("TrackManager")->AddComponent<TrackManager>();
    manager->GameTracks.resize(3);
    const float lengths[] = {120, 80, 55};
    std::vector<Track*> pieces;
    for (int i = 0; i < 3; ++i)
        pieces.push_back(MakeTrack("piece", Vec3(0.0f), math::Identity(), [&](Track& p) {
            p.TrackIndex = i + 1;
            p.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, lengths[i]), math::Identity()));
        }));
    // On layer 10 this piece joins the extra list: it follows direction changes but adds nothing
    // to the route length, which would otherwise be 260.
    Track* extra = MakeTrack("extra", Vec3(0.0f), math::Identity(), [](Track& p) {
        p.TrackIndex = -2;
        p.gameObject().SetLayer(10);
    });
    // Without layer 10 the same index is not listed, so this piece is the control that must keep
    // its direction.
    Track* other = MakeTrack("other", Vec3(0.0f), math::Identity(), [](Track& p) { p.TrackIndex = -2; });
    // One route piece starts as Both, so ChangeDirection has to overwrite what is there and not
    // just flip it.
    pieces[1]->acceleration->direction = ActDirection::Both;
    Frames(50);  // 1 s
    // The total is not summed at start-up: it is still 0 after 50 frames, 1 s, and must be there
    // after 105, 2.1 s. It is then 120 + 80 + 55 = 255.
    EXPECT_EQ(manager->TotalTrackLength, 0.0f);
    Frames(55);
    EXPECT_NEAR(manager->TotalTrackLength, 255.0f, 1e-3f);

    manager->ChangeDirection(true);
    for (Track* p : pieces) EXPECT_EQ(p->acceleration->direction, ActDirection::Backward);
    EXPECT_EQ(extra->acceleration->direction, ActDirection::Backward);
    manager->ChangeDirection(false);
    for (Track* p : pieces) EXPECT_EQ(p->acceleration->direction, ActDirection::Forward);
    EXPECT_EQ(other->acceleration->direction, ActDirection::Both);
}

TEST_F(TrackTest, NeighbourPresenceChangesMarkDirty) {
    Track* a = MakeTrack("a");
    Track* b = MakeTrack("b");
    Track* c = MakeTrack("c");
    // A frame clears the flag that every new piece starts with; without it the checks below would
    // pass for the wrong reason.
    Frames(1);
    ASSERT_FALSE(a->Dirty());
    a->SetNextTrack(b);
    EXPECT_TRUE(a->Dirty());
    EXPECT_EQ(b->PrevTrack(), nullptr);  // one-sided
    Frames(1);
    // Only going from no neighbour to one, or back, marks the piece. Replacing b with c leaves the
    // end joined, so nothing has to be rebuilt.
    a->SetNextTrack(c);
    EXPECT_FALSE(a->Dirty());
    a->SetNextTrack(nullptr);
    EXPECT_TRUE(a->Dirty());
    Frames(1);
    a->SetPrevTrack(c);
    EXPECT_TRUE(a->Dirty());
}

TEST_F(TrackTest, RebuildsOncePerFrameWhenDirty) {
    Track* t = MakeTrack("piece", Vec3(0.0f), math::Identity(),
                         [](Track& p) { p.railMesh = engine::MeshLibrary::Find(kRailModelName); });
    Frames(1);
    // The mesh's version changes on a rebuild, so comparing it shows whether one happened even
    // when the geometry would come out the same.
    auto v1 = t->generatedMesh->version();
    Frames(2);
    EXPECT_EQ(t->generatedMesh->version(), v1);  // clean: nothing rebuilt
    t->SetTrackEnd(SimpleTransform(Vec3(0, 0, 9), math::Identity()));
    t->SetDirty(true);
    EXPECT_NEAR(t->Length(), 9.0f, 1e-3f);  // the curve follows at once
    Frames(1);
    EXPECT_NE(t->generatedMesh->version(), v1);
    EXPECT_FALSE(t->Dirty());
    // A new version alone could hide stale geometry; reaching z = 9 shows that the mesh was built
    // from the moved end.
    EXPECT_NEAR(t->generatedMesh->CalculateBounds().max.z, 9.0f, 1e-3f);
    EXPECT_EQ(t->GetComponent<engine::MeshCollider>()->sharedMesh(), t->generatedMesh.get());
}

TEST_F(TrackTest, ConnectToBendsThisPieceOntoTheTarget) {
    Track* a = MakeTrack("a");
    Track* b = MakeTrack("b", Vec3(3, 1, 8), math::AngleAxis(30, Vec3(0, 1, 0)));
    // ConnectTo bends the caller: a's end goes to b's start while b stays where it is, and both
    // sides of the link are set.
    a->ConnectTo(b);
    EXPECT_TRUE(a->TrackAbsoluteEnd() == b->TrackAbsoluteStart());
    EXPECT_EQ(a->NextTrack(), b);
    EXPECT_EQ(b->PrevTrack(), a);
    EXPECT_TRUE(Track::IsAligned(a->TrackAbsoluteEnd(), b->TrackAbsoluteStart()));

    // snapMe false moves the target, whose far end stays put.
    Track* c = MakeTrack("c", Vec3(20, 0, 0));
    SimpleTransform cEnd = c->TrackAbsoluteEnd();
    // The second argument says whether this piece moves and the third which of its ends is joined:
    // true for the end, false for the start.
    b->SnapTogether(c, false, true);
    EXPECT_TRUE(c->TrackAbsoluteStart() == b->TrackAbsoluteEnd());
    EXPECT_TRUE(c->TrackAbsoluteEnd() == cEnd);
    // Snapping a start: this piece moves onto the target's end and they link the other way.
    Track* d = MakeTrack("d", Vec3(-9, 0, 0));
    d->SnapTogether(c, true, false);
    EXPECT_TRUE(d->TrackAbsoluteStart() == c->TrackAbsoluteEnd());
    EXPECT_EQ(d->PrevTrack(), c);
    EXPECT_EQ(c->NextTrack(), d);
}

TEST_F(TrackTest, WorldPosesRespectScaleAndKeepTheEnd) {
    Track* t = MakeTrack("t", Vec3(1, 0, 0), math::AngleAxis(90, Vec3(0, 1, 0)));
    t->transform().SetLocalScale(Vec3(2.0f));
    // The default 5 units come back scaled by 2 but neither turned nor moved. In world space the
    // 90 degree yaw sends those 10 units along x, from 1 to 11, which puts the centre at 6.
    EXPECT_EQ(t->TrackEnd().position, Vec3(0, 0, 10));
    EXPECT_NEAR(t->Length(), 10.0f, 1e-3f);
    EXPECT_TRUE(Near(t->TrackAbsoluteEnd().position, Vec3(11, 0, 0), 1e-4f));
    EXPECT_TRUE(Near(t->Centeroid(), Vec3(6, 0, 0), 1e-4f));
    EXPECT_TRUE(t->TrackStart() == SimpleTransform::identity);

    SimpleTransform end = t->TrackAbsoluteEnd();
    // Setting the start moves the transform itself, so the locally stored end has to be worked out
    // again for its world pose to stay put.
    t->SetTrackAbsoluteStart(SimpleTransform(Vec3(5, 2, -3), math::AngleAxis(-20, Vec3(0, 1, 0))));
    EXPECT_TRUE(Near(t->transform().position(), Vec3(5, 2, -3), 1e-5f));
    EXPECT_TRUE(t->TrackAbsoluteEnd() == end);
    EXPECT_TRUE(t->Dirty());

    // The nearest point is on the curve, clamped at the ends, on a scaled piece too.
    SimpleTransform beyond = t->NearestPointAbsolute(end.position + end.forward() * 3.0f);
    // The query point lies 3 units past the end along its forward direction, so the nearest point
    // on the curve is the end itself.
    EXPECT_TRUE(Near(beyond.position, end.position, 1e-3f));
}

TEST_F(TrackTest, AlignmentTolerances) {
    SimpleTransform a(Vec3(1, 2, 3), math::AngleAxis(40, Vec3(0, 1, 0)));
    auto moved = [&](float d) { return SimpleTransform(a.position + Vec3(d, 0, 0), a.rotation); };
    auto turned = [&](float deg) {
        return SimpleTransform(a.position, a.rotation * math::AngleAxis(deg, Vec3(1, 0, 0)));
    };
    // The position limit lies between 0.0005 and 0.002 units and the angle limit between 0.05 and
    // 0.2 degrees; each pair of checks brackets one of them.
    EXPECT_TRUE(Track::IsAligned(a, moved(0.0005f)));
    EXPECT_FALSE(Track::IsAligned(a, moved(0.002f)));
    EXPECT_TRUE(Track::IsAligned(a, turned(0.05f)));
    EXPECT_FALSE(Track::IsAligned(a, turned(0.2f)));
    SimpleTransform flipped(a.position, -a.rotation);  // the same rotation written negated
    // A quaternion and its negative turn things alike, so rotations cannot be compared component
    // by component here.
    EXPECT_TRUE(Track::IsAligned(a, flipped));
}

TEST_F(TrackTest, StartNearestAndGetNext) {
    Track* a = MakeTrack("a");
    // The default piece is 5 long, so z = 2.5 is equally far from both ends, and the sideways
    // offset of 3 adds the same to each distance. The start must be strictly nearer to win.
    EXPECT_FALSE(a->IsStartNearest(Vec3(3, 0, 2.5f)));  // midway: the end wins the tie
    EXPECT_TRUE(a->IsStartNearest(Vec3(0, 0, 2.4f)));
    EXPECT_FALSE(a->IsStartNearest(Vec3(0, 0, 2.6f)));

    Track* p = MakeTrack("p");
    Track* n = MakeTrack("n");
    Track* stranger = MakeTrack("stranger");
    a->SetPrevTrack(p);
    a->SetNextTrack(n);
    // GetNext takes the neighbour one came from and returns the one opposite, so the same call
    // serves travel in either direction.
    EXPECT_EQ(a->GetNext(p), n);
    EXPECT_EQ(a->GetNext(n), p);
    engine::Log::Capture cap;
    EXPECT_EQ(a->GetNext(stranger), nullptr);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "called Track.getNext with a previous track that's not connected - a"));
}

TEST_F(TrackTest, DestroyingAPieceDirtiesItsNeighbours) {
    Track* a = MakeTrack("a");
    Track* b = MakeTrack("b");
    Track* c = MakeTrack("c");
    a->ConnectTo(b);
    b->ConnectTo(c);
    Frames(1);
    ASSERT_FALSE(a->Dirty());
    ASSERT_FALSE(c->Dirty());
    // Losing b takes away a's next piece and c's previous one, the same change of presence that
    // marks a piece when a link is set by hand.
    engine::GameObject::Destroy(&b->gameObject());
    Frames(1);
    // Marked in the frame's destroy pass, rebuilt in the next frame.
    EXPECT_TRUE(a->Dirty());
    EXPECT_TRUE(c->Dirty());
}

TEST_F(TrackTest, GeneratedMeshIsNotSharedWithACopy) {
    // Two filters hold this one mesh, as after duplicating an object. If the copy built into it,
    // the original's geometry would change as well, so the copy must get a mesh of its own.
    auto shared = std::make_shared<engine::Mesh>();
    auto* original = engine::GameObject::Create("original");
    original->AddComponent<engine::MeshFilter>()->SetSharedMesh(shared);
    Track* copy = MakeTrack("copy", Vec3(0.0f), math::Identity(),
                            [&](Track& t) { t.GetComponent<engine::MeshFilter>()->SetSharedMesh(shared); });
    EXPECT_NE(copy->generatedMesh, shared);
    EXPECT_EQ(copy->GetComponent<engine::MeshFilter>()->sharedMesh(), copy->generatedMesh.get());

    auto own = std::make_shared<engine::Mesh>();
    Track* alone = MakeTrack("alone", Vec3(0.0f), math::Identity(),
                             [&](Track& t) { t.GetComponent<engine::MeshFilter>()->SetSharedMesh(own); });
    // A mesh that no other filter uses is kept and built into. The reference held by this test
    // does not count as sharing.
    EXPECT_EQ(alone->generatedMesh, own);
}

TEST_F(TrackTest, CartEventsAddRemoveAndFire) {
    Track* t = MakeTrack("t");
    int entered = 0;
    // Add returns an id, and that id is what Remove needs to take the handler off again.
    int id = t->onCartEnter.Add([&](TrackCart&) { ++entered; });
    auto* cartObj = engine::GameObject::Create("cart");
    auto* cart = cartObj->AddComponent<TrackCart>();
    t->FireCartEnter(*cart);
    // Leaving must not reach the enter handlers, so the count stays at 1.
    t->FireCartLeave(*cart);
    EXPECT_EQ(entered, 1);
    t->onCartEnter.Remove(id);
    t->FireCartEnter(*cart);
    EXPECT_EQ(entered, 1);
}

// A rail piece with a mesh collider, and a cart-like body with two colliders.
class IgnoreTest : public TrackTest {
protected:
    // With a rail mesh set, the first frame builds geometry and a collider; the ignore tests run
    // that frame before they look at collision pairs.
    Track* Rail(const std::string& name, const Vec3& pos) {
        return MakeTrack(name, pos, math::Identity(),
                         [](Track& t) { t.railMesh = engine::MeshLibrary::Find(kRailModelName); });
    }
    engine::Collider* Own(Track* t) { return t->GetComponent<engine::MeshCollider>(); }
    bool Ignored(Track* t, engine::Collider* c) { return physics.GetIgnoreCollision(Own(t), c); }
};

TEST_F(IgnoreTest, NeighboursIgnoreACartsCollidersAndResumeAfter) {
    Track* a = Rail("a", Vec3(0, 0, 0));
    Track* b = Rail("b", Vec3(0, 0, 5));
    Track* c = Rail("c", Vec3(0, 0, 10));
    Track* far = Rail("far", Vec3(0, 0, 15));
    a->ConnectTo(b);
    b->ConnectTo(c);
    c->ConnectTo(far);
    Frames(1);
    auto* cart = engine::GameObject::Create("cart");
    auto* box = cart->AddComponent<engine::BoxCollider>();
    auto* off = cart->AddComponent<engine::SphereCollider>();
    off->SetEnabled(false);

    // Ignoring reaches one link either way from b, to a and c. far is two links off and keeps
    // colliding.
    b->IgnoreCollisionsWith(box);
    b->IgnoreCollisionsWith(off);
    EXPECT_TRUE(Ignored(b, box));
    EXPECT_TRUE(Ignored(a, box));
    EXPECT_TRUE(Ignored(c, box));
    EXPECT_FALSE(Ignored(far, box));
    EXPECT_FALSE(Ignored(b, off));  // disabled colliders are skipped

    // A rebuild keeps the ignores (the collider's shape is refreshed and re-walked).
    b->SetDirty(true);
    Frames(1);
    EXPECT_TRUE(Ignored(b, box));

    b->ResumeCollisionsWith(box);
    EXPECT_FALSE(Ignored(b, box));
    // The neighbours were refreshed while b's list still held it, so they go on ignoring it; only a
    // piece the cart itself leaves collides with it again.
    EXPECT_TRUE(Ignored(a, box));
    // a ignored the box only because of b's list. Passing the box through a's own list, as when a
    // cart enters and then leaves a, is what finally brings the collision back.
    a->IgnoreCollisionsWith(box);
    a->ResumeCollisionsWith(box);
    EXPECT_FALSE(Ignored(a, box));
    // The entry left in b's list is the disabled sphere: it was recorded when asked for, although
    // no pair was ignored for it.
    EXPECT_EQ(b->ignoredColliders.size(), 1u);
}

TEST_F(IgnoreTest, RelinkingMovesTheIgnoresWithTheLinks) {
    Track* a = Rail("a", Vec3(0, 0, 0));
    Track* b = Rail("b", Vec3(0, 0, 5));
    Track* other = Rail("other", Vec3(5, 0, 5));
    Frames(1);
    auto* box = engine::GameObject::Create("cart")->AddComponent<engine::BoxCollider>();
    // a and b are not linked yet, so at this point the request concerns b alone.
    b->IgnoreCollisionsWith(box);
    a->SetNextTrack(b);
    EXPECT_TRUE(Ignored(a, box));  // a now walks b's list
    // a ignores the box only through b's list, so the pair has to be undone while b can still be
    // reached, before the link is replaced.
    a->SetNextTrack(other);
    EXPECT_FALSE(Ignored(a, box));  // disabled with the old link still in place

    // A piece without geometry is skipped silently.
    Track* bare = MakeTrack("bare");
    Frames(1);
    // No rail mesh was set, so there is no shape to pair with the box; the call must simply return
    // and leave no ignored pair behind.
    bare->IgnoreCollisionsWith(box);
    EXPECT_FALSE(physics.GetIgnoreCollision(bare->GetComponent<engine::MeshCollider>(), box));
}

}  // namespace
}  // namespace Korvane::Track::testing
