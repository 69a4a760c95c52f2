// Signals, speed boards, horn gates, stopping-spot markings, the target follower and the AI trains'
// control points. Contacts are handed to the components by hand (no physics world), as the physics
// would deliver them.
#include "game/level/lineside.h"

#include <filesystem>
#include <fstream>

#include "engine/anim/anim.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "game/level/ai_train.h"
#include "game/level/train_engine.h"
#include "game/track/track_cart.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

namespace fs = std::filesystem;
using Korvane::Track::TrackCart;

// The gate of a signal as the levels build it: a trigger that finds the gate already in its state
// restarts that state, so a repeated "Close" is taken and cannot linger to shut a gate opened later.
constexpr const char* kGateController = R"({
  "triggers": ["Close", "Open"], "entry": "Open",
  "states": [
    {"name": "Open", "clips": [{"target": "Arm", "rotation": {"to": [0, 0, 90]}, "duration": 1}],
     "transitions": [{"to": "Closed", "trigger": "Close"}, {"to": "Open", "trigger": "Open"}]},
    {"name": "Closed", "clips": [{"target": "Arm", "rotation": {"to": [0, 0, 0]}, "duration": 1}],
     "transitions": [{"to": "Open", "trigger": "Open"}, {"to": "Closed", "trigger": "Close"}]}
  ]})";

// Builds each piece in code and wires its handles by hand, so a test can pass one collider to one
// component's OnTriggerEnter and check what follows. Components do their wiring on their first
// frame, so the tests run a frame between building the objects and checking them.
class LinesideTest : public LevelTest {
protected:
    // The controller gets a frame of its own first, so the lineside parts a test adds later start
    // up with it already running.
    LinesideTest() {
        gm = &MakeController(3, 1, 3);
        ctx.Frame();
    }

    // Returns the collider because that is what a contact hands over; callers that need a
    // component on the same object go back through gameObject(). With a parent given, the volume
    // becomes a child and can be found by path from the parent.
    Collider& Volume(const std::string& name, GameObject* parent = nullptr) {
        GameObject& g = ctx.Make(name, parent);
        auto* box = g.AddComponent<BoxCollider>();
        box->isTrigger = true;
        return *box;
    }

    // A signal with its two lamps and its gate's animator.
    Signal& MakeSignal() {
        GameObject& post = ctx.Make("Signal");
        auto& s = *post.AddComponent<Signal>();
        // The red lamp is made inactive and the green one active, which agrees with the gate's
        // entry state "Open": a new signal stands at green.
        s.RedLight = Handle<GameObject>(&ctx.Make("RedLight", &post, false));
        s.GreenLight = Handle<GameObject>(&ctx.Make("GreenLight", &post));
        GameObject& gate = ctx.Make("Gate", &post);
        // The clips address their target by name, so this child must be called "Arm" and sit below
        // the object that carries the Animator.
        ctx.Make("Arm", &gate);
        auto* a = gate.AddComponent<Animator>();
        std::string error;
        a->SetController(AnimatorController::Parse(Json::parse(kGateController), error));
        EXPECT_EQ(error, "");
        s.SignalGate = Handle<Animator>(a);
        return s;
    }

    // An AI train of `cars` carts (the first with the engine collider, the last with the end bogie).
    AITrainController& MakeAITrain(const std::string& name, int cars = 2) {
        // Carts are named Cart0, Cart1 and so on, and the tests look parts up by those paths: the
        // engine is at Cart0/AIEngineCollider and, with the default two carts, the end bogie is at
        // Cart1/EndBogie. With one cart, both parts hang on Cart0.
        GameObject& root = ctx.Make(name);
        auto& c = *root.AddComponent<AITrainController>();
        for (int i = 0; i < cars; ++i) {
            GameObject& cart = ctx.Make("Cart" + std::to_string(i), &root);
            cart.SetTag("AITrain");
            auto* rb = cart.AddComponent<Rigidbody>();
            rb->useGravity = false;
            cart.AddComponent<BoxCollider>();
            cart.AddComponent<TrackCart>()->isAITrain = true;
            if (i == 0) Volume("AIEngineCollider", &cart).gameObject().AddComponent<AIEngine>();
            if (i == cars - 1) Volume("EndBogie", &cart).gameObject().AddComponent<AITrainEndBoggie>();
        }
        return c;
    }

