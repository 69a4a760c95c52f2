// The level's route list: the numbered route pieces (joined by their TrackIndex), the extra pieces
// the player may drive on, and the route's length.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace Korvane::Track {

class Track;

class TrackManager : public engine::Component {
public:
    static inline engine::Handle<TrackManager> instance;

    // Element k - 1 is the piece numbered k; the scene sizes the list.
    std::vector<engine::Handle<Track>> GameTracks;
    std::vector<engine::Handle<Track>> ExtraPlayerTracks;
    float TotalTrackLength = 0.0f;

    void Awake() override;
    void Start() override;
    void CalcTotalLength();
    // Points the whole route's drive backward (reverse) or forward.
    void ChangeDirection(bool isReverse);
};

}  // namespace Korvane::Track
