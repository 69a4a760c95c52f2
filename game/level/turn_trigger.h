// A junction: the trigger volume around a set of points that connects the piece before it to either
// its left or its right branch. The locomotive asks it to switch while the turn slider is held.
#pragma once

#include "engine/core/core.h"

namespace Korvane::Track {
class Track;
}

class TurnTrigger : public engine::Component {
public:
    engine::Handle<Korvane::Track::Track> EntryTrack;
    engine::Handle<Korvane::Track::Track> LeftTrack;
    engine::Handle<Korvane::Track::Track> RightTrack;
    bool DefaultLeft = false;

    void Start() override;
    void EnableLeft();
    void EnableRight();

private:
    void Connect(Korvane::Track::Track* on, Korvane::Track::Track* off);
};
