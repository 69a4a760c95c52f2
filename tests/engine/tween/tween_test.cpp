// Tweens in a headless engine at a fixed frame time: eased positions, delays, paths, completion calls,
// frozen time, stopping, move-from, rotation and value tweens.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Counts the completion calls it receives.
class Walker : public Component {
public:
    // A count rather than a flag, so a completion that fires twice is caught.
    int hidden = 0;
    int lastArg = 0;
    void HideChild() { ++hidden; }
    void Arrived(int n) { lastArg = n; }
};

// Each test has its own engine, and time passes only when the test ticks it, so the expected
// positions can be worked out by hand.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Completion calls given as text are looked up by these names, so the names here must
        // match those passed to OnComplete.
        TypeBuilder<Walker>("TweenTestWalker").Op("HideChild", &Walker::HideChild).Op("Arrived", &Walker::Arrived);
    }
    GameObject* Make(const char* name, Vec3 pos = Vec3(0.0f)) {
        GameObject* g = engine.CreateObject(name);
        g->transform().SetPosition(pos);
        return g;
    }
    void Run(float seconds, float dt = 0.25f) {
        // Takes whole steps until the time is covered: Run(0.5f) ticks twice at 0.25, and 0.3
        // would also tick twice. The small slack keeps a sum that rounds just below the target
        // from adding a step.
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt) engine.Tick(dt);
    }
    Engine engine;
};

// The tolerance holds for each component, not for the distance, and a miss on one axis still lets
// the others be reported.
void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(TweenTest, EasedPositionsAtQuarterSteps) {
    struct Case {
        Ease ease;
        float x[4];  // at 0.25, 0.5, 0.75, 1.0 s of a 1 s move from 0 to 10
    };
    // Worked from the curves: the default at 0.25 is 1 - 0.75 * 0.75 = 0.4375, so 4.375, and
    // OutExpo is 1 - 2^-2.5 = 0.8232, so 8.232. OutExpo's formula reaches only 0.999 at the end,
    // so landing on 10 needs the last step to set the target itself. OutBack passes 10 on its way
    // and comes back.
    const Case cases[] = {
        {Ease::Linear, {2.5f, 5.0f, 7.5f, 10.0f}},           {Ease::Default, {4.375f, 7.5f, 9.375f, 10.0f}},
        {Ease::OutExpo, {8.2322f, 9.6875f, 9.9448f, 10.0f}}, {Ease::OutBack, {8.1741f, 10.877f, 10.6414f, 10.0f}},
        {Ease::InOutQuad, {1.25f, 5.0f, 8.75f, 10.0f}},
    };
    for (const Case& c : cases) {
        GameObject* g = Make("Mover", Vec3(0, 3, 4));
        Tween::MoveX(g, 10.0f, 1.0f).SetEase(c.ease);
        for (int k = 0; k < 4; ++k) {
            engine.Tick(0.25f);
            EXPECT_NEAR(g->transform().position().x, c.x[k], 1e-3f)
                << "ease " << static_cast<int>(c.ease) << " step " << k;
            // Compared exactly: a move along x must leave the other axes untouched.
            EXPECT_EQ(g->transform().position().y, 3.0f);
        }
        // The last step lands exactly.
        EXPECT_EQ(g->transform().position().x, 10.0f);
        // The tween is gone within the same tick that finishes it.
        EXPECT_FALSE(Tween::IsTweening(g));
    }
}

TEST_F(TweenTest, NoEaseGivenMeansTheNamedDefault) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    // Compared as curve values, so the default must follow the named constant if that is ever
    // changed.
    for (float t : {0.1f, 0.3f, 0.7f}) EXPECT_EQ(EaseValue(Ease::Default, t), EaseValue(kDefaultEase, t));
    Ease e;
    ASSERT_TRUE(ParseEase("easeOutBack", e));
    EXPECT_EQ(e, Ease::OutBack);
    // An unknown name is refused through the return value, which callers have to check before
    // using the ease.
    EXPECT_FALSE(ParseEase("easeSideways", e));
}

