// Keeps the driving views out of the ground: the level's relief (its TerrainLine) and the hill round
// every tunnel's bore (TunnelBore), where a camera would see only the backs of faces and the fog. The
// orbit camera pulls in along its boom toward the train when something solid lies between; the views
// that ride with the train move into the bore or over the ground.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "game/track/tunnel_bore.h"

class CameraClearance {
public:
    // How near a camera comes to the ground or a bore's faces: over its near plane's corners.
    static constexpr float kMargin = 0.35f;
    // The furthest InSight moves a view toward a bore's line.
    static constexpr float kMaxSightShift = 3.0f;
    // Steps along a boom at which the ground is looked up (the relief and a cutting's sides are broad).
    static constexpr float kGroundStep = 1.0f;

    // Looks up the loaded scenes' ground and bores (once: a level's do not change).
    void Find();
    // For tests: the ground and bores to keep clear of.
    void Use(const engine::TerrainLine* ground, std::vector<const Korvane::Track::TunnelBore*> bores);
    bool empty() const { return !ground_ && bores_.empty(); }

    // Is `p` in the ground or a tunnel's hill, or within `margin` of them?
    bool Solid(const engine::Vec3& p, float margin = kMargin) const;
    // How far along the way from `from` to `to` (0..1) a camera stays clear; 1 when `from` itself is in
    // the ground (nothing to pull in toward).
    float Reach(const engine::Vec3& from, const engine::Vec3& to) const;
    // The nearest clear place to `p` keeping its place along the line: into the bore from a tunnel's
    // hill, raised over the ground elsewhere.
    engine::Vec3 Settle(const engine::Vec3& p) const;
    // `eye` moved as little as needed toward the line of the bore that `look` is in so that it sees
    // `look` through the portal's mouth; unchanged when nothing is in the way, or when that would take
    // it further than kMaxSightShift.
    engine::Vec3 InSight(const engine::Vec3& eye, const engine::Vec3& look) const;

private:
    std::vector<const Korvane::Track::TunnelBore*> Bores() const;
    const engine::TerrainLine* Ground() const;

    bool found_ = false;
    bool fixed_ = false;  // set by Use
    const engine::TerrainLine* fixedGround_ = nullptr;
    std::vector<const Korvane::Track::TunnelBore*> fixedBores_;
    engine::Handle<engine::TerrainLine> ground_;
    std::vector<engine::Handle<Korvane::Track::TunnelBore>> bores_;
};

// The share of a camera's boom in use: pulled in as far as the way ahead needs and never past what is
// clear now, let out again slowly, so that a camera passing a portal or a cutting's edge neither
// jumps nor trembles.
class BoomReach {
public:
    static constexpr float kInRate = 6.0f;   // per second, toward a shorter boom
    static constexpr float kOutRate = 1.5f;  // per second, toward a longer one

    // `clear`: the share clear now; `ahead`: the share that will be clear a moment ahead.
    float Step(float clear, float ahead, float dt);
    float value() const { return value_; }
    void Reset() { value_ = 1.0f; }

private:
    float value_ = 1.0f;
};
