// A headless engine with a physics world, and one-line bodies and colliders for the physics tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/physics/physics.h"
#include "tests/support/test_support.h"

namespace engine::test {

// Counts and records the contact callbacks its object receives.
class ContactLog : public Component {
public:
    EventLog* log = nullptr;
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0, collisionEnter = 0, collisionExit = 0, jointBreaks = 0;
    float lastBreakForce = 0.0f;
    // Holds a copy of each collision at enter, in arrival order, so its size matches
    // collisionEnter; exits are counted but not stored.
    std::vector<Collision> collisions;
    // Runs last in Note, after the counter and the log entry, so a hook that reads the counts
    // already sees the current call included.
    std::function<void(ContactLog&, const std::string& call, Collider* other)> hook;

    void OnTriggerEnter(Collider& o) override {
        ++triggerEnter;
        Note("TriggerEnter", &o);
    }
    void OnTriggerStay(Collider& o) override {
        ++triggerStay;
        Note("TriggerStay", &o);
    }
    void OnTriggerExit(Collider& o) override {
        ++triggerExit;
        Note("TriggerExit", &o);
    }
    void OnCollisionEnter(const Collision& c) override {
        ++collisionEnter;
        collisions.push_back(c);
        Note("CollisionEnter", c.collider);
    }
    void OnCollisionExit(const Collision& c) override {
        ++collisionExit;
        Note("CollisionExit", c.collider);
    }
    void OnJointBreak(float f) override {
        ++jointBreaks;
        lastBreakForce = f;
        Note("JointBreak", nullptr);
    }

private:
    // Logs "Ball.TriggerEnter(Ground)" for a Ball that meets Ground. A null other, as passed for a
    // joint break, leaves off the parentheses: "Door.JointBreak". Log and hook are both optional.
    void Note(const std::string& call, Collider* other) {
        if (log) log->Add(gameObject().name() + "." + call + (other ? "(" + other->gameObject().name() + ")" : ""));
        if (hook) hook(*this, call, other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        RegisterMeshTypes();
        RegisterPhysicsTypes();
        physics = std::make_unique<PhysicsSystem>(ctx.engine());
    }

    // The position is in world space and set after parenting: a child placed at (0, 6, 0) under a
    // parent at (0, 5, 0) ends up 1 above it.
    GameObject& At(const std::string& name, const Vec3& pos, GameObject* parent = nullptr) {
        GameObject& g = ctx.Make(name, parent);
        g.transform().SetPosition(pos);
        return g;
    }
    // A dynamic box (mass > 0) or a static one (mass 0).
    GameObject& Box(const std::string& name, const Vec3& pos, const Vec3& size, float mass) {
        GameObject& g = At(name, pos);
        g.AddComponent<BoxCollider>()->size = size;
        if (mass > 0.0f) g.AddComponent<Rigidbody>()->mass = mass;
        return g;
    }
    // As with Box, a mass of 0 adds no Rigidbody, which leaves the ball static.
    GameObject& Ball(const std::string& name, const Vec3& pos, float radius, float mass) {
        GameObject& g = At(name, pos);
        g.AddComponent<SphereCollider>()->radius = radius;
        if (mass > 0.0f) g.AddComponent<Rigidbody>()->mass = mass;
        return g;
    }
    // The box is 1 high and centred at y = -0.5, so its top face lies at y = 0 and a ball of
    // radius 0.5 rests with its centre near 0.5.
    GameObject& Ground() { return Box("Ground", Vec3(0, -0.5f, 0), Vec3(50, 1, 50), 0.0f); }
    ContactLog& Watch(GameObject& g) {
        auto* c = g.AddComponent<ContactLog>();
        c->log = &ctx.events();
        return *c;
    }
    void Steps(int n) { ctx.Run(n); }

    // Must stay declared before physics: members are built in this order and destroyed in reverse,
    // so the engine outlives the system that was created with it.
    TestContext ctx;
    std::unique_ptr<PhysicsSystem> physics;
};

}  // namespace engine::test