    // The point refers to the train by its root object, not by its controller. A null signal
    // leaves SignalObj unset. The train must already exist, which is why the test for a point
    // without a train builds its trigger by hand.
    AITrigger& Point(const std::string& name, TriggerType kind, AITrainController& train, Signal* signal) {
        auto& t = *Volume(name).gameObject().AddComponent<AITrigger>();
        t.TriggerType = kind;
        t.AITrain = Handle<GameObject>(&train.gameObject());
        if (signal) t.SignalObj = Handle<Signal>(signal);
        return t;
    }

    // The component must share its object with a collider, since the result is dereferenced
    // unchecked. Points, engines and end bogies qualify because each is added to an object made by
    // Volume.
    static Collider& ColliderOf(Component& c) { return *c.gameObject().GetComponent<Collider>(); }
    template <class T>
    static T& Part(AITrainController& train, const std::string& path) {
        // The path is relative to the train's root. A wrong path or a missing component would
        // dereference null here, so a change to the names in MakeAITrain must be repeated in the
        // callers.
        return *train.transform().Find(path)->gameObject().GetComponent<T>();
    }

    // Set once in the constructor; the stopping-spot test changes its SelTrain to choose the train
    // driven.
    GameManager* gm = nullptr;
};

// ---------------------------------------------------------------- signals

TEST_F(LinesideTest, SignalAspectsSetLampsAndGate) {
    Signal& s = MakeSignal();
    ctx.Frame();
    Animator& gate = *s.SignalGate;
    EXPECT_EQ(gate.stateName(), "Open");
    struct Step {
        const char* call;
        bool red;
        const char* gateState;
    };
    // Red twice fires "Close" twice and the lamps stay red; green afterwards still opens the gate.
    const Step steps[] = {{"RedSignal", true, "Closed"},
                          {"RedSignal", true, "Closed"},
                          {"GreeenSignal", false, "Open"},
                          {"RedSignal", true, "Closed"}};
    // The operations are called by name, as strings, so the odd spelling "GreeenSignal" has to
    // match the registered name exactly. The steps share one signal and build on each other: the
    // second red meets a gate that is already closed, and the green after it shows that no old
    // "Close" is left over.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.call);
        ASSERT_TRUE(Engine::CallOperation(s, st.call, {}));
        // Checked before any frame runs, while the trigger is still pending. After the three
        // frames below it must have been consumed, also in the repeated red step, where the
        // "Closed" to "Closed" transition takes it.
        EXPECT_TRUE(gate.IsTriggerSet(st.red ? "Close" : "Open"));
        ctx.Run(3);
        EXPECT_FALSE(gate.IsTriggerSet("Close"));
        EXPECT_FALSE(gate.IsTriggerSet("Open"));
        EXPECT_EQ(s.SignalOn, st.red);
        EXPECT_EQ(s.RedLight->activeSelf(), st.red);
        EXPECT_EQ(s.GreenLight->activeSelf(), !st.red);
        EXPECT_EQ(gate.stateName(), st.gateState);
    }
    // The gate's arm has come down by the end of its clip.
    ctx.RunFor(1.2f);
    // The last step was red, whose clip turns the arm to 0 in 1 second; 1.2 seconds is enough for
    // it to finish. An arm still held by the "Open" clip would read 90.
    EXPECT_NEAR(gate.transform().Find("Arm")->localEulerAngles().z, 0.0f, 0.5f);
}

