// A gate made in code for animator tests: "Gate" (the animator) with a child "Arm" carrying a Glow and a
// grandchild "Arm/Lamp"; frames of a quarter second so clip times fall on exact values.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/anim.h"
#include "tests/support/test_support.h"

namespace animtest {

using namespace engine;

// Something with an enabled flag for clips to switch, as a renderer has.
struct Glow : Component {};

inline void RegisterTestTypes() {
    RegisterAnimTypes();
    TypeBuilder<Glow>("Glow");
}

// Two states with triggers "Close" and "Open": the arm turns to 0 or to 90 degrees about z over 1 s from
// wherever it stands. A repeated "Close" while closed re-enters Closed, so it is never left pending.
inline const char* kGate = R"({
  "triggers": ["Close", "Open"],
  "states": [
    {"name": "Open", "clips": [{"target": "Arm", "rotation": {"to": [0, 0, 90]}, "duration": 1}],
     "transitions": [{"to": "Closed", "trigger": "Close"}]},
    {"name": "Closed", "clips": [{"target": "Arm", "rotation": {"to": [0, 0, 0]}, "duration": 1}],
     "transitions": [{"to": "Open", "trigger": "Open"}, {"to": "Closed", "trigger": "Close"}]}
  ]})";

inline std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
    std::string error;
    auto c = AnimatorController::Parse(Json::parse(json), error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Angle in degrees between a rotation and the one given by Euler degrees.
inline float DegreesFrom(const Quat& q, const Vec3& euler) { return math::Angle(q, math::FromEuler(euler)); }

class AnimatorTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.25f;

    void SetUp() override { RegisterTestTypes(); }

    // A fresh gate named `name` (the arm upright, at 90 degrees) whose animator runs `json`.
    Animator& MakeGate(const std::string& json, const std::string& name = "Gate") {
        gate = &ctx.Make(name);
        arm = &ctx.Make("Arm", gate);
        lamp = &ctx.Make("Lamp", arm);
        arm->transform().SetLocalEulerAngles(Vec3(0, 0, 90));
        glow = &ctx.Add<Glow>(*arm);
        Animator& a = ctx.Add<Animator>(*gate);
        a.SetController(Controller(json));
        return a;
    }
    void Frames(int n, float dt = kDt) { ctx.Run(n, dt); }
    float ArmZ() const { return math::WrapAngle180(arm->transform().localEulerAngles().z); }

    engine::test::TestContext ctx;
    GameObject* gate = nullptr;
    GameObject* arm = nullptr;
    GameObject* lamp = nullptr;
    Glow* glow = nullptr;
};

}  // namespace animtest
