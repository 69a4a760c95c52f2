// Walking and turning on the input axes.
#include "game/stations/first_person_walker.h"

#include "engine/input/input.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::Vec3;

// Turns the figure, then walks it along the new heading, so both inputs count in the same frame.
void FirstPersonWalker::Update() {
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = transform();
    const float turn = engine::Input::GetAxis("Mouse X") * turnSpeed;
    if (turn != 0.0f) t.Rotate(Vec3(0, turn, 0), true);
    Vec3 forward = t.forward();
    forward.y = 0.0f;
    forward = math::SafeNormalize(forward);
    // Forward turned a quarter about the vertical: (0, 0, 1) gives (1, 0, 0).
    const Vec3 right(forward.z, 0.0f, -forward.x);
    Vec3 p =
        t.position() +
        (forward * engine::Input::GetAxis("Vertical") + right * engine::Input::GetAxis("Horizontal")) * walkSpeed * dt;
    // Overwrites the height, so the walker follows no slopes or steps.
    p.y = eyeHeight;
    t.SetPosition(p);
}

}  // namespace Korvane::Track
