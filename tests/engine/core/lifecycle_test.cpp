// Lifecycle order, activation, deferred destroy, handles and messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

using Events = std::vector<std::string>;

// One row of the table: the act drives a fresh context and the whole event list is compared, so an
// extra call fails a case just as a missing one does.
struct LifecycleCase {
    const char* name;
    // Builds and runs the case; `ctx.events()` collects what the recorders saw.
    std::function<void(TestContext&)> act;
    Events expected;
};

// GoogleTest finds this by argument lookup and shows the case's name in a failure; without it the
// struct would be printed as raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

class LifecycleOrder : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOrder, CallsArriveInOrder) {
    TestContext ctx;
    GetParam().act(ctx);
    EXPECT_EQ(ctx.events().events(), GetParam().expected);
}

// Several acts add a "--" event by hand. It marks a moment in the list, so the expected calls show
// what came before that step and what only after it.
const LifecycleCase kLifecycleCases[] = {
    {"ActiveObjectTwoFrames",
     [](TestContext& ctx) {
         ctx.MakeWith<Recorder>("A");
         ctx.Run(2);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate", "A.FixedUpdate", "A.Update",
      "A.LateUpdate"}},
    {"InactiveObjectWakesOnFirstActivation",
     [](TestContext& ctx) {
         auto& g = ctx.Make("A", nullptr, false);
         ctx.AddRecorder(g);
         // Two whole frames pass while the object is inactive, and the expected list still opens
         // with the marker: no Awake, Start or frame call gets through.
         ctx.Run(2);
         ctx.events().Add("--");
         g.SetActive(true);
         ctx.Run(1);
     },
     {"--", "A.Awake", "A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}},
    {"ChildOfInactiveParentWakesWithParent",
     [](TestContext& ctx) {
         auto& p = ctx.Make("P", nullptr, false);
         auto& c = ctx.Make("C", &p);
         // With recordFrames off the fixed, normal and late updates stay out of the list, while
         // Awake, OnEnable, Start and the closing calls are still written down.
         ctx.AddRecorder(p).recordFrames = false;
         ctx.AddRecorder(c).recordFrames = false;
         ctx.events().Add("--");
         // Each object finishes both Awake and OnEnable before its child begins, parent first. The
         // Starts are not part of waking and wait for the next frame.
         p.SetActive(true);
         ctx.Run(1);
     },
     {"--", "P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start"}},
    {"BatchWaitsUntilEnd",
     [](TestContext& ctx) {
         // Nothing added from here to EndBatch wakes, although the objects are active; that is why
         // the marker comes first in the expected list. The calls then follow in creation order.
         ctx.engine().BeginBatch();
         auto& a = ctx.Make("A");
         auto& b = ctx.Make("B", &a);
         ctx.AddRecorder(a).recordFrames = false;
         ctx.AddRecorder(b).recordFrames = false;
         auto& late = ctx.Make("Late", nullptr);
         ctx.AddRecorder(late).recordFrames = false;
         late.SetActive(false);  // deactivated before the batch ends: sleeps until activated
         ctx.events().Add("--");
         ctx.engine().EndBatch();
         ctx.Run(1);
         ctx.events().Add("--");
         // No frame follows, so the list ends with the Awake and OnEnable that activation itself
         // causes, and has no Start.
         late.SetActive(true);
     },
     {"--", "A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start", "--", "Late.Awake",
      "Late.OnEnable"}},
    {"ObjectMadeInUpdateStartsNextFrame",
     [](TestContext& ctx) {
         auto& a = ctx.MakeWith<Recorder>("A");
         a.recordFrames = false;
         // This frame uses up A's own Start, so the two recorded frames hold only what the new
         // object brings with it.
         ctx.Run(1);
         Recorder* made = nullptr;
         a.recordFrames = true;
         a.hook = [&](Recorder&, const std::string& call) {
             // The hook sees each of A's calls and A updates in both frames, so `made` limits it
             // to one new object.
             if (call != "Update" || made) return;
             made = &ctx.MakeWith<Recorder>("B");
         };
         ctx.events().Clear();
         // B wakes inside A's Update but gets no LateUpdate in that frame. It joins at the start
         // of the second frame, with its Start ahead of the fixed updates.
         ctx.Run(2);
     },
     {"A.FixedUpdate", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate", "B.Start", "A.FixedUpdate", "B.FixedUpdate",
      "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}},
    {"ComponentDisabledAndEnabledStartsOnce",
     [](TestContext& ctx) {
         auto& a = ctx.MakeWith<Recorder>("A");
         ctx.Run(1);
         ctx.events().Clear();
         a.SetEnabled(false);
         // The frame run while A is disabled adds nothing to the list, and enabling it again
         // brings OnEnable without a second Start.
         ctx.Run(1);
         a.SetEnabled(true);
         ctx.Run(1);
     },
     {"A.OnDisable", "A.OnEnable", "A.FixedUpdate", "A.Update", "A.LateUpdate"}},
    {"DestroyRunsAtEndOfFrame",
     [](TestContext& ctx) {
         auto& a = ctx.MakeWith<Recorder>("A");
         auto& child = ctx.MakeWith<Recorder>("C", &a.gameObject());
         child.recordFrames = false;
         ctx.Run(1);
         ctx.events().Clear();
         // The destroy is only noted here. A still gets its full frame, then the whole tree is
         // disabled before the first OnDestroy. The second frame shows that nothing arrives
         // afterwards.
         GameObject::Destroy(&a.gameObject());
         ctx.events().Add("--");
         ctx.Run(2);
     },
     {"--", "A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable", "C.OnDisable", "A.OnDestroy", "C.OnDestroy"}},
    {"NeverAwokenGetsNoOnDestroy",
     [](TestContext& ctx) {
         auto& g = ctx.Make("A", nullptr, false);
         ctx.AddRecorder(g);
         // An object that never woke has nothing to undo, so it leaves with neither OnDisable nor
         // OnDestroy.
         GameObject::Destroy(&g);
         ctx.Run(1);
     },
     {}},
    {"DestroyComponentOnly",
     [](TestContext& ctx) {
         auto& a = ctx.MakeWith<Recorder>("A");
         a.recordFrames = false;
         auto& b = ctx.AddRecorder(a.gameObject(), "B");
         b.recordFrames = false;
         ctx.Run(1);
         ctx.events().Clear();
         // Passing the component instead of its object removes just that component. The number of
         // components left is added as an event, so the one list also proves that B stayed.
         GameObject::Destroy(&a);
         ctx.Run(1);
         ctx.events().Add(std::to_string(b.gameObject().components().size()));
     },
     {"A.OnDisable", "A.OnDestroy", "1"}},
};

// GoogleTest builds the test names from these strings, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Core, LifecycleOrder, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- activation

// A component added by its registered type (as scene files add them) is the one added by its name, and
// knows its type; a type that cannot be created is refused with an error.
TEST_F(EngineTest, ComponentsAddedByTypeOrByNameAreTheSame) {
    // A registered type that is not a Component, so looking it up works and adding it to an object
    // has to be refused.
    struct Plain {};
    TypeBuilder<Plain>("PlainRecord");
    auto& g = ctx.Make("G");
    const TypeInfo* recorder = Registry::Get().Find("Recorder");
    ASSERT_TRUE(recorder);
    Component* byType = g.AddComponent(*recorder);
    Component* byName = g.AddComponent("Recorder");
    ASSERT_TRUE(byType && byName);
    EXPECT_EQ(byType->typeInfo(), recorder);
    EXPECT_EQ(byName->typeInfo(), recorder);
    EXPECT_TRUE(dynamic_cast<Recorder*>(byType) && dynamic_cast<Recorder*>(byName));
    EXPECT_EQ(g.AddComponent(*Registry::Get().Find("PlainRecord")), nullptr);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error,
                                   "AddComponent: \"PlainRecord\" is not a component type that can be created, on G"));
    EXPECT_EQ(g.AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "AddComponent: unknown component type \"NoSuchType\" on G"));
    // Only the two good adds count; the refused ones leave no empty place among the components.
    EXPECT_EQ(g.components().size(), 2u);
}

TEST_F(EngineTest, DeactivatingAParentCascadesAndKeepsChildrenOwnFlags) {
    auto& p = ctx.MakeWith<Recorder>("P");
    auto& c = ctx.MakeWith<Recorder>("C", &p.gameObject());
    auto& off = ctx.MakeWith<Recorder>("Off", &p.gameObject());
    for (Recorder* r : {&p, &c, &off}) r->recordFrames = false;
    // This child is switched off before its parent, so it has had its OnDisable already and
    // appears in neither of the lists below.
    off.gameObject().SetActive(false);
    ctx.Run(1);
    ctx.events().Clear();

    p.gameObject().SetActive(false);
    EXPECT_EQ(ctx.events().Take(), (Events{"P.OnDisable", "C.OnDisable"}));
    // The child's own flag stays set; only its state within the hierarchy changes. That is how it
    // can come back with the parent while the other child does not.
    EXPECT_TRUE(c.gameObject().activeSelf());
    EXPECT_FALSE(c.gameObject().activeInHierarchy());
    EXPECT_FALSE(c.isActiveAndEnabled());

    ctx.Run(3);
    EXPECT_TRUE(ctx.events().Take().empty()) << "an inactive hierarchy gets no frame calls";

    p.gameObject().SetActive(true);
    EXPECT_EQ(ctx.events().Take(), (Events{"P.OnEnable", "C.OnEnable"}));
    EXPECT_FALSE(off.gameObject().activeInHierarchy()) << "a child switched off itself stays off";

    // Setting the same state again is no change at all.
    p.gameObject().SetActive(true);
    EXPECT_TRUE(ctx.events().Take().empty());
}

TEST_F(EngineTest, ReparentingUnderAnInactiveObjectDisables) {
    auto& off = ctx.Make("Off", nullptr, false);
    auto& r = ctx.MakeWith<Recorder>("R");
    r.recordFrames = false;
    ctx.events().Clear();
    // No frame runs in this test: OnDisable and OnEnable arrive from within SetParent itself.
    r.transform().SetParent(&off.transform());
    EXPECT_EQ(ctx.events().Take(), (Events{"R.OnDisable"}));
    r.transform().SetParent(nullptr);
    EXPECT_EQ(ctx.events().Take(), (Events{"R.OnEnable"}));
}

// A child made straight under its parent (as scene files make them) is the child CreateObject and
// SetParent make: in its parent's scene and children, never among the scene's roots, inactive in the
// hierarchy under an inactive parent, and its components wake only when the hierarchy does.
TEST_F(EngineTest, ChildrenMadeUnderTheirParentAreTheChildrenSetParentMakes) {
    for (bool parentActive : {true, false}) {
        SCOPED_TRACE(parentActive ? "under an active parent" : "under an inactive parent");
        Engine& e = ctx.engine();
        GameObject& p = ctx.Make("P", nullptr, parentActive);
        GameObject& older = ctx.Make("Older", &p);
        // Index 1 places the new child right after "Older". The linked one is added afterwards and
        // so comes last.
        GameObject* direct = e.CreateChild("Direct", p.transform(), 1);
        GameObject* linked = e.CreateObject("Linked", p.scene());
        linked->transform().SetParent(&p.transform(), false);
        for (GameObject* g : {direct, linked}) {
            SCOPED_TRACE(g->name());
            EXPECT_EQ(g->scene(), p.scene());
            EXPECT_EQ(g->transform().parent(), &p.transform());
            EXPECT_TRUE(g->activeSelf());
            EXPECT_EQ(g->activeInHierarchy(), parentActive);
        }
        const auto& kids = p.transform().children();
        ASSERT_EQ(kids.size(), 3u);
        EXPECT_EQ(kids[0], &older.transform());
        EXPECT_EQ(kids[1], &direct->transform());
        EXPECT_EQ(direct->transform().GetSiblingIndex(), 1);
        auto roots = p.scene()->GetRootGameObjects();
        // The parent is counted as well, so the zero for the child cannot come from a root list
        // that is simply empty.
        EXPECT_EQ(std::count(roots.begin(), roots.end(), direct), 0);
        EXPECT_EQ(std::count(roots.begin(), roots.end(), &p), 1);

        ctx.events().Clear();
        ctx.AddRecorder(*direct).recordFrames = false;
        // Under an active parent the recorder wakes as it is added. Under an inactive one it
        // waits, and the same two calls come from SetActive below, where the active parent in turn
        // sees no change.
        EXPECT_EQ(ctx.events().Take(), parentActive ? (Events{"Direct.Awake", "Direct.OnEnable"}) : Events{});
        p.SetActive(true);
        EXPECT_EQ(ctx.events().Take(), parentActive ? Events{} : (Events{"Direct.Awake", "Direct.OnEnable"}));
        // The frame carries out the destroy, so the second round does not start with the first
        // round's objects still in the scene.
        GameObject::Destroy(&p);
        ctx.Run(1);
    }
}

TEST_F(EngineTest, DisablingInsideOnEnableOfASiblingIsHonoured) {
    // The object starts inactive so that both recorders and the hook are in place before anything
    // wakes.
    auto& a = ctx.MakeWith<Recorder>("A", nullptr, false);
    auto& b = ctx.AddRecorder(a.gameObject(), "B");
    a.recordFrames = b.recordFrames = false;
    a.hook = [&](Recorder&, const std::string& call) {
        // A is enabled before B wakes. B still gets its Awake, since its object is active, but
        // being disabled by then it gets neither OnEnable nor Start.
        if (call == "OnEnable") b.SetEnabled(false);
    };
    a.gameObject().SetActive(true);
    ctx.Run(1);
    EXPECT_EQ(ctx.events().events(), (Events{"A.Awake", "A.OnEnable", "B.Awake", "A.Start"}));
}

// ---------------------------------------------------------------- handles and destroy

TEST_F(EngineTest, HandlesReadEmptyAfterTheDeferredDestroy) {
    auto& parent = ctx.MakeWith<Recorder>("P");
    auto& child = ctx.MakeWith<Recorder>("C", &parent.gameObject());
    // Four kinds of handle are watched: to the object, to a component by its own type, to a
    // transform, and to a component by its base. The last three belong to the child, which is
    // destroyed only through its parent.
    Handle<GameObject> hp(&parent.gameObject());
    Handle<Recorder> hc(&child);
    Handle<Transform> ht(&child.transform());
    Handle<Component> hcomp = child.handle();

    GameObject::Destroy(&parent.gameObject());
    EXPECT_TRUE(hp && hc && ht && hcomp) << "destroy waits for the end of the frame";
    // Until the frame ends, lookups by name still find objects that are due to go.
    EXPECT_EQ(GameObject::Find("C"), &child.gameObject());

    ctx.Run(1);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(ht);
    EXPECT_FALSE(hcomp);
    EXPECT_EQ(hc.Get(), nullptr);
    EXPECT_TRUE(hc == nullptr);
    EXPECT_EQ(GameObject::Find("C"), nullptr);
    EXPECT_TRUE(ctx.engine().activeScene()->GetRootGameObjects().empty());
}

TEST_F(EngineTest, DelayedDestroyWaitsScaledTime) {
    auto& g = ctx.Make("A");
    Handle<GameObject> h(&g);
    GameObject::Destroy(&g, 0.1f);
    // The counts depend on the default frame step: four frames must fall short of the 0.1 s delay
    // and a fifth must reach it. If that step changes, these numbers have to change with it.
    ctx.Run(4);
    EXPECT_TRUE(h);
    ctx.engine().SetTimeScale(0.0f);
    ctx.Run(50);
    EXPECT_TRUE(h) << "a delayed destroy waits while the game is frozen";
    ctx.engine().SetTimeScale(1.0f);
    ctx.Run(1);
    EXPECT_FALSE(h);
}

// ---------------------------------------------------------------- messages

class MessageTest : public EngineTest {
protected:
    // Root
    //   A (two recorders)
    //     A1
    //   Off (inactive)
    //     OffChild
    //   B
    void SetUp() override {
        root = &ctx.Make("Root");
        ctx.AddRecorder(*root).recordFrames = false;
        auto& a = ctx.Make("A", root);
        ctx.AddRecorder(a, "A#1").recordFrames = false;
        ctx.AddRecorder(a, "A#2").recordFrames = false;
        ctx.AddRecorder(ctx.Make("A1", &a)).recordFrames = false;
        auto& off = ctx.Make("Off", root);
        ctx.AddRecorder(off).recordFrames = false;
        ctx.AddRecorder(ctx.Make("OffChild", &off)).recordFrames = false;
        // Switched off only after its recorders have woken, so the silence tested below comes from
        // being inactive and not from never having been awake.
        off.SetActive(false);
        ctx.AddRecorder(ctx.Make("B", root)).recordFrames = false;
        // Drops the calls made while building the tree, so each test reads only what its own
        // message causes.
        ctx.events().Clear();
    }
    GameObject* root = nullptr;
};

TEST_F(MessageTest, BroadcastReachesActiveDescendantsInHierarchyOrder) {
    root->BroadcastMessage("Ping");
    // An object's own components come first, in the order they were added, then each child with
    // everything below it: A1 is reached before B. Off and its child are passed over.
    EXPECT_EQ(ctx.events().Take(), (Events{"Root.Ping", "A#1.Ping", "A#2.Ping", "A1.Ping", "B.Ping"}));
    root->BroadcastMessage("Say", std::string("StepIn"));
    EXPECT_EQ(ctx.events().Take(),
              (Events{"Root.Say(StepIn)", "A#1.Say(StepIn)", "A#2.Say(StepIn)", "A1.Say(StepIn)", "B.Say(StepIn)"}));
}

TEST_F(MessageTest, SendMessageStaysOnTheObject) {
    // A1 sits below A and has a recorder of its own, so its absence from the list shows that the
    // message does not go down.
    root->transform().Find("A")->gameObject().SendMessage("Ping");
    EXPECT_EQ(ctx.events().Take(), (Events{"A#1.Ping", "A#2.Ping"}));
}

TEST_F(MessageTest, UnknownNameReachesNobodyAndAWrongArgumentIsLogged) {
    root->BroadcastMessage("NoSuchOperation");
    EXPECT_TRUE(ctx.events().Take().empty());
    // A name that nobody has is passed over quietly, but a known operation given the wrong kind of
    // argument is reported and not called.
    root->SendMessage("Say", 3);
    EXPECT_TRUE(ctx.events().Take().empty());
    // On a failure the last logged line is shown; the test for an empty log is there because
    // back() on an empty list is undefined.
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "Operation \"Say\" of Recorder takes string, not 3"))
        << (ctx.log().lines().empty() ? "" : ctx.log().lines().back().text);
}

