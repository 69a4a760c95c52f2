// The running sound of a player train's locomotive and the horn it brings to the level.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace engine {
class AudioSource;
}
class GameManager;
class TrainController;
namespace Korvane::Track {
class TrackCart;
}

// On the locomotive, beside its own looping AudioSource: plays `engineClip` while the train is in
// use, its pitch and loudness following the throttle (eased, as an engine takes a moment to wind up)
// and, less, the speed. `hornClip` is the train's own horn, which the level controller sounds.
class EngineSound : public engine::Component {
public:
    std::string engineClip = "engine_diesel";
    std::string hornClip;
    float idlePitch = 0.7f;
    float fullPitch = 1.5f;
    float idleVolume = 0.25f;
    float fullVolume = 0.8f;
    float fullSpeed = 8.0f;     // track speed (units per second) at which the speed share is whole
    float speedShare = 0.35f;   // how much of the pitch rise comes from the speed rather than the throttle
    float windUpShare = 0.05f;  // of the gap to the throttle closed each 1/60 s
    engine::Handle<engine::AudioSource> source;

    void Start() override;
    void Update() override;

    // 0..1: the eased throttle the sound follows.
    float Level() const { return level_; }

private:
    TrainController* Train() const;
    Korvane::Track::TrackCart* Cart() const;
    float level_ = 0.0f;
};

// Gives the level controller the horn of the train it drives, when the train has one of its own.
void UseTrainSounds(GameManager& gm, engine::GameObject& train);
