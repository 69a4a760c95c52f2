// Cart physics: tracking, rolling between pieces, open ends, drive and brakes, commands.
#include <cmath>

#include "engine/physics/physics.h"
#include "game/track/track_cart.h"
#include "game/track/track_manager.h"
#include "track_fixture.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;
using engine::Rigidbody;

// MakeCart's mass and this step length enter the expected values below: a force F changes the
// speed by F / 10 x 0.02 in one step.
constexpr float kDt = 0.02f;
constexpr float kMass = 10.0f;

// Runs carts against a real PhysicsSystem. The TestDriver stands in for the train: tests set its
// throttle and brake, and read back the speed and the throttle resets it received.
class CartTest : public TrackFixture {
protected:
    CartTest() : physics(eng) { train = engine::GameObject::Create("Train")->AddComponent<TestDriver>(); }

    // A cart standing at `pos`, facing `rot`, on `piece` (none: left to the route list).
    TrackCart* MakeCart(Track* piece, const Vec3& pos, const Quat& rot = math::Identity(), float speed = 0.0f) {
        engine::GameObject* g = engine::GameObject::Create("Cart");
        // Inactive until its body, piece and driver are set, so that the cart does not come alive
        // with half of its links missing.
        g->SetActive(false);
        g->transform().SetPositionAndRotation(pos, rot);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = kMass;
        // The speed is along the cart's own forward, so a negative value makes it roll backwards
        // without turning it round.
        rb->SetVelocity(rot * Vec3(0, 0, speed));
        auto* box = g->AddComponent<engine::BoxCollider>();
        box->size = Vec3(0.5f, 0.5f, 1.0f);
        // Raised so that the box spans 0.15 to 0.65 above the origin, while the origin itself runs
        // on the rail.
        box->center = Vec3(0, 0.4f, 0);
        auto* cart = g->AddComponent<TrackCart>();
        cart->_currentTrack = engine::Handle<Track>(piece);
        cart->TrainCont = engine::Handle<TrainDriver>(train);
        g->SetActive(true);
        return cart;
    }
    // One frame of exactly one physics step.
    void Step(int n = 1) { Frames(n, kDt); }
    static Rigidbody* Body(TrackCart* c) { return c->GetComponent<Rigidbody>(); }
    // Signed: negative when the cart moves backwards relative to its own facing.
    static float Along(TrackCart* c) { return glm::dot(Body(c)->velocity(), c->transform().forward()); }
    // Distance from the cart's origin to the piece's curve, by dense sampling (to within 0.005).
    static float OffRail(TrackCart* c, Track* t) {
        Vec3 p = c->transform().position();
        const int n = static_cast<int>(t->Length() / 0.01f) + 1;
        float best = 1e9f;
        for (int i = 0; i <= n; ++i) {
            // The curve is given in the piece's own frame, so each sample goes through
            // TrackAbsoluteStart before it is compared with the world position.
            Vec3 q = (t->TrackAbsoluteStart() * t->Curve().GetPointAt(static_cast<float>(i) / n)).position;
            best = std::min(best, glm::distance(p, q));
        }
        return best;
    }

    engine::PhysicsSystem physics;
    TestDriver* train = nullptr;
};

TEST_F(CartTest, FirstPieceComesFromTheSceneOrTheRouteList) {
    auto* manager = engine::GameObject::Create("TrackManager")->AddComponent<TrackManager>();
    Track* first = MakeStraight("first", 20);
    Track* scenePiece = MakeStraight("scene", 20, Vec3(5, 0, 0));
    manager->GameTracks = {engine::Handle<Track>(first)};
    // Index 0 counts for the route list's first piece and index 1 for the piece set in the scene.
    int enters[2] = {0, 0}, leaves[2] = {0, 0};
    first->onCartEnter.Add([&](TrackCart&) { ++enters[0]; });
    first->onCartLeave.Add([&](TrackCart&) { ++leaves[0]; });
    scenePiece->onCartEnter.Add([&](TrackCart&) { ++enters[1]; });
    scenePiece->onCartLeave.Add([&](TrackCart&) { ++leaves[1]; });

    TrackCart* a = MakeCart(nullptr, Vec3(0, 0, 2));
    TrackCart* b = MakeCart(scenePiece, Vec3(5, 0, 2));
    Step();
    EXPECT_EQ(a->CurrentTrack(), first);
    EXPECT_EQ(b->CurrentTrack(), scenePiece);
    // This cart had no piece before it started, so its first assignment is an enter without a
    // leave.
    EXPECT_EQ(enters[0], 1);
    EXPECT_EQ(leaves[0], 0);
    EXPECT_EQ(enters[1], 1);  // the scene's piece is assigned again: a leave, then an enter
    EXPECT_EQ(leaves[1], 1);
    EXPECT_EQ(a->cartRB.Get(), Body(a));
}

