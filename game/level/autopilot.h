// Driving aids for demos and headless runs.
//
// Autopilot drives the selected train the way a player would, through the player's own controls
// only: the throttle lever, the brake, the door buttons, the turn choice and the horn. It eases
// into each station's stopping spot, boards, and picks the numbered route's branch at junctions.
//
// OpeningShotStandIn ends the opening and pickup shots after a pause while the level has no
// camera manager, so the station cycle runs (it switches itself off when a camera manager exists).
#pragma once

#include <vector>

#include "engine/core/core.h"

class TurnTrigger;

class Autopilot : public engine::Component {
public:
    float cruiseThrottle = 1.0f;
    float dwellSeconds = 1.0f;  // pause before pressing a door button once it shows

    // Adds an "Autopilot" object to the active scene.
    static Autopilot* Attach(engine::Engine& engine);

    void Update() override;
    void OnDestroy() override;

    // Route distance the train is heading for next (a stopping spot or the end), for tests.
    float nextStop() const { return nextStop_; }

private:
    struct Stop {
        engine::Handle<engine::GameObject> spot;
        float distance = 0.0f;  // along the numbered route
    };
    void Survey();
    void Drive(class GameManager& gm, class TrainController& tc);
    void SetBrake(GameManager& gm, bool down);
    void SetHorn(GameManager& gm, bool on);

    bool surveyed_ = false;
    std::vector<Stop> stops_;
    std::vector<engine::Handle<TurnTrigger>> junctions_;
    std::vector<engine::Handle<engine::GameObject>> hornZones_;
    float buttonSeenAt_ = -1.0f;
    float drivingSince_ = -1.0f;
    float nextStop_ = 0.0f;
    float nextReport_ = 0.0f;
    bool braking_ = false;
    bool horn_ = false;
    bool turning_ = false;
};

class OpeningShotStandIn : public engine::Component {
public:
    float openingSeconds = 1.5f;
    float pickupSeconds = 1.5f;

    void Start() override;
    void Update() override;
    void ShotEnded();

private:
    int stationsSeen_ = 0;
};

// Route distance (as TrainController::Progress counts it) of the point of the numbered route
// nearest to `world`; negative when the level has no route.
float RouteDistanceOf(const engine::Vec3& world);
