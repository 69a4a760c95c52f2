// What the driving views keep clear of, and the smoothing of the orbit camera's pull-in.
#include "game/cameras/camera_clearance.h"

#include <algorithm>
#include <cmath>

using namespace engine;
using Korvane::Track::TunnelBore;

void CameraClearance::Find() {
    if (found_ || fixed_) return;
    Engine* e = Engine::TryGet();
    if (!e) return;
    found_ = true;
    auto lines = e->FindObjectsOfType<TerrainLine>();
    if (!lines.empty()) ground_ = Handle<TerrainLine>(lines.front());
    for (TunnelBore* b : e->FindObjectsOfType<TunnelBore>()) bores_.emplace_back(b);
}

void CameraClearance::Use(const TerrainLine* ground, std::vector<const TunnelBore*> bores) {
    fixed_ = true;
    fixedGround_ = ground;
    fixedBores_ = std::move(bores);
}

const TerrainLine* CameraClearance::Ground() const { return fixed_ ? fixedGround_ : ground_.Get(); }

std::vector<const TunnelBore*> CameraClearance::Bores() const {
    if (fixed_) return fixedBores_;
    std::vector<const TunnelBore*> out;
    for (const auto& h : bores_)
        if (const TunnelBore* b = h.Get()) out.push_back(b);
    return out;
}

bool CameraClearance::Solid(const Vec3& p, float margin) const {
    const auto bores = Bores();
    // a bore is open whatever the ground over it
    for (const TunnelBore* b : bores)
        if (b->InBore(p, margin)) return false;
    for (const TunnelBore* b : bores)
        if (b->InHill(p, margin)) return true;
    const TerrainLine* g = Ground();
    return g && p.y < g->Height(p.x, p.z) + margin;
}

float CameraClearance::Reach(const Vec3& from, const Vec3& to) const {
    if (Solid(from, 0.0f)) return 1.0f;
    const auto bores = Bores();
    // the hills round the bores exactly (a sight line may only graze a portal's lintel)
    float reach = 1.0f;
    for (const TunnelBore* b : bores) reach = std::min(reach, b->FirstHill(from, to, kMargin));
    const TerrainLine* g = Ground();
    if (!g) return reach;
    // the ground by steps, then closely between the last clear step and the first in the ground
    auto inGround = [&](float k) {
        const Vec3 p = from + (to - from) * k;
        for (const TunnelBore* b : bores)
            if (b->InBore(p, kMargin)) return false;
        return p.y < g->Height(p.x, p.z) + kMargin;
    };
    const float len = glm::length(to - from) * reach;
    const int steps = std::clamp(int(std::ceil(len / kGroundStep)), 1, 400);
    for (int k = 1; k <= steps; ++k) {
        float hi = reach * float(k) / float(steps);
        if (!inGround(hi)) continue;
        float lo = reach * float(k - 1) / float(steps);
        for (int n = 0; n < 8; ++n) {
            const float mid = (lo + hi) * 0.5f;
            (inGround(mid) ? hi : lo) = mid;
        }
        return lo;
    }
    return reach;
}

Vec3 CameraClearance::Settle(const Vec3& p) const {
    const auto bores = Bores();
    auto intoBore = [&](const Vec3& q) {
        for (const TunnelBore* b : bores)
            if (b->InHill(q, kMargin)) return b->IntoBore(q, kMargin + 0.01f);
        return q;
    };
    Vec3 q = intoBore(p);
    if (!Solid(q)) return q;
    if (const TerrainLine* g = Ground()) q.y = std::max(q.y, g->Height(q.x, q.z) + kMargin + 0.01f);
    // raised out of a cutting into the cover over a portal's first stretch
    return intoBore(q);
}

Vec3 CameraClearance::InSight(const Vec3& eye, const Vec3& look) const {
    if (Reach(look, eye) >= 1.0f) return eye;
    for (const TunnelBore* b : Bores()) {
        if (!b->InBore(look, 0.0f)) continue;
        // in line with the bore, out through the mouth, the way is clear; a point between may do
        const Vec3 lined = b->IntoBore(eye, kMargin + 0.01f);
        // a view high over the hill stays there rather than diving into the bore
        if (glm::length(lined - eye) > kMaxSightShift || Reach(look, lined) < 1.0f) return eye;
        float lo = 0.0f, hi = 1.0f;
        for (int n = 0; n < 10; ++n) {
            const float mid = (lo + hi) * 0.5f;
            (Reach(look, eye + (lined - eye) * mid) >= 1.0f ? hi : lo) = mid;
        }
        return eye + (lined - eye) * hi;
    }
    return eye;
}

float BoomReach::Step(float clear, float ahead, float dt) {
    clear = std::clamp(clear, 0.0f, 1.0f);
    const float goal = std::clamp(std::min(clear, ahead), 0.0f, 1.0f);
    const float rate = goal < value_ ? kInRate : kOutRate;
    const float t = dt > 0.0f ? 1.0f - std::exp(-rate * dt) : 0.0f;
    value_ += (goal - value_) * t;
    // never further out than is clear now
    value_ = std::min(value_, clear);
    return value_;
}
