// The per-frame passes visit only components that have something to do there: components whose type
// keeps the empty default leave a pass's list, the rest keep their creation order through removals,
// destroys and compaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

using Events = std::vector<std::string>;

EventLog* g_log = nullptr;

// Overrides Update only.
class Updater : public Component {
public:
    void Update() override { g_log->Add(name() + ".Update"); }
};
// Inherits its Update from Updater and adds nothing of its own.
class UpdaterChild : public Updater {};
// Overrides FixedUpdate and LateUpdate only.
class FixedAndLate : public Component {
public:
    void FixedUpdate() override { g_log->Add(name() + ".FixedUpdate"); }
    void LateUpdate() override { g_log->Add(name() + ".LateUpdate"); }
};
// Overrides none of the three.
class Quiet : public Component {
public:
    void Start() override { g_log->Add(name() + ".Start"); }
};

class DispatchTest : public EngineTest {
protected:
    void SetUp() override { g_log = &ctx.events(); }
    void TearDown() override { g_log = nullptr; }
    template <class T>
    T& Make(const char* name) {
        return ctx.MakeWith<T>(name);
    }
    Events Frame() {
        ctx.Frame();
        return ctx.events().Take();
    }
};

TEST_F(DispatchTest, EachPassReachesItsOverridersInCreationOrderFrameAfterFrame) {
    Make<Quiet>("Q1");
    Make<Updater>("U1");
    Make<FixedAndLate>("F1");
    Make<Quiet>("Q2");
    Make<UpdaterChild>("C1");
    Make<Updater>("U2");
    const Events first = Frame();
    EXPECT_EQ(first, (Events{"Q1.Start", "Q2.Start", "F1.FixedUpdate", "U1.Update", "C1.Update", "U2.Update",
                             "F1.LateUpdate"}));
    // The components with empty defaults have left the lists by now; the others stay, in order.
    const Events steady{"F1.FixedUpdate", "U1.Update", "C1.Update", "U2.Update", "F1.LateUpdate"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), steady) << "frame " << i + 2;
}

TEST_F(DispatchTest, AComponentSwitchedOffAndOnAgainIsStillVisited) {
    Updater& a = Make<Updater>("A");
    Updater& b = Make<Updater>("B");
    Frame();
    a.SetEnabled(false);
    b.gameObject().SetActive(false);
    EXPECT_EQ(Frame(), Events{});
    EXPECT_EQ(Frame(), Events{});
    a.SetEnabled(true);
    b.gameObject().SetActive(true);
    EXPECT_EQ(Frame(), (Events{"A.Update", "B.Update"}));
}

// After the quiet components leave and the lists are compacted, destroying one component must take
// exactly that one off the lists: a wrong index would silence a neighbour or leave a freed pointer.
TEST_F(DispatchTest, DestroysAfterCompactionRemoveExactlyTheDestroyedComponent) {
    Make<Quiet>("Q1");
    Updater& a = Make<Updater>("A");
    Make<Quiet>("Q2");
    Updater& b = Make<Updater>("B");
    Make<Quiet>("Q3");
    Updater& c = Make<Updater>("C");
    FixedAndLate& f = Make<FixedAndLate>("F");
    Frame();
    EXPECT_EQ(Frame(), (Events{"F.FixedUpdate", "A.Update", "B.Update", "C.Update", "F.LateUpdate"}));

    ctx.engine().Destroy(&b.gameObject());
    Frame();  // B goes at the end of this frame
    EXPECT_EQ(Frame(), (Events{"F.FixedUpdate", "A.Update", "C.Update", "F.LateUpdate"}));

    ctx.engine().Destroy(static_cast<Component*>(&a));
    Frame();
    EXPECT_EQ(Frame(), (Events{"F.FixedUpdate", "C.Update", "F.LateUpdate"}));

    ctx.engine().DestroyImmediate(&f.gameObject());
    EXPECT_EQ(Frame(), (Events{"C.Update"}));
    (void)c;
}

// A frame where components only left passes closes up the pass lists alone: the places it gives
// must be the ones a later destroy clears (a stale place would silence the neighbour instead).
TEST_F(DispatchTest, ADestroyAfterOnlyThePassesClosedUpTakesOffTheDestroyedComponent) {
    Make<Quiet>("Q");
    Updater& a = Make<Updater>("A");
    Make<Updater>("B");
    Frame();  // Q leaves every pass; A and B leave the fixed and late ones
    EXPECT_EQ(Frame(), (Events{"A.Update", "B.Update"}));
    ctx.engine().Destroy(&a.gameObject());
    Frame();
    EXPECT_EQ(Frame(), (Events{"B.Update"}));
}

// A component destroyed at once from inside a pass, both before and after it has left another pass.
TEST_F(DispatchTest, DestroyingAtOnceInsideAPassSkipsTheVictimForTheRestOfTheFrame) {
    struct Killer : public Component {
        GameObject* victim = nullptr;
        void Update() override {
            g_log->Add("K.Update");
            if (victim) Engine::Get().DestroyImmediate(victim);
            victim = nullptr;
        }
    };
    Killer& k = Make<Killer>("K");
    FixedAndLate& f = Make<FixedAndLate>("F");
    Make<Updater>("U");
    Frame();
    Frame();
    k.victim = &f.gameObject();  // F is on the fixed and late lists, off the update list
    EXPECT_EQ(Frame(), (Events{"F.FixedUpdate", "K.Update", "U.Update"}));
    EXPECT_EQ(Frame(), (Events{"K.Update", "U.Update"}));
}

// Components join the passes when they start, yet keep their creation order: one made first but kept
// off until later runs before those made after it; one switched off before its Start (on an inactive
// object or disabled) starts and is visited once switched on, however many frames later.
TEST_F(DispatchTest, ComponentsStartedLaterTakeTheirCreationPlaceInThePasses) {
    Updater& early = Make<Updater>("Early");
    GameObject& late = early.gameObject();
    late.SetActive(false);
    Make<Updater>("Middle");
    Updater& disabled = Make<Updater>("Disabled");
    disabled.SetEnabled(false);
    Make<Updater>("Last");
    EXPECT_EQ(Frame(), (Events{"Middle.Update", "Last.Update"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), (Events{"Middle.Update", "Last.Update"})) << "frame " << i + 2;
    late.SetActive(true);
    EXPECT_EQ(Frame(), (Events{"Early.Update", "Middle.Update", "Last.Update"}));
    disabled.SetEnabled(true);
    EXPECT_EQ(Frame(), (Events{"Early.Update", "Middle.Update", "Disabled.Update", "Last.Update"}));
    // Off and on again before its first frame: one Start, one place.
    Updater& flicker = Make<Updater>("Flicker");
    flicker.gameObject().SetActive(false);
    Frame();
    flicker.gameObject().SetActive(true);
    flicker.gameObject().SetActive(false);
    flicker.gameObject().SetActive(true);
    EXPECT_EQ(Frame(), (Events{"Early.Update", "Middle.Update", "Disabled.Update", "Last.Update", "Flicker.Update"}));
}

}  // namespace
}  // namespace engine::test