TEST_F(MessageTest, ABroadcastFromAnInactiveObjectDoesNothing) {
    // Finding a child through its parent's transform works even when that child is inactive,
    // unlike GameObject::Find, which skips it.
    root->transform().Find("Off")->gameObject().BroadcastMessage("Ping");
    EXPECT_TRUE(ctx.events().Take().empty());
}

// ---------------------------------------------------------------- lookups

TEST_F(EngineTest, LookupsSkipInactiveUnlessAsked) {
    auto& p = ctx.Make("P");
    auto& off = ctx.Make("Off", &p, false);
    auto& r = ctx.AddRecorder(off);
    off.SetTag("Player");
    EXPECT_EQ(GameObject::Find("Off"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
    EXPECT_EQ(p.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(p.GetComponentInChildren<Recorder>(true), &r);
    EXPECT_EQ(ctx.engine().FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(ctx.engine().FindObjectOfType<Recorder>(true), &r);
    off.SetActive(true);
    EXPECT_EQ(GameObject::FindWithTag("Player"), &off);
    // The search upward begins with the component's own object, so a recorder finds itself.
    EXPECT_EQ(r.GetComponentInParent<Recorder>(), &r);
    EXPECT_EQ(p.transform().Find("Off"), &off.transform());
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(EngineTest, DestroyImmediateInsideAFrameLeavesTheRestOfTheFrameIntact) {
    std::vector<Recorder*> rs;
    for (const char* n : {"A", "B", "C", "D"}) rs.push_back(&ctx.MakeWith<Recorder>(n));
    ctx.Run(1);
    ctx.events().Clear();
    rs[1]->hook = [&](Recorder&, const std::string& call) {
        // C has had its FixedUpdate by now but not its Update. Its closing calls come at once, in
        // the middle of the pass, and D after it must still get its turn although an entry before
        // it has gone.
        if (call == "Update") ctx.engine().DestroyImmediate(&rs[2]->gameObject());
    };
    ctx.Frame();
    // The hook has to go before the next frame: it would reach through rs[2], which points at a
    // component that no longer exists.
    rs[1]->hook = nullptr;
    EXPECT_EQ(ctx.events().Take(),
              (Events{"A.FixedUpdate", "B.FixedUpdate", "C.FixedUpdate", "D.FixedUpdate", "A.Update", "B.Update",
                      "C.OnDisable", "C.OnDestroy", "D.Update", "A.LateUpdate", "B.LateUpdate", "D.LateUpdate"}));
    ctx.Frame();
    // Three recorders are left with three frame calls each, which makes nine.
    EXPECT_EQ(ctx.events().Take().size(), 9u);
}

// Readings kept by the place of their value last while a file's fields are read, inside the batch that
// creates its objects, and end as the outermost batch starts waking them: an Awake never finds one.
TEST(KeptReadings, LastUntilTheOutermostBatchWakesItsObjects) {
    struct SeesKept : Component {
        // Starts as true so that finding it false later proves two things: Awake did run, and it
        // found no reading.
        bool saw = true;
        void Awake() override { saw = KeptReadings::Find(Json(), this) != nullptr; }
    };
    TestContext ctx;
    // Two equal values held in different places, since a reading belongs to the value's address
    // and not to its content. The two kinds are told apart by address in the same way.
    const Json value = 1, other = 1;
    const int kind = 0, otherKind = 0;
    EXPECT_EQ(KeptReadings::Find(value, &kind), nullptr);
    // The keeper is what makes Find give out places; just above, without one, the same call
    // returned null.
    KeptReadings kept;
    ctx.engine().BeginBatch();
    ctx.engine().BeginBatch();
    // Made inside the batch, so its Awake is held back until the outermost EndBatch.
    SeesKept& woken = ctx.MakeWith<SeesKept>("A");
    std::shared_ptr<const void>* slot = KeptReadings::Find(value, &kind);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(KeptReadings::Find(value, &kind), slot) << "the same value and kind: the same place";
    EXPECT_NE(KeptReadings::Find(other, &kind), slot) << "an equal value elsewhere is another value";
    EXPECT_NE(KeptReadings::Find(value, &otherKind), slot);
    {
        // A second keeper hides the first for as long as it lives, so a nested read cannot mix its
        // readings with those of the outer one.
        KeptReadings inner;
        EXPECT_NE(KeptReadings::Find(value, &kind), slot);
    }
    EXPECT_EQ(KeptReadings::Find(value, &kind), slot) << "the outer one again once the inner is over";
    ctx.engine().EndBatch();
    EXPECT_EQ(KeptReadings::Find(value, &kind), slot) << "an inner batch wakes nothing";
    // The readings end first and the objects wake after that. `kept` itself is still alive here,
    // so it is the batch that ends them and not the keeper's destructor.
    ctx.engine().EndBatch();
    EXPECT_FALSE(woken.saw);
    EXPECT_EQ(KeptReadings::Find(value, &kind), nullptr);
}

}  // namespace
}  // namespace engine::test
