// The player trains' lamps after dark: headlights on and the windows lit.
#pragma once

#include "engine/core/core.h"

// On the root of the player's trains (the fleet prefab's "PlayerTrains"). A level set at dusk or at
// night turns `lit` on: as the level loads, every "Headlight" object beneath is switched on (the
// prefab keeps them off) and every "Window" glows in `windowColor`, drawn without shading so it reads
// as light from inside. Off, nothing changes: daytime levels keep the dark glass.
class TrainLamps : public engine::Component {
public:
    bool lit = false;
    engine::Vec4 windowColor{0.95f, 0.86f, 0.55f, 1.0f};

    void Awake() override;

    // Headlights switched on and windows lit by the last Awake.
    int Headlights() const { return headlights_; }
    int Windows() const { return windows_; }

private:
    int headlights_ = 0;
    int windows_ = 0;
};
