// Level1 as the game loads it: the file is accepted, the opening shot ends framing the standing train
// and its platform, and each driving view shows the train.
#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/screen_effects.h"
#include "game/level/desktop_controls.h"
#include "game/level/game_manager.h"
#include "tests/support/level_world.h"
#include "tests/support/test_support.h"

namespace cameras_test {
namespace {

using namespace engine;

class Level1Test : public ::testing::Test, protected test::LevelWorld {
protected:
    // True when the world point is on screen in front of `cam`.
    static bool InView(const Camera& cam, const Vec3& p) {
        const Vec3 v = cam.WorldToViewportPoint(p);
        return v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
    }
    // The top of the locomotive's nose (what the cab view sees of it) and the last car's tail.
    static std::pair<Vec3, Vec3> TrainEnds() {
        Transform* lead = TrainView::PlayerCart(false);
        Transform* tail = TrainView::PlayerCart(true);
        EXPECT_TRUE(lead && tail);
        if (!lead || !tail) return {};
        return {lead->TransformPoint(Vec3(0, 0.97f, 1.0f)), tail->TransformPoint(Vec3(0, 0.6f, -1.0f))};
    }
};

TEST_F(Level1Test, TheSceneFileIsAccepted) {
    SceneBuild b = BuildSceneFile(Assets::ScenePath("Level1"));
    ASSERT_FALSE(b.error.has_value()) << b.error->message;
    EXPECT_GT(SceneDocObjectCount(*b.doc), 300);
}

TEST_F(Level1Test, TheFadeOverlayIsClearUntilARespawnFadesItFromBlack) {
    ASSERT_TRUE(scenes.LoadSceneNow("Level1")) << scenes.lastError();
    ctx.Frame(1.0f / 60.0f);
    FadeEffect* fade = FadeEffect::Instance.Get();
    ASSERT_TRUE(fade);
    Image* overlay = fade->image.Get();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->color.a, 0.0f);
    EXPECT_FALSE(overlay->raycastTarget) << "it never takes the player's touches";
    ASSERT_TRUE(Engine::CallOperation(*fade, "Fade", false));
    EXPECT_EQ(overlay->color.a, 1.0f);
    ctx.RunFor(1.0f, 1.0f / 60.0f);
    EXPECT_GT(overlay->color.a, 0.0f);
    EXPECT_LT(overlay->color.a, 0.5f);
    ctx.RunFor(3.0f, 1.0f / 60.0f);
    EXPECT_EQ(overlay->color.a, 0.0f);
}

// Each of the level's trains, of two to four carts: the shots and views are placed from the longest.
class Level1TrainTest : public Level1Test, public ::testing::WithParamInterface<int> {};

TEST_P(Level1TrainTest, TheOpeningShotEndsOnTheTrainAndItsPlatformAndEveryViewShowsTheTrain) {
    Prefs::Get().SetInt("SelectedTrain", GetParam());
    ASSERT_TRUE(scenes.LoadSceneNow("Level1")) << scenes.lastError();
    ctx.Frame(1.0f / 60.0f);
    CameraManager* cm = CameraManager::instance.Get();
    ASSERT_TRUE(cm);
    CameraPathAnimator* opening = cm->GameStartAnim.Get();
    ASSERT_TRUE(opening);
    Camera* action = cm->ActionCam->GetComponent<Camera>();
    ASSERT_TRUE(action);
    auto [nose, tail] = TrainEnds();
    EXPECT_TRUE(InView(*action, nose) && InView(*action, tail)) << "the shot opens on the train";
    ASSERT_TRUE(ctx.RunUntil([&] { return opening->endCount() == 1; }, 60 * 10, 1.0f / 60.0f));
    std::tie(nose, tail) = TrainEnds();
    EXPECT_TRUE(InView(*action, nose)) << "the locomotive's nose";
    EXPECT_TRUE(InView(*action, tail)) << "the last car";
    GameObject* platform = ctx.engine().FindObject("Start Station");
    ASSERT_TRUE(platform);
    EXPECT_TRUE(InView(*action, platform->transform().TransformPoint(Vec3(1.6f, 0.5f, 0.0f)))) << "the platform";
    EXPECT_EQ(Camera::main(), action);

    GameManager* gm = GameManager::Live();
    ASSERT_TRUE(gm);
    // Level1 is the tutorial: each door button and the start of driving come with a help over a
    // frozen game, tapped away as a player does.
    const DesktopControls* keys = gm->gameObject().GetComponent<DesktopControls>();
    ASSERT_TRUE(keys);
    auto readHelps = [&] {
        // A panel chained after the one tapped comes up for the next frame.
        for (int i = 0; i < 10 && Time::timeScale() == 0.0f; ++i) {
            if (GameObject* help = DesktopControls::FrontHelp(*gm, keys->helpPanels)) {
                EXPECT_TRUE(DesktopControls::DismissHelp(*help));
            }
            ctx.Frame(1.0f / 60.0f);
        }
        EXPECT_EQ(Time::timeScale(), 1.0f);
    };
    readHelps();
    gm->OpenDoors();
    ctx.RunFor(4.1f, 1.0f / 60.0f);
    readHelps();
    gm->CloseDoors();
    ctx.RunFor(1.0f, 1.0f / 60.0f);
    readHelps();
    ASSERT_FALSE(cm->inShot());
    const char* names[] = {"OrbitCam", "FrontCam", "ArialViewCam", "EndCam"};
    for (int view = 0; view < 4; ++view) {
        ctx.RunFor(1.0f, 1.0f / 60.0f);
        Camera* main = Camera::main();
        ASSERT_TRUE(main);
        EXPECT_EQ(main->gameObject().name(), names[view]);
        std::tie(nose, tail) = TrainEnds();
        EXPECT_TRUE(InView(*main, nose)) << names[view] << " shows the locomotive, at "
                                         << main->WorldToViewportPoint(nose).x << ", "
                                         << main->WorldToViewportPoint(nose).y << ", "
                                         << main->WorldToViewportPoint(nose).z;
        if (view != static_cast<int>(GameCameras::FrontCam)) {
            EXPECT_TRUE(InView(*main, tail)) << names[view] << " shows the last car";
        }
        gm->ChangeCamera();
    }
}

INSTANTIATE_TEST_SUITE_P(Trains, Level1TrainTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace cameras_test
