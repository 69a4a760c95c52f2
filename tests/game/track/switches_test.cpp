// Switches: the bending piece, the re-linking trigger and the tap target.
#include <string>

#include "components_fixture.h"
#include "game/track/track_switches.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;
using engine::Rigidbody;

// Fixture for one switch piece and the targets its free end can be thrown to. MakeSwitch fills
// both sw and positions and only ever appends to the list, so a test calls it at most once; tests
// that need another layout leave it alone and lay their own pieces.
class SwitchTest : public ComponentsTest {
protected:
    // A switch piece from the origin to z = 10, with targets starting at z = 10, 1.5 and 3 units aside.
    TrackSwitcher* MakeSwitch(int targets, float speed, SwitchSide side = SwitchSide::SwitchEnd) {
        sw = MakeStraight("switch", 10);
        // Target i lies 1.5 * i aside and is yawed 5 * i degrees: target 1 is at x = 1.5 turned 5
        // degrees, target 2 at x = 3 turned 10. Both offsets matter, because a throw has to blend
        // rotation as well as position.
        for (int i = 0; i < targets; ++i) {
            Vec3 at(1.5f * static_cast<float>(i), 0, 10);
            Quat turn = math::AngleAxis(5.0f * static_cast<float>(i), Vec3(0, 1, 0));
            positions.push_back(MakeTrack("target" + std::to_string(i), at, turn, [](Track& t) {
                t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 10), math::Identity()));
            }));
        }
        // The piece is joined to target 0 before the switcher exists, so the real link agrees with
        // the desiredPosition of 0 that the tests start from.
        sw->ConnectTo(positions[0]);
        auto* s = sw->gameObject().AddComponent<TrackSwitcher>();
        s->switchSpeed = speed;
        s->switchSide = side;
        for (Track* t : positions) s->positions.emplace_back(t);
        Step();
        return s;
    }

    Track* sw = nullptr;
    std::vector<Track*> positions;
};

// ---------------------------------------------------------------- TrackSwitcher

TEST_F(SwitchTest, SwitchMovesTheEndOverItsDurationThenSnapsAndLinks) {
    // switchSpeed is a duration in seconds, not a rate: 2.0 means the end needs two seconds to
    // arrive, so a larger value gives a slower throw.
    TrackSwitcher* s = MakeSwitch(2, 2.0f);
    // Both poses are read before the throw, since TrackAbsoluteEnd changes with every step once it
    // has begun.
    const SimpleTransform from = sw->TrackAbsoluteEnd();
    const SimpleTransform to = positions[1]->TrackAbsoluteStart();
    s->Switch(1);
    EXPECT_TRUE(s->switching);
    // Both targets lose their link back to the switch at once; the switch keeps its own until the snap.
    EXPECT_EQ(positions[0]->PrevTrack(), nullptr);
    EXPECT_EQ(positions[1]->PrevTrack(), nullptr);

    Seconds(1.0f);
    // One second of two is a fraction of 0.5, so the end should be near x = 0.75 with a yaw of 2.5
    // degrees. The end moves 0.75 units a second, so the 0.03 tolerance allows about 0.04 s of
    // timing slip.
    const SimpleTransform half = SimpleTransform::Lerp(from, to, 0.5f);
    EXPECT_TRUE(Near(sw->TrackAbsoluteEnd().position, half.position, 0.03f));
    EXPECT_LT(math::Angle(sw->TrackAbsoluteEnd().rotation, half.rotation), 0.3f);
    EXPECT_TRUE(s->switching);
    EXPECT_EQ(sw->NextTrack(), positions[0]);

    // The total is now 2.02 s, just past the duration, so the final snap has run and not merely
    // come close.
    Seconds(1.02f);
    EXPECT_FALSE(s->switching);
    EXPECT_EQ(s->desiredPosition, 1);
    EXPECT_TRUE(sw->TrackAbsoluteEnd() == positions[1]->TrackAbsoluteStart());
    EXPECT_EQ(sw->NextTrack(), positions[1]);
    EXPECT_EQ(positions[1]->PrevTrack(), sw);
    EXPECT_EQ(positions[0]->PrevTrack(), nullptr);
    // The curve follows the moved end.
    EXPECT_TRUE(Near(sw->TrackAbsoluteStart() * sw->Curve().GetPointAt(1.0f).position, to.position, 0.001f));
}

