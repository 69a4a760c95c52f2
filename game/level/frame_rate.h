// The drive's per-frame figures (the lever's and the throttle's bleed while braking, the brakes' drag
// ramp) are tuned for frames of 1/60 s. This carries such a figure over to a frame of any length, so
// that braking takes the same game time at every frame rate.
#pragma once

#include <cmath>

namespace frame_rate {

constexpr float kTunedFrameRate = 60.0f;

// The share of a gap closed over `dt` seconds by a step that closes `shareAt60Hz` of it in each
// 1/60 s frame: `shareAt60Hz` itself for such a frame, 1 - (1 - shareAt60Hz)^(60 dt) in general.
inline float Share(float shareAt60Hz, float dt) {
    if (!(dt > 0.0f)) return 0.0f;
    // Frames counted in float first, so a 1/60 s frame is exactly one and keeps the figure unchanged.
    const double frames = kTunedFrameRate * dt;
    return static_cast<float>(-std::expm1(frames * std::log1p(-static_cast<double>(shareAt60Hz))));
}

}  // namespace frame_rate