TEST_F(TweenTest, StartIsTakenAfterTheDelay) {
    GameObject* g = Make("Mover");
    // The start point is not stored at this call but read when the delay runs out.
    Tween::Move(g, Vec3(10, 0, 0), 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    engine.Tick(0.25f);
    ExpectVec(g->transform().position(), Vec3(0.0f));
    g->transform().SetPosition(Vec3(0, 4, 0));  // moved during the delay
    engine.Tick(0.25f);                         // delay over: starts here
    ExpectVec(g->transform().position(), Vec3(0, 4, 0));
    Run(0.5f);
    // Half way from (0, 4, 0) to (10, 0, 0). A start taken at the call would give (5, 0, 0).
    ExpectVec(g->transform().position(), Vec3(5, 2, 0));
    Run(0.5f);
    ExpectVec(g->transform().position(), Vec3(10, 0, 0));
}

TEST_F(TweenTest, FrozenAtTimeScaleZeroIncludingDelays) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    GameObject* c = Make("C");
    Tween::MoveX(a, 10.0f, 1.0f).SetEase(Ease::Linear);
    Tween::MoveX(b, 10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.25f);
    Tween::MoveX(c, 10.0f, 1.0f).SetEase(Ease::Linear).SetIgnoreTimeScale();
    // After this tick a stands at 2.5, b has just used up its delay, and c has a quarter of its
    // move behind it.
    engine.Tick(0.25f);
    engine.SetTimeScale(0.0f);
    Run(2.0f);
    EXPECT_NEAR(a->transform().position().x, 2.5f, 1e-5f);
    EXPECT_EQ(b->transform().position().x, 0.0f);
    EXPECT_EQ(c->transform().position().x, 10.0f);  // menus that animate while the game is paused
    engine.SetTimeScale(0.5f);
    // Half a second at half speed is 0.25 s of game time: a goes from 2.5 to 5, and b makes its
    // first quarter.
    Run(0.5f);
    EXPECT_NEAR(a->transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(b->transform().position().x, 2.5f, 1e-5f);
}

TEST_F(TweenTest, PathPassesEveryWaypointAndEndsOnTheLast) {
    GameObject* w0 = Make("W0", Vec3(0, 0, 0));
    GameObject* w1 = Make("W1", Vec3(5, 0, 5));
    GameObject* w2 = Make("W2", Vec3(10, 0, 0));
    GameObject* p = Make("Passenger", Vec3(-3, 0, -3));
    auto* walker = p->AddComponent<Walker>();
    std::vector<Handle<Transform>> path{&w0->transform(), &w1->transform(), &w2->transform()};
    // The passenger's own position is not part of the path, so it jumps from (-3, 0, -3) to the
    // first waypoint once the delay is over.
    Tween::MovePath(p, path, 6.0f).SetDelay(1.0f).SetEase(Ease::Linear).SetOrientToPath().OnComplete(p, "HideChild");
    // Waypoints are read when the walk begins, not when it is asked for.
    w2->transform().SetPosition(Vec3(10, 0, 0));
    Run(1.0f);
    ExpectVec(p->transform().position(), Vec3(0, 0, 0));
    Run(3.0f);  // half way along a symmetric path: the middle waypoint, heading +X
    ExpectVec(p->transform().position(), Vec3(5, 0, 5), 1e-2f);
    ExpectVec(p->transform().forward(), Vec3(1, 0, 0), 1e-2f);
    Run(2.0f);
    // Six seconds have passed, but one of them was the delay, so the walk is at five of its six
    // seconds and must not have completed.
    EXPECT_EQ(walker->hidden, 0);
    Run(1.0f);
    ExpectVec(p->transform().position(), Vec3(10, 0, 0), 1e-6f);
    EXPECT_EQ(walker->hidden, 1);
    // Running on past the end shows that the completion is not sent again.
    Run(3.0f);
    EXPECT_EQ(walker->hidden, 1);
}

TEST_F(TweenTest, PathWaypointsReadWhenTheWalkStarts) {
    GameObject* w0 = Make("W0", Vec3(0, 0, 0));
    GameObject* w1 = Make("W1", Vec3(4, 0, 0));
    GameObject* gone = Make("Gone", Vec3(100, 100, 100));
    GameObject* p = Make("Passenger");
    Tween::MovePath(p, {&w0->transform(), &gone->transform(), &w1->transform()}, 1.0f).SetDelay(0.5f);
    // Both changes fall within the 0.5 s delay, so the walk has to end at (0, 0, 8) and not at (4,
    // 0, 0), where this waypoint stood when the tween was made.
    w1->transform().SetPosition(Vec3(0, 0, 8));
    engine.DestroyImmediate(gone);  // a waypoint gone by then is left out
    Run(2.0f);
    ExpectVec(p->transform().position(), Vec3(0, 0, 8), 1e-6f);
}

TEST_F(TweenTest, CompletionGoesOnlyToTheGivenObjectByName) {
    GameObject* mover = Make("Mover");
    GameObject* other = Make("Other");
    GameObject* told = Make("Told");
    auto* moverWalker = mover->AddComponent<Walker>();
    auto* otherWalker = other->AddComponent<Walker>();
    auto* toldWalker = told->AddComponent<Walker>();
    Tween::MoveY(mover, 1.0f, 0.5f).OnComplete(told, "HideChild");
    // A second tween on the same object keeps its own completion, and the extra argument reaches
    // the operation as its integer.
    Tween::Scale(mover, Vec3(2.0f), 0.5f).OnComplete(told, "Arrived", 7);
    Run(1.0f);
    EXPECT_EQ(toldWalker->hidden, 1);
    EXPECT_EQ(toldWalker->lastArg, 7);
    // Both the moved object and the bystander have the same component, so a call sent to the wrong
    // object would be counted here.
    EXPECT_EQ(moverWalker->hidden, 0);
    EXPECT_EQ(otherWalker->hidden, 0);
    // A name no component takes is reported.
    Log::Capture cap;
    Tween::MoveY(mover, 2.0f, 0.25f).OnComplete(told, "NoSuchOp");
    Run(0.5f);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "SendMessage NoSuchOp has no receiver on Told"));
}

