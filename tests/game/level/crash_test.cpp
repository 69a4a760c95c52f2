// Crashes, the crash panel's countdown and the rewarded respawn. Contacts are handed to the bodies by
// hand, with no physics world, so nothing but the strikes of a test reaches them.
#include "game/level/crash.h"

#include <filesystem>
#include <fstream>

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/ai_train.h"
#include "game/level/train_engine.h"
#include "game/track/track_cart.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

namespace fs = std::filesystem;
using Korvane::Track::TrackCart;

// A facade that grants the reward at once, or holds on to the action (an ad closed early never runs it).
class StandInFacade : public AD_Wrapper {
public:
    bool grant = true;
    bool covering = false;  // a full-screen ad on the screen
    int rewardedAsked = 0;
    std::function<void()> held;
    void Awake() override { RegisterInstance(); }
    void ShowMREC(AdPosition) override {}
    void HideMREC() override {}
    void ShowInterstitial() override {}
    void ShowFakeLoading(bool) override {}
    bool FullScreenAdOnScreen() const override { return covering; }
    void ShowRewarded(std::function<void()> actionOnCompleted) override {
        ++rewardedAsked;
        if (grant) actionOnCompleted();
        else held = std::move(actionOnCompleted);
    }
};

class CrashTest : public LevelTest {
protected:
    CrashTest() {
        fs::create_directories(assets_.path() + "/scenes");
        std::ofstream(assets_.path() + "/scenes/Result.json") << R"({"objects": [{"name": "ResultRoot"}]})";
        Assets::SetRoot(assets_.path());
        scenes_ = std::make_unique<SceneManager>(ctx.engine());

        gm = &MakeController(1, 1, 3);
        GameObject& panel = ctx.Make("LifePanel", nullptr, false);
        GameObject& gaugeObj = ctx.Make("Gauge", &panel);
        gaugeObj.AddComponent<RectTransform>();
        gauge = gaugeObj.AddComponent<Image>();
        popup = panel.AddComponent<LifePopUp>();
        popup->FillCircle = Handle<Image>(gauge);
        gm->LifePanel = Handle<GameObject>(&panel);

        // The driven train gets a cart that its controller stops, resets and steadies.
        GameObject& train = *gm->PlayerTrains[0];
        GameObject& cartObj = ctx.Make("Locomotive", &train);
        cartBody = cartObj.AddComponent<Rigidbody>();
        cartBody->useGravity = false;
        cartObj.AddComponent<BoxCollider>();
        cartObj.AddComponent<TrackCart>()->isFirstCart = true;
        body = cartObj.AddComponent<BodyCollisions>();
        ctx.Frame();
        gm->trainController->Awake();

        GameObject& ai = ctx.Make("AITrain");
        ai.AddComponent<AITrainController>();
        aiCart = &ctx.Make("AICart", &ai);
        aiCart->SetTag("AITrain");
        aiCart->AddComponent<BoxCollider>();
    }
    ~CrashTest() override {
        scenes_.reset();
        Assets::SetRoot("");
        GameManager::instance.Reset();
    }

    void Strike(GameObject& what) {
        Collision hit;
        hit.collider = what.GetComponent<Collider>();
        hit.gameObject = &what;
        body->OnCollisionEnter(hit);
    }
    bool PanelShown() const { return gm->LifePanel->activeSelf(); }
    std::string ActiveScene() const {
        Scene* s = const_cast<CrashTest*>(this)->ctx.engine().activeScene();
        return s ? s->name() : "";
    }
    // Frames of the countdown until the level fails (the results scene is active), at most `limit`.
    int FramesToFail(int limit) {
        for (int n = 1; n <= limit; ++n) {
            ctx.Frame();
            if (ActiveScene() == "Result") return n;
        }
        return -1;
    }
    void BarrierCrash() {
        gm->Crashed = gm->BarricadeHit = true;
        gm->ShowLifePanel(true);
    }
    StandInFacade& Facade() { return ctx.MakeWith<StandInFacade>("AdFacade"); }

    test::TempDir assets_;
    std::unique_ptr<SceneManager> scenes_;
    GameManager* gm = nullptr;
    Image* gauge = nullptr;
    LifePopUp* popup = nullptr;
    Rigidbody* cartBody = nullptr;
    BodyCollisions* body = nullptr;
    GameObject* aiCart = nullptr;
};

