#include "game/level/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "game/level/frame_rate.h"
#include "game/level/game_manager.h"
#include "game/level/train_controller.h"
#include "game/track/track_cart.h"

using namespace engine;

void ChaseCamera::LateUpdate() {
    GameManager* gm = GameManager::Live();
    TrainController* tc = gm ? gm->trainController.Get() : nullptr;
    Korvane::Track::TrackCart* lead = tc ? tc->FirstCart.Get() : nullptr;
    if (!lead) return;
    Transform& target = lead->transform();
    Vec3 fwd = target.forward();
    fwd.y = 0.0f;
    if (glm::length(fwd) < 1e-4f) fwd = Vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    if (gm->Reverse) fwd = -fwd;
    const Vec3 right(fwd.z, 0.0f, -fwd.x);
    Vec3 goal = target.position() - fwd * distance + right * side + Vec3(0, height, 0);
    // Real time, so the view still settles while the game is paused; the share closed each frame
    // goes by the frame's length, so the view settles alike at every frame rate.
    const float shareAt60Hz = std::clamp(stiffness / frame_rate::kTunedFrameRate, 0.0f, 1.0f);
    float t = placed_ ? frame_rate::Share(shareAt60Hz, Time::unscaledDeltaTime()) : 1.0f;
    placed_ = true;
    transform().SetPosition(transform().position() + (goal - transform().position()) * t);
    transform().LookAt(target.position() + fwd * lookAhead + Vec3(0, 0.8f, 0));
}
