// A driving view that follows the selected train from behind and above. Stands in as the level's
// view until the camera manager's four views take over (it switches itself off when they exist).
#pragma once

#include "engine/core/core.h"

class ChaseCamera : public engine::Component {
public:
    float distance = 9.0f;   // behind the lead cart
    float height = 3.5f;     // above it
    float lookAhead = 4.0f;  // aim this far in front of the lead cart
    float side = 0.0f;       // to the right of the line, so the train is seen from three-quarters
    float stiffness = 4.0f;  // how fast the camera closes on its goal, per second

    void LateUpdate() override;

private:
    bool placed_ = false;
};