TEST_F(CartTest, GuideIsBuiltOnTheFirstTrackedStep) {
    Track* t = MakeStraight("t", 20);
    TrackCart* c = MakeCart(t, Vec3(0, 0, 3));
    Step(2);
    ASSERT_TRUE(c->guide);
    EXPECT_EQ(c->guide->name(), "TrackCartGuide");
    // The guide is a sibling of the cart rather than its child, so the cart's own movement does
    // not drag it along.
    EXPECT_EQ(c->guide->transform().parent(), c->transform().parent());
    EXPECT_TRUE(c->trackJoint);
    // Static track: the guide is placed, not jointed to the world.
    EXPECT_TRUE(c->guide->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(c->guideJoint);
    ASSERT_TRUE(c->LastTangent);
    EXPECT_TRUE(Near(c->LastTangent->position, Vec3(0, 0, 3), 0.05f));
    EXPECT_NEAR(c->CurPos, t->Curve().GetFraction(Vec3(0, 0, 3)), 0.01f);
    // Held on the rail against gravity.
    Step(50);
    EXPECT_LT(OffRail(c, t), 0.01f);
    EXPECT_NEAR(Body(c)->velocity().y, 0.0f, 0.05f);
}

TEST_F(CartTest, DriveForceIsProratedAndScaledByTheThrottle) {
    Track* t = MakeStraight("t", 50);
    t->acceleration->direction = ActDirection::Forward;  // 80 / 600 from creation
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    train->throttle = 0.5f;
    Step();  // the cart starts, then takes its first physics step
    // min(600, 80 * m / dt) * 0.5 over one step.
    const float dv = std::min(600.0f, 80.0f * kMass / kDt) * 0.5f / kMass * kDt;
    // Reaching 80 in one step would need 80 x 10 / 0.02 = 40000, so the limit of 600 applies. Half
    // throttle leaves 300, which adds 300 / 10 x 0.02 = 0.6 to the speed.
    EXPECT_NEAR(Along(c), dv, dv * 0.05f);

    // Proration: close to the target speed the push only just reaches it.
    t->acceleration->targetSpeed = Along(c) + 0.1f;
    Step();
    // Closing a gap of 0.1 takes 0.1 x 10 / 0.02 = 50, under the limit. Half throttle applies 25
    // of it, so the cart gains 0.05 instead of the full 0.1.
    EXPECT_NEAR(Along(c), t->acceleration->targetSpeed - 0.1f + 0.1f * 0.5f, 0.01f);

    // With the brake held the throttle pushes backward.
    t->acceleration->targetSpeed = 80;
    float before = Along(c);
    train->brakeHeld = true;
    Step();
    // With the target at 80 again the force is back at its limit, so the same 0.6 is now taken
    // off.
    EXPECT_NEAR(Along(c), before - dv, dv * 0.05f);
}

TEST_F(CartTest, BackwardDriveWaitsUntilTheTrainSlows) {
    Track* t = MakeStraight("t", 200);
    t->acceleration->direction = ActDirection::Backward;
    train->throttle = 1.0f;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2), math::Identity(), 3.0f);
    Step(2);
    EXPECT_NEAR(Along(c), 3.0f, 0.02f);  // rolling forward faster than 1: no drive
    // Below the threshold of 1 the drive sets in. At full throttle 600 can change the speed by 1.2
    // in one step, enough to turn 0.5 negative.
    Body(c)->SetVelocity(Vec3(0, 0, 0.5f));
    Step();
    EXPECT_LT(Along(c), 0.0f);  // slow enough: pushed backward
}

