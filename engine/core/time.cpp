// The Time accessors: the current engine's clocks, and real time since the program started.
#include <chrono>

#include "engine/core/core.h"

namespace engine {

namespace {
const auto g_startup = std::chrono::steady_clock::now();
}  // namespace

namespace Time {
float time() { return Engine::Get().time(); }
float deltaTime() { return Engine::Get().deltaTime(); }
float unscaledTime() { return Engine::Get().unscaledTime(); }
float unscaledDeltaTime() { return Engine::Get().unscaledDeltaTime(); }
float fixedDeltaTime() { return Engine::Get().fixedDeltaTime(); }
float fixedTime() { return Engine::Get().fixedTime(); }
float timeScale() { return Engine::Get().timeScale(); }
void SetTimeScale(float s) { Engine::Get().SetTimeScale(s); }
int frameCount() { return Engine::Get().frameCount(); }
float realtimeSinceStartup() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - g_startup).count();
}
}  // namespace Time

}  // namespace engine
