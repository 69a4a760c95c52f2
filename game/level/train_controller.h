// Drive controller of a player train: binds the train's carts into one vehicle, hands them the
// throttle, brakes, stops, steadies and resets them together, and measures route progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/track/train_driver.h"

namespace Korvane::Track {
class TrackCart;
class TrackManager;
}  // namespace Korvane::Track

class TrainController : public Korvane::Track::TrainDriver {
public:
    // What each cart's brakes get while the brake is held, every 1/60 s of game time.
    static constexpr float kBrakeForce = 2.0f;

    float Accel = 0.0f;  // throttle factor, read by every cart each physics step
    std::vector<engine::Handle<Korvane::Track::TrackCart>> AllCarts;
    bool Braking = false;
    engine::Handle<Korvane::Track::TrackCart> FirstCart;

    void Awake() override;
    void Update() override;

    void Brake(bool down);
    void StopTrain();
    void StabilizeTrain();
    void ResetTrain();
    // Distance of FirstCart along the numbered route.
    float Progress();

    // What the carts read and publish goes through the level controller: its brake button, its
    // speed display and its throttle lever.
    float Throttle() const override { return Accel; }
    bool BrakeHeld() const override;
    void PublishDisplaySpeed(int speed) override;
    void ThrottleToZero() override;

private:
    float FinishedTracksLength = 0.0f;
    // finishedSums_[k]: the lengths of the route's pieces 1..k added in order, as far as the train has
    // needed them; made again when a piece's length or the route list may have changed.
    std::vector<float> finishedSums_;
    const void* sumsList_ = nullptr;
    std::size_t sumsSlots_ = 0;
    std::uint64_t sumsVersion_ = 0;
    float FinishedLength(const Korvane::Track::TrackManager& tm, int pieces);
};