TEST_F(SwitchTest, ZeroDurationSwitchCompletesInTheNextPhysicsStep) {
    TrackSwitcher* s = MakeSwitch(2, 0.0f);
    s->Switch(1);
    // Even with no duration, Switch only starts the throw; the old forward link stands until a
    // physics step completes it.
    EXPECT_EQ(sw->NextTrack(), positions[0]);
    Step();
    EXPECT_FALSE(s->switching);
    EXPECT_EQ(sw->NextTrack(), positions[1]);
    EXPECT_TRUE(sw->TrackAbsoluteEnd() == positions[1]->TrackAbsoluteStart());
}

TEST_F(SwitchTest, SwitchWithoutIndexCyclesThroughThePositions) {
    TrackSwitcher* s = MakeSwitch(3, 0.0f);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        s->Switch();
        Step();
        seen.push_back(s->desiredPosition);
        EXPECT_EQ(sw->NextTrack(), positions[static_cast<size_t>(s->desiredPosition)]);
    }
    // Starting from 0, each call goes to the next index and wraps after the last: 1, 2, 0, 1. The
    // fourth call is there to show that the cycle carries on after the wrap.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(SwitchTest, SwitchStartSideMovesTheStartOntoATargetsEnd) {
    // Targets end where the switch piece starts: at the origin, or 1.5 units aside.
    sw = MakeStraight("switch", 10, Vec3(0, 0, 10));
    Track* a = MakeStraight("a", 10, Vec3(0, 0, 0));
    Track* b = MakeStraight("b", 10, Vec3(1.5f, 0, 0));
    // The start already lies on a's end, so this serves to make the link. The last argument false
    // picks this piece's start as the side to join.
    sw->SnapTogether(a, true, false);
    auto* s = sw->gameObject().AddComponent<TrackSwitcher>();
    s->switchSide = SwitchSide::SwitchStart;
    s->switchSpeed = 0.5f;
    s->positions = {engine::Handle<Track>(a), engine::Handle<Track>(b)};
    Step();
    const Vec3 end = sw->TrackAbsoluteEnd().position;
    s->Switch(1);
    // On this side the targets are joined by their ends, so it is their NextTrack that is cut at
    // once, not PrevTrack.
    EXPECT_EQ(a->NextTrack(), nullptr);
    Seconds(0.52f);
    EXPECT_TRUE(sw->TrackAbsoluteStart() == b->TrackAbsoluteEnd());
    EXPECT_TRUE(Near(sw->TrackAbsoluteEnd().position, end, 1e-4f));  // the far end stays put
    EXPECT_EQ(sw->PrevTrack(), b);
    EXPECT_EQ(b->NextTrack(), sw);
}

TEST_F(SwitchTest, SwitchDuringASwitchRestartsFromWhereTheEndIs) {
    TrackSwitcher* s = MakeSwitch(3, 1.0f);
    s->Switch(2);
    Seconds(0.5f);
    // Halfway to target 2 is about x = 1.5, which is also where target 1 lies, so the second throw
    // hardly moves the end. A blend that began again from target 0 would stand near x = 0.75 at
    // its half and fail the check below.
    const SimpleTransform midway = sw->TrackAbsoluteEnd();
    s->Switch(1);
    EXPECT_TRUE(s->lastPosition == midway);
    Seconds(0.5f);
    const SimpleTransform expect = SimpleTransform::Lerp(midway, positions[1]->TrackAbsoluteStart(), 0.5f);
    EXPECT_TRUE(Near(sw->TrackAbsoluteEnd().position, expect.position, 0.03f));
    // The second throw gets its full second counted from its own call; time spent on the first one
    // does not shorten it.
    Seconds(0.52f);
    EXPECT_EQ(sw->NextTrack(), positions[1]);
}

TEST_F(SwitchTest, BadSwitchRequestsAreRefusedWithAnError) {
    TrackSwitcher* s = MakeSwitch(2, 0.0f);
    // With two positions only 0 and 1 are valid: -1 is below the range, 2 is the first index past
    // it and 7 is well beyond.
    for (int bad : {-1, 2, 7}) {
        s->Switch(bad);
        EXPECT_FALSE(s->switching) << bad;
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "TrackSwitcher on switch has no position 2 (2 positions)"), 1);
    EXPECT_EQ(positions[0]->PrevTrack(), sw);  // nothing was unlinked

    s->positions.clear();
    s->Switch();  // nothing to cycle through: no division by zero
    EXPECT_FALSE(s->switching);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "TrackSwitcher on switch has no positions to switch to"));
}

