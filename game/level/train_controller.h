// Drive controller of a player train: the throttle factor its carts read every physics step.
#pragma once

#include "engine/core/core.h"

class TrainController : public engine::Component {
public:
    float Accel = 0.0f;  // throttle factor
};