TEST_F(CartTest, CurvedPieceKeepsTheCartOnTheRail) {
    // The piece ends 20 to the left and 20 ahead, turned by -90 degrees: a quarter bend.
    Track* t = MakeTrack("bend", Vec3(0.0f), math::Identity(), [](Track& p) {
        p.endTransform = MakeRef(SimpleTransform(Vec3(-20, 0, 20), math::AngleAxis(-90, Vec3(0, 1, 0))));
    });
    t->acceleration->maxForce = 0;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 0.5f), math::Identity(), 8.0f);
    float worst = 0.0f;
    // Stops as soon as the cart has no piece, before gravity can add much to the speed that is
    // checked after the loop.
    for (int i = 0; i < 300 && c->CurrentTrack(); ++i) {
        Step();
        // Positions past the end are left out, because there the cart is beyond the sampled curve
        // and the distance would grow without any tracking error.
        if (c->CurPos < 1.0f) worst = std::max(worst, OffRail(c, t));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_NEAR(glm::length(Body(c)->velocity()), 8.0f, 0.5f);  // the joint turns it, not brakes it
}

TEST_F(CartTest, RollsOntoNeighboursAndTogglesDirectionEndToEnd) {
    // a runs +Z to z = 10; b starts there; c is laid backwards, its end meeting b's end.
    Track* a = MakeStraight("a", 10);
    Track* b = MakeStraight("b", 10, Vec3(0, 0, 10));
    Track* c = MakeTrack("c", Vec3(0, 0, 40), math::AngleAxis(180, Vec3(0, 1, 0)),
                         [](Track& p) { p.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 20), math::Identity())); });
    // The two SetNextTrack calls join b and c end to end, each being the other's next piece,
    // whereas ConnectTo joins the end of a to the start of b.
    a->ConnectTo(b);
    b->SetNextTrack(c);
    c->SetNextTrack(b);
    for (Track* t : {a, b, c}) t->acceleration->maxForce = 0;
    std::vector<std::string> entered;
    std::vector<bool> reversedOnEntry;
    // Each handler keeps its own copy of t, since the loop variable changes, and reads
    // cartReversed during the event, which shows whether the flag is set before or after the
    // entry.
    for (Track* t : {a, b, c})
        t->onCartEnter.Add([&, t](TrackCart& k) {
            entered.push_back(t->name());
            reversedOnEntry.push_back(k.cartReversed);
        });

    TrackCart* cart = MakeCart(a, Vec3(0, 0, 8), math::Identity(), 5.0f);
    Step();  // start (a: leave + enter)
    // The start reported an entry onto a, which is not part of the rolling checked here.
    entered.clear();
    reversedOnEntry.clear();
    // 150 steps at 0.1 each carry the cart about 15 units, from z = 8 past b's end at 20 and well
    // onto c.
    for (int i = 0; i < 150; ++i) Step();
    ASSERT_EQ(entered.size(), 2u);
    EXPECT_EQ(entered[0], "b");
    EXPECT_FALSE(reversedOnEntry[0]);  // end to start: same direction
    EXPECT_EQ(entered[1], "c");
    EXPECT_TRUE(reversedOnEntry[1]);  // end to end: toggled before entering
    EXPECT_EQ(cart->CurrentTrack(), c);
    EXPECT_TRUE(cart->cartReversed);  // entered c at its end
    // On c the cart runs from its end toward its start: the parameter falls.
    float p0 = cart->CurPos;
    // The cart still moves along +Z, but c is laid from z = 40 down to 20, so its fraction along c
    // shrinks as z grows.
    Step(5);
    EXPECT_LT(cart->CurPos, p0);
    EXPECT_GT(cart->transform().position().z, 20.0f);
}

TEST_F(CartTest, RollsBackOntoThePreviousPiece) {
    Track* a = MakeStraight("a", 10);
    Track* b = MakeStraight("b", 10, Vec3(0, 0, 10));
    a->ConnectTo(b);
    for (Track* t : {a, b}) t->acceleration->maxForce = 0;
    // It faces +Z and rolls backwards; 20 steps at 0.1 each take it from z = 11 to 9, across the
    // joint at 10.
    TrackCart* cart = MakeCart(b, Vec3(0, 0, 11), math::Identity(), -5.0f);
    Step(20);
    EXPECT_EQ(cart->CurrentTrack(), a);
    // Going from the start of b to the end of a keeps both pieces pointing the same way, so there
    // is nothing to toggle.
    EXPECT_FALSE(cart->cartReversed);
    EXPECT_NEAR(cart->transform().position().z, 11.0f - 5.0f * 20 * kDt, 0.05f);
    EXPECT_NEAR(cart->transform().position().x, 0.0f, 0.01f);
}

