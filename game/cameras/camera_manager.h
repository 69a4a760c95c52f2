// The level's camera manager: one of the four driving views while the player drives, or the action
// camera flying one of the level's shots (opening, pickup at each intermediate station, drop-off at the
// last), during which the driving controls are hidden. The end of the opening and pickup shots is
// reported to the level controller, which then offers the open-doors button.
#pragma once

#include <vector>

#include "engine/campath/campath.h"
#include "engine/core/core.h"
#include "game/cameras/camera_clearance.h"

// The driving views, by their index in CameraManager::Cameras.
enum class GameCameras { OrbitCam = 0, FrontCam = 1, ArialViewCam = 2, EndCam = 3 };

class CameraManager : public engine::Component {
public:
    // The camera manager that started last.
    static inline engine::Handle<CameraManager> instance;

    engine::Handle<engine::CameraPathAnimator> GameStartAnim;
    engine::Handle<engine::CameraPathAnimator> PickupAnim;
    engine::Handle<engine::CameraPathAnimator> DropAnim;
    std::vector<engine::Handle<engine::GameObject>> Cameras;
    engine::Handle<engine::GameObject> ActionCam;

    void Start() override;

    void FirstPickupAnim();
    void NextPickupAnim();
    void ShowDropAnim();
    // Bound to the end event of the opening and pickup shots.
    void CameraActionFinished();
    void StartGameCamera();
    void SetCamera();
    void HideAllCameras();

    // True while a shot, not a driving view, is on screen.
    bool inShot() const;

private:
    void PlayShot(const engine::Handle<engine::CameraPathAnimator>& shot);
};

// Places its object on the selected player train every frame: the lead cart ("first"), the last cart
// ("last") or halfway between them ("middle", turned as the lead cart), at `offset` in that frame, facing along the
// cart (yaw only) or, with `look`, toward `lookOffset` in the cart's frame. The driving views from the cab, above and
// behind are such objects with a camera; the orbit camera's target is one without. With `keepClear` the view
// moves into a tunnel's bore or over the ground where its place would be inside them.
class TrainView : public engine::Component {
public:
    std::string cart = "first";
    engine::Vec3 offset{0.0f};
    bool look = false;
    engine::Vec3 lookOffset{0.0f, 0.0f, 10.0f};
    // How fast the view closes on its goal, per second (0: it sits there rigidly).
    float stiffness = 0.0f;
    // Keeps out of the ground and the hills over tunnels: into the bore, or over the ground.
    bool keepClear = false;

    void Start() override;
    void Update() override;

    // The selected player train's lead or last cart's transform, or null when none is running.
    static engine::Transform* PlayerCart(bool last);

private:
    void Place(bool snap);
    bool placed_ = false;
    engine::Handle<engine::Transform> lead_, tail_;  // the carts found last, while they still qualify
    CameraClearance clearance_;
};