// None of the three handles is set, so both calls must cope with empty lamps and an empty gate and
// still record the aspect in SignalOn.
TEST_F(LinesideTest, ASignalWithoutLampsOrGateStillChangesAspect) {
    auto& s = ctx.MakeWith<Signal>("BareSignal");
    s.RedSignal();
    EXPECT_TRUE(s.SignalOn);
    s.GreeenSignal();
    EXPECT_FALSE(s.SignalOn);
}

// ---------------------------------------------------------------- speed boards, horn gates, markings

TEST_F(LinesideTest, SpeedZoneBoardShowsItsLimitOnItsFirstFrame) {
    GameObject& board = ctx.Make("Board");
    // The text sits on a child, not on the object SpeedText points to, so the zone has to search
    // below its board to find it.
    GameObject& face = ctx.Make("Face", &board);
    face.AddComponent<RectTransform>();
    Text& text = *face.AddComponent<Text>();
    text.text = "--";
    // Made inactive so that the tag, limit and board are all in place before the zone comes alive.
    // Activation alone leaves the text at "--"; the number is written during the next frame.
    GameObject& zoneObj = ctx.Make("Zone", nullptr, false);
    zoneObj.SetTag("SpeedZone");
    auto& zone = *zoneObj.AddComponent<SpeedZone>();
    EXPECT_EQ(zone.Limit, 100);  // the default
    zone.Limit = 45;
    zone.SpeedText = Handle<GameObject>(&board);
    zoneObj.SetActive(true);
    EXPECT_EQ(text.text, "--");
    ctx.Frame();
    EXPECT_EQ(text.text, "45");
    // A board without a text is reported and left alone; a zone without a board needs none.
    auto& blank = ctx.MakeWith<SpeedZone>("BlankZone");
    blank.SpeedText = Handle<GameObject>(&ctx.Make("EmptyBoard"));
    ctx.MakeWith<SpeedZone>("NoBoard");
    ctx.Frame();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning, "SpeedZone BlankZone: its board EmptyBoard carries no text"));
}

// Each case builds its own zone, gates and visitor. The visitors differ in nothing but their name,
// so the name decides whether the gates close.
TEST_F(LinesideTest, OnlyTheLocomotiveClosesTheHornGatesOverFiveSeconds) {
    struct Case {
        const char* entering;
        bool closes;
    };
    const Case cases[] = {{"Car1", false}, {"AIEngineCollider", false}, {"EngineCollider", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entering);
        GameObject& zoneObj = ctx.Make("HornZone");
        auto& zone = *zoneObj.AddComponent<HornZone>();
        GameObject& g1 = ctx.Make("Gate1", &zoneObj);
        GameObject& g2 = ctx.Make("Gate2", &zoneObj);
        // Both gates start upright at 90 about z but face opposite ways, 30 and 210 about y. A
        // closing motion that overwrote the whole rotation would lose those headings and be caught
        // by the y check below.
        g1.transform().SetEulerAngles(Vec3(0, 30, 90));
        g2.transform().SetEulerAngles(Vec3(0, 210, 90));
        zone.Gate1 = Handle<GameObject>(&g1);
        zone.Gate2 = Handle<GameObject>(&g2);
        Collider& enabler = Volume("HornZoneEnebler", &zoneObj);
        auto& e = *enabler.gameObject().AddComponent<HornZoneEnebler>();
        Collider& visitor = Volume(c.entering);
        e.OnTriggerEnter(visitor);
        ctx.RunFor(2.5f);
        // Sampled half way through the five seconds. The bounds only require that the gate has
        // left 90 and not yet reached 0, so the test doesn't depend on the exact curve of the
        // motion.
        float mid = g1.transform().eulerAngles().z;
        if (c.closes) {
            EXPECT_GT(mid, 1.0f);  // on the way down, not there at once
            EXPECT_LT(mid, 89.0f);
        } else {
            EXPECT_NEAR(mid, 90.0f, 0.01f);
        }
        // Brings the total to 5.1 seconds, just past the five the gates need.
        ctx.RunFor(2.6f);
        for (GameObject* g : {&g1, &g2}) {
            Vec3 e3 = g->transform().eulerAngles();
            // Euler angles may come back in the range 0 to 360, so a gate resting a hair below
            // zero can read 359.98. Folding values above 180 turns that into -0.02, which passes
            // the tolerance around 0.
            float z = e3.z > 180.0f ? e3.z - 360.0f : e3.z;
            EXPECT_NEAR(z, c.closes ? 0.0f : 90.0f, 0.05f);
            EXPECT_NEAR(e3.y, g == &g1 ? 30.0f : 210.0f, 0.05f);  // only the angle about z moves
        }
    }
}

