// A headless level for the cameras: the real level controller with its door buttons and controls,
// four driving views, the action camera, three shots and the camera manager, all made in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/camera_types.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/level/train_controller.h"
#include "tests/support/test_support.h"

namespace cameras_test {

using namespace engine;

// Tests call MakeController and MakeCameras for the parts they need, then drive the level through
// ctx. The raw pointers below are null until MakeCameras fills them.
class CamerasTest : public ::testing::Test {
protected:
    // Time scale, input and preferences are reached through static calls and outlive a single
    // test, so each test begins by putting them into a known state. The types are registered
    // before a test makes objects from them.
    CamerasTest() {
        RegisterLevelTypes();
        RegisterCameraTypes();
        Time::SetTimeScale(1.0f);
        Input::Reset();
        ctx.FreshPrefs();
    }
    // Some tests freeze time or leave a finger down; without this, whatever runs next would
    // inherit it.
    ~CamerasTest() override {
        Time::SetTimeScale(1.0f);
        Input::Reset();
    }

    // The level controller of level `level` with `stations` stops and one train.
    GameManager& MakeController(int stations = 2, int level = 3) {
        // The choices are stored before the controller is activated, so they are in place when it
        // wakes.
        Prefs::Get().SetInt("SelectedTrain", 1);
        Prefs::Get().SetInt("SelectedLevel", level);
        GameObject& leverObj = ctx.Make("AccelSlider");
        leverObj.AddComponent<RectTransform>();
        GameObject& trains = ctx.Make("PlayerTrains");
        ctx.Make("Train1", &trains).AddComponent<TrainController>();
        // Made inactive, so that adding the component does not start it while its fields are still
        // empty. Activation is the last step, once every handle is set.
        GameObject& g = ctx.Make("GameManager", nullptr, false);
        g.AddComponent<AudioSource>()->playOnAwake = false;
        GameManager& gm = *g.AddComponent<GameManager>();
        gm.AccelSlider = Handle<Slider>(leverObj.AddComponent<Slider>());
        gm.TotalStations = stations;
        gm.UIControlls = Handle<GameObject>(&ctx.Make("UIControlls"));
        // Both buttons start hidden. Index 0 opens the doors and index 1 closes them, the order
        // BoardAndDepart relies on.
        gm.DoorsButtons = {Handle<GameObject>(&ctx.Make("OpenDoors", nullptr, false)),
                           Handle<GameObject>(&ctx.Make("CloseDoors", nullptr, false))};
        g.SetActive(true);
        return gm;
    }

    // Makes an inactive shot that moves the action camera along two points. actionCam and
    // managerObj must already exist, because the shot takes handles to both.
    CameraPathAnimator& MakeShot(const std::string& name, float seconds, bool playOnStart, bool reportsEnd) {
        GameObject& g = ctx.Make(name, nullptr, false);
        auto* a = g.AddComponent<CameraPathAnimator>();
        a->animationObject = Handle<Transform>(&actionCam->transform());
        CameraPathPoint p0, p1;
        p0.position = Vec3(0, 10, -10);
        p1.position = Vec3(10, 3, 0);
        a->points = {p0, p1};
        a->duration = seconds;
        a->playOnStart = playOnStart;
        // The end call finds its receiver by object, component name and operation name. The handle
        // is to the object, so the CameraManager component may be added later, as MakeCameras
        // does.
        if (reportsEnd)
            a->onEnd.calls.push_back(
                {Handle<GameObject>(managerObj), "CameraManager", "CameraActionFinished", {}, false});
        return *a;
    }

    // The camera manager with `views` driving views (at most four are named after GameCameras).
    CameraManager& MakeCameras(int views = 4) {
        // There are five names, so `views` may be at most 5.
        static const char* kNames[] = {"OrbitCam", "FrontCam", "ArialViewCam", "EndCam", "Extra"};
        for (int i = 0; i < views; ++i) cameras.push_back(&ctx.Make(kNames[i]));
        // The action camera and the manager's object come before the shots, which refer to them.
        // The manager stays inactive until its shots, views and action camera are assigned, then
        // wakes on SetActive below.
        actionCam = &ctx.Make("ActionCam", nullptr, false);
        managerObj = &ctx.Make("CameraManager", nullptr, false);
        opening = &MakeShot("GameStartAnim", 2.0f, true, true);
        pickup = &MakeShot("PickupAnim", 3.0f, false, true);
        drop = &MakeShot("DropAnim", 3.0f, false, false);
        CameraManager& cm = *managerObj->AddComponent<CameraManager>();
        cm.GameStartAnim = Handle<CameraPathAnimator>(opening);
        cm.PickupAnim = Handle<CameraPathAnimator>(pickup);
        cm.DropAnim = Handle<CameraPathAnimator>(drop);
        for (GameObject* c : cameras) cm.Cameras.emplace_back(c);
        cm.ActionCam = Handle<GameObject>(actionCam);
        managerObj->SetActive(true);
        return cm;
    }

    // Indices of the driving views that are shown.
    std::vector<int> ShownViews() const {
        std::vector<int> out;
        for (size_t i = 0; i < cameras.size(); ++i)
            if (cameras[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }

    // As a member of the base class it is built before, and destroyed after, the members of
    // derived fixtures that use its engine, such as their InputSystem.
    test::TestContext ctx;
    std::vector<GameObject*> cameras;
    GameObject* actionCam = nullptr;
    GameObject* managerObj = nullptr;
    CameraPathAnimator *opening = nullptr, *pickup = nullptr, *drop = nullptr;
};

}  // namespace cameras_test
