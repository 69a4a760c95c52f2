// What stands beside the line: signals with their gates and the scoring volume in front of them,
// speed-zone boards, horn zones with their road gates, the stopping-spot markings of a station, and a
// body kept on a target. Each holds what the scene wires into it; the locomotive's reactions to them
// are in TrainEngine, the AI trains that set the signals in ai_train.h.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine {
class Animator;
}

class Signal : public engine::Component {
public:
    engine::Handle<engine::GameObject> RedLight;
    engine::Handle<engine::GameObject> GreenLight;
    engine::Handle<engine::Animator> SignalGate;  // with triggers "Close" and "Open"
    bool SignalOn = false;                        // true while the signal shows red

    void RedSignal();
    void GreeenSignal();
};

// The scoring volume at a signal: passing it on red costs points, on green earns them.
class SignalXPTrigger : public engine::Component {
public:
    engine::Handle<Signal> MySignal;
};

// Start of a speed zone (its object is tagged "SpeedZone"); the board shows the limit.
class SpeedZone : public engine::Component {
public:
    int Limit = 100;  // display units
    engine::Handle<engine::GameObject> SpeedText;

    void Start() override;
};

class HornZone : public engine::Component {
public:
    static constexpr float kGateSeconds = 5.0f;

    engine::Handle<engine::GameObject> Gate1;
    engine::Handle<engine::GameObject> Gate2;

    // Lowers both gates across the road; nothing raises them again.
    void CloseGates();
};

// The approach volume of a horn zone: the locomotive entering it closes the gates of the zone it sits
// under.
class HornZoneEnebler : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

// Marks the scoring volume of a horn zone; the locomotive knows it by its name "HornZoneMain".
class HornZoneMainTrigger : public engine::Component {};

// A station's stopping spot: shows only the marking of the train being driven.
class ParkingSpot : public engine::Component {
public:
    engine::Handle<engine::Transform> ShapesParent;

    void Start() override;
    const std::vector<engine::Handle<engine::GameObject>>& trainShapes() const { return TrainShapes; }

private:
    std::vector<engine::Handle<engine::GameObject>> TrainShapes;
};

// Keeps the object on a target; a body is first handed to the target's fixed joint (once).
class DummyPosition : public engine::Component {
public:
    engine::Handle<engine::Transform> Target;
    bool Dummy = false;  // only follow, never attach

    void Update() override;
    bool attached() const { return test; }

private:
    bool test = false;
};

void RegisterLinesideTypes();