TEST_F(LinesideTest, TheStoppingSpotShowsTheMarkingOfTheTrainDriven) {
    struct Case {
        int selected;
        int shown;  // 0-based marking on
    };
    // An invalid choice is driven as train 1 by the controller, and marked as train 1.
    const Case cases[] = {{1, 0}, {3, 2}, {2, 1}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // The choice is set before the spot is created, because the spot picks its marking on its
        // first frame. With three markings, 3 lights index 2, while 7 is out of range and falls
        // back to index 0.
        gm->SelTrain = c.selected;
        GameObject& shapes = ctx.Make("Shapes");
        for (int i = 0; i < 3; ++i) ctx.Make("Mark" + std::to_string(i + 1), &shapes);
        auto& spot = ctx.MakeWith<ParkingSpot>("ParkingSpot");
        spot.ShapesParent = Handle<Transform>(&shapes.transform());
        ctx.Frame();
        // An assertion rather than an expectation, because the loop below indexes the three shapes
        // directly.
        ASSERT_EQ(spot.trainShapes().size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(spot.trainShapes()[i]->activeSelf(), i == c.shown) << i;
    }
}

// Following and attaching are separate: the follower takes the target's position in all three
// cases, but it is joined to the target's FixedJoint only when it has a body and is not marked
// Dummy.
TEST_F(LinesideTest, DummyPositionFollowsAndAttachesABodyOnce) {
    GameObject& target = ctx.Make("Hook");
    auto* hookBody = target.AddComponent<Rigidbody>();
    // Kinematic, so the hook stays where the test puts it and isn't pulled about by whatever is
    // joined to it.
    hookBody->isKinematic = true;
    auto* weld = target.AddComponent<FixedJoint>();
    target.transform().SetPosition(Vec3(3, 1, 2));

    struct Case {
        const char* what;
        bool body;
        bool dummy;
        bool attaches;
    };
    const Case cases[] = {{"no body", false, false, false}, {"dummy", true, true, false}, {"body", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& g = ctx.Make("Follower");
        Rigidbody* rb = nullptr;
        if (c.body) {
            rb = g.AddComponent<Rigidbody>();
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        auto& d = *g.AddComponent<DummyPosition>();
        d.Target = Handle<Transform>(&target.transform());
        d.Dummy = c.dummy;
        ctx.Frame();
        EXPECT_EQ(g.transform().position(), Vec3(3, 1, 2));
        EXPECT_EQ(d.attached(), c.attaches);
        // Without a body, rb is null and so is the joint's connected body, and the comparison
        // alone would be true. The added "&& rb" turns that into false, as the "no body" case
        // expects.
        EXPECT_EQ(weld->connectedBody() == rb && rb, c.attaches);
        if (rb) {
            // Attaching hands the body over to the joint, so it must stop being kinematic; a
            // dummy's body keeps the setting it was given.
            EXPECT_EQ(rb->isKinematic, !c.attaches);
        }
        // Keeps following after the attachment.
        target.transform().SetPosition(Vec3(3, 1, 5));
        ctx.Frame();
        EXPECT_NEAR(g.transform().position().z, 5.0f, 1e-4f);
        // The hook and its joint are shared by all cases, so both are put back: the position to
        // where the next case expects its follower, and the joint freed before the body it holds
        // is destroyed.
        target.transform().SetPosition(Vec3(3, 1, 2));
        if (c.attaches) weld->SetConnectedBody(nullptr);
        GameObject::Destroy(&g);
        ctx.Frame();
    }
}

// ---------------------------------------------------------------- AI trains

TEST_F(LinesideTest, AITrainStartsFromRestAndStopsDead) {
    AITrainController& ai = MakeAITrain("AITrain", 3);
    ctx.Frame();
    ASSERT_EQ(ai.AllCarts.size(), 3u);
    for (auto& c : ai.AllCarts) EXPECT_EQ(c->AITrainCont.Get(), &ai);  // linked at the first frame
    EXPECT_FALSE(ai.Running());
    // The carts are given speed before the start and again before the stop, so the zero velocities
    // show that each call brings them to rest itself. StopTrain also raises the drag to 5 on every
    // cart.
    for (auto& c : ai.AllCarts) c->GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 4));
    ai.StartTrain();
    EXPECT_TRUE(ai.Active);
    EXPECT_EQ(ai.Throttle(), 1.0f);
    for (auto& c : ai.AllCarts) {
        EXPECT_EQ(c->GetComponent<Rigidbody>()->velocity(), Vec3(0.0f));
        c->GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 4));
    }
    ai.StopTrain();
    EXPECT_FALSE(ai.Running());
    EXPECT_EQ(ai.Accel, 0.0f);
    for (auto& c : ai.AllCarts) {
        EXPECT_EQ(c->GetComponent<Rigidbody>()->velocity(), Vec3(0.0f));
        EXPECT_EQ(c->GetComponent<Rigidbody>()->drag, 5.0f);
    }
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "StopAITrain"), 1);
}