// ---------------------------------------------------------------- TriggerTrackSwitch

TEST_F(SwitchTest, TriggerTrackSwitchActsOnceWhenTheCartArrives) {
    Track* approach = MakeStraight("approach", 10);
    Track* trigger = MakeStraight("trigger", 10, Vec3(0, 0, 10));
    approach->ConnectTo(trigger);
    Track* switched = MakeStraight("switched", 6, Vec3(20, 0, 0));
    Track* other = MakeStraight("other", 6, Vec3(20, 0, 6));
    switched->ConnectTo(other);
    Track* to = MakeStraight("to", 8, Vec3(40, 0, 0));
    TrackCart* cart = MakeCart(approach, Vec3(0, 0, 8), 6.0f);
    auto* trig = engine::GameObject::Create("Trigger")->AddComponent<TriggerTrackSwitch>();
    trig->triggerCart = engine::Handle<TrackCart>(cart);
    trig->triggerTrack = engine::Handle<Track>(trigger);
    trig->switched = engine::Handle<Track>(switched);
    trig->switchedTo = engine::Handle<Track>(to);
    const Vec3 switchedEnd = switched->TrackAbsoluteEnd().position;

    Step();
    EXPECT_TRUE(trig->enabled());
    EXPECT_EQ(switched->NextTrack(), other);
    // The trigger disables itself once it has acted, which ends the loop early; 40 steps is only
    // the limit for a cart that never arrives.
    for (int i = 0; i < 40 && trig->enabled(); ++i) Step();
    ASSERT_FALSE(trig->enabled());
    EXPECT_EQ(cart->CurrentTrack(), trigger);
    EXPECT_EQ(switched->NextTrack(), nullptr);
    // The two pieces meet start to start, so the poses coincide only after one is turned about.
    // That is also why each ends up as the other's PrevTrack below.
    EXPECT_TRUE(switched->TrackAbsoluteStart() == to->TrackAbsoluteStart().AboutFaced());
    EXPECT_TRUE(Near(switched->TrackAbsoluteEnd().position, switchedEnd, 1e-3f));
    EXPECT_EQ(switched->PrevTrack(), to);
    EXPECT_EQ(to->PrevTrack(), switched);
}

// ---------------------------------------------------------------- TouchSwitch

TEST_F(SwitchTest, TapOnTheLeverThrowsTheSwitchAndATapBesideItDoesNot) {
    TrackSwitcher* s = MakeSwitch(2, 0.0f);
    engine::GameObject* camObj = engine::GameObject::Create("Camera");
    camObj->SetTag("MainCamera");
    camObj->transform().SetPosition(Vec3(0, 5, -20));
    camObj->AddComponent<engine::Camera>();
    engine::GameObject* lever = engine::GameObject::Create("Lever");
    lever->transform().SetPosition(Vec3(0, 5, 0));
    lever->AddComponent<engine::BoxCollider>()->size = Vec3(2.0f);
    auto* touch = lever->AddComponent<TouchSwitch>();
    touch->switcher = engine::Handle<TrackSwitcher>(s);
    Step(2);  // the collider enters the world

    // The camera and the lever share x = 0 and y = 5, so the lever is straight ahead and projects
    // to the middle of a 1280 by 720 screen.
    const engine::Vec2 centre(640, 360);
    EXPECT_TRUE(touch->IsHitAt(centre));
    engine::Input::InjectTouchBegin(1, engine::Vec2(40, 40));
    Step();
    engine::Input::InjectTouchEnd(1);
    Step();
    EXPECT_EQ(s->desiredPosition, 0);
    EXPECT_EQ(sw->NextTrack(), positions[0]);

    engine::Input::InjectTouchBegin(2, centre);
    Step();  // the tap lands: Switch() in Update
    Step();  // and completes in the next physics step
    EXPECT_EQ(s->desiredPosition, 1);
    EXPECT_EQ(sw->NextTrack(), positions[1]);
    Step(5);  // a finger held down does not throw it again
    // With two positions, one more throw would cycle back to 0, so a repeat would show here.
    EXPECT_EQ(s->desiredPosition, 1);
    engine::Input::InjectTouchEnd(2);
    Step();
}

}  // namespace
}  // namespace Korvane::Track::testing
