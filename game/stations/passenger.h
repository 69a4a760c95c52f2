// A passenger: a figure that stands beside its car and walks aboard along a fixed path, or walks off at
// the end of the line. It sits in the train's hierarchy, so the level controller reaches it by the
// messages it broadcasts to the train ("StepIn", "StepOut", "Reposition").
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine {
class Animator;
}

class Passenger : public engine::Component {
public:
    // The walks take a fixed time; only the waits before them are set per passenger.
    static constexpr float kStepInSeconds = 6.0f;
    static constexpr float kStepOutSeconds = 5.0f;

    engine::Handle<engine::Transform> PathGroup;     // children in order: the boarding waypoints
    engine::Handle<engine::Transform> outPathGroup;  // children in order: the alighting waypoints
    std::vector<engine::Handle<engine::Transform>> Path;
    std::vector<engine::Handle<engine::Transform>> stepOutPath;
    engine::Vec3 initPosition{0.0f};
    engine::Vec3 initRotaion{0.0f};            // local Euler degrees, each in [0, 360)
    engine::Handle<engine::GameObject> Child;  // the visible figure, with its animator
    float StepoutDelay = 1.0f;
    float StepInDelay = 0.6f;
    engine::Handle<engine::Animator> Anim;

    void Awake() override;

    void StepIn();
    void StepOut();
    void Reposition();
    void HideChild();

    // From the call of a walk until the figure hides at its end (what the driver waits for at a stop).
    bool walking() const { return walking_; }

private:
    void SetWalking(int curAnim);
    void Walk(const std::vector<engine::Handle<engine::Transform>>& path, float seconds, float delay);
    bool walking_ = false;
};