// Contacts go in at the train's part, which receives the point's collider. What happens then
// depends on both the part (engine or end bogie) and the kind of point.
TEST_F(LinesideTest, ControlPointsActOnlyForThePartOfTheTrainTheyAreMeantFor) {
    Signal& signal = MakeSignal();
    AITrainController& ai = MakeAITrain("AITrain");
    AITrainController& other = MakeAITrain("OtherAITrain");
    ctx.Frame();
    AITrigger& start = Point("Start", TriggerType::StartTrigger, ai, &signal);
    AITrigger& crossed = Point("Crossed", TriggerType::CrosedTrigger, ai, &signal);
    AITrigger& stop = Point("Stop", TriggerType::StopTrigger, ai, &signal);
    // The return type is spelled out because a lambda would otherwise deduce a plain AIEngine and
    // try to return a copy instead of the component on the cart.
    auto engineOf = [&](AITrainController& t) -> AIEngine& { return Part<AIEngine>(t, "Cart0/AIEngineCollider"); };
    auto& endOf = Part<AITrainEndBoggie>(ai, "Cart1/EndBogie");

    start.StartAITrain();
    EXPECT_TRUE(ai.Active);
    EXPECT_TRUE(signal.SignalOn);

    struct Case {
        const char* what;
        Component* part;
        AITrigger* point;
        bool green;
        bool stopped;
    };
    // The crossed point goes green only under the end bogie; the stop point halts the train it names,
    // whichever AI train reaches it.
    const Case cases[] = {
        {"engine at the start point", &engineOf(ai), &start, false, false},
        {"end bogie at the start point", &endOf, &start, false, false},
        {"engine at the crossed point", &engineOf(ai), &crossed, false, false},
        {"end bogie at the stop point", &endOf, &stop, false, false},
        {"end bogie at the crossed point", &endOf, &crossed, true, false},
        {"the other train's engine at the stop point", &engineOf(other), &stop, true, true},
    };
    // The cases run on one signal and one pair of trains, so their order matters. The signal stays
    // red until the end bogie reaches the crossed point and is still green in the last case, the
    // only one that halts the train.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.part->OnTriggerEnter(ColliderOf(*c.point));
        EXPECT_EQ(signal.SignalOn, !c.green);
        EXPECT_EQ(ai.Active, !c.stopped);
        EXPECT_FALSE(other.Active);
        // A point stays active after use, so it can serve again.
        EXPECT_TRUE(c.point->gameObject().activeSelf());
    }
    // Two contacts touch the stop point, the end bogie's and the other train's engine's. A count
    // of one shows that only the engine's had an effect.
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "StopAITrain22"), 1);
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "StopAITrain"), 1);

    // Wired to the scene only: red on true, green on false.
    start.EnableSignal(true);
    EXPECT_TRUE(signal.SignalOn);
    start.EnableSignal(false);
    EXPECT_FALSE(signal.SignalOn);
}

