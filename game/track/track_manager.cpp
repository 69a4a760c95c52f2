// The route list: registration point of the numbered pieces, route length and direction.
#include "game/track/track_manager.h"

#include "game/track/track.h"

namespace Korvane::Track {

// Publishes the level's route list through a static handle, asks by name for the length total two
// seconds after Start, and sets the drive direction of route and extra pieces.
void TrackManager::Awake() { instance = engine::Handle<TrackManager>(this); }

void TrackManager::Start() { Invoke("CalcTotalLength", 2.0f); }

void TrackManager::CalcTotalLength() {
    // Empty handles add nothing to the total.
    for (const auto& t : GameTracks)
        if (auto* piece = t.Get()) TotalTrackLength += piece->Length();
}

void TrackManager::ChangeDirection(bool isReverse) {
    // Pieces without an acceleration are skipped.
    ActDirection d = isReverse ? ActDirection::Backward : ActDirection::Forward;
    for (const auto* list : {&GameTracks, &ExtraPlayerTracks})
        for (const auto& t : *list)
            if (auto* piece = t.Get())
                if (piece->acceleration) piece->acceleration->direction = d;
}

}  // namespace Korvane::Track
