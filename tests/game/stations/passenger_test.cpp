// Passengers, doors, the station figures' switch and standing figures, on a small car built by hand: a
// car object with a passenger beside it, its boarding and alighting waypoints, and a figure whose
// animator walks for "CurAnim" 1 and stands for 0.
#include "game/stations/passenger.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/anim.h"
#include "game/stations/station_figures.h"
#include "game/stations/station_types.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine;

// The same frame length that ctx uses, so the margins in the walk tests can be written as a few
// frames before or after an event.
constexpr float kDt = test::TestContext::kDt;

// Walks on "Transit" with CurAnim 1, stands on "Transit" with 0; starts at CurAnim 7 so that a write of 0
// shows.
constexpr const char* kFigure = R"({"integers": {"CurAnim": 7}, "triggers": ["Transit"], "entry": "Stand",
  "states": [
    {"name": "Stand", "transitions": [
      {"to": "Walk", "trigger": "Transit", "conditions": [{"parameter": "CurAnim", "equals": 1}]},
      {"to": "Pose2", "conditions": [{"parameter": "CurAnim", "equals": 2}]}]},
    {"name": "Walk", "transitions": [
      {"to": "Stand", "trigger": "Transit", "conditions": [{"parameter": "CurAnim", "equals": 0}]}]},
    {"name": "Pose2"}]})";

// As the cars' doors are made: a call that finds the door already so is used up, not kept for later.
constexpr const char* kDoor = R"({"triggers": ["Open", "Close"], "entry": "Closed", "states": [
    {"name": "Closed", "transitions": [{"to": "Opened", "trigger": "Open"}, {"to": "Closed", "trigger": "Close"}]},
    {"name": "Opened", "transitions": [{"to": "Closed", "trigger": "Close"}, {"to": "Opened", "trigger": "Open"}]}]})";