TEST_F(LinesideTest, APointWithoutItsTrainSaysSoAndStillSetsItsSignal) {
    Signal& signal = MakeSignal();
    auto& t = *Volume("LonelyStart").gameObject().AddComponent<AITrigger>();
    t.SignalObj = Handle<Signal>(&signal);
    t.StartAITrain();
    EXPECT_TRUE(signal.SignalOn);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "AITrigger LonelyStart: no AITrain wired"));
}

// Holding is tracked per train: a start point makes its train hold the signal, and the signal is
// cleared on removal only if no other train holds it. Here the freight holds both signals and the
// goods train only the shared one.
TEST_F(LinesideTest, ATrainTakenOffTheLineClearsTheSignalsItHeld) {
    Signal& alone = MakeSignal();
    Signal& shared = MakeSignal();
    AITrainController& freight = MakeAITrain("Freight");
    AITrainController& goods = MakeAITrain("Goods");
    ctx.Frame();
    AITrigger& freightStart = Point("FreightStart", TriggerType::StartTrigger, freight, &alone);
    AITrigger& freightShared = Point("FreightShared", TriggerType::StartTrigger, freight, &shared);
    AITrigger& goodsStart = Point("GoodsStart", TriggerType::StartTrigger, goods, &shared);
    AITrigger& goodsCrossed = Point("GoodsCrossed", TriggerType::CrosedTrigger, goods, &shared);
    freightStart.StartAITrain();
    freightShared.StartAITrain();
    goodsStart.StartAITrain();
    ASSERT_TRUE(alone.SignalOn && shared.SignalOn);
    EXPECT_TRUE(freight.Holds(alone) && freight.Holds(shared) && goods.Holds(shared));

    // The freight is gone: its own signal clears; the one the goods train still holds stays red.
    freight.RemoveFromLine();
    // Taking a train off the line deactivates its root object, but the controller can still be
    // called, as the second removal below shows.
    EXPECT_FALSE(freight.gameObject().activeSelf());
    EXPECT_FALSE(alone.SignalOn);
    EXPECT_TRUE(alone.GreenLight->activeSelf());
    EXPECT_TRUE(shared.SignalOn);
    // The goods train's last bogie over its crossed point clears it as ever, and lets go of it.
    Part<AITrainEndBoggie>(goods, "Cart1/EndBogie").OnTriggerEnter(ColliderOf(goodsCrossed));
    EXPECT_FALSE(shared.SignalOn);
    EXPECT_FALSE(goods.Holds(shared));
    // Taking off a train that has crossed (or one already gone) changes no signal.
    shared.RedSignal();
    // The signal was set red directly, not through a start point, so neither train holds it. The
    // goods train let go at its crossed point and the freight at its first removal, so neither
    // call may turn it green.
    goods.RemoveFromLine();
    freight.RemoveFromLine();
    EXPECT_TRUE(shared.SignalOn);

    // A start point of a train that is off the line no longer turns its signal red for good.
    alone.GreeenSignal();
    freightStart.StartAITrain();
    EXPECT_FALSE(alone.SignalOn);
    EXPECT_FALSE(freight.Active);
    EXPECT_TRUE(
        ctx.log().Contains(LogLevel::Info, "AITrigger FreightStart: Freight is off the line; its signal stays clear"));
}

// ---------------------------------------------------------------- from a scene file

