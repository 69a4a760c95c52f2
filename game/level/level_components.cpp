// Registration of the level play component types.
#include "engine/audio/audio.h"
#include "engine/ui/ui.h"
#include "game/level/ai_train.h"
#include "game/level/autopilot.h"
#include "game/level/crash.h"
#include "game/level/desktop_controls.h"
#include "game/level/engine_sound.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/level/rail_clicks.h"
#include "game/level/results.h"
#include "game/level/train_controller.h"
#include "game/level/train_engine.h"
#include "game/level/train_lamps.h"
#include "game/level/turn_slider.h"
#include "game/level/turn_trigger.h"
#include "game/sounds/game_sounds.h"
#include "game/sounds/train_sounds.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

// Makes the level's component types known to the engine by name, pairing each string with a C++
// type, its data members as fields and its methods as ops. One guarded pass does it all: the
// engine's UI and audio types first, then the groups that have their own registration functions,
// then the types built here one by one. The compiler checks the member pointers but not the
// spelling of the strings beside them. A member with no line in its builder gets no name from this
// function.
void RegisterLevelTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call that came back here from one of the functions below
    // would return at once instead of registering everything again.
    done = true;
    // GameManager's fields further down are handles to Slider, Text and AudioSource, so the
    // engine's widget and audio types go in ahead of the game types that refer to them.
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    // Each of these calls covers a group of types kept elsewhere. A type belongs either to one of
    // those groups or to a builder below, never to both, or its name would be registered twice.
    RegisterGameSounds();
    RegisterTrainSounds();
    Korvane::Track::RegisterTrackTypes();
    RegisterResultsTypes();
    RegisterAITrainTypes();
    RegisterCrashTypes();

    // The string and the member pointer are independent. Renaming the C++ member alone leaves the
    // registered name as it was, while changing the string cuts off whatever still asks for the
    // old one.
    engine::TypeBuilder<EngineSound>("EngineSound")
        .Field("engineClip", &EngineSound::engineClip)
        .Field("hornClip", &EngineSound::hornClip)
        .Field("idlePitch", &EngineSound::idlePitch)
        .Field("fullPitch", &EngineSound::fullPitch)
        .Field("idleVolume", &EngineSound::idleVolume)
        .Field("fullVolume", &EngineSound::fullVolume)
        .Field("fullSpeed", &EngineSound::fullSpeed)
        .Field("speedShare", &EngineSound::speedShare)
        .Field("windUpShare", &EngineSound::windUpShare)
        .Field("source", &EngineSound::source);

    // fullSpeed, fullVolume and source are also names in EngineSound. Each builder binds them to
    // its own class's members, so tuning one type leaves the other alone.
    engine::TypeBuilder<RailClicks>("RailClicks")
        .Field("clip", &RailClicks::clip)
        .Field("jointSpacing", &RailClicks::jointSpacing)
        .Field("minSpeed", &RailClicks::minSpeed)
        .Field("fullSpeed", &RailClicks::fullSpeed)
        .Field("quietVolume", &RailClicks::quietVolume)
        .Field("fullVolume", &RailClicks::fullVolume)
        .Field("cabBoost", &RailClicks::cabBoost)
        .Field("source", &RailClicks::source);

    // Covers the controller's public data members except the static instance. The private ones
    // (the pending load, the routine ids, the scene name, the chime source and the train index)
    // are left out, so they stay the controller's own working state. Ops cover the public actions
    // that take no argument or a single one, such as AddXP with an int or Brake with a bool;
    // ShowtextPop, which takes two, is reached from C++ only. Spellings such as UIControlls and
    // ToggeleReverse are part of the registered names and must match exactly wherever they are
    // used.
    engine::TypeBuilder<GameManager>("GameManager")
        .Field("AccelSlider", &GameManager::AccelSlider)
        .Field("trainController", &GameManager::trainController)
        .Field("PlayerTrains", &GameManager::PlayerTrains)
        .Field("TrainsParent", &GameManager::TrainsParent)
        .Field("Braking", &GameManager::Braking)
        .Field("Reverse", &GameManager::Reverse)
        .Field("TrainSpeed", &GameManager::TrainSpeed)
        .Field("SpeedText", &GameManager::SpeedText)
        .Field("XPText", &GameManager::XPText)
        .Field("DistanceText", &GameManager::DistanceText)
        .Field("SpeedLimitText", &GameManager::SpeedLimitText)
        .Field("NoteTextPop", &GameManager::NoteTextPop)
        .Field("UIControlls", &GameManager::UIControlls)
        .Field("DoorsButtons", &GameManager::DoorsButtons)
        .Field("LifePanel", &GameManager::LifePanel)
        .Field("LevelCompleted", &GameManager::LevelCompleted)
        .Field("SelLevel", &GameManager::SelLevel)
        .Field("SelTrain", &GameManager::SelTrain)
        .Field("AITrainCollided", &GameManager::AITrainCollided)
        .Field("Crashed", &GameManager::Crashed)
        .Field("BarricadeHit", &GameManager::BarricadeHit)
        .Field("TotalStations", &GameManager::TotalStations)
        .Field("FinishedStations", &GameManager::FinishedStations)
        .Field("PausePanel", &GameManager::PausePanel)
        .Field("CurSpeedLimit", &GameManager::CurSpeedLimit)
        .Field("DistanceTravelled", &GameManager::DistanceTravelled)
        .Field("LevelXP", &GameManager::LevelXP)
        .Field("SoundSource", &GameManager::SoundSource)
        .Field("BrakeClip", &GameManager::BrakeClip)
        .Field("HornClip", &GameManager::HornClip)
        .Field("ChimeClip", &GameManager::ChimeClip)
        .Field("CurCamera", &GameManager::CurCamera)
        .Field("DoorOpenHelp", &GameManager::DoorOpenHelp)
        .Field("DoorCloseHelp", &GameManager::DoorCloseHelp)
        .Field("AccelHelp", &GameManager::AccelHelp)
        .Field("CamRotateHelp", &GameManager::CamRotateHelp)
        .Field("PinchHelp", &GameManager::PinchHelp)
        .Field("CamHelp", &GameManager::CamHelp)
        .Field("SignalHelp", &GameManager::SignalHelp)
        .Field("LeftTurnHelp", &GameManager::LeftTurnHelp)
        .Field("BrakeHelpEnd", &GameManager::BrakeHelpEnd)
        .Field("HornZoneHelp", &GameManager::HornZoneHelp)
        .Field("LeftIndicator", &GameManager::LeftIndicator)
        .Field("RightIndicator", &GameManager::RightIndicator)
        .Field("HornOn", &GameManager::HornOn)
        .Field("LeftTurn", &GameManager::LeftTurn)
        .Field("LoadingPanel", &GameManager::LoadingPanel)
        .Op("ShowLeftTurnIndicator", &GameManager::ShowLeftTurnIndicator)
        .Op("ShowRightTurnIndicator", &GameManager::ShowRightTurnIndicator)
        .Op("HideIndicators", &GameManager::HideIndicators)
        .Op("AddXP", &GameManager::AddXP)
        .Op("StationReached", &GameManager::StationReached)
        .Op("CameraActionFinished", &GameManager::CameraActionFinished)
        .Op("ShowDoorsOpenButton", &GameManager::ShowDoorsOpenButton)
        .Op("OpenDoors", &GameManager::OpenDoors)
        .Op("ShowDoorsCloseButton", &GameManager::ShowDoorsCloseButton)
        .Op("CloseDoors", &GameManager::CloseDoors)
        .Op("DelayStart", &GameManager::DelayStart)
        .Op("DummyDoorOpen", &GameManager::DummyDoorOpen)
        .Op("LevelComplete", &GameManager::LevelComplete)
        .Op("ShowLifePanel", &GameManager::ShowLifePanel)
        .Op("TrainCrash", &GameManager::TrainCrash)
        .Op("RespawnTrain", &GameManager::RespawnTrain)
        .Op("RespawnPop", &GameManager::RespawnPop)
        .Op("StabilizeTrain", &GameManager::StabilizeTrain)
        .Op("LevelFail", &GameManager::LevelFail)
        .Op("HornButton", &GameManager::HornButton)
        .Op("BrakeSound", &GameManager::BrakeSound)
        .Op("Brake", &GameManager::Brake)
        .Op("ToggeleReverse", &GameManager::ToggeleReverse)
        .Op("TakeTurn", &GameManager::TakeTurn)
        .Op("PauseGame", &GameManager::PauseGame)
        .Op("Restart", &GameManager::Restart)
        .Op("Home", &GameManager::Home)
        .Op("loadLevel", &GameManager::loadLevel)
        .Op("gotoHome", &GameManager::gotoHome)
        .Op("ChangeCamera", &GameManager::ChangeCamera);

    // The base is given as a string rather than a C++ type, so a misspelling here would still
    // compile. Braking, Brake and StabilizeTrain are names GameManager registers as well, but they
    // are separate members: setting Braking on one object does not by itself change the other.
    engine::TypeBuilder<TrainController>("TrainController")
        .Base("TrainDriver")
        .Field("Accel", &TrainController::Accel)
        .Field("AllCarts", &TrainController::AllCarts)
        .Field("Braking", &TrainController::Braking)
        .Field("FirstCart", &TrainController::FirstCart)
        .Op("Brake", &TrainController::Brake)
        .Op("StopTrain", &TrainController::StopTrain)
        .Op("StabilizeTrain", &TrainController::StabilizeTrain)
        .Op("ResetTrain", &TrainController::ResetTrain);
    // The three tracks and the default side are data, while choosing a side is exposed as two ops,
    // so a caller can ask for left or right by name without including the class.
    engine::TypeBuilder<TurnTrigger>("TurnTrigger")
        .Field("EntryTrack", &TurnTrigger::EntryTrack)
        .Field("LeftTrack", &TurnTrigger::LeftTrack)
        .Field("RightTrack", &TurnTrigger::RightTrack)
        .Field("DefaultLeft", &TurnTrigger::DefaultLeft)
        .Op("EnableLeft", &TurnTrigger::EnableLeft)
        .Op("EnableRight", &TurnTrigger::EnableRight);
    // Fields only: with no ops registered here, this type offers no action that can be called by
    // name through this builder.
    engine::TypeBuilder<TurnSlider>("TurnSlider")
        .Field("Thumb", &TurnSlider::Thumb)
        .Field("canvas", &TurnSlider::canvas);
    // Pause and resume have a field each, so the two can be bound to different objects; the other
    // controls have one field apiece.
    engine::TypeBuilder<DesktopControls>("DesktopControls")
        .Field("throttleRate", &DesktopControls::throttleRate)
        .Field("brakeButton", &DesktopControls::brakeButton)
        .Field("hornButton", &DesktopControls::hornButton)
        .Field("reverseButton", &DesktopControls::reverseButton)
        .Field("cameraButton", &DesktopControls::cameraButton)
        .Field("pauseButton", &DesktopControls::pauseButton)
        .Field("resumeButton", &DesktopControls::resumeButton)
        .Field("turnSlider", &DesktopControls::turnSlider)
        .Field("helpPanels", &DesktopControls::helpPanels);
    // No fields or ops, yet the line matters: a lookup by registered type name, such as
    // FindComponentByTypeName, can only match a type that has been given a name.
    engine::TypeBuilder<TrainEngine>("TrainEngine");
    engine::TypeBuilder<TrainLamps>("TrainLamps")
        .Field("lit", &TrainLamps::lit)
        .Field("windowColor", &TrainLamps::windowColor);
    // The four dwell times are separate fields, so changing the wait on the results screen, for
    // instance, leaves the ordinary, help and menu waits as they were.
    engine::TypeBuilder<Autopilot>("Autopilot")
        .Field("cruiseThrottle", &Autopilot::cruiseThrottle)
        .Field("dwellSeconds", &Autopilot::dwellSeconds)
        .Field("helpDwellSeconds", &Autopilot::helpDwellSeconds)
        .Field("menuDwellSeconds", &Autopilot::menuDwellSeconds)
        .Field("resultsDwellSeconds", &Autopilot::resultsDwellSeconds)
        .Field("maxRetries", &Autopilot::maxRetries);
}