TEST_F(CartTest, AtMostOneRollPerStep) {
    // Pieces shorter than one step's travel: the cart gets through one per step at most.
    Track* a = MakeStraight("a", 5);
    Track* prev = a;
    std::vector<Track*> shorts;
    // Four pieces of 0.2 fill z = 5 to 5.8. At 0.6 per step the cart could pass three of them in a
    // single step if rolling were not limited.
    for (int i = 0; i < 4; ++i) {
        Track* s = MakeStraight("s", 0.2f, Vec3(0, 0, 5 + 0.2f * i));
        prev->ConnectTo(s);
        shorts.push_back(s);
        prev = s;
    }
    Track* tail = MakeStraight("tail", 20, Vec3(0, 0, 5.8f));
    prev->ConnectTo(tail);
    for (Track* t : {a, tail}) t->acceleration->maxForce = 0;
    for (Track* t : shorts) t->acceleration->maxForce = 0;
    int changes = 0;
    TrackCart* cart = MakeCart(a, Vec3(0, 0, 4.5f), math::Identity(), 30.0f);  // 0.6 per step
    Step();
    for (Track* t : shorts) t->onCartEnter.Add([&](TrackCart&) { ++changes; });
    tail->onCartEnter.Add([&](TrackCart&) { ++changes; });
    // From a to the tail there are five changes of piece, so eight steps are enough even at one
    // change per step.
    for (int i = 0; i < 8; ++i) {
        int before = changes;
        Step();
        EXPECT_LE(changes - before, 1) << "step " << i;
    }
    EXPECT_EQ(cart->CurrentTrack(), tail);
}

TEST_F(CartTest, FallsOffAnOpenEndHalfAUnitBeyond) {
    Track* t = MakeStraight("t", 10);
    t->acceleration->maxForce = 0;
    int leaves = 0;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 8), math::Identity(), 2.0f);
    // The start assigns the piece again and reports a leave, so the counter is attached after this
    // step.
    Step();
    t->onCartLeave.Add([&](TrackCart&) { ++leaves; });
    float leftAt = -1.0f;
    // The cart covers 0.04 per step and needs 2.5 units to get from 8 to 10.5, so 100 steps leave
    // plenty of room.
    for (int i = 0; i < 100 && leftAt < 0; ++i) {
        Step();
        if (!c->CurrentTrack()) leftAt = c->transform().position().z;
        else EXPECT_LT(c->transform().position().z, 10.5f + 2.0f * kDt);
    }
    ASSERT_GE(leftAt, 0.0f) << "never left";
    EXPECT_GE(leftAt, 10.5f);
    // Allows one and a half steps of travel beyond the limit, up to 10.56, because leaving is
    // noticed at a step and not exactly at 10.5.
    EXPECT_LT(leftAt, 10.5f + 2.0f * kDt * 1.5f);
    EXPECT_EQ(leaves, 1);
    // Leaving takes down the guide and the joint to it; if either stayed, the cart would hang on
    // instead of falling.
    EXPECT_FALSE(c->guide);
    EXPECT_FALSE(c->trackJoint);
    // A free body now: gravity takes it.
    Step(10);
    EXPECT_LT(c->transform().position().y, -0.05f);
}

TEST_F(CartTest, ContinueStraightRunsOnAlongTheEndTangent) {
    Track* t = MakeStraight("t", 10);
    t->acceleration->maxForce = 0;
    t->outOfTrack = EndOfLineBehavior::ContinueStraight;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 8), math::Identity(), 2.0f);
    // 100 steps at 0.04 bring the cart to about z = 12, two units past the end and well beyond
    // where an open end would have dropped it.
    Step(100);
    EXPECT_EQ(c->CurrentTrack(), t);
    EXPECT_GT(c->transform().position().z, 11.0f);
    EXPECT_NEAR(c->transform().position().y, 0.0f, 0.01f);
    // The fraction stays at its upper limit of 1 while the cart runs on beyond the end.
    EXPECT_EQ(c->CurPos, 1.0f);
}