TEST_F(TweenTest, CompletionMayChainAnotherTween) {
    GameObject* g = Make("Mover");
    Tween::MoveX(g, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([g] {
        // This adds a tween while the engine is still stepping the finished one, so the stepping
        // must cope with its set of tweens changing during a completion call.
        Tween::MoveX(g, 3.0f, 0.5f).SetEase(Ease::Linear);
    });
    Run(0.5f);
    EXPECT_EQ(g->transform().position().x, 1.0f);
    // The finished tween no longer counts and the chained one already does, though it has not
    // moved yet.
    EXPECT_EQ(Tween::Count(), 1);
    engine.Tick(0.25f);
    // Half of the second move: from 1 to 3 in 0.5 s gives 2 after 0.25 s.
    EXPECT_NEAR(g->transform().position().x, 2.0f, 1e-5f);
}

TEST_F(TweenTest, StopAllStopsOnlyThatObjectWithoutCompletion) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    auto* wa = a->AddComponent<Walker>();
    Tween::MoveX(a, 10.0f, 1.0f).OnComplete(a, "HideChild");
    Tween::Scale(a, Vec3(3.0f), 1.0f).SetDelay(0.5f);
    // One running move, one tween still in its delay and one value tween that merely belongs to
    // the object: StopAll has to catch each kind.
    Tween::Value(a, 0.0f, 1.0f, 1.0f, [](float) {});
    Tween::MoveX(b, 10.0f, 1.0f);
    engine.Tick(0.25f);
    float x = a->transform().position().x;
    EXPECT_TRUE(Tween::IsTweening(a));
    Tween::StopAll(a);
    EXPECT_FALSE(Tween::IsTweening(a));
    Run(2.0f);
    // The object stays where the stop found it, neither put back to the start nor sent on to the
    // target.
    EXPECT_EQ(a->transform().position().x, x);
    EXPECT_EQ(a->transform().localScale(), Vec3(1.0f));
    EXPECT_EQ(wa->hidden, 0);
    EXPECT_EQ(b->transform().position().x, 10.0f);
    // Zero because b's move has ended by itself; a's tweens were stopped earlier.
    EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, StopOneByIdLeavesTheOthers) {
    GameObject* a = Make("A");
    TweenRef m = Tween::MoveX(a, 10.0f, 1.0f);
    Tween::Scale(a, Vec3(3.0f), 1.0f);
    // Stopped before the first tick, so x must still be 0 at the end, while the scale tween on the
    // same object runs to its target.
    Tween::Stop(m.id());
    EXPECT_FALSE(Tween::IsRunning(m.id()));
    Run(1.0f);
    EXPECT_EQ(a->transform().position().x, 0.0f);
    EXPECT_EQ(a->transform().localScale(), Vec3(3.0f));
}

