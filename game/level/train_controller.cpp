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
    FinishedTracksLength = FinishedLength(*tm, t - 1);
    FinishedTracksLength += piece->Length() * first->CurPos;
    return FinishedTracksLength;
}

// The same sum, in the same order, as adding up the finished pieces afresh on every call (an empty
// slot adds nothing), so progress reads exactly as it did; a train that backs up or respawns reads
// an earlier entry.
float TrainController::FinishedLength(const TrackManager& tm, int pieces) {
    const auto& list = tm.GameTracks;
    if (Track::LengthsVersion() != sumsVersion_ || list.data() != sumsList_ || list.size() != sumsSlots_ ||
        finishedSums_.empty()) {
        finishedSums_.assign(1, 0.0f);
        sumsList_ = list.data();
        sumsSlots_ = list.size();
    }
    while (static_cast<int>(finishedSums_.size()) <= pieces) {
        float sum = finishedSums_.back();
        if (Track* p = list[finishedSums_.size() - 1].Get()) sum += p->Length();
        finishedSums_.push_back(sum);
    }
    // A curve built by the sums themselves is in them.
    sumsVersion_ = Track::LengthsVersion();
    return finishedSums_[static_cast<std::size_t>(pieces)];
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
