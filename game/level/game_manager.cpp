// The level controller: creation, per-frame display, pop-up notes, the station sequence, sounds,
// pause and the ways out of the level.
#include "game/level/game_manager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/engine_sound.h"
#include "game/level/frame_rate.h"
#include "game/level/hud_widgets.h"
#include "game/level/train_controller.h"
#include "game/menus/progress_store.h"
#include "game/track/track_manager.h"

using namespace engine;
using Korvane::Track::TrackManager;

// A destroyed controller counts as none, so callers that may outlive the level, such as an ad's
// reward, need only test for null.
GameManager* GameManager::Live() {
    GameManager* g = instance.Get();
    return g && !g->destroyed() ? g : nullptr;
}

// The walk visits each object even after a match and keeps the first one found. That cost suits
// single events, not work done in each frame.
Component* FindComponentByTypeName(const std::string& typeName) {
    Engine* e = Engine::TryGet();
    if (!e) return nullptr;
    Component* found = nullptr;
    e->ForEachObject([&](GameObject& g) {
        if (!found) found = g.GetComponent(typeName);
    });
    return found;
}

namespace {

// The camera manager and the ad facade are optional parts of a level: absent, the call is skipped.
void CallOptional(const std::string& typeName, const std::string& op, const Value& arg = {}) {
    // The result of the call is dropped, so a failed operation goes unreported here.
    if (Component* c = FindComponentByTypeName(typeName)) Engine::CallOperation(*c, op, arg);
}

void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

// "Level7" is level 7; any other name (the free drive "Game", a test scene) is no numbered level: 0.
int LevelNumberOf(const std::string& scene) {
    constexpr std::string_view kPrefix = "Level";
    // One to four characters may follow the prefix, which keeps the number at 9999 or below, well
    // inside an int.
    if (scene.size() <= kPrefix.size() || scene.size() > kPrefix.size() + 4 || !scene.starts_with(kPrefix)) return 0;
    int n = 0;
    for (size_t i = kPrefix.size(); i < scene.size(); ++i) {
        if (scene[i] < '0' || scene[i] > '9') return 0;
        // For "Level12" n goes from 0 to 1 and then to 1 * 10 + 2 = 12.
        n = n * 10 + (scene[i] - '0');
    }
    return n;
}

// The train to drive, 1-based: the stored choice, or train 1 when none is stored (a level started
// without the menus). A stored number that is no train of this level is bad data: said, and train 1.
int ChooseTrain(const ProgressStore& store, int count) {
    const int stored = store.SelectedTrain();
    if (stored >= 1 && stored <= count) return stored;
    if (count > 0 && store.prefs().HasKey(ProgressKeys::kSelectedTrain))
        Log::Warning("SelectedTrain " + std::to_string(stored) + " is not one of the " + std::to_string(count) +
                     " trains of this level; driving train 1");
    // This is also the answer when the level has no trains at all; Start then finds the index out
    // of range and logs the error.
    return 1;
}

void LoadSceneNamed(const std::string& name) {
    if (SceneManager* sm = SceneManager::TryGet()) sm->LoadScene(name);
    else Log::Error("No scene manager to load " + name);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void GameManager::Awake() {
    instance.Set(this);
    if (!TrainsParent) TrainsParent = Handle<GameObject>(gameObject().engine().FindObject("PlayerTrains"));
    // The list is rebuilt in child order, and that order numbers the trains: the first child is
    // train 1.
    PlayerTrains.clear();
    if (GameObject* parent = TrainsParent.Get())
        for (Transform* child : parent->transform().children()) PlayerTrains.emplace_back(&child->gameObject());
    if (Scene* s = gameObject().scene()) levelScene_ = s->name();
    ProgressStore store;
    SelLevel = store.SelectedLevel();
    // The level being played is the one this scene is. The level selection stores that number before
    // it loads the scene; a level started directly (from the command line, a test) finds whatever the
    // store last held, or nothing.
    if (int played = LevelNumberOf(levelScene_); played > 0 && played != SelLevel) {
        Log::Info("SelectedLevel " + std::to_string(SelLevel) + " is not this scene's; playing " + levelScene_ +
                  " as level " + std::to_string(played));
        // Only the controller's own number changes; the stored selection stays as it was.
        SelLevel = played;
    }
    SelTrain = ChooseTrain(store, static_cast<int>(PlayerTrains.size()));
    // All trains are hidden here, and Start shows just the chosen one.
    for (auto& t : PlayerTrains) SetShown(t, false);
    SoundSource = Handle<AudioSource>(GetComponent<AudioSource>());
    hud::SetText(XPText, "0");
    // The chime gets its own speaker because the horn and the brake swap clips on SoundSource and
    // stop it, which would cut a chime short.
    if (!chimeSource_) {
        GameObject* chime = gameObject().engine().CreateObject("StationChime", gameObject().scene());
        chime->transform().SetParent(&transform(), false);
        auto* speaker = chime->AddComponent<AudioSource>();
        speaker->playOnAwake = false;
        chimeSource_ = Handle<AudioSource>(speaker);
    }
}

void GameManager::OnEnable() { CallOptional("AD_Wrapper", "ShowTopBanner"); }

void GameManager::OnDisable() { CallOptional("AD_Wrapper", "HideBanner"); }

void GameManager::Start() {
    int count = static_cast<int>(PlayerTrains.size());
    // SelTrain counts from 1 and the list from 0. The index is kept even when it fails the check
    // below, so PlayerTrain tests the range again.
    trainIndex_ = SelTrain - 1;
    if (trainIndex_ < 0 || trainIndex_ >= count) {
        Log::Error("GameManager: this level has no player trains under \"PlayerTrains\"");
        return;
    }
    GameObject* train = PlayerTrains[trainIndex_].Get();
    if (!train) return;
    train->SetActive(true);
    trainController = Handle<TrainController>(train->GetComponent<TrainController>());
    UseTrainSounds(*this, *train);
}

void GameManager::Update() {
    TrainController* tc = trainController.Get();
    // The lever is the source of the throttle and overwrites Accel in each frame. In reverse a
    // lever at 0.8 gives 0.4.
    if (tc) tc->Accel = hud::SliderValue(AccelSlider) * (Reverse ? 0.5f : 1.0f);
    if (Braking) {
        // A tenth of the way to 0 each 1/60 s of game time.
        float v = hud::SliderValue(AccelSlider);
        // The lever itself moves, so the throttle follows from the next frame. A lever at 0.5
        // drops to 0.45 in a 1/60 s frame; a 1/30 s frame closes 0.19 of the gap and leaves 0.405.
        hud::SetSliderValue(AccelSlider, v + (0.0f - v) * frame_rate::Share(0.1f, Time::deltaTime()));
    }
    hud::SetText(SpeedText, std::to_string(TrainSpeed));
    int total = 0;
    if (TrackManager* tm = TrackManager::instance.Get()) total = static_cast<int>(tm->TotalTrackLength);
    hud::SetText(DistanceText, std::to_string(total - DistanceTravelled));
    // An asynchronous load can fail some frames after it was asked for, so its outcome is polled
    // here.
    if (leaving_ && leaving_->failed()) StayAfterRefusedLoad();
}

GameObject* GameManager::PlayerTrain() const {
    if (trainIndex_ < 0 || trainIndex_ >= static_cast<int>(PlayerTrains.size())) return nullptr;
    return PlayerTrains[trainIndex_].Get();
}

// ---------------------------------------------------------------- display

void GameManager::ShowtextPop(const std::string& text, bool ispossitive) {
    // The old note's routine would hide the label when its own second is up, cutting the new note
    // short, so it is stopped first.
    if (popRoutine_ && IsRoutineRunning(popRoutine_)) StopRoutine(popRoutine_);
    popRoutine_ = StartRoutine(PopRoutine(text, ispossitive));
}

Routine GameManager::PopRoutine(std::string text, bool ispossitive) {
    hud::SetTextColor(NoteTextPop, ispossitive ? Vec4(1, 1, 1, 1) : Vec4(1, 0, 0, 1));
    hud::SetText(NoteTextPop, text);
    hud::SlideLabelUp(NoteTextPop, 500.0f, 1.0f);
    co_await WaitForSeconds{1.0f};
    hud::ShowLabel(NoteTextPop, false);
}

void GameManager::ShowLeftTurnIndicator() {
    SetShown(LeftIndicator, true);
    SetShown(RightIndicator, false);
}

void GameManager::ShowRightTurnIndicator() {
    SetShown(LeftIndicator, false);
    SetShown(RightIndicator, true);
}

void GameManager::HideIndicators() {
    SetShown(LeftIndicator, false);
    SetShown(RightIndicator, false);
}

void GameManager::AddXP(int xp) {
    // The total never drops below 0: with 10 points, a penalty of 25 leaves 0.
    LevelXP = std::max(0, LevelXP + xp);
    hud::SetText(XPText, std::to_string(LevelXP));
}

// ---------------------------------------------------------------- station sequence

void GameManager::FreezeWithHelp(const Handle<GameObject>& help) {
    // The freezing help belongs to level 1 alone; on other levels the sequence runs on without a
    // stop.
    if (SelLevel != 1) return;
    // Only an overlay can be tapped to resume: without one the freeze would never end.
    if (!help) return;
    Time::SetTimeScale(0.0f);
    SetShown(help, true);
}

void GameManager::CameraActionFinished() {
    // After the last station no door button is offered, because StationReached has already
    // scheduled the doors and the results.
    if (FinishedStations >= TotalStations) {
        Log::Info("LevelFinished");
        return;
    }
    Log::Info("ShowDorrr");
    ShowDoorsOpenButton();
}

void GameManager::ShowDoorsOpenButton() {
    // Entry 0 is the open button and entry 1 the close button. Each index is checked, so a level
    // may have fewer.
    if (DoorsButtons.size() > 0) SetShown(DoorsButtons[0], true);
    if (DoorsButtons.size() > 1) SetShown(DoorsButtons[1], false);
    FreezeWithHelp(DoorOpenHelp);
}

void GameManager::OpenDoors() {
    if (GameObject* t = PlayerTrain()) {
        t->BroadcastMessage("StepIn");
        t->BroadcastMessage("OpenDoor");
    }
    if (DoorsButtons.size() > 0) SetShown(DoorsButtons[0], false);
    // The stop runs as a chain of delayed calls: OpenDoors, ShowDoorsCloseButton, the player's
    // CloseDoors, then DelayStart. Each delayed step is named by a string, which has to change
    // along with the method's name.
    Invoke("ShowDoorsCloseButton", 4.0f);
}

void GameManager::ShowDoorsCloseButton() {
    if (DoorsButtons.size() > 1) SetShown(DoorsButtons[1], true);
    if (DoorsButtons.size() > 0) SetShown(DoorsButtons[0], false);
    FreezeWithHelp(DoorCloseHelp);
}

void GameManager::CloseDoors() {
    if (GameObject* t = PlayerTrain()) t->BroadcastMessage("CloseDoor");
    Invoke("DelayStart", 0.8f);
    for (auto& b : DoorsButtons) SetShown(b, false);
}

// The stop ends here: the controls and the driving camera return and the brake is released before
// the help may freeze the game.
void GameManager::DelayStart() {
    SetShown(UIControlls, true);
    CallOptional("CameraManager", "StartGameCamera");
    Brake(false);
    FreezeWithHelp(AccelHelp);
}

void GameManager::PlayStationChime() {
    AudioSource* s = chimeSource_.Get();
    if (!s || ChimeClip.empty()) return;
    // The chime is a sound effect: the player's "Sound" volume sets it (the listener volume still
    // scales everything).
    const float volume = ProgressStore().SoundEffectsVolume();
    // A muted effect returns before the source is touched. The volume is read for each chime, so a
    // changed setting counts from the next station.
    if (volume <= 0.0f) return;
    s->clip = ChimeClip;
    s->loop = false;
    s->volume = volume;
    s->Play();
}

void GameManager::StationReached() {
    // The count goes up before the test below. With three stations, arrivals 1 and 2 take the
    // early return and arrival 3 ends the level.
    FinishedStations += 1;
    PlayStationChime();
    // Update copies the lever into Accel, so a lever left up would give the stopped train throttle
    // again.
    hud::SetSliderValue(AccelSlider, 0.0f);
    GameObject* t = PlayerTrain();
    if (FinishedStations < TotalStations) {
        Log::Info("More Stations Ahead");
        if (t) t->BroadcastMessage("Reposition");
        CallOptional("CameraManager", "NextPickupAnim");
        if (TrainController* tc = trainController.Get()) tc->StopTrain();
        return;
    }
    if (TrainController* tc = trainController.Get()) tc->StopTrain();
    // On the final stop the doors open after 1.5 s and the results load after 4.5 s, which leaves
    // 3 s between them.
    Invoke("DummyDoorOpen", 1.5f);
    if (t) t->BroadcastMessage("StepOut");
    // LevelFail clears this same flag, so it tells a finished level from a failed one.
    LevelCompleted = true;
    CallOptional("CameraManager", "ShowDropAnim");
    Invoke("LevelComplete", 4.5f);
}

void GameManager::DummyDoorOpen() {
    if (GameObject* t = PlayerTrain()) t->BroadcastMessage("OpenDoor");
}

void GameManager::LevelComplete() { LoadSceneNamed("Result"); }

void GameManager::ShowLifePanel(bool show) {
    SetShown(LifePanel, show);
    if (show) {
        // The note is hidden by a timed routine that would wait out the freeze, so it is taken
        // down here before time stops.
        hud::ShowLabel(NoteTextPop, false);
        Time::SetTimeScale(0.0f);
    } else {
        Time::SetTimeScale(1.0f);
    }
}

// ---------------------------------------------------------------- driving interface

void GameManager::HornButton(bool play) {
    // The horn and the brake share this source, so whichever starts last replaces the other's
    // clip. HornOn follows the button even when there is no source.
    AudioSource* s = SoundSource.Get();
    if (play) {
        if (s) {
            s->clip = HornClip;
            s->loop = true;
            s->Play();
        }
        HornOn = true;
    } else {
        if (s) {
            s->loop = false;
            s->Stop();
        }
        HornOn = false;
    }
}

void GameManager::BrakeSound(bool play) {
    AudioSource* s = SoundSource.Get();
    if (!s) return;
    if (play) {
        s->clip = BrakeClip;
        // The horn sets the shared source to loop, so the brake has to turn that off for itself.
        s->loop = false;
        s->Play();
    } else {
        s->Stop();
    }
}

void GameManager::Brake(bool down) {
    // The flag makes Update bleed the lever, while the train controller gets its own call. The
    // sound is separate: callers that want it also call BrakeSound.
    Braking = down;
    if (TrainController* tc = trainController.Get()) tc->Brake(down);
}

void GameManager::ToggeleReverse() {
    // The flag also halves the throttle in Update and turns the chase camera round.
    Reverse = !Reverse;
    if (TrackManager* tm = TrackManager::instance.Get()) tm->ChangeDirection(Reverse);
}

void GameManager::TakeTurn(bool isLeft) { LeftTurn = isLeft; }

void GameManager::PauseGame(bool pause) {
    // Whether this panel is active serves as the paused state: the desktop controls and
    // StayAfterRefusedLoad both read it.
    SetShown(PausePanel, pause);
    Time::SetTimeScale(pause ? 0.0f : 1.0f);
}

void GameManager::Restart() {
    SetShown(LoadingPanel, true);
    // The request may come from the frozen pause panel, so game time is set running before the
    // delayed load.
    Time::SetTimeScale(1.0f);
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowFakeLoading(false);
    Invoke("loadLevel", 1.5f);
}

void GameManager::Home() {
    SetShown(LoadingPanel, true);
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowFakeLoading(false);
    Time::SetTimeScale(1.0f);
    Invoke("gotoHome", 1.2f);
}

void GameManager::loadLevel() {
    std::string name = levelScene_;
    // The scene the controller is in now decides what is reloaded; the name saved in Awake serves
    // only when it has none.
    if (Scene* s = gameObject().scene()) name = s->name();
    Leave(name);
}

void GameManager::gotoHome() { Leave("Menu"); }

void GameManager::Leave(const std::string& scene) {
    SceneManager* sm = SceneManager::TryGet();
    if (!sm) {
        Log::Error("No scene manager to load " + scene);
        StayAfterRefusedLoad();
        return;
    }
    // The operation is kept so that Update can notice a refusal; until then the loading panel
    // stays up.
    leaving_ = sm->LoadSceneAsync(scene, LoadSceneMode::Single);
}

void GameManager::StayAfterRefusedLoad() {
    if (leaving_)
        Log::Error("GameManager: scene \"" + leaving_->sceneName() + "\" could not be loaded (" + leaving_->error() +
                   "); staying in the level");
    // Dropping the operation keeps Update from handling the same failure again in the next frame.
    leaving_.reset();
    // The cover would otherwise hide a level that goes on under it; the pause panel, if up, is frozen again.
    SetShown(LoadingPanel, false);
    // Restart and Home set time running but leave the pause panel as it was, so a panel still up
    // needs its freeze back.
    if (GameObject* p = PausePanel.Get(); p && p->activeSelf()) Time::SetTimeScale(0.0f);
}

void GameManager::ChangeCamera() {
    // The index runs 0, 1, 2, 3 and back to 0. It is updated before the call below, which passes
    // no index.
    CurCamera = CurCamera + 1 >= 4 ? 0 : CurCamera + 1;
    CallOptional("CameraManager", "SetCamera");
}
