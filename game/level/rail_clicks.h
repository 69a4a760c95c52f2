// The click-clack of a player train's wheels over the rail joints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class AudioSource;
}
class TrainController;

// Where each axle of a train is and when it runs over a joint. The rails are laid in lengths of
// `spacing`; axle i rides `offsets[i]` behind the leading one, so every axle crosses the same joint
// in turn, the leading one first. Only the distance rolled counts, so the rhythm follows the speed.
class RailJoints {
public:
    RailJoints() = default;
    RailJoints(std::vector<float> offsets, float spacing);

    std::size_t axles() const { return offsets_.size(); }
    const std::vector<float>& offsets() const { return offsets_; }
    float spacing() const { return spacing_; }
    double rolled() const { return rolled_; }

    // Rolls the train `distance` further (either way counts as rolling) and gives the axles that ran
    // over a joint, in the order they did (valid until the next call). A jump beyond a rail's length
    // (a train set down elsewhere) gives each axle once.
    const std::vector<std::size_t>& Roll(float distance);

private:
    struct Crossing {
        double at;
        std::size_t axle;
    };
    std::vector<float> offsets_;
    float spacing_ = 0.0f;
    double rolled_ = 0.0;
    std::vector<Crossing> crossings_;
    std::vector<std::size_t> clicked_;
};

// On the locomotive, beside an AudioSource of its own: one `clip` per axle per rail joint while the
// train rolls, louder with speed and in the cab view, through the player's "Sound" volume. The axles
// are the train's wheel sets (the objects named "Wheel" under each cart); a cart without wheels counts
// as one axle at its middle.
class RailClicks : public engine::Component {
public:
    std::string clip = "rail_click";
    float jointSpacing = 4.0f;  // rail length in track units (about 18 m)
    float minSpeed = 0.05f;     // track units per second below which the train stands
    float fullSpeed = 8.0f;     // track speed at which the clicks are at their loudest
    float quietVolume = 0.25f;  // at walking pace
    float fullVolume = 0.6f;    // at fullSpeed and above
    float cabBoost = 1.5f;      // in the driver's cab the wheels are right below
    engine::Handle<engine::AudioSource> source;

    void Start() override;
    void FixedUpdate() override;

    const RailJoints& joints() const { return joints_; }
    // Clicks played since the level started (each axle over each joint is one).
    int clicks() const { return clicks_; }

private:
    void Measure(TrainController& train);
    engine::Handle<TrainController> train_;  // the train this locomotive leads, found at Start
    RailJoints joints_;
    std::vector<bool> leadingAxle_;  // the first axle of a bogie strikes a little harder
    float soundVolume_ = 1.0f;
    int clicks_ = 0;
    bool measured_ = false;
};
