// Drive controller of an AI train: while not Active its carts skip their track update.
#pragma once

#include "game/track/train_driver.h"

class AITrainController : public Korvane::Track::TrainDriver {
public:
    bool Active = false;
    float Accel = 0.0f;

    float Throttle() const override { return Accel; }
    bool Running() const override { return Active; }
};