TEST_F(CartTest, EndStopHoldsTheCartShortOfTheEnd) {
    Track* t = MakeStraight("t", 10);
    t->acceleration->maxForce = 0;
    t->outOfTrack = EndOfLineBehavior::EndStop;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 6), math::Identity(), 2.0f);
    Step();
    // Once the joint has been seen, the else branch no longer applies; the position check there is
    // for the time before the first catch.
    bool caught = false;
    for (int i = 0; i < 200; ++i) {
        Step();
        float z = c->transform().position().z;
        if (c->endJoint) {
            caught = true;
            EXPECT_GE(10.0f - z, -0.01f);
        } else if (!caught) {
            // The joint has to appear by z = 9; the extra 0.05 is a little more than the 0.04 the
            // cart travels in one step.
            EXPECT_LT(z, 9.0f + 0.05f) << "no window within 1.0 of the end";
        }
    }
    EXPECT_TRUE(caught);
    EXPECT_GE(10.0f - c->transform().position().z, 0.5f - 0.02f);  // at least clearingDistance short
    EXPECT_EQ(c->CurrentTrack(), t);
    // Moving away removes the window.
    Body(c)->SetVelocity(Vec3(0, 0, -1));
    Step();
    EXPECT_FALSE(c->endJoint);
}

TEST_F(CartTest, StoppingBrakeProratesThenLocks) {
    Track* t = MakeStraight("t", 200);
    t->acceleration->maxForce = 0;
    t->brakes->targetSpeed = 0;
    t->brakes->maxForce = 100;
    // 100 N stops 0.2 m/s per step on 10 kg: from 1.0 it brakes four full steps, then prorates.
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2), math::Identity(), 1.0f);
    Step();
    float v = Along(c);
    int fullSteps = 0;
    // v x kMass / kDt is the force that would stop the cart within one step. At 0.6 it is 300, so
    // the brake works at its full 100; once it falls to 100 or less, the force is prorated. The
    // count of 20 ends the loop if the cart does not slow down.
    while (v * kMass / kDt > 100.0f && fullSteps < 20) {
        Step();
        EXPECT_NEAR(Along(c), v - 100.0f / kMass * kDt, 0.01f);
        EXPECT_FALSE(c->brakeJoint) << "locked while still braking hard";
        v = Along(c);
        ++fullSteps;
    }
    EXPECT_EQ(fullSteps, 4);
    Step();
    EXPECT_NEAR(Along(c), 0.0f, 0.01f);
    EXPECT_TRUE(c->brakeJoint);
    // The lock breaks at the brake's own maxForce, so it holds no harder than the brake could
    // push.
    EXPECT_EQ(c->brakeJoint->breakForce, 100.0f);
    // Held: standing, the lock stays.
    Step(10);
    EXPECT_TRUE(c->brakeJoint);
    EXPECT_LT(std::fabs(Along(c)), 0.006f);
}

TEST_F(CartTest, BrakeLockBreaksUnderAStrongPushThenCoolsDown) {
    Track* t = MakeStraight("t", 200);
    t->acceleration->maxForce = 0;
    t->brakes->targetSpeed = 0;
    t->brakes->maxForce = 100;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    // A standing cart needs no braking down, so a few steps are enough for the lock to form.
    Step(3);
    ASSERT_TRUE(c->brakeJoint);
    // Push far harder than the lock holds.
    Body(c)->AddForce(Vec3(0, 0, 5000));
    Step();
    EXPECT_EQ(c->brakesCooldown, 2);
    // Either form is accepted here: the broken joint may already be gone or may still be attached
    // and marked as broken.
    EXPECT_TRUE(!c->brakeJoint || c->brakeJoint->broken());
    float v = Along(c);
    EXPECT_GT(v, 1.0f);
    // Two steps without brake force or lock.
    Step();
    // During the cooldown the speed must stay as it was; a brake at work would take 0.2 off in
    // this step.
    EXPECT_NEAR(Along(c), v, 0.01f);
    EXPECT_FALSE(c->brakeJoint && !c->brakeJoint->broken());
    Step();
    EXPECT_EQ(c->brakesCooldown, 0);
    // Then the brake works again.
    float before = Along(c);
    Step();
    // The brake can take 0.2 off per step again, so a loss of at least 0.1 shows that it is back.
    EXPECT_LT(Along(c), before - 0.1f);
}

