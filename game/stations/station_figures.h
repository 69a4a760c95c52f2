// The other figures of a station stop: car doors, the switch that brings a station's people into view
// as the train approaches, and the people who stand about on the platforms.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core.h"

namespace engine {
class Animator;
}

// A car door: "OpenDoor" and "CloseDoor", broadcast to the train, play its animator's "Open" and "Close".
class Door : public engine::Component {
public:
    engine::Handle<engine::Animator> Anim;

    void OpenDoor();
    void CloseDoor();
};

// A line-side volume that the locomotive enters: switches a group of figures on (and announces the
// station) or off.
class CharEnabler : public engine::Component {
public:
    engine::Handle<engine::GameObject> CharSet;
    bool enabler = true;

    void EnableCharSet();

    // The level's pop-up note. The level installs it (this library does not know the level controller);
    // left empty, the group still switches and no note shows.
    static inline std::function<void(const std::string& text, bool ispossitive)> ShowtextPop;
};

// A standing figure that plays the pose its animator has for `initAnim`.
class Civilian : public engine::Component {
public:
    engine::Handle<engine::Animator> Anim;
    int initAnim = 0;

    void Start() override;
};
