// The level controller: one per level scene. Owns the run being played (selected train, throttle and
// brake inputs, the display, the station sequence) and how the level ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class AsyncOperation;
class Slider;
class Text;
class AudioSource;
}  // namespace engine

class TrainController;

// A strong reference to the last object of a kind that registered itself: it keeps the object (not its
// scene) alive, so the object's own fields stay readable after its scene is gone. Reads like a Handle.
template <class T>
class LastInstance {
public:
    T* Get() const { return p_.get(); }
    T* operator->() const {
        KR_ASSERT(p_, "no instance has registered yet");
        return p_.get();
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    bool operator==(const T* p) const { return p_.get() == p; }
    void Set(T* c) { p_ = c ? std::static_pointer_cast<T>(c->shared_from_this()) : nullptr; }
    void Reset() { p_.reset(); }

private:
    std::shared_ptr<T> p_;
};

class GameManager : public engine::Component {
public:
    // The live controller. Never cleared: after the level scene is gone it still designates the last
    // controller, whose outcome fields (LevelCompleted, SelLevel, LevelXP, DistanceTravelled) the
    // results screen reads. Use Live() where only a controller of a loaded scene will do.
    static inline LastInstance<GameManager> instance;
    // The controller of a loaded level scene, or null (menu, results screen).
    static GameManager* Live();

    engine::Handle<engine::Slider> AccelSlider;
    engine::Handle<TrainController> trainController;
    std::vector<engine::Handle<engine::GameObject>> PlayerTrains;
    engine::Handle<engine::GameObject> TrainsParent;
    bool Braking = false;  // true while the brake button is held
    bool Reverse = false;
    int TrainSpeed = 0;  // displayed speed, written by the lead cart every physics step
    engine::Handle<engine::Text> SpeedText;
    engine::Handle<engine::Text> XPText;
    engine::Handle<engine::Text> DistanceText;
    engine::Handle<engine::Text> SpeedLimitText;
    engine::Handle<engine::Text> NoteTextPop;
    engine::Handle<engine::GameObject> UIControlls;
    std::vector<engine::Handle<engine::GameObject>> DoorsButtons;
    engine::Handle<engine::GameObject> LifePanel;
    bool LevelCompleted = false;
    int SelLevel = 0;
    int SelTrain = 0;
    engine::Handle<engine::GameObject> AITrainCollided;
    bool Crashed = false;
    bool BarricadeHit = false;
    int TotalStations = 1;
    int FinishedStations = 0;
    engine::Handle<engine::GameObject> PausePanel;
    int CurSpeedLimit = 60;
    int DistanceTravelled = 0;
    int LevelXP = 0;
    engine::Handle<engine::AudioSource> SoundSource;
    std::string BrakeClip = "brake";
    std::string HornClip = "horn";
    std::string ChimeClip = "station_chime";  // the platform's chime as the train comes to rest on its mark
    int CurCamera = 0;
    engine::Handle<engine::GameObject> DoorOpenHelp, DoorCloseHelp, AccelHelp, CamRotateHelp, PinchHelp, CamHelp,
        SignalHelp, LeftTurnHelp, BrakeHelpEnd, HornZoneHelp;
    engine::Handle<engine::GameObject> LeftIndicator, RightIndicator;
    bool HornOn = false;
    bool LeftTurn = false;
    engine::Handle<engine::GameObject> LoadingPanel;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // Display and scoring.
    void ShowtextPop(const std::string& text, bool ispossitive);
    void ShowLeftTurnIndicator();
    void ShowRightTurnIndicator();
    void HideIndicators();
    void AddXP(int xp);

    // Station sequence.
    void StationReached();
    void CameraActionFinished();
    void ShowDoorsOpenButton();
    void OpenDoors();
    void ShowDoorsCloseButton();
    void CloseDoors();
    void DelayStart();
    void DummyDoorOpen();
    void LevelComplete();

    // Crash panel: shown freezes the game (and hides the pop-up note), hidden lets it run again.
    void ShowLifePanel(bool show);
    // Crash and respawn (crash.cpp). TrainCrash marks the crash and shows the panel half a second later.
    void TrainCrash();
    void RespawnTrain();
    void RespawnPop();
    void StabilizeTrain();
    void LevelFail();

    // Driving interface.
    void HornButton(bool play);
    void BrakeSound(bool play);
    void Brake(bool down);
    void ToggeleReverse();
    void TakeTurn(bool isLeft);
    void PauseGame(bool pause);
    void Restart();
    void Home();
    void loadLevel();
    void gotoHome();
    void ChangeCamera();

    // The selected train's object (empty before the first frame).
    engine::GameObject* PlayerTrain() const;
    // What plays the station chime: a source of its own, so the horn and brake never cut it short.
    engine::AudioSource* ChimeSource() const { return chimeSource_.Get(); }

private:
    engine::Routine PopRoutine(std::string text, bool ispossitive);
    engine::Routine TrainCrashRoutine();
    void FreezeWithHelp(const engine::Handle<engine::GameObject>& help);
    // Leaving by Restart or Home: the load is watched, so a scene that cannot load leaves no cover up.
    void Leave(const std::string& scene);
    void StayAfterRefusedLoad();
    void PlayStationChime();
    std::shared_ptr<engine::AsyncOperation> leaving_;
    engine::RoutineId popRoutine_ = 0;
    std::vector<engine::RoutineId> crashRoutines_;  // crash panels still to come (crash.cpp)
    std::string levelScene_;
    engine::Handle<engine::AudioSource> chimeSource_;
    int trainIndex_ = -1;
};

// The component of a loaded scene whose registered type is `typeName`, or null: how the controller
// reaches parts of the level that are optional (camera manager, ad facade) without knowing their types.
engine::Component* FindComponentByTypeName(const std::string& typeName);
