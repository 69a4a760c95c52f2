// The set-throttle train of track-only scenes.
#include "game/track/train_driver.h"

#include "game/track/track_cart.h"

namespace Korvane::Track {

void SteadyThrottle::Awake() {
    for (TrackCart* c : gameObject().GetComponentsInChildren<TrackCart>(true))
        (c->isAITrain ? c->AITrainCont : c->TrainCont) = engine::Handle<TrainDriver>(this);
}

}  // namespace Korvane::Track
