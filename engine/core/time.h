// Game time as components read it: scaled and unscaled clocks, the frame and fixed steps, the time scale.
#pragma once

namespace engine {

namespace Time {
float time();       // scaled seconds since the engine started (during FixedUpdate: the fixed time)
float deltaTime();  // scaled frame time; fixedDeltaTime inside FixedUpdate; 0 while timeScale is 0
float unscaledTime();
float unscaledDeltaTime();
float fixedDeltaTime();  // 0.02
float fixedTime();
float timeScale();
void SetTimeScale(float s);
int frameCount();
float realtimeSinceStartup();
}  // namespace Time

}  // namespace engine
