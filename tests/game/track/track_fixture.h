// A headless engine with helpers to lay track pieces the way a scene would.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "game/track/track.h"
#include "game/track/train_driver.h"

namespace Korvane::Track::testing {

// A train as its carts see it, set by hand; it keeps what the carts publish and ask for.
class TestDriver : public TrainDriver {
public:
    float throttle = 0.0f;
    bool brakeHeld = false;
    bool running = true;
    int shownSpeed = -1;  // the last speed published; -1 before any
    int throttleResets = 0;

    float Throttle() const override { return throttle; }
    bool BrakeHeld() const override { return brakeHeld; }
    bool Running() const override { return running; }
    void PublishDisplaySpeed(int speed) override { shownSpeed = speed; }
    void ThrottleToZero() override { ++throttleResets; }
};

class TrackFixture : public ::testing::Test {
protected:
    TrackFixture() { RegisterTrackTypes(); }

    // A piece as a scene would create it: fields set before it wakes. `setup` runs before Awake.
    template <class F>
    Track* MakeTrack(const std::string& name, const Vec3& pos, const Quat& rot, F&& setup, bool withFilter = true) {
        engine::GameObject* g = engine::GameObject::Create(name);
        g->SetActive(false);
        g->transform().SetPositionAndRotation(pos, rot);
        if (withFilter) g->AddComponent<engine::MeshFilter>();
        Track* t = g->AddComponent<Track>();
        setup(*t);
        g->SetActive(true);
        return t;
    }
    Track* MakeTrack(const std::string& name, const Vec3& pos = Vec3(0.0f),
                     const Quat& rot = engine::math::Identity()) {
        return MakeTrack(name, pos, rot, [](Track&) {});
    }
    Track* MakeStraight(const std::string& name, float length, const Vec3& pos = Vec3(0.0f)) {
        return MakeTrack(name, pos, engine::math::Identity(), [&](Track& t) {
            t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, length), engine::math::Identity()));
        });
    }

    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) eng.Tick(dt);
    }

    engine::Engine eng;
};

inline ::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tol) {
    // A NaN distance fails this comparison and is reported as a failure.
    if (glm::distance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << "), tolerance " << tol;
}

// Wrapping makes a small negative roll compare as -10 rather than 350.
inline float RollOf(const Quat& q) { return engine::math::WrapAngle180(engine::math::ToEuler(q).z); }

}  // namespace Korvane::Track::testing