TEST_F(CartTest, LeadCartPublishesSpeedOneStepLate) {
    Track* t = MakeStraight("t", 200);
    t->acceleration->maxForce = 0;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2), math::Identity(), 2.0f);
    c->isFirstCart = true;
    // A second cart on the same piece, not flagged first and with a driver of its own, so a speed
    // published by mistake would show up there.
    TrackCart* other = MakeCart(t, Vec3(0, 0, 10), math::Identity(), 3.0f);
    auto* otherTrain = engine::GameObject::Create("Other")->AddComponent<TestDriver>();
    other->TrainCont = engine::Handle<TrainDriver>(otherTrain);
    Step();
    EXPECT_EQ(train->shownSpeed, 0);  // published before the first push had measured anything
    EXPECT_NEAR(c->Speed, 2.0f, 0.01f);
    Body(c)->SetVelocity(Vec3(0, 0, 1.0f));
    // Kept because the next step publishes the speed measured in the step before, not the 1.0 just
    // set.
    float previous = c->Speed;
    Step();
    // Computed from the measured value and not written as 33: a speed a hair below 2.0 is
    // truncated to 32.
    EXPECT_EQ(train->shownSpeed, static_cast<int>(std::trunc(previous * 16.5f)));
    EXPECT_NEAR(c->Speed, 1.0f, 0.01f);
    Step();
    EXPECT_EQ(train->shownSpeed, 16);       // 1.0 x 16.5, truncated
    EXPECT_EQ(otherTrain->shownSpeed, -1);  // only the cart flagged first shows its speed
}

TEST_F(CartTest, InactiveAITrainIsFrozen) {
    Track* t = MakeStraight("t", 50);
    auto* ai = engine::GameObject::Create("AI")->AddComponent<TestDriver>();
    ai->running = false;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    // MakeCart has already activated the cart, but these links are set before the first step is
    // run.
    c->isAITrain = true;
    c->AITrainCont = engine::Handle<TrainDriver>(ai);
    train->throttle = 1.0f;  // the player's train link is not an AI cart's
    // A running cart counts this down by one per step, so finding 5 after three steps shows that
    // its step was skipped as a whole.
    c->brakesCooldown = 5;
    Step(3);
    EXPECT_FALSE(c->guide);
    EXPECT_EQ(c->brakesCooldown, 5);
    ai->running = true;
    Step(2);
    EXPECT_TRUE(c->guide);
    // The player's train still has full throttle here, so a cart at rest shows that it listens to
    // the AI link instead.
    EXPECT_NEAR(Along(c), 0.0f, 1e-4f);  // running, but at no throttle
    ai->throttle = 1.0f;
    Step(2);
    EXPECT_TRUE(c->guide);
    EXPECT_GT(Along(c), 0.0f);  // driven by the AI throttle
}

TEST_F(CartTest, CommandsSetDragAndVelocity) {
    Track* t = MakeStraight("t", 50);
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2), math::Identity(), 3.0f);
    Rigidbody* rb = Body(c);
    rb->drag = 0.3f;
    // Each call adds very little: 100 of them raise the drag from 0.3 by about 0.034.
    for (int i = 0; i < 100; ++i) c->ApplyBrakes(2);
    EXPECT_NEAR(rb->drag, 0.334f, 0.001f);
    c->HardSTop();
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    EXPECT_EQ(rb->drag, 5.0f);
    rb->SetVelocity(Vec3(0, 0, 1));
    c->Stabilize();
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    EXPECT_EQ(rb->drag, 5.0f);
    // The drag goes back to 0.3, the running value, and not to the 0.334 that the brakes had
    // reached before the stop.
    c->MoveNow();
    EXPECT_EQ(rb->drag, 0.3f);

    rb->SetVelocity(Vec3(0, 0, 1));
    c->ResetCart();
    EXPECT_EQ(train->throttleResets, 1);  // the train puts its throttle control back to 0
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    EXPECT_EQ(rb->drag, 5.0f);
    // No call to MoveNow here: ResetCart releases the brake by itself after 2 s. 99 steps end at
    // 1.98 s, still held, and two more reach 2.02 s.
    Frames(99, kDt);  // 1.98 s
    EXPECT_EQ(rb->drag, 5.0f);
    Frames(2, kDt);
    EXPECT_EQ(rb->drag, 0.3f);
}