TEST_F(TweenTest, MoveFromStartsAwayAtOnceAndReturns) {
    // A page entrance: elements jump out at once and slide back in after their stagger.
    GameObject* g = Make("Panel", Vec3(1, 2, 3));
    // The start value, 502, is written at the call and held through the delay; otherwise the panel
    // would be seen in its final place first. The position it had at the call becomes the target.
    Tween::MoveFromAxis(g, Axis::Y, 2.0f + 500.0f, 0.5f).SetDelay(0.2f).SetEase(Ease::OutExpo);
    ExpectVec(g->transform().position(), Vec3(1, 502, 3));
    engine.Tick(0.1f);
    ExpectVec(g->transform().position(), Vec3(1, 502, 3));
    // Ten steps of 0.1 s cover what is left of the delay and the 0.5 s move.
    Run(1.0f, 0.1f);
    ExpectVec(g->transform().position(), Vec3(1, 2, 3));

    GameObject* s = Make("Icon");
    s->transform().SetLocalScale(Vec3(2.0f));
    Tween::ScaleFrom(s, Vec3(0.0f), 0.5f).SetEase(Ease::OutBack);
    EXPECT_EQ(s->transform().localScale(), Vec3(0.0f));
    engine.Tick(0.25f);
    EXPECT_GT(s->transform().localScale().x, 2.0f);  // back-out overshoots before settling
    engine.Tick(0.25f);
    // The scale at the time of the call, 2, is the target and is reached exactly in spite of the
    // overshoot.
    EXPECT_EQ(s->transform().localScale(), Vec3(2.0f));

    GameObject* all = Make("All", Vec3(5, 5, 5));
    Tween::MoveFrom(all, Vec3(0.0f), 1.0f).SetEase(Ease::Linear);
    Run(0.5f);
    ExpectVec(all->transform().position(), Vec3(2.5f));
}

TEST_F(TweenTest, RotateToTurnsOneWorldAngleTheShortWay) {
    struct Case {
        float from, to, half;
    };
    // From 350 to 10 is 20 degrees through 0, so the middle is 0 and not 180. From 10 to 300 the
    // short way is 70 degrees back, so the middle is 10 - 35 = -25, which is 335.
    const Case cases[] = {{90.0f, 0.0f, 45.0f}, {350.0f, 10.0f, 0.0f}, {10.0f, 300.0f, 335.0f}};
    for (const Case& c : cases) {
        GameObject* gate = Make("Gate");
        gate->transform().SetEulerAngles(Vec3(0.0f, 30.0f, c.from));
        Tween::RotateTo(gate, Axis::Z, c.to, 1.0f).SetEase(Ease::Linear);
        Run(0.5f);
        Vec3 e = gate->transform().eulerAngles();
        // Angles are compared by their difference around the circle, since 360 and 0 are the same
        // heading. The 30 degrees about y are there to show that the other axes are kept.
        EXPECT_NEAR(math::DeltaAngle(e.z, c.half), 0.0f, 1e-2f) << c.from << " -> " << c.to;
        Run(0.5f);
        e = gate->transform().eulerAngles();
        EXPECT_NEAR(math::DeltaAngle(e.z, c.to), 0.0f, 1e-2f);
        EXPECT_NEAR(math::DeltaAngle(e.y, 30.0f), 0.0f, 1e-2f);
        EXPECT_NEAR(math::DeltaAngle(e.x, 0.0f), 0.0f, 1e-2f);
    }
}