TEST_F(CrashTest, OnlyAnAITrainCrashesTheBodiesAndThePanelComesHalfASecondLater) {
    GameObject& post = ctx.Make("Post");
    post.AddComponent<BoxCollider>();
    Strike(post);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "CollPost"));
    EXPECT_FALSE(gm->Crashed);

    // Two bodies at once: two routines, one panel.
    Strike(*aiCart);
    Strike(*aiCart);
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "CollAICart"), 2);
    EXPECT_TRUE(gm->Crashed);
    EXPECT_EQ(gm->AITrainCollided.Get(), aiCart->transform().parent()->gameObject().handle().Get());
    ctx.RunFor(0.48f);
    EXPECT_FALSE(PanelShown());  // the game still runs meanwhile
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ctx.RunFor(0.04f);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(gm->NoteTextPop->gameObject().activeSelf());

    // An AI-tagged body with no AI train above it crashes too, but names no train to remove.
    gm->AITrainCollided.Reset();
    GameObject& loose = ctx.Make("LooseWagon");
    loose.SetTag("AITrain");
    Strike(loose);
    EXPECT_FALSE(gm->AITrainCollided);
}

TEST_F(CrashTest, TheCountdownFailsTheLevelAfter125FramesWhateverTheTimeScale) {
    StandInFacade& ads = Facade();
    ads.grant = false;
    BarrierCrash();
    ctx.Run(60);
    EXPECT_NEAR(gauge->fillAmount, 60 * LifePopUp::kStep, 1e-4f);
    EXPECT_NEAR(popup->timer(), 60 * LifePopUp::kStep, 1e-4f);
    popup->Respawn();  // the ad is closed before the reward: no respawn
    EXPECT_EQ(ads.rewardedAsked, 1);
    EXPECT_TRUE(gm->Crashed);
    EXPECT_EQ(FramesToFail(100), 65);
    EXPECT_FALSE(GameManager::instance->LevelCompleted);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The reward arriving after the level has gone finds nothing to respawn.
    ASSERT_TRUE(ads.held);
    ads.held();
    EXPECT_EQ(ActiveScene(), "Result");
}

// The rewarded ad plays over the game for longer than the countdown: the countdown holds under it,
// so the reward still finds the crash panel to undo; an ad closed early lets the countdown go on.
TEST_F(CrashTest, TheCountdownHoldsWhileTheRewardedAdCoversTheGame) {
    StandInFacade& ads = Facade();
    ads.grant = false;
    BarrierCrash();
    ctx.Run(40);
    const float before = gauge->fillAmount;
    popup->Respawn();
    ads.covering = true;
    ctx.Run(600);  // ten seconds of an ad at 60 frames a second
    EXPECT_EQ(gauge->fillAmount, before);
    EXPECT_NE(ActiveScene(), "Result");
    // Watched to the end: the reward respawns the train.
    ads.held();
    ads.covering = false;
    EXPECT_FALSE(gm->Crashed);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Another crash, an ad closed before its reward: the countdown goes on from where it stood.
    BarrierCrash();
    popup->Respawn();
    ads.covering = true;
    ctx.Run(100);
    ads.covering = false;
    EXPECT_EQ(FramesToFail(200), 125 - 40);
}

TEST_F(CrashTest, WithoutAnAdFacadeTheRespawnButtonDoesNothing) {
    BarrierCrash();
    popup->Respawn();
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(FramesToFail(200), 125);
}

TEST_F(CrashTest, ARewardedRespawnAfterABarrierStopsTheTrainWhereItStandsAndHintsToReverse) {
    StandInFacade& ads = Facade();
    lever->SetValue(0.7f);
    cartBody->SetVelocity(Vec3(0, 0, 3));
    BarrierCrash();
    ctx.Run(75);  // the gauge at 0.6
    Vec3 where = cartBody->gameObject().transform().position();
    popup->Respawn();
    EXPECT_EQ(ads.rewardedAsked, 1);
    EXPECT_FALSE(gm->Crashed);
    EXPECT_FALSE(gm->BarricadeHit);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(cartBody->velocity(), Vec3(0.0f));
    EXPECT_EQ(cartBody->drag, 5.0f);
    EXPECT_EQ(lever->value(), 0.0f);
    EXPECT_EQ(cartBody->gameObject().transform().position(), where);  // not moved back

    cartBody->SetVelocity(Vec3(0, 0, 1));
    ctx.RunFor(0.98f);
    EXPECT_NE(cartBody->velocity(), Vec3(0.0f));
    ctx.RunFor(0.04f);  // 1 s: steadied again
    EXPECT_EQ(cartBody->velocity(), Vec3(0.0f));
    EXPECT_FALSE(gm->NoteTextPop->gameObject().activeSelf());
    ctx.RunFor(1.0f);  // 2 s: the two-line hint
    EXPECT_TRUE(gm->NoteTextPop->gameObject().activeSelf());
    EXPECT_EQ(gm->NoteTextPop->text, "Reverse the train and get back \n on your correct route");
    EXPECT_EQ(gm->NoteTextPop->color, Vec4(1, 1, 1, 1));
    EXPECT_NEAR(cartBody->drag, 0.3f, 1e-6f);  // the brakes let go 2 s after the reset

    // The countdown goes on from where it stood: 50 frames, not 125.
    BarrierCrash();
    EXPECT_EQ(FramesToFail(200), 50);
}

