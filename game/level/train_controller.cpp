#include "game/level/train_controller.h"

#include "engine/ui/ui.h"
#include "game/level/frame_rate.h"
#include "game/level/game_manager.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/track_manager.h"

using Korvane::Track::Track;
using Korvane::Track::TrackCart;
using Korvane::Track::TrackManager;

void TrainController::Awake() {
    AllCarts.clear();
    for (TrackCart* c : gameObject().GetComponentsInChildren<TrackCart>(true)) {
        AllCarts.emplace_back(c);
        c->TrainCont = engine::Handle<Korvane::Track::TrainDriver>(this);
    }
    if (AllCarts.empty()) {
        engine::Log::Error("TrainController on " + gameObject().name() + " has no TrackCart below it");
        return;
    }
    FirstCart = AllCarts.front();
}

void TrainController::Update() {
    TrackManager* tm = TrackManager::instance.Get();
    if (tm && tm->TotalTrackLength != 0.0f)
        if (GameManager* gm = GameManager::Live()) gm->DistanceTravelled = static_cast<int>(Progress());
    if (Braking) {
        // Per 1/60 s of game time: a twentieth of the throttle off, and ApplyBrakes(2) on every cart.
        const float dt = engine::Time::deltaTime();
        Accel = Accel + (0.0f - Accel) * frame_rate::Share(0.05f, dt);
        const float brakeForce =
            frame_rate::Share(kBrakeForce * TrackCart::kBrakeDragShare, dt) / TrackCart::kBrakeDragShare;
        for (auto& c : AllCarts)
            if (TrackCart* cart = c.Get()) cart->ApplyBrakes(brakeForce);
    }
}

void TrainController::Brake(bool down) {
    Braking = down;
    if (down) return;
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->MoveNow();
}

void TrainController::StopTrain() {
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->HardSTop();
}

void TrainController::StabilizeTrain() {
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->Stabilize();
}

void TrainController::ResetTrain() {
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->ResetCart();
}

float TrainController::Progress() {
    FinishedTracksLength = 0.0f;
    TrackCart* first = FirstCart.Get();
    Track* piece = first ? first->CurrentTrack() : nullptr;
    TrackManager* tm = TrackManager::instance.Get();
    if (!piece || !tm) return 0.0f;
    int t = piece->TrackIndex;
    if (t == -1 || t == -2) return 0.0f;
    int count = static_cast<int>(tm->GameTracks.size());
    if (t < 1 || t > count) return 0.0f;  // not a slot of the route list: scene error
    for (int k = 0; k < t - 1; ++k)
        if (Track* p = tm->GameTracks[k].Get()) FinishedTracksLength += p->Length();
    FinishedTracksLength += piece->Length() * first->CurPos;
    return FinishedTracksLength;
}

// ---------------------------------------------------------------- as its carts see it

bool TrainController::BrakeHeld() const {
    GameManager* gm = GameManager::Live();
    return gm && gm->Braking;
}

void TrainController::PublishDisplaySpeed(int speed) {
    if (GameManager* gm = GameManager::Live()) gm->TrainSpeed = speed;
}

void TrainController::ThrottleToZero() {
    if (GameManager* gm = GameManager::Live())
        if (engine::Slider* lever = gm->AccelSlider.Get()) lever->SetValue(0.0f);
}
