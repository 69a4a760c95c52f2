// A walking figure seen through its own eyes.
#pragma once

#include "engine/core/core.h"

namespace Korvane::Track {

// A very small first-person walker: "Horizontal" / "Vertical" walk, "Mouse X" turns, height kept.
class FirstPersonWalker : public engine::Component {
public:
    float walkSpeed = 4.0f;
    float turnSpeed = 30.0f;  // degrees per unit of "Mouse X"
    float eyeHeight = 1.7f;

    void Update() override;
};

}  // namespace Korvane::Track
