// Registration of the camera manager, the driving views, the orbit camera and the screen effects.
#include "game/cameras/camera_types.h"

#include "engine/campath/campath.h"
#include "engine/physics/physics.h"
#include "engine/touchpad/touchpad.h"
#include "engine/ui/ui.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/orbit_camera.h"
#include "game/cameras/screen_effects.h"

// Makes the camera and presentation components known to the engine's type registry, tying each
// registered string to a member of the C++ class. Code that reaches a component by name rather
// than by include, as level_link does with the level controller, depends on such strings, so
// renaming one breaks its users without a compile error. The engine modules' types go in first,
// then this folder's own components. Members left out here, such as the orbit camera's clearance
// and boom state, are run-time state that the components build themselves. Calling it again does
// nothing.
void RegisterCameraTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made while the registrations run also returns at once.
    done = true;
    engine::RegisterCampathTypes();
    engine::RegisterTouchpadTypes();
    engine::RegisterUiTypes();
    engine::RegisterPhysicsTypes();

    // The order of Cameras matters: SetCamera shows the entry whose index equals the controller's
    // CurCamera, numbered as in GameCameras.
    engine::TypeBuilder<CameraManager>("CameraManager")
        .Field("GameStartAnim", &CameraManager::GameStartAnim)
        .Field("PickupAnim", &CameraManager::PickupAnim)
        .Field("DropAnim", &CameraManager::DropAnim)
        .Field("Cameras", &CameraManager::Cameras)
        .Field("ActionCam", &CameraManager::ActionCam)
        .Op("FirstPickupAnim", &CameraManager::FirstPickupAnim)
        .Op("NextPickupAnim", &CameraManager::NextPickupAnim)
        .Op("ShowDropAnim", &CameraManager::ShowDropAnim)
        .Op("CameraActionFinished", &CameraManager::CameraActionFinished)
        .Op("StartGameCamera", &CameraManager::StartGameCamera)
        .Op("SetCamera", &CameraManager::SetCamera)
        .Op("HideAllCameras", &CameraManager::HideAllCameras);
    // Only "last" and "middle" are compared for in cart; any other text gives the lead cart.
    engine::TypeBuilder<TrainView>("TrainView")
        .Field("cart", &TrainView::cart)
        .Field("offset", &TrainView::offset)
        .Field("look", &TrainView::look)
        .Field("lookOffset", &TrainView::lookOffset)
        .Field("stiffness", &TrainView::stiffness)
        .Field("keepClear", &TrainView::keepClear);
    // Start overwrites x, y, XYResets and DiffValue, so values loaded for these four do not last;
    // the distance, speeds and limits do.
    engine::TypeBuilder<OrbitCamera>("OrbitCamera")
        .Field("target", &OrbitCamera::target)
        .Field("distance", &OrbitCamera::distance)
        .Field("xSpeed", &OrbitCamera::xSpeed)
        .Field("ySpeed", &OrbitCamera::ySpeed)
        .Field("yMinLimit", &OrbitCamera::yMinLimit)
        .Field("yMaxLimit", &OrbitCamera::yMaxLimit)
        .Field("rigidbody", &OrbitCamera::rigidbody)
        .Field("x", &OrbitCamera::x)
        .Field("y", &OrbitCamera::y)
        .Field("DiffValue", &OrbitCamera::DiffValue)
        .Field("XYResets", &OrbitCamera::XYResets)
        .Field("DummyTimer", &OrbitCamera::DummyTimer)
        .Field("Shake", &OrbitCamera::Shake)
        .Field("TrainSelection", &OrbitCamera::TrainSelection)
        .Op("ResetCam", &OrbitCamera::ResetCam);
    engine::TypeBuilder<PinchZoom>("PinchZoom")
        .Field("count", &PinchZoom::count)
        .Field("TouchPad", &PinchZoom::TouchPad);
    engine::TypeBuilder<CameraShake>("CameraShake")
        .Field("shakeStrength", &CameraShake::shakeStrength)
        .Field("shake", &CameraShake::shake)
        .Field("originalPosition", &CameraShake::originalPosition);
    engine::TypeBuilder<FadeEffect>("FadeEffect")
        .Field("FadeRate", &FadeEffect::FadeRate)
        .Field("image", &FadeEffect::image)
        .Op("Fade", &FadeEffect::Fade)
        .Op("FadeOut", &FadeEffect::FadeOut);
    // Trackstweener::OnEnable passes the text "EnableRayCasts" to Invoke, so the two spellings
    // must stay the same.
    engine::TypeBuilder<Trackstweener>("Trackstweener")
        .Field("movefrom_obj", &Trackstweener::movefrom_obj)
        .Field("fromLeft_obj", &Trackstweener::fromLeft_obj)
        .Field("scalefrom_obj", &Trackstweener::scalefrom_obj)
        .Field("fromRight_obj", &Trackstweener::fromRight_obj)
        .Field("fromDown_obj", &Trackstweener::fromDown_obj)
        .Field("Test", &Trackstweener::Test)
        .Field("val", &Trackstweener::val)
        .Op("EnableRayCasts", &Trackstweener::EnableRayCasts);
    // With AllChilds set, the ScaleObjs list given here is thrown away and rebuilt from the
    // children at each enable.
    engine::TypeBuilder<UIScaleEffect>("UIScaleEffect")
        .Field("ScaleObjs", &UIScaleEffect::ScaleObjs)
        .Field("UseDealy", &UIScaleEffect::UseDealy)
        .Field("AllChilds", &UIScaleEffect::AllChilds);
    // The last three fields are working state, reset in OnEnable; the image, target and filling
    // time are the real settings.
    engine::TypeBuilder<ImageFillControllernew>("ImageFillControllernew")
        .Field("fillImage", &ImageFillControllernew::fillImage)
        .Field("targetFillValue", &ImageFillControllernew::targetFillValue)
        .Field("fillingTime", &ImageFillControllernew::fillingTime)
        .Field("initialFillValue", &ImageFillControllernew::initialFillValue)
        .Field("fillStartTime", &ImageFillControllernew::fillStartTime)
        .Field("isFilling", &ImageFillControllernew::isFilling);
    engine::TypeBuilder<HelpObject>("HelpObject")
        .Field("NextHelp", &HelpObject::NextHelp)
        .Op("Dismiss", &HelpObject::Dismiss);
    // Start replaces angle with the object's own rotation.
    engine::TypeBuilder<Rotate>("Rotate").Field("angle", &Rotate::angle);
    engine::TypeBuilder<SHOWOINT>("SHOWOINT").Op("showint", &SHOWOINT::showint);
}
