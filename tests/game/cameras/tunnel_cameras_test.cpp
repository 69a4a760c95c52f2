// Level10 as the game plays it: the autopilot drives the train through the summit tunnel while one
// driving view is shown, and that view never enters the ground or the hill round the bore.
#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/cameras/camera_clearance.h"
#include "game/cameras/camera_manager.h"
#include "game/level/autopilot.h"
#include "tests/support/level_world.h"
#include "tests/support/test_support.h"

namespace cameras_test {
namespace {

using namespace engine;
using Korvane::Track::TunnelBore;

class TunnelViewTest : public ::testing::TestWithParam<const char*>, protected test::LevelWorld {};

TEST_P(TunnelViewTest, TheViewStaysOutOfTheHillThroughTheTunnel) {
    // Held as std::string so that the comparison with "ArialViewCam" below compares text; two
    // const char pointers would compare addresses.
    const std::string view = GetParam();
    Prefs::Get().SetInt("SelectedLevel", 10);
    ASSERT_TRUE(scenes.LoadSceneNow("Level10")) << scenes.lastError();
    Autopilot::Attach(ctx.engine());
    auto bores = ctx.engine().FindObjectsOfType<TunnelBore>();
    auto lines = ctx.engine().FindObjectsOfType<TerrainLine>();
    // Exactly one of each, since the checks below measure against front() alone and a second bore
    // or terrain would go untested.
    ASSERT_EQ(bores.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    const TunnelBore& bore = *bores.front();
    const TerrainLine& ground = *lines.front();
    GameObject* shown = nullptr;
    ctx.engine().ForEachObject(
        [&](GameObject& g) {
            if (g.name() == view && g.GetComponent<Camera>()) shown = &g;
        },
        true);
    ASSERT_TRUE(shown) << view;

    constexpr float dt = 1.0f / 60.0f;
    int inBore = 0, checked = 0;
    float deepest = 0.0f;  // how far into the tunnel the train's lead cart went
    // At most 7200 steps of 1/60 s, two simulated minutes. A train that stalls runs out the loop
    // and fails on deepest below.
    for (int frame = 0; frame < 120 * 60; ++frame) {
        ctx.Frame(dt);
        if (!CameraManager::instance || CameraManager::instance->inShot()) continue;
        // once driving, only the view under test is shown
        for (const auto& c : CameraManager::instance->Cameras)
            if (GameObject* g = c.Get()) g->SetActive(g == shown);
        Transform* lead = TrainView::PlayerCart(false);
        ASSERT_TRUE(lead);
        const TunnelBore::Place train = bore.Locate(lead->position());
        // Capped at the bore's length, so a train that steps past the far end still gives exactly
        // that length for the equality check after the loop.
        deepest = std::max(deepest, std::min(train.along, bore.length()));
        if (train.along > bore.length() + 30.0f) break;
        // Views are judged only from 30 before the entrance to 30 past the exit.
        if (train.along < -30.0f) continue;
        const Vec3 at = shown->transform().position();
        // Inside the bore the terrain surface may lie overhead, so the hill and ground checks
        // apply only outside it.
        if (bore.InBore(at, 0.1f)) {
            ++inBore;
        } else {
            ASSERT_FALSE(bore.InHill(at, 0.1f)) << view << " in the hill at " << at.x << ", " << at.y << ", " << at.z
                                                << " (train " << train.along << " into the tunnel)";
            ASSERT_GT(at.y, ground.Height(at.x, at.z) + 0.1f)
                << view << " in the ground at " << at.x << ", " << at.y << ", " << at.z;
        }
        ++checked;
    }
    EXPECT_FLOAT_EQ(deepest, bore.length()) << "the train ran through the tunnel";
    // More than 600 judged frames, ten seconds at 60 a second, so the test cannot pass by skipping
    // nearly everything.
    EXPECT_GT(checked, 600);
    // The aerial view need not enter the bore; the others must spend over 120 frames, two seconds,
    // inside.
    if (view != "ArialViewCam") {
        EXPECT_GT(inBore, 120) << view << " follows the train into the bore";
    }
}

// Each string must match the name of a scene object with a Camera, and also becomes the test's
// name suffix, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Level10, TunnelViewTest, ::testing::Values("OrbitCam", "EndCam", "ArialViewCam"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace cameras_test
