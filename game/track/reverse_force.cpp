// Push zone.
#include "game/track/reverse_force.h"

#include "engine/physics/physics.h"

namespace Korvane::Track {

using engine::Rigidbody;

// Each frame adds a fixed push to the chosen body while it is strictly nearer than the trigger
// distance.
void ReverseForce::Update() {
    Rigidbody* body = thingToReverse.Get();
    if (!body) return;
    if (glm::distance(body->transform().position(), transform().position()) < triggerDistance) body->AddForce(force);
}

}  // namespace Korvane::Track