TEST_F(TweenTest, DestroyedObjectEndsSilently) {
    GameObject* g = Make("Mover");
    GameObject* told = Make("Told");
    auto* w = told->AddComponent<Walker>();
    Tween::MoveX(g, 10.0f, 1.0f).OnComplete(told, "HideChild");
    engine.Tick(0.25f);
    // Losing the moved object drops the tween without its completion call, even though the object
    // to be told is still there.
    engine.DestroyImmediate(g);
    Run(2.0f);
    EXPECT_EQ(w->hidden, 0);
    EXPECT_EQ(Tween::Count(), 0);
    // The completion target gone instead: the move still finishes, nobody is called.
    GameObject* h = Make("Mover2");
    Tween::MoveX(h, 10.0f, 0.5f).OnComplete(told, "HideChild");
    engine.DestroyImmediate(told);
    Run(1.0f);
    EXPECT_EQ(h->transform().position().x, 10.0f);
    // No object at all: a warning and an empty ref that ignores its setters.
    Log::Capture cap;
    TweenRef none = Tween::MoveX(nullptr, 1.0f, 1.0f).SetDelay(1.0f);
    // Id 0 stands for no tween. The chained SetDelay above has to be harmless on such a ref.
    EXPECT_EQ(none.id(), 0u);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Tween: no object to tween"));
}

TEST_F(TweenTest, ValueTweensDriveSettersAndFollowTheirOwner) {
    GameObject* owner = Make("Label");
    Vec2 anchored(10.0f, 20.0f);
    // The getter and the setter capture the local by reference, so it has to outlive the tween.
    // The getter supplies the start when the delay ends.
    Tween::ValueTo(owner, std::function<Vec2()>([&] { return anchored; }), Vec2(10.0f, 500.0f), 1.0f,
                   [&](const Vec2& v) { anchored = v; })
        .SetEase(Ease::Linear)
        .SetDelay(0.5f);
    anchored = Vec2(0.0f, 0.0f);  // read at the start, after the delay
    Run(0.5f);
    Run(0.5f);
    // The first Run used up the delay and the second made half the move from (0, 0), giving (5,
    // 250). A start read at the call would give x = 10.
    EXPECT_NEAR(anchored.x, 5.0f, 1e-4f);
    EXPECT_NEAR(anchored.y, 250.0f, 1e-3f);
    Run(0.5f);
    EXPECT_EQ(anchored, Vec2(10.0f, 500.0f));

    float f = 0.0f;
    int calls = 0;
    Tween::Value(owner, 1.0f, 3.0f, 1.0f, [&](float v) {
        f = v;
        ++calls;
    }).SetEase(Ease::Linear);
    float free = 0.0f;
    // Value tweens accept having no owner, where MoveX with no object only warns and makes
    // nothing.
    Tween::Value(nullptr, 0.0f, 1.0f, 1.0f, [&](float v) { free = v; });
    Run(0.5f);
    EXPECT_NEAR(f, 2.0f, 1e-5f);
    int before = calls;
    engine.DestroyImmediate(owner);
    Run(1.0f);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(free, 1.0f);  // ownerless tweens run to the end
}

TEST_F(TweenTest, ATweenDoesNotMoveInTheFrameThatMadeIt) {
    // Made from inside an Update: the first step comes with the next frame's time.
    class Starter : public Component {
    public:
        void Update() override {
            // The flag limits this to one tween; a new one in each Update would start again from
            // wherever the object had got to.
            if (!made) Tween::MoveX(&gameObject(), 10.0f, 1.0f).SetEase(Ease::Linear);
            made = true;
        }
        bool made = false;
    };
    GameObject* g = Make("Self");
    g->AddComponent<Starter>();
    engine.Tick(0.25f);
    // Stepping in the same frame would show 2.5 here already and 5 after the next tick.
    EXPECT_EQ(g->transform().position().x, 0.0f);
    engine.Tick(0.25f);
    EXPECT_NEAR(g->transform().position().x, 2.5f, 1e-5f);
}

TEST_F(TweenTest, ZeroDurationJumpsAtTheFirstStep) {
    GameObject* g = Make("Mover");
    auto* w = g->AddComponent<Walker>();
    Tween::MoveX(g, 4.0f, 0.0f).OnComplete(g, "HideChild");
    // A tick far shorter than any real move is enough: with no duration, the jump and the
    // completion both happen in the first step.
    engine.Tick(0.01f);
    EXPECT_EQ(g->transform().position().x, 4.0f);
    EXPECT_EQ(w->hidden, 1);
}

}  // namespace
