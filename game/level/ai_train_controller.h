// Drive controller of an AI train: it waits until started, then runs its carts at full throttle until a
// stop point halts it. While not Active its carts skip their track update.
#pragma once

#include <vector>

#include "game/level/lineside.h"
#include "game/track/train_driver.h"

namespace Korvane::Track {
class TrackCart;
}

class AITrainController : public Korvane::Track::TrainDriver {
public:
    bool Active = false;
    float Accel = 0.0f;
    std::vector<engine::Handle<Korvane::Track::TrackCart>> AllCarts;  // gathered at the first frame

    void Start() override;
    // Running from rest at full throttle.
    void StartTrain();
    // Stopped dead, for good unless started again.
    void StopTrain();

    // The signals this train keeps red: from its start until its last bogie has crossed.
    void Hold(Signal& signal);
    void Release(const Signal& signal);
    bool Holds(const Signal& signal) const;
    // Taken off the line for the rest of the level (the player struck it and was given another go):
    // switched off, and each signal it held turns green unless another AI train still holds it, as
    // there is nothing left to wait for.
    void RemoveFromLine();

    float Throttle() const override { return Accel; }
    bool Running() const override { return Active; }

private:
    std::vector<engine::Handle<Signal>> heldSignals_;
};
