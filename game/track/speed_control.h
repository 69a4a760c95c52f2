// The demo panel that sets each course's drive speed from a slider.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/core.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

namespace engine {
class Slider;
}  // namespace engine

namespace Korvane::Track {

// Demo panel: one slider per course (a chain of pieces from its first piece) sets that course's
// drive speed; the main camera follows the scene's cart.
class SpeedControl : public engine::Component {
public:
    std::vector<engine::Handle<engine::Slider>> sliders;
    std::vector<engine::Handle<Track>> courses;  // first piece of each course
    engine::Handle<TrackCart> cart;
    float followDistance = 5.0f;
    float followHeight = 2.0f;

    void Start() override;
    void LateUpdate() override;
    void OnSlider(int course, float value);
    // The pieces of a course, following NextTrack until an open end or the first piece again.
    static std::vector<Track*> Course(Track* first);

private:
    std::vector<std::pair<engine::Slider*, int>> listeners_;
};

}  // namespace Korvane::Track
