// Switches: a piece that bends its end (or start) from one target piece to another, a one-shot
// trigger that re-links pieces when a cart arrives, and a tap target that throws a switch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "game/track/simple_transform.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace Korvane::Track {

enum class SwitchSide : std::int32_t { SwitchStart = 0, SwitchEnd = 1 };

// Bends its piece's end (or start) from where it is onto one of `positions` over `switchSpeed`
// seconds, then snaps and links the two.
class TrackSwitcher : public engine::Component {
public:
    std::vector<engine::Handle<Track>> positions;
    float switchSpeed = 1.0f;  // seconds for one switch; 0 switches in the next physics step
    SwitchSide switchSide = SwitchSide::SwitchEnd;
    engine::Handle<Track> track;
    bool switching = false;
    int desiredPosition = 0;
    SimpleTransform lastPosition;
    float switchStartTime = 0.0f;

    bool endSwitching() const { return switchSide == SwitchSide::SwitchEnd; }

    void Awake() override;
    void FixedUpdate() override;

    void Switch(int index);
    // The next target after the current one, cycling.
    void Switch();
};

// Once `triggerCart` rides `triggerTrack`, turns `switched` round to meet `switchedTo` start to start
// and links them; then switches itself off.
class TriggerTrackSwitch : public engine::Component {
public:
    engine::Handle<TrackCart> triggerCart;
    engine::Handle<Track> triggerTrack;
    engine::Handle<Track> switched;
    engine::Handle<Track> switchedTo;

    void Update() override;
};

// A tap (or click) on this object's collider throws the switcher.
class TouchSwitch : public engine::Component {
public:
    engine::Handle<TrackSwitcher> switcher;

    void Update() override;
    // The collider under a screen point, seen through the main camera, is this object's.
    bool IsHitAt(const engine::Vec2& screen) const;
};

}  // namespace Korvane::Track
