// A push zone for demo scenes.
#pragma once

#include "engine/core/core.h"
#include "game/track/simple_transform.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace Korvane::Track {

// Pushes a body that comes within `triggerDistance` of this object.
class ReverseForce : public engine::Component {
public:
    engine::Handle<engine::Rigidbody> thingToReverse;
    float triggerDistance = 0.0f;
    Vec3 force{0.0f};

    void Update() override;
};

}  // namespace Korvane::Track
