// The crash path: strikes on AI trains, the crash panel's countdown, the respawn and the failed level.
#include "game/level/crash.h"

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/ai_train_controller.h"
#include "game/level/game_manager.h"
#include "game/level/train_controller.h"

using namespace engine;

namespace {

void CallOptional(const std::string& typeName, const std::string& op, const Value& arg = {}) {
    if (Component* c = FindComponentByTypeName(typeName)) Engine::CallOperation(*c, op, arg);
}

}  // namespace

// ---------------------------------------------------------------- the level controller's part

void GameManager::TrainCrash() { crashRoutines_.push_back(StartRoutine(TrainCrashRoutine())); }

Routine GameManager::TrainCrashRoutine() {
    Crashed = true;
    co_await WaitForSeconds{0.5f};
    ShowLifePanel(true);
}

void GameManager::RespawnTrain() {
    // A strike of the crash being undone may still have its panel to come (strikes within the half
    // second before the panel wait out the frozen time): it must not freeze the game after the respawn.
    for (RoutineId id : crashRoutines_)
        if (IsRoutineRunning(id)) StopRoutine(id);
    crashRoutines_.clear();
    Crashed = false;
    if (GameObject* panel = LifePanel.Get()) panel->SetActive(false);
    CallOptional("OrbitCamera", "ResetCam");
    CallOptional("FadeEffect", "Fade", false);
    ShowLifePanel(false);
    if (TrainController* tc = trainController.Get()) tc->ResetTrain();
    if (GameObject* struck = AITrainCollided.Get()) {
        // Gone for the rest of the level, and with it the red it held on the player's line.
        if (auto* ai = struck->GetComponent<AITrainController>()) ai->RemoveFromLine();
        else struck->SetActive(false);
    }
    if (BarricadeHit) {
        BarricadeHit = false;
        Invoke("RespawnPop", 2.0f);
    }
    Invoke("StabilizeTrain", 1.0f);
}

void GameManager::RespawnPop() { ShowtextPop("Reverse the train and get back \n on your correct route", true); }

void GameManager::StabilizeTrain() {
    if (TrainController* tc = trainController.Get()) tc->StabilizeTrain();
}

void GameManager::LevelFail() {
    LevelCompleted = false;
    if (SceneManager* sm = SceneManager::TryGet()) sm->LoadScene("Result");
    else Log::Error("No scene manager to load Result");
}

// ---------------------------------------------------------------- components

void BodyCollisions::OnCollisionEnter(const Collision& c) {
    if (!c.gameObject) return;
    GameObject& struck = *c.gameObject;
    Log::Info("Coll" + struck.name());
    if (!struck.CompareTag("AITrain")) return;
    GameManager* gm = GameManager::Live();
    if (!gm) return;
    gm->TrainCrash();
    if (Transform* parent = struck.transform().parent())
        if (parent->gameObject().GetComponent<AITrainController>())
            gm->AITrainCollided = Handle<GameObject>(&parent->gameObject());
}

void LifePopUp::Update() {
    if (failed_) return;
    // The rewarded ad the player asked for takes over the screen, as it would the phone: the countdown
    // holds while it plays, so watching it to the end is never too late for the respawn it pays.
    if (const AD_Wrapper* ads = AD_Wrapper::Live(); ads && ads->FullScreenAdOnScreen()) return;
    Timer += kStep;
    if (Image* gauge = FillCircle.Get()) gauge->fillAmount = Timer;
    if (Timer < 1.0f) return;
    // Once: the results scene replaces the level at the end of this frame.
    failed_ = true;
    if (GameManager* gm = GameManager::Live()) gm->LevelFail();
    Time::SetTimeScale(1.0f);
}

void LifePopUp::Respawn() {
    AD_Wrapper* ads = AD_Wrapper::Live();
    if (!ads) return;
    ads->ShowRewarded([] {
        // The reward may come after the level is gone: then there is nothing to respawn.
        if (GameManager* gm = GameManager::Live()) gm->RespawnTrain();
    });
}

void RegisterCrashTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeBuilder<BodyCollisions>("BodyCollisions");
    TypeBuilder<LifePopUp>("LifePopUp").Field("FillCircle", &LifePopUp::FillCircle).Op("Respawn", &LifePopUp::Respawn);
}
