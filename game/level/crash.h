// Crashes and the second chance: the player train's bodies report strikes on AI trains, and the crash
// panel's countdown fails the level unless a rewarded ad buys a respawn first. The level controller's
// own crash operations (TrainCrash, RespawnTrain, LevelFail, ...) live in crash.cpp too.
#pragma once

#include "engine/core/core.h"

namespace engine {
class Image;
}

// On each body of a player train.
class BodyCollisions : public engine::Component {
public:
    void OnCollisionEnter(const engine::Collision& c) override;
};

// On the crash panel, so that it counts only while the panel is shown. Counts per frame, whatever the
// time scale (the crash freezes the game).
class LifePopUp : public engine::Component {
public:
    static constexpr float kStep = 0.008f;  // per frame: full after 125 frames

    engine::Handle<engine::Image> FillCircle;

    void Update() override;
    // The panel's respawn button: a rewarded ad, whose reward respawns the train.
    void Respawn();

    float timer() const { return Timer; }

private:
    float Timer = 0.0f;  // never reset within a level
    bool failed_ = false;
};

void RegisterCrashTypes();
