// The level's route list: numbered route pieces, extra player pieces and the route's length.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace Korvane::Track {
class Track;
}

class TrackManager : public engine::Component {
public:
    static inline engine::Handle<TrackManager> instance;

    // Element k - 1 is the piece numbered k; the scene sizes the list.
    std::vector<engine::Handle<Korvane::Track::Track>> GameTracks;
    std::vector<engine::Handle<Korvane::Track::Track>> ExtraPlayerTracks;
    float TotalTrackLength = 0.0f;

    void Awake() override;
    void Start() override;
    void CalcTotalLength();
    // Points the whole route's drive backward (reverse) or forward.
    void ChangeDirection(bool isReverse);
};
