// The real Level1, played by the autopilot with the signal's scoring volume taken away so that it runs the
// freight's red signal: the train strikes the freight, a stand-in ad facade grants the rewarded respawn,
// the struck freight is gone and the level is still won.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/anim/anim.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "game/ads/ad_wrapper.h"
#include "game/cameras/camera_types.h"
#include "game/level/ai_train.h"
#include "game/level/autopilot.h"
#include "game/level/crash.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/level/turn_slider.h"
#include "game/stations/station_types.h"
#include "game/track/track_cart.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Plays a copied scene at 60 frames a second and waits on conditions, not fixed frame counts, for
// the crash, the life panel and the finish. The fixture registers the component types, fills a
// temporary asset folder and owns the engine context, physics and scene manager the run needs. The
// facade registers itself as the ad instance when it wakes and calls the reward callback before
// ShowRewarded returns, so the respawn can be checked right after the popup asks for it.
class GrantingFacade : public AD_Wrapper {
public:
    int rewarded = 0;
    void Awake() override { RegisterInstance(); }
    void ShowMREC(AdPosition) override {}
    void HideMREC() override {}
    void ShowInterstitial() override {}
    void ShowFakeLoading(bool) override {}
    void ShowRewarded(std::function<void()> actionOnCompleted) override {
        ++rewarded;
        actionOnCompleted();
    }
};

class Level1CrashTest : public ::testing::Test {
protected:
    Level1CrashTest() {
        RegisterCoreTypes();
        RegisterSceneTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        RegisterPhysicsTypes();
        RegisterAnimTypes();
        RegisterLevelTypes();
        RegisterStationTypes();
        RegisterCameraTypes();
        // Without the variable the assets are looked for under the working directory.
        const char* src = std::getenv("KORVANE_SOURCE_DIR");
        fs::path real = fs::path(src ? src : ".") / "assets";
        fs::create_directories(assets_.path() + "/scenes");
        fs::copy_file(real / "scenes" / "Level1.json", assets_.path() + "/scenes/Level1.json");
        fs::copy(real / "prefabs", assets_.path() + "/prefabs", fs::copy_options::recursive);
        // The temporary root holds Level1 and this one-object scene, so a change to Result does
        // not need the real one.
        std::ofstream(assets_.path() + "/scenes/Result.json") << R"({"objects": [{"name": "ResultRoot"}]})";
        Assets::SetRoot(assets_.path());
        ctx.FreshPrefs();
        scenes_ = std::make_unique<SceneManager>(ctx.engine());
        Time::SetTimeScale(1.0f);
    }
    ~Level1CrashTest() override {
        TurnSlider::Dragging = false;
        // The scene manager was built on the context's engine, so it goes while that engine is
        // still alive.
        scenes_.reset();
        Assets::SetRoot("");
        // The static instance outlasts the level's scene and would carry this run's outcome into
        // the next test.
        GameManager::instance.Reset();
        Time::SetTimeScale(1.0f);
    }
    // The limit is a frame count: 900 seconds allow at most 54000 frames.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        return ctx.RunUntil(done, static_cast<int>(seconds * 60.0f), 1.0f / 60.0f);
    }

    // Members are destroyed in reverse order, so the folder outlives the context, and the context
    // outlives the physics and scene manager that use its engine.
    test::TempDir assets_;
    test::TestContext ctx;
    PhysicsSystem physics{ctx.engine()};
    std::unique_ptr<SceneManager> scenes_;
};

TEST_F(Level1CrashTest, ARewardedRespawnAfterStrikingTheFreightRemovesItAndTheLevelIsStillWon) {
    ASSERT_NE(scenes_->LoadSceneNow("Level1"), nullptr) << scenes_->lastError();
    auto& ads = ctx.MakeWith<GrantingFacade>("AdFacade");
    Autopilot::Attach(ctx.engine());
    GameObject* freight = FindObjectByPath("AITrain Freight");
    ASSERT_NE(freight, nullptr);
    // The driver takes no notice of the signal: it runs the red as the freight crosses.
    FindObjectByPath("Lineside/SignalXP")->SetActive(false);
    GameManager* gm = GameManager::Live();
    ASSERT_NE(gm, nullptr);

    ASSERT_TRUE(RunUntil([&] { return gm->Crashed; }, 900.0f));
    EXPECT_TRUE(FindObjectByPath("Lineside/Signal Freight")->GetComponent<Signal>()->SignalOn);
    EXPECT_EQ(gm->AITrainCollided.Get(), freight);
    ASSERT_TRUE(RunUntil([&] { return gm->LifePanel->activeSelf(); }, 1.0f));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    ctx.Run(30);  // the countdown is under way
    auto* popup = gm->LifePanel->GetComponent<LifePopUp>();
    // The time scale is zero here, yet the timer has moved by kStep for each of the 30 frames, so
    // the countdown does not depend on scaled time.
    EXPECT_NEAR(popup->timer(), 30 * LifePopUp::kStep, 0.02f);

    popup->Respawn();
    EXPECT_EQ(ads.rewarded, 1);
    EXPECT_FALSE(gm->Crashed);
    // The freight is switched off, not destroyed at once, so the pointer taken at the start can
    // still be asked.
    EXPECT_FALSE(freight->activeInHierarchy());
    EXPECT_FALSE(gm->LifePanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);

    ASSERT_TRUE(RunUntil([&] { return gm->LevelCompleted; }, 900.0f)) << "stations " << gm->FinishedStations;
    EXPECT_EQ(gm->FinishedStations, gm->TotalStations);
    EXPECT_FALSE(gm->Crashed);
}

}  // namespace