TEST_F(CartTest, ReleasedBrakesReturnToTheCartsOwnRunningDrag) {
    Track* t = MakeStraight("t", 50);
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2), math::Identity(), 3.0f);
    Rigidbody* rb = Body(c);
    // Set to a value other than 0.3, so a release that used a fixed drag would be caught, both in
    // MoveNow and in the delayed release after ResetCart.
    c->runningDrag = 0.25f;  // a slippery high-speed set
    c->HardSTop();
    c->MoveNow();
    EXPECT_EQ(rb->drag, 0.25f);
    c->ResetCart();
    EXPECT_EQ(rb->drag, 5.0f);
    Frames(101, kDt);  // past the 2 s release
    EXPECT_EQ(rb->drag, 0.25f);
}

// Adds no behaviour; it makes PreserveCurve public so that a test can call it directly without
// running a physics step.
class CartProbe : public TrackCart {
public:
    using TrackCart::PreserveCurve;
};

TEST_F(CartTest, CurvePreservationTurnsTheVelocityKeepingTheSpeed) {
    Track* t = MakeStraight("t", 50);
    auto* g = engine::GameObject::Create("probe");
    auto* rb = g->AddComponent<Rigidbody>();
    auto* probe = g->AddComponent<CartProbe>();
    // No frame runs in this test, so the links a cart would have after starting are set by hand.
    probe->cartRB = engine::Handle<Rigidbody>(rb);
    probe->_currentTrack = engine::Handle<Track>(t);
    const SimpleTransform along(Vec3(0.0f), math::Identity());
    struct Case {
        float preservation;
        Vec3 before, after;
    };
    // The first velocity (3, 0, 4) has length 5. Full preservation turns it to (0, 0, 5), and half
    // goes midway to (1.5, 0, 4.5). A cart going backwards keeps its sign and ends at -5, and 7.0
    // acts like 1.0 even for a velocity straight across the rail.
    for (const Case& k : {Case{1.0f, Vec3(3, 0, 4), Vec3(0, 0, 5)}, Case{0.5f, Vec3(3, 0, 4), Vec3(1.5f, 0, 4.5f)},
                          Case{1.0f, Vec3(3, 0, -4), Vec3(0, 0, -5)}, Case{0.0f, Vec3(3, 0, 4), Vec3(3, 0, 4)},
                          Case{7.0f, Vec3(0, 5, 0), Vec3(0, 0, 5)}}) {
        probe->curvePreservation = k.preservation;
        rb->SetVelocity(k.before);
        probe->PreserveCurve(along);
        EXPECT_TRUE(Near(rb->velocity(), k.after, 1e-4f)) << "preservation " << k.preservation;
    }
    // A moving (jointed) track keeps its own velocities: nothing is turned.
    auto* bodyObj = engine::GameObject::Create("bed");
    bodyObj->AddComponent<Rigidbody>()->isKinematic = true;
    t->transform().SetParent(&bodyObj->transform());
    // Assigning the piece again makes the cart look for a body above it, which it finds on the new
    // parent.
    probe->SetCurrentTrack(t);
    EXPECT_TRUE(probe->trackRB);
    probe->curvePreservation = 1.0f;
    rb->SetVelocity(Vec3(3, 0, 4));
    probe->PreserveCurve(along);
    EXPECT_EQ(rb->velocity(), Vec3(3, 0, 4));
}

