// Joints: the six-axis constraint built from a joint's settings, kept in place while its bodies stay,
// and dropped when one of them goes.
#include <algorithm>
#include <array>
#include <cmath>

#include "world.h"

namespace engine::physics_detail {

namespace {

constexpr float kJointErp = 0.9f;
// Both anchors, break force with collision and step, both scales, then a configurable joint's two
// axes, six motions, five limits and its swap.
constexpr std::size_t kJointSignatureSize = 3 + 3 + 3 + 3 + 3 + 3 + 3 + 6 + 5 + 1;

Vec3 SafeAxis(const Vec3& v, const Vec3& fallback) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

btMatrix3x3 JointBasis(const Vec3& axis, const Vec3& secondary) {
    Vec3 x = SafeAxis(axis, Vec3(1, 0, 0));
    Vec3 y = secondary - x * glm::dot(secondary, x);
    if (glm::length(y) < 1e-6f) y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(0, 0, 1) - x * x.z;
    y = glm::normalize(y);
    Vec3 z = glm::cross(x, y);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

void World::DropConstraint(JointState& js) {
    if (!js.constraint) return;
    dynamics->removeConstraint(js.constraint.get());
    js.constraint.reset();
    if (js.a) std::erase(js.a->joints, &js);
    if (js.b) std::erase(js.b->joints, &js);
    js.a = js.b = nullptr;
}

void World::BuildJoint(JointState& js, float dt) {
    Joint* j = js.joint;
    if (j->broken_) return;
    Rigidbody* ownRb = j->GetComponent<Rigidbody>();
    BodyState* a = ownRb ? BodyOf(ownRb) : nullptr;
    Rigidbody* conn = j->connectedBody();
    BodyState* b = conn ? BodyOf(conn) : nullptr;
    // A connected body that was destroyed leaves the joint holding nothing (not the world).
    if (js.builtFor && !conn) {
        DropConstraint(js);
        return;
    }
    if (!a || !a->body || !a->inWorld || (conn && (!b || !b->body || !b->inWorld))) {
        DropConstraint(js);
        return;
    }
    // A joint's type never changes: looked up once.
    if (!js.kindKnown) {
        js.configurable = dynamic_cast<ConfigurableJoint*>(j);
        js.kindKnown = true;
    }
    ConfigurableJoint* cj = js.configurable;
    // The settings the constraint is built from, gathered every step for every joint (on the stack).
    std::array<float, kJointSignatureSize> sig;
    std::size_t n = 0;
    auto put1 = [&](float v) { sig[n++] = v; };
    auto put = [&](const Vec3& v) {
        put1(v.x);
        put1(v.y);
        put1(v.z);
    };
    put(j->anchor);
    put(j->connectedAnchor);
    put1(j->breakForce);
    put1(j->enableCollision ? 1.0f : 0.0f);
    put1(dt);
    put(LossyScaleOf(j->transform()));
    if (conn) put(LossyScaleOf(conn->transform()));
    if (cj) {
        put(cj->axis);
        put(cj->secondaryAxis);
        for (auto m :
             {cj->xMotion, cj->yMotion, cj->zMotion, cj->angularXMotion, cj->angularYMotion, cj->angularZMotion})
            put1(static_cast<float>(m));
        for (const SoftJointLimit* l :
             {&cj->linearLimit, &cj->lowAngularXLimit, &cj->highAngularXLimit, &cj->angularYLimit, &cj->angularZLimit})
            put1(l->limit);
        put1(cj->swapBodies ? 1.0f : 0.0f);
    }
    const bool same = js.built.size() == n && std::equal(sig.begin(), sig.begin() + n, js.built.begin());
    if (js.constraint && js.a == a && js.b == b && same && !js.dirty) return;
    js.dirty = false;
    js.built.assign(sig.begin(), sig.begin() + n);

    Vec3 ownScale = LossyScaleOf(j->transform());
    btMatrix3x3 basis = cj ? JointBasis(cj->axis, cj->secondaryAxis) : btMatrix3x3::getIdentity();
    btTransform frameA(basis, ToBt(j->anchor * ownScale));
    Vec3 connAnchor = conn ? j->connectedAnchor * LossyScaleOf(conn->transform()) : j->connectedAnchor;
    btTransform frameB(btMatrix3x3(ToBt(js.restRelRot)) * basis, ToBt(connAnchor));
    btRigidBody& bodyA = *a->body;
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    bool swap = cj && cj->swapBodies;
    // Guides re-capture their rest pose every step: update the constraint in place when its bodies stay.
    bool reuse =
        js.constraint && js.a == a && js.b == b && js.builtSwap == swap && js.builtCollide == j->enableCollision;
    if (reuse) {
        if (swap) js.constraint->setFrames(frameB, frameA);
        else js.constraint->setFrames(frameA, frameB);
    } else {
        DropConstraint(js);
        if (swap) js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyB, bodyA, frameB, frameA);
        else js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, frameA, frameB);
        js.builtSwap = swap;
        js.builtCollide = j->enableCollision;
    }
    auto* c = js.constraint.get();
    auto linear = [&](int i, ConfigurableJointMotion m) {
        float l = cj ? std::fabs(cj->linearLimit.limit) : 0.0f;
        if (m == ConfigurableJointMotion::Locked) c->setLimit(i, 0, 0);
        else if (m == ConfigurableJointMotion::Limited) c->setLimit(i, -l, l);
        else c->setLimit(i, 1, -1);
    };
    auto angular = [&](int i, ConfigurableJointMotion m, float lo, float hi) {
        if (m == ConfigurableJointMotion::Locked) c->setLimit(3 + i, 0, 0);
        else if (m == ConfigurableJointMotion::Limited) c->setLimit(3 + i, lo * math::kDeg2Rad, hi * math::kDeg2Rad);
        else c->setLimit(3 + i, 1, -1);
    };
    if (cj) {
        linear(0, cj->xMotion);
        linear(1, cj->yMotion);
        linear(2, cj->zMotion);
        angular(0, cj->angularXMotion, cj->lowAngularXLimit.limit, cj->highAngularXLimit.limit);
        angular(1, cj->angularYMotion, -std::fabs(cj->angularYLimit.limit), std::fabs(cj->angularYLimit.limit));
        angular(2, cj->angularZMotion, -std::fabs(cj->angularZLimit.limit), std::fabs(cj->angularZLimit.limit));
    } else {
        for (int i = 0; i < 6; ++i) c->setLimit(i, 0, 0);
    }
    // Locked and limited axes are pulled fully back within one step: guides are moved by teleport
    // every step, and the default partial correction would leave the carts lagging behind them.
    for (int i = 0; i < 6; ++i) {
        c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, i);
        c->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
    }
    // Bullet breaks on the impulse of one step.
    c->setBreakingImpulseThreshold(std::isfinite(j->breakForce) ? std::max(j->breakForce, 0.0f) * dt : SIMD_INFINITY);
    if (!reuse) {
        dynamics->addConstraint(c, !j->enableCollision);
        js.a = a;
        js.b = b;
        a->joints.push_back(&js);
        if (b) b->joints.push_back(&js);
    }
    a->body->activate(true);
    if (b) b->body->activate(true);
}

}  // namespace engine::physics_detail
