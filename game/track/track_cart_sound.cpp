// Cart sound: clip volumes and pitch from speed, louder when thrown about.
#include "game/track/track_cart_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::Rigidbody;

// Times outside the keys take the nearest end value, and no keys give 0. Between (0, 0) and (0.5,
// 0.5), time 0.125 is a quarter of the way, eased to 0.15625, so the value is about 0.078.
float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        const engine::Vec2 a = keys[i - 1], b = keys[i];
        if (t > b.x) continue;
        const float span = b.x - a.x;
        if (span <= 0.0f) return b.y;
        const float u = (t - a.x) / span;
        return a.y + (b.y - a.y) * (u * u * (3.0f - 2.0f * u));
    }
    return keys.back().y;
}

// ---------------------------------------------------------------- TrackCartSound

void TrackCartSound::Start() {
    engine::AudioSource* src = primarySource.Get();
    if (!src) src = GetComponent<engine::AudioSource>();
    TrackCart* c = cart.Get();
    if (!c) c = GetComponentInParent<TrackCart>();
    Rigidbody* body = c ? c->GetComponent<Rigidbody>() : nullptr;
    if (!src || !c || !body) {
        engine::Log::Warning("TrackCartSound on " + gameObject().name() +
                             " needs an AudioSource and a TrackCart with a Rigidbody; disabling");
        SetEnabled(false);
        return;
    }
    primarySource = engine::Handle<engine::AudioSource>(src);
    cart = engine::Handle<TrackCart>(c);
    cartRB = engine::Handle<Rigidbody>(body);
    src->loop = true;
    src->playOnAwake = false;
    // Disabled so that AllocateSource sees it as free and hands it out before adding another.
    src->SetEnabled(false);
    // Kept apart because FixedUpdate overwrites the source's volume each time a clip plays on it.
    baseVolume = src->volume;
    if (clips.empty()) {
        CartSoundClipInfo info;
        if (!src->clip.empty()) info.clip = src->clip;
        clips.push_back(info);
    }
    sources.clear();
    sources.emplace_back(src);
    // Starting from the present motion keeps the first step from reading as a jolt.
    lastVelocity = body->velocity();
    lastRotation = c->transform().rotation();
    started_ = true;
}

// Call it once per physics step: the change since the last call is divided by one step's time.
float TrackCartSound::IntensityModifier() {
    Rigidbody* body = cartRB.Get();
    TrackCart* c = cart.Get();
    if (!body || !c) return 1.0f;
    const Vec3 velocity = body->velocity();
    const Quat rotation = c->transform().rotation();
    const Vec3 g = engine::Physics::gravity();
    // At steady velocity this is plain gravity, so on level track the lengths below cancel out.
    // Accelerating upward at 5 in a dip adds 5, which at 0.01 amplification raises the result to
    // 1.05.
    const Vec3 felt = (lastVelocity - velocity) / engine::Time::fixedDeltaTime() + g;
    const Vec3 local = math::Inverse(rotation) * felt;
    // The cart's Z axis is left out, so speeding up and braking on the level do not make it
    // louder.
    const float a = (glm::length(engine::Vec2(local.x, local.y)) - glm::length(g)) * accelerationAmplification;
    const float r = math::Angle(rotation, lastRotation) * rotationAmplification;
    lastVelocity = velocity;
    lastRotation = rotation;
    const float result = 1.0f + a + r;
    if (!std::isfinite(result)) return 1.0f;
    return std::clamp(result, 0.1f, 10.0f);
}

engine::AudioSource* TrackCartSound::AllocateSource() {
    for (const auto& h : sources) {
        engine::AudioSource* s = h.Get();
        if (!s || s->enabled()) continue;
        bool taken = false;
        // A clip whose pitch is not positive has its source disabled but still owns it, so being
        // disabled is not enough to count as free.
        for (const auto& info : clips)
            if (info.currentSource.Get() == s) taken = true;
        if (!taken) return s;
    }
    engine::AudioSource* primary = primarySource.Get();
    auto* s = gameObject().AddComponent<engine::AudioSource>();
    s->SetEnabled(false);
    s->playOnAwake = false;
    if (primary) {
        s->loop = primary->loop;
        s->volume = primary->volume;
        s->pitch = primary->pitch;
        s->mute = primary->mute;
    }
    sources.emplace_back(s);
    return s;
}

void TrackCartSound::FixedUpdate() {
    if (!started_) return;
    TrackCart* c = cart.Get();
    if (!c) return;
    float speed = 0.0f;
    float intensity = 0.0f;
    if (c->CurrentTrack()) {
        speed = std::min(glm::length(c->GetVelocityOnTrack()), maxSpeed);
        trackiness = 1.0f;
        intensity = IntensityModifier();
    } else {
        // Off the track the last velocity measured on it is used, while the intensity fades by a
        // fifth per step: 0.8, 0.64, 0.51.
        speed = glm::length(lastVelocity);
        trackiness *= 0.8f;
        intensity = trackiness;
    }
    // No speed band to play over: stay silent rather than divide by zero.
    const float fraction = maxSpeed > 0.0f ? speed / maxSpeed : 0.0f;

    for (auto& info : clips) {
        // The default band is silent at rest and at top speed and loudest, at 0.5, at the
        // reference speed.
        if (info.volumeVsSpeed.empty())
            info.volumeVsSpeed.keys = {{0.0f, 0.0f}, {info.referenceSpeedPercent, 0.5f}, {1.0f, 0.0f}};
        float volume =
            maxSpeed > 0.0f && std::isfinite(fraction) ? intensity * info.volumeVsSpeed.Evaluate(fraction) : 0.0f;
        engine::AudioSource* src = info.currentSource.Get();
        if (volume > 0.0f) {
            if (!src) {
                src = AllocateSource();
                info.currentSource = engine::Handle<engine::AudioSource>(src);
            }
            src->clip = info.clip;
            float pitch = 1.0f;
            // Pitch is 1 at the reference speed. With maxSpeed 60 and reference 0.5 that is 30, so
            // speed 45 gives 1.5 at speedScale 1 and 1.25 at 0.5. The test avoids dividing by a
            // zero reference.
            if (info.referenceSpeedPercent != 0.0f && info.speedScale != 0.0f)
                pitch = (1.0f - info.speedScale) + info.speedScale * speed / (info.referenceSpeedPercent * maxSpeed);
            src->SetEnabled(pitch > 0.0f);
            src->pitch = pitch;
            src->volume = volume * baseVolume;
            // Started only when not yet playing, since this runs every step and the loop has to
            // carry on.
            if (src->enabled() && !src->isPlaying()) src->Play();
        } else if (src) {
            src->SetEnabled(false);
            // Returns the source to the pool, where another clip can take it up.
            info.currentSource.Reset();
        }
    }
}

}  // namespace Korvane::Track