TEST_F(CrashTest, ARewardedRespawnAfterAnAITrainRemovesThatTrainWithoutAHint) {
    Facade();
    Strike(*aiCart);
    ctx.RunFor(0.52f);
    ASSERT_TRUE(PanelShown());
    popup->Respawn();
    EXPECT_FALSE(aiCart->activeInHierarchy());
    EXPECT_FALSE(gm->Crashed);
    ctx.RunFor(2.5f);
    EXPECT_FALSE(gm->NoteTextPop->gameObject().activeSelf());
    EXPECT_NE(ActiveScene(), "Result");
    // A later barrier crash and respawn switches the same train off again, to no effect.
    BarrierCrash();
    popup->Respawn();
    EXPECT_FALSE(aiCart->activeInHierarchy());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(CrashTest, AfterTheRespawnTheStruckTrainsSignalClearsAndScoresAsGreen) {
    Facade();
    // The freight's start point set it going and its signal red; the player runs into it.
    GameObject& ai = aiCart->transform().parent()->gameObject();
    auto& signal = ctx.MakeWith<Signal>("Signal Freight");
    GameObject& startObj = ctx.Make("AIStartPoint");
    startObj.AddComponent<BoxCollider>()->isTrigger = true;
    auto& start = *startObj.AddComponent<AITrigger>();
    start.AITrain = Handle<GameObject>(&ai);
    start.SignalObj = Handle<Signal>(&signal);
    ctx.Frame();
    start.StartAITrain();
    ASSERT_TRUE(signal.SignalOn);
    Strike(*aiCart);
    ctx.RunFor(0.52f);
    ASSERT_TRUE(PanelShown());
    popup->Respawn();
    EXPECT_FALSE(ai.activeSelf());
    // Nothing is left to wait for: the signal the freight held shows green, the autopilot and the
    // player drive on, and passing it scores as a green signal does.
    EXPECT_FALSE(signal.SignalOn);
    auto& engine = ctx.MakeWith<TrainEngine>("EngineCollider");
    GameObject& scoring = ctx.Make("SignalXP");
    scoring.AddComponent<BoxCollider>()->isTrigger = true;
    scoring.AddComponent<SignalXPTrigger>()->MySignal = Handle<Signal>(&signal);
    const int before = gm->LevelXP;
    engine.OnTriggerEnter(*scoring.GetComponent<Collider>());
    EXPECT_EQ(gm->LevelXP, before + 100);
    EXPECT_EQ(gm->NoteTextPop->text, "Signal XP : +100XP");
}

TEST_F(CrashTest, AStrikeJustBeforeThePanelDoesNotBringItBackAfterTheRespawn) {
    Facade();
    Strike(*aiCart);
    ctx.RunFor(0.3f);
    Strike(*aiCart);  // a second body, 0.3 s later: its panel would come 0.2 s after the first
    ASSERT_TRUE(ctx.RunUntil([&] { return PanelShown(); }, 30));
    ctx.Run(20);
    popup->Respawn();
    ctx.RunFor(1.0f);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(gm->Crashed);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // A new crash after the respawn still shows its panel.
    BarrierCrash();
    EXPECT_TRUE(PanelShown());
}

TEST_F(CrashTest, AStationStopDoesNotCountWhileCrashed) {
    auto& loco = ctx.MakeWith<TrainEngine>("EngineCollider");
    GameObject& stop = ctx.Make("Stop");
    stop.SetTag("ParkingTrigger");
    auto* box = stop.AddComponent<BoxCollider>();
    box->isTrigger = true;
    gm->TotalStations = 2;
    gm->TrainSpeed = 0;
    Strike(*aiCart);
    loco.OnTriggerStay(*box);
    EXPECT_EQ(gm->FinishedStations, 0);
    ctx.RunFor(0.52f);
    Facade();
    popup->Respawn();
    loco.OnTriggerStay(*box);
    EXPECT_EQ(gm->FinishedStations, 1);
}

}  // namespace level_test