TEST_F(CartTest, VelocityOnTrackIsRelativeToAMovingTrack) {
    auto* bed = engine::GameObject::Create("bed");
    auto* bedRb = bed->AddComponent<Rigidbody>();
    // Gravity is off for the bed and the cart, so the velocities compared below are not changed by
    // falling.
    bedRb->useGravity = false;
    Track* t = MakeStraight("t", 50);
    t->transform().SetParent(&bed->transform());
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    c->GetComponent<Rigidbody>()->useGravity = false;
    Step();
    ASSERT_EQ(c->trackRB.Get(), bedRb);
    ASSERT_TRUE(c->guideJoint);  // a moving track holds its guide with a lock
    EXPECT_EQ(c->guideJoint->connectedBody(), bedRb);
    EXPECT_FALSE(c->guide->GetComponent<Rigidbody>()->isKinematic);
    Body(c)->SetVelocity(Vec3(1, 0, 5));
    bedRb->SetVelocity(Vec3(1, 0, 2));
    SimpleTransform tangent(Vec3(0, 0, 2), math::Identity());
    // The track's own motion is taken off first: (1, 0, 5) less (1, 0, 2) leaves (0, 0, 3).
    EXPECT_TRUE(Near(c->GetVelocityOnTrack(&tangent), Vec3(0, 0, 3), 1e-4f));
    // No tangent: the latest one; off the track: zero.
    EXPECT_TRUE(Near(c->GetVelocityOnTrack(), Vec3(0, 0, 3), 0.05f));
    c->RemoveFromTrack();
    // The result is zero even though a tangent is passed in, because there is no piece for the
    // velocity to relate to.
    EXPECT_EQ(c->GetVelocityOnTrack(&tangent), Vec3(0.0f));
    EXPECT_FALSE(c->guide);
}

TEST_F(CartTest, RollingOntoAMovingTrackRebuildsTheGuide) {
    Track* a = MakeStraight("a", 10);
    auto* bed = engine::GameObject::Create("bed");
    bed->AddComponent<Rigidbody>()->isKinematic = true;
    Track* b = MakeStraight("b", 10, Vec3(0, 0, 10));
    b->transform().SetParent(&bed->transform());
    a->ConnectTo(b);
    for (Track* t : {a, b}) t->acceleration->maxForce = 0;
    TrackCart* c = MakeCart(a, Vec3(0, 0, 8), math::Identity(), 4.0f);
    // The cart is still on the fixed piece a, so its guide has no lock yet; this is the state that
    // must change on b.
    Step(2);
    ASSERT_FALSE(c->guideJoint);
    // 40 steps at 0.08 add 3.2 units, which takes the cart from about 8.2 past the joint at 10.
    Step(40);
    ASSERT_EQ(c->CurrentTrack(), b);
    EXPECT_TRUE(c->guideJoint);
    EXPECT_TRUE(c->trackJoint);
    EXPECT_LT(OffRail(c, b), 0.01f);
    // Swapping the guide in mid-roll must not cost the cart its speed.
    EXPECT_NEAR(Along(c), 4.0f, 0.05f);
}

TEST_F(CartTest, LeavingAMovingTrackDropsTheSidewaysVelocityAfterTheStep) {
    auto* bed = engine::GameObject::Create("bed");
    auto* bedRb = bed->AddComponent<Rigidbody>();
    bedRb->isKinematic = true;
    Track* t = MakeStraight("t", 50);
    t->transform().SetParent(&bed->transform());
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    Step(2);
    ASSERT_TRUE(c->LastTangent);
    // Set right before leaving, so the sideways part is still there when RemoveFromTrack is
    // called.
    Body(c)->SetVelocity(Vec3(2, 0, 3));  // 2 sideways relative to the still bed
    c->RemoveFromTrack();
    // The correction shows after this step. The y part is not checked, since the cart is now free
    // to fall.
    Step();
    EXPECT_NEAR(Body(c)->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(Body(c)->velocity().z, 3.0f, 1e-4f);
}

TEST_F(CartTest, MissingBrakesRecordWarnsAndSkipsThePush) {
    Track* t = MakeStraight("t", 50);
    t->brakes.reset();
    // At full throttle the piece would drive the cart, so standing still shows that a missing
    // brakes record stops the drive as well as the braking.
    train->throttle = 1.0f;
    TrackCart* c = MakeCart(t, Vec3(0, 0, 2));
    // Opened before the steps so that warnings logged during them are counted.
    engine::Log::Capture cap;
    Step(3);
    EXPECT_GE(cap.Count(LogLevel::Warning, "No brakes object t"), 1);
    EXPECT_NEAR(Along(c), 0.0f, 0.01f);
}

}  // namespace
}  // namespace Korvane::Track::testing