// Uses EXPECT rather than ASSERT because the function returns a value. On bad JSON content it
// therefore reports the parser's error and still returns the empty pointer to the caller.
std::shared_ptr<const AnimatorController> Controller(const char* json) {
    std::string error;
    auto c = AnimatorController::Parse(Json::parse(json), error);
    EXPECT_TRUE(c) << error;
    return c;
}

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
    EXPECT_LT(glm::distance(a, b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                        << b.y << ", " << b.z << ")";
}

// The car stands away from the origin and is turned 90 degrees, so a local position and its world
// position differ. Code that mixed up the two frames would fail these tests instead of passing by
// luck.
class PassengerTest : public ::testing::Test {
protected:
    PassengerTest() {
        RegisterStationTypes();
        car = &ctx.Make("Car");
        car->transform().SetPosition(Vec3(10, 0, 20));
        car->transform().SetRotation(math::FromEuler(0, 90, 0));
    }

    // A passenger waiting at `local` beside the car, facing it; waypoints in the car's frame.
    Passenger& MakePassenger(const std::vector<Vec3>& in, const std::vector<Vec3>& out,
                             Vec3 local = Vec3(1.5f, 0.5f, 0.4f), Vec3 euler = Vec3(0, 270, 0)) {
        // Waypoints are children of a group under the car, created in walking order; the passenger
        // is expected to read them back in that same order.
        GameObject& inGroup = ctx.Make("In", car);
        for (const Vec3& p : in) ctx.Make("Waypoint", &inGroup).transform().SetLocalPosition(p);
        GameObject& outGroup = ctx.Make("Out", car);
        for (const Vec3& p : out) ctx.Make("Waypoint", &outGroup).transform().SetLocalPosition(p);
        // Made inactive so that the path groups and the figure are linked before SetActive(true)
        // below. Creation reads the placement and the waypoints, and would find the links empty if
        // the object were active from the start.
        GameObject& g = ctx.Make("Passenger", car, false);
        g.transform().SetLocalPosition(local);
        g.transform().SetLocalEulerAngles(euler);
        GameObject& figure = ctx.Make("Figure", &g);
        // The fixture's anim is overwritten by each call, so after several passengers it belongs
        // to the latest one.
        anim = figure.AddComponent<Animator>();
        anim->SetController(Controller(kFigure));
        auto* p = g.AddComponent<Passenger>();
        p->PathGroup = Handle<Transform>(&inGroup.transform());
        p->outPathGroup = Handle<Transform>(&outGroup.transform());
        p->Child = Handle<GameObject>(&figure);
        g.SetActive(true);
        return *p;
    }

    // Converts with the car's placement at the time of the call. A test that moves the car must
    // take the point beforehand if it wants the old place.
    Vec3 World(const Vec3& local) const { return car->transform().TransformPoint(local); }

    test::TestContext ctx;
    GameObject* car = nullptr;
    Animator* anim = nullptr;
};

// The boarding path begins at MakePassenger's default place and ends where the alighting path
// begins, so both walks share the point at the door.
const std::vector<Vec3> kIn = {{1.5f, 0.5f, 0.4f}, {0.8f, 0.5f, 0.1f}, {0.1f, 0.5f, 0.0f}};
const std::vector<Vec3> kOut = {{0.1f, 0.5f, 0.0f}, {0.9f, 0.5f, 0.2f}, {2.0f, 0.5f, 1.5f}};

// ---------------------------------------------------------------- creation

TEST_F(PassengerTest, CreationTakesThePlacementTheWaypointsInOrderAndTheFiguresAnimator) {
    // This placement differs from the default and from the first waypoint, so a passenger that
    // recorded either of those instead of its own would be noticed. No frame is run: the values
    // must be there as soon as the object is active.
    Passenger& p = MakePassenger(kIn, kOut, Vec3(1.2f, 0.5f, -0.3f), Vec3(0, 250, 0));
    ExpectNear(p.initPosition, Vec3(1.2f, 0.5f, -0.3f), 1e-5f, "initPosition");
    EXPECT_NEAR(p.initRotaion.y, 250.0f, 1e-3f);
    // The sizes are asserted first because the loop indexes both paths; a short path would
    // otherwise be read past its end.
    ASSERT_EQ(p.Path.size(), kIn.size());
    ASSERT_EQ(p.stepOutPath.size(), kOut.size());
    for (size_t i = 0; i < kIn.size(); ++i) {
        ExpectNear(p.Path[i]->localPosition(), kIn[i], 1e-5f, "boarding waypoint " + std::to_string(i));
        ExpectNear(p.stepOutPath[i]->localPosition(), kOut[i], 1e-5f, "alighting waypoint " + std::to_string(i));
    }
    EXPECT_EQ(p.Anim.Get(), anim);
}

// ---------------------------------------------------------------- walks

TEST_F(PassengerTest, WalksWaitTheirDelayTakeTheirFixedTimeAndHideAtTheEnd) {
    // Boarding takes 6 s and alighting 5 s after the wait, whatever the length of the path; the
    // delay shifts the walk without stretching it.
    struct Case {
        const char* name;
        bool boarding;
        float delay;
        float seconds;
    };
    const Case cases[] = {
        {"board, default wait", true, 0.6f, 6.0f}, {"board at once", true, 0.0f, 6.0f},
        {"board late", true, 2.0f, 6.0f},          {"alight, default wait", false, 1.0f, 5.0f},
        {"alight, short wait", false, 0.3f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new passenger under the same car. Those of earlier cases stay in the
        // scene, but the checks look at the new one.
        Passenger& p = MakePassenger(kIn, kOut);
        if (c.boarding) p.StepInDelay = c.delay;
        else p.StepoutDelay = c.delay;
        GameObject& figure = *p.Child;
        figure.SetActive(c.boarding);  // alighting starts from aboard, out of sight
        const Vec3 first = World(c.boarding ? kIn.front() : kOut.front());
        const Vec3 last = World(c.boarding ? kIn.back() : kOut.back());
        if (c.boarding) p.StepIn();
        else p.StepOut();
        // The walk counts as begun during the delay too: the figure is shown and CurAnim written
        // within the call, before a frame has run.
        EXPECT_TRUE(p.walking());
        EXPECT_TRUE(figure.activeSelf());
        EXPECT_EQ(anim->GetInteger("CurAnim"), 1);
        // The parameter is set at once, but the animator needs a frame to take its trigger and
        // change state.
        ctx.Frame();
        EXPECT_EQ(anim->stateName(), "Walk");

        // Waiting: where the walk starts.
        ctx.RunFor(std::max(0.0f, c.delay - 2 * kDt));
        if (c.delay > 0.0f) ExpectNear(p.transform().position(), first, 1e-3f, "waiting");
        // Under way half-way through, still shown.
        ctx.RunFor(c.seconds / 2 + 2 * kDt);
        EXPECT_TRUE(figure.activeSelf());
        EXPECT_GT(glm::distance(p.transform().position(), first), 0.2f);
        EXPECT_GT(glm::distance(p.transform().position(), last), 0.2f);
        // Just short of the end: still shown; just past it: at the last waypoint and hidden.
        ctx.RunFor(c.seconds / 2 - 4 * kDt);
        EXPECT_TRUE(figure.activeSelf());
        EXPECT_TRUE(p.walking());
        ctx.RunFor(4 * kDt);
        EXPECT_FALSE(figure.activeSelf());
        EXPECT_FALSE(p.walking());
        ExpectNear(p.transform().position(), last, 1e-3f, "end of the walk");
        // The passenger object itself stays, so later messages reach it.
        EXPECT_TRUE(p.gameObject().activeSelf());
    }
}

TEST_F(PassengerTest, AWalkFacesAlongItsPathAndStopsWhileTheGameIsFrozen) {
    // Two waypoints make one straight line along the car's local -X, so the expected facing is the
    // same throughout the walk.
    Passenger& p = MakePassenger({{1.5f, 0.5f, 0.0f}, {0.1f, 0.5f, 0.0f}}, kOut, Vec3(1.5f, 0.5f, 0.0f));
    p.StepInDelay = 0.0f;
    p.StepIn();
    ctx.RunFor(1.0f);
    // Straight towards the car: its local -X, in the world.
    ExpectNear(p.transform().forward(), car->transform().rotation() * Vec3(-1, 0, 0), 1e-3f, "facing");
    const Vec3 at = p.transform().position();
    // The time scale is global, so it is set back to 1 below. The 3 s run in between must not
    // count towards the walk.
    Time::SetTimeScale(0.0f);
    ctx.RunFor(3.0f);
    ExpectNear(p.transform().position(), at, 1e-6f, "frozen");
    Time::SetTimeScale(1.0f);
    // One second before the freeze and five after it make up the 6 s of boarding, and two frames
    // cover rounding.
    ctx.RunFor(5.0f + 2 * kDt);
    EXPECT_FALSE(p.Child->activeSelf());
}

TEST_F(PassengerTest, ABoardingWalkOutlastsTheTrainMovingOff) {
    // The doors close 4 s after they open and the train leaves 0.8 s later; the walk goes on to where
    // the door was when it began and the figure hides there.
    Passenger& p = MakePassenger(kIn, kOut);
    // Taken before the car moves, because World would afterwards give the door's new place, 3
    // units further on.
    const Vec3 door = World(kIn.back());
    p.StepIn();
    ctx.RunFor(4.8f);
    car->transform().SetPosition(car->transform().position() + Vec3(0, 0, 3));
    EXPECT_TRUE(p.Child->activeSelf());
    // 4.8 s and 1.8 s add up to 6.6 s, which is the default wait of 0.6 s plus the 6 s walk.
    ctx.RunFor(1.8f + 2 * kDt);
    EXPECT_FALSE(p.Child->activeSelf());
    ExpectNear(p.transform().position(), door, 1e-3f, "end of the walk");
}

// ---------------------------------------------------------------- reposition

TEST_F(PassengerTest, RepositionPutsTheFigureBackBesideTheTrainWhereverItStopped) {
    // The three times cover a walk that has ended and hidden its figure (7 s against 6.6 s), one
    // under way (3 s) and one still in its 0.6 s wait (0.2 s).
    struct Case {
        const char* name;
        Vec3 carAt;
        Vec3 carEuler;
        float walkFor;  // seconds of boarding before the next station
    };
    const Case cases[] = {
        {"after boarding, far along the line", Vec3(400, 3, -120), Vec3(0, 200, 0), 7.0f},
        {"mid-walk, on a grade", Vec3(-50, 8, 60), Vec3(-2, 35, 0), 3.0f},
        {"before the walk began", Vec3(5, 0, 5), Vec3(0, 0, 0), 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This placement is neither the default nor the first waypoint, so the passenger must
        // return to its own recorded place and not to the start of its path.
        const Vec3 local(1.3f, 0.5f, -0.45f), euler(0, 275, 0);
        Passenger& p = MakePassenger(kIn, kOut, local, euler);
        p.StepIn();
        ctx.RunFor(c.walkFor);
        // The car moves before Reposition is called, so a passenger that restored a world position
        // would end up where the train used to be.
        car->transform().SetPosition(c.carAt);
        car->transform().SetRotation(math::FromEuler(c.carEuler));
        p.Reposition();
        // StepIn left CurAnim at 1, and Reposition must put back 0 within the call; the state
        // follows after the next frame.
        EXPECT_EQ(anim->GetInteger("CurAnim"), 0);
        ctx.Frame();
        EXPECT_EQ(anim->stateName(), "Stand");
        EXPECT_TRUE(p.Child->activeSelf());
        EXPECT_FALSE(p.walking());
        ExpectNear(p.transform().localPosition(), local, 1e-4f, "local position");
        ExpectNear(p.transform().position(), World(local), 1e-3f, "beside the train");
        const Quat want = car->transform().rotation() * math::FromEuler(euler);
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_GT(std::abs(glm::dot(p.transform().rotation(), want)), 1.0f - 1e-5f);
        // A walk cut short does not pull the figure away afterwards, nor hide it.
        ctx.RunFor(8.0f);
        ExpectNear(p.transform().position(), World(local), 1e-3f, "still beside the train");
        EXPECT_TRUE(p.Child->activeSelf());
    }
}

TEST_F(PassengerTest, MessagesReachPassengersAndDoorsByName) {
    Passenger& p = MakePassenger(kIn, kOut);
    GameObject& doorObject = ctx.Make("Door", car);
    auto* doorAnim = doorObject.AddComponent<Animator>();
    doorAnim->SetController(Controller(kDoor));
    doorObject.AddComponent<Door>()->Anim = Handle<Animator>(doorAnim);
    // The message is sent to the car and has to reach the components on its children, here the
    // passenger and the door.
    car->BroadcastMessage("StepIn");
    car->BroadcastMessage("OpenDoor");
    ctx.Frame();
    EXPECT_TRUE(p.walking());
    EXPECT_EQ(doorAnim->stateName(), "Opened");
    // Past the 6.6 s of a default boarding, so the figure is hidden when the next message arrives.
    ctx.RunFor(7.0f);
    EXPECT_FALSE(p.Child->activeSelf());
    // Hidden, the figure still answers the next station's call.
    car->BroadcastMessage("Reposition");
    // Checked without a frame in between: the calls show the figure and place it at the first
    // alighting waypoint straight away, during the wait.
    EXPECT_TRUE(p.Child->activeSelf());
    car->BroadcastMessage("StepOut");
    EXPECT_TRUE(p.walking());
    ExpectNear(p.transform().position(), World(kOut.front()), 1e-4f, "first alighting waypoint");
}

TEST_F(PassengerTest, APassengerWithNoWayOutStaysAboard) {
    // The empty list still creates the group, so PathGroup and outPathGroup are both set and the
    // alighting group simply has no children.
    Passenger& p = MakePassenger(kIn, {});
    p.Child->SetActive(false);
    const Vec3 at = p.transform().position();
    p.StepOut();
    // An alighting walk takes 6 s with its default wait, so 7 s would reveal one that had started
    // in spite of the empty path.
    ctx.RunFor(7.0f);
    EXPECT_FALSE(p.Child->activeSelf());
    EXPECT_FALSE(p.walking());
    ExpectNear(p.transform().position(), at, 1e-6f, "not moved");
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning, "Passenger Passenger: no alighting waypoints; it stays aboard"));
}

// ---------------------------------------------------------------- doors

TEST_F(PassengerTest, DoorsPlayOpenAndCloseAsTheyAreTold) {
    // Each case lists the messages in order and the state the door must settle in. The repeated
    // and redundant ones check that a call with no effect does not act later on.
    struct Case {
        const char* name;
        std::vector<const char*> messages;  // one per frame
        const char* state;
    };
    const Case cases[] = {
        {"open", {"OpenDoor"}, "Opened"},
        {"open then close", {"OpenDoor", "CloseDoor"}, "Closed"},
        {"close while closed, then open", {"CloseDoor", "OpenDoor"}, "Opened"},
        {"open twice, then close", {"OpenDoor", "OpenDoor", "CloseDoor"}, "Closed"},
        {"nothing", {}, "Closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& g = ctx.Make("Door");
        auto* a = g.AddComponent<Animator>();
        a->SetController(Controller(kDoor));
        auto* d = g.AddComponent<Door>();
        d->Anim = Handle<Animator>(a);
        for (const char* m : c.messages) {
            g.SendMessage(m);
            // A frame after each message lets the animator use up the trigger before the next
            // message arrives, so two triggers are not pending together.
            ctx.Frame();
        }
        // Further frames would show a leftover trigger: in the close, then open case, a Close kept
        // from the first message would shut the door again.
        ctx.Run(3);
        EXPECT_EQ(a->stateName(), c.state);
    }
    // A door without an animator takes the messages and does nothing.
    GameObject& bare = ctx.Make("BareDoor");
    bare.AddComponent<Door>();
    bare.SendMessage("OpenDoor", {}, true);
    bare.SendMessage("CloseDoor", {}, true);
    EXPECT_FALSE(ctx.log().Contains(LogLevel::Error, "OpenDoor"));
}

// ---------------------------------------------------------------- station figures

TEST_F(PassengerTest, TheFiguresSwitchShowsAndAnnouncesOrOnlyHides) {
    // The expected result follows the switch alone. Both starting states of the group are tried,
    // so showing a group already shown still announces, and hiding stays silent in either case.
    struct Case {
        bool groupActive;
        bool enabler;
        bool shown;
        bool note;
    };
    const Case cases[] = {
        {false, true, true, true},
        {true, true, true, true},
        {true, false, false, false},
        {false, false, false, false},
    };
    std::vector<std::pair<std::string, bool>> notes;
    // The hook is static and holds a reference to the local notes, so it has to be cleared before
    // this test returns; that happens after the loop.
    CharEnabler::ShowtextPop = [&](const std::string& text, bool positive) { notes.emplace_back(text, positive); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("enabler ") + (c.enabler ? "on" : "off") + ", group " +
                     (c.groupActive ? "shown" : "hidden"));
        // Notes from an earlier case would otherwise be counted against this one.
        notes.clear();
        GameObject& group = ctx.Make("People", nullptr, c.groupActive);
        auto& sw = ctx.MakeWith<CharEnabler>("Switch");
        sw.CharSet = Handle<GameObject>(&group);
        sw.enabler = c.enabler;
        sw.EnableCharSet();
        EXPECT_EQ(group.activeSelf(), c.shown);
        if (c.note) EXPECT_EQ(notes, (std::vector<std::pair<std::string, bool>>{{"STATION APPROACING", true}}));
        else EXPECT_TRUE(notes.empty());
    }
    // Without a level to announce to, the group still switches.
    CharEnabler::ShowtextPop = nullptr;
    GameObject& group = ctx.Make("People", nullptr, false);
    // The enabler is left as created here, so this also relies on a new switch being one that
    // shows its group.
    auto& sw = ctx.MakeWith<CharEnabler>("Switch");
    sw.CharSet = Handle<GameObject>(&group);
    sw.EnableCharSet();
    EXPECT_TRUE(group.activeSelf());
}

TEST_F(PassengerTest, ACivilianWritesItsPoseAtItsFirstFrameEvenWhenItIsZero) {
    // Pose 0 is the telling case: a figure that skipped writing zero would leave the controller's
    // starting value of 7 in place. Pose 2 shows that the number written also drives the state.
    for (int initAnim : {0, 2}) {
        SCOPED_TRACE(initAnim);
        GameObject& g = ctx.Make("Civilian");
        auto* a = g.AddComponent<Animator>();
        a->SetController(Controller(kFigure));
        auto* c = g.AddComponent<Civilian>();
        c->initAnim = initAnim;
        // Adding the component and setting initAnim must not write yet; the value changes with the
        // first frame.
        EXPECT_EQ(a->GetInteger("CurAnim"), 7);
        ctx.Frame();
        EXPECT_EQ(c->Anim.Get(), a);
        EXPECT_EQ(a->GetInteger("CurAnim"), initAnim);
        // The state is read one frame after the parameter is written, which gives the animator a
        // frame to react to it.
        ctx.Frame();
        EXPECT_EQ(a->stateName(), initAnim == 2 ? "Pose2" : "Stand");
    }
}

}  // namespace
