// The level-side classes the track system reads: controllers and the route list.
#include "game/level/ai_train_controller.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/level/track_manager.h"
#include "game/level/train_controller.h"
#include "game/track/track.h"

using Korvane::Track::ActDirection;

void GameManager::Awake() { instance.Set(this); }

void TrackManager::Awake() { instance = engine::Handle<TrackManager>(this); }

void TrackManager::Start() { Invoke("CalcTotalLength", 2.0f); }

void TrackManager::CalcTotalLength() {
    for (const auto& t : GameTracks)
        if (auto* piece = t.Get()) TotalTrackLength += piece->Length();
}

void TrackManager::ChangeDirection(bool isReverse) {
    ActDirection d = isReverse ? ActDirection::Backward : ActDirection::Forward;
    for (const auto* list : {&GameTracks, &ExtraPlayerTracks})
        for (const auto& t : *list)
            if (auto* piece = t.Get())
                if (piece->acceleration) piece->acceleration->direction = d;
}

void RegisterLevelTypes() {
    engine::TypeBuilder<GameManager>("GameManager").Field("Braking", &GameManager::Braking).Field("TrainSpeed", &GameManager::TrainSpeed);
    engine::TypeBuilder<TrainController>("TrainController").Field("Accel", &TrainController::Accel);
    engine::TypeBuilder<AITrainController>("AITrainController")
        .Field("Active", &AITrainController::Active)
        .Field("Accel", &AITrainController::Accel);
    engine::TypeBuilder<TrackManager>("TrackManager")
        .Field("GameTracks", &TrackManager::GameTracks)
        .Field("ExtraPlayerTracks", &TrackManager::ExtraPlayerTracks)
        .Field("TotalTrackLength", &TrackManager::TotalTrackLength)
        .Op("CalcTotalLength", &TrackManager::CalcTotalLength)
        .Op("ChangeDirection", &TrackManager::ChangeDirection);
}
