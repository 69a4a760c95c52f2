// Drive controller of an AI train: while not Active its carts skip their track update.
#pragma once

#include "engine/core/core.h"

class AITrainController : public engine::Component {
public:
    bool Active = false;
    float Accel = 0.0f;
};