class LinesideSceneTest : public LevelTest {
protected:
    // The scene folder must exist before Load writes into it, and the asset root must point at the
    // temporary directory before a scene is loaded by name.
    LinesideSceneTest() {
        fs::create_directories(assets_.path() + "/scenes");
        Assets::SetRoot(assets_.path());
        scenes_ = std::make_unique<SceneManager>(ctx.engine());
    }
    // The scenes are released while the asset root still points at their directory; only then is
    // the root reset, so that later tests don't inherit it.
    ~LinesideSceneTest() override {
        scenes_.reset();
        Assets::SetRoot("");
    }
    // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
    // the file closed before the loader opens it. Loading additively keeps the objects made in
    // code, such as the controller. The result may be null, so callers must check it before going
    // on.
    Scene* Load(const std::string& name, const std::string& text) {
        std::ofstream(assets_.path() + "/scenes/" + name + ".json") << text;
        Scene* s = scenes_->LoadSceneNow(name, LoadSceneMode::Additive);
        EXPECT_NE(s, nullptr) << scenes_->lastError();
        return s;
    }
    test::TempDir assets_;
    std::unique_ptr<SceneManager> scenes_;
};

// Covers what the hand-wired tests can't: that component types, field names and references in a
// scene file end up on the right members. It then sends one locomotive and one AI engine through
// the loaded line.
TEST_F(LinesideSceneTest, EveryLinesidePartLoadsWiredFromASceneFile) {
    GameManager& gm = MakeController(3, 2, 1);
    // References name objects by id, and the same id can fill a field of another type: "board"
    // serves as the speed zone's GameObject and as the follower's Transform. They may also point
    // forward, as the zone does to the board listed after it. The gate controller is spliced in as
    // a JSON object, not as a quoted string, so it must remain valid JSON.
    std::string scene = R"({"objects": [
  {"id": "signal", "name": "Signal", "components": [{"type": "Signal", "fields": {
      "RedLight": {"ref": "red"}, "GreenLight": {"ref": "green"}, "SignalGate": {"ref": "gate"}}}],
   "children": [{"id": "red", "name": "Red", "active": false}, {"id": "green", "name": "Green"},
                {"id": "gate", "name": "Gate", "children": [{"id": "arm", "name": "Arm"}],
                 "components": [{"type": "Animator", "fields": {"controller": )" +
                        std::string(kGateController) + R"(}}]}]},
  {"id": "scoring", "name": "SignalScoring", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "SignalXPTrigger", "fields": {"MySignal": {"ref": "signal"}}}]},
  {"id": "ai", "name": "AITrain", "components": [{"type": "AITrainController"}], "children": [
      {"id": "aicart", "name": "AICart", "tag": "AITrain", "components": [
          {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "BoxCollider"},
          {"type": "TrackCart", "fields": {"isAITrain": true, "cartReversed": true}}],
       "children": [{"id": "aiengine", "name": "AIEngine", "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "AIEngine"}, {"type": "AITrainEndBoggie"}]}]}]},
  {"id": "start", "name": "AIStart", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "AITrigger", "fields": {"AITrain": {"ref": "ai"}, "TriggerType": 0, "SignalObj": {"ref": "signal"}}}]},
  {"id": "stop", "name": "AIStop", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "AITrigger", "fields": {"AITrain": {"ref": "ai"}, "TriggerType": 1}}]},
  {"id": "zone", "name": "SpeedZone", "tag": "SpeedZone", "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "SpeedZone", "fields": {"Limit": 40, "SpeedText": {"ref": "board"}}}]},
  {"id": "board", "name": "Board", "children": [{"id": "face", "name": "Face", "components": [{"type": "Text"}]}]},
  {"id": "horn", "name": "HornZone", "components": [{"type": "HornZone", "fields": {
      "Gate1": {"ref": "g1"}, "Gate2": {"ref": "g2"}}}], "children": [
      {"id": "g1", "name": "Gate1", "transform": {"rotation": [0, 0, 80]}},
      {"id": "g2", "name": "Gate2", "transform": {"rotation": [0, 0, 80]}},
      {"id": "enabler", "name": "Enabler", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
          {"type": "HornZoneEnebler"}]},
      {"id": "main", "name": "HornZoneMain", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
          {"type": "HornZoneMainTrigger"}]}]},
  {"id": "spot", "name": "ParkingSpot", "components": [{"type": "ParkingSpot", "fields": {"ShapesParent": {"ref": "shapes"}}}],
   "children": [{"id": "shapes", "name": "Shapes", "children": [{"name": "M1"}, {"name": "M2"}, {"name": "M3"}]}]},
  {"id": "follow", "name": "Follower", "components": [{"type": "DummyPosition", "fields": {"Target": {"ref": "board"}, "Dummy": true}}]},
  {"id": "panel", "name": "LifePanel", "active": false, "components": [{"type": "LifePopUp", "fields": {"FillCircle": {"ref": "gauge"}}}],
   "children": [{"id": "gauge", "name": "Gauge", "components": [{"type": "Image", "fields": {"fillMethod": 3}}]}]},
  {"id": "body", "name": "Body", "components": [{"type": "BodyCollisions"}]}
]})";
    ASSERT_NE(Load("Line", scene), nullptr);
    ctx.Frame();
    auto find = [&](const std::string& path) { return FindObjectByPath(path); };
    EXPECT_EQ(find("Board/Face")->GetComponent<Text>()->text, "40");
    EXPECT_TRUE(find("ParkingSpot/Shapes/M2")->activeSelf());
    // The controller was made with train 2 selected, so only the second marking may be on.
    EXPECT_FALSE(find("ParkingSpot/Shapes/M1")->activeSelf() || find("ParkingSpot/Shapes/M3")->activeSelf());
    auto* ai = find("AITrain")->GetComponent<AITrainController>();
    // The loaded train has a single cart, whose child carries both the engine and the end bogie
    // component.
    ASSERT_EQ(ai->AllCarts.size(), 1u);
    EXPECT_TRUE(ai->AllCarts[0]->cartReversed);

    // The locomotive drives through them: the start point starts the train and turns the signal red,
    // the signal's scoring volume then costs points, the zone sets the limit.
    auto& loco = ctx.MakeWith<TrainEngine>("EngineCollider");
    gm.LevelXP = 80;
    loco.OnTriggerEnter(*find("AIStart")->GetComponent<Collider>());
    EXPECT_TRUE(ai->Active);
    EXPECT_TRUE(find("Signal/Red")->activeSelf());
    loco.OnTriggerEnter(*find("SignalScoring")->GetComponent<Collider>());
    // The contact with the start point has just turned the signal red, so passing the scoring
    // volume takes 50 points: 80 becomes 30. Swapping the two contacts would test a green signal
    // instead.
    EXPECT_EQ(gm.LevelXP, 30);
    loco.OnTriggerEnter(*find("SpeedZone")->GetComponent<Collider>());
    EXPECT_EQ(gm.CurSpeedLimit, 40);
    // Here the roles are reversed: the lineside part receives the contact, so the locomotive needs
    // a collider to hand over. The contacts above needed none, as the locomotive was the receiver.
    find("HornZone/Enabler")
        ->GetComponent<HornZoneEnebler>()
        ->OnTriggerEnter(*loco.gameObject().AddComponent<BoxCollider>());
    ctx.RunFor(5.1f);
    // The gates were loaded at 80 about z, so a reading near 0 after 5.1 seconds shows that the
    // loaded Gate1 reference reached the right object.
    EXPECT_NEAR(find("HornZone/Gate1")->transform().eulerAngles().z, 0.0f, 0.05f);
    // The AI train's engine at its stop point.
    find("AITrain/AICart/AIEngine")
        ->GetComponent<AIEngine>()
        ->OnTriggerEnter(*find("AIStop")->GetComponent<Collider>());
    EXPECT_FALSE(ai->Active);
}

}  // namespace level_test
