// A tunnel's bore: where a point lies against it, and the ground triangles that would show inside it.
#include "game/track/tunnel_bore.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mesh.h"

using namespace engine;

namespace Korvane::Track {

namespace {

// A point of a triangle in a stretch's frame: along it, to its right, above its rail.
struct Local {
    float t, s, u;
};

// Sutherland-Hodgman against one side, `keep(p)` >= 0 inside; the three values are linear on the
// triangle, so the cut points interpolate them exactly.
template <typename F>
std::vector<Local> ClipBy(const std::vector<Local>& in, F side) {
    // `in` is a convex polygon with its corners in order, and so is the result. An empty input
    // skips the loop, so clips can be chained without a test between them.
    std::vector<Local> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Local& a = in[i];
        const Local& b = in[(i + 1) % in.size()];
        const float da = side(a), db = side(b);
        if (da >= 0.0f) out.push_back(a);
        // The ends lie on different sides, so da - db cannot be zero. With da = 3 and db = -1, k
        // is 0.75 and the new corner sits three quarters of the way to b.
        if ((da >= 0.0f) != (db >= 0.0f)) {
            const float k = da / (da - db);
            out.push_back({a.t + (b.t - a.t) * k, a.s + (b.s - a.s) * k, a.u + (b.u - a.u) * k});
        }
    }
    return out;
}

}  // namespace

// Splits the line into straight stretches, rebuilt when `points` differs from the copy kept at the
// last build. The returned reference is to that cache, so its contents change with the next call
// after an edit. Fewer than two points give no stretches.
const std::vector<TunnelBore::Frame>& TunnelBore::Frames() const {
    if (framed_ == points) return frames_;
    framed_ = points;
    frames_.clear();
    float start = 0.0f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3 a = points[i], b = points[i + 1];
        Vec3 d(b.x - a.x, 0.0f, b.z - a.z);
        const float len = glm::length(d);
        // Written as a negation so that a NaN length is skipped too. Repeated points and purely
        // vertical steps add no stretch, so an index into the frames need not match one into
        // `points`.
        if (!(len > 1e-4f)) continue;
        d /= len;
        // Lengths are horizontal and `rise` is height gained per unit of them: from (0,0,0) to
        // (0,1,10) gives length 10, rise 0.1 and right = +x.
        frames_.push_back({a, d, Vec3(d.z, 0.0f, -d.x), len, (b.y - a.y) / len, start});
        start += len;
    }
    return frames_;
}

float TunnelBore::length() const {
    const auto& f = Frames();
    return f.empty() ? 0.0f : f.back().start + f.back().length;
}

// Chooses the stretch nearest in plan; height plays no part. Without stretches it returns zeros,
// which look like a point on the rail, so the callers here test Frames() first.
TunnelBore::Place TunnelBore::Locate(const Vec3& p) const {
    const auto& frames = Frames();
    Place best;
    float nearest = INFINITY;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const Vec3 d = p - f.origin;
        const float t = d.x * f.dir.x + d.z * f.dir.z;
        // the first and last stretches reach on past the mouths
        const float lo = i == 0 ? -INFINITY : 0.0f, hi = i + 1 == frames.size() ? INFINITY : f.length;
        const float tc = std::clamp(t, lo, hi);
        const float s = d.x * f.right.x + d.z * f.right.z;
        const float off = std::hypot(t - tc, s);
        if (off >= nearest) continue;
        nearest = off;
        // The unclamped t is used, so `along` runs on past the mouths: t = 13 on a last stretch
        // that starts at 20 gives 33, even if it is 10 long. The rail height below clamps t and so
        // stays level out there.
        best.along = f.start + t;
        best.across = s;
        best.up = p.y - (f.origin.y + f.rise * std::clamp(t, 0.0f, f.length));
    }
    return best;
}

// The margin narrows the cross-section but lengthens the ends. With the default sizes and a margin
// of 0.3, `across` may reach 1.2 either way, `up` runs from 0.3 to 1.7, and `along` starts at
// -1.5.
bool TunnelBore::InBore(const Vec3& p, float margin) const {
    if (Frames().empty()) return false;
    const Place at = Locate(p);
    // the mouths open on through the portal walls and the margin in front of them
    return at.along >= -portalDepth - margin && at.along <= length() + portalDepth + margin &&
           std::fabs(at.across) <= halfWidth - margin && at.up >= margin && at.up <= height - margin;
}

bool TunnelBore::InHill(const Vec3& p, float margin) const {
    if (Frames().empty()) return false;
    const Place at = Locate(p);
    // There is no lower limit on `up`, so ground beneath the rail counts as hill.
    const bool inBox = at.along >= -portalDepth - margin && at.along <= length() + portalDepth + margin &&
                       std::fabs(at.across) < hillWidth + margin && at.up < hillHeight + margin;
    return inBox && !InBore(p, margin);
}

namespace {

// The share of the way [lo, hi] over which v0 + (v1 - v0) * k lies within [a, b]; empty when lo > hi.
void ClipSlab(float v0, float v1, float a, float b, float& lo, float& hi) {
    const float d = v1 - v0;
    // The value hardly changes along the segment, so it is inside or outside throughout. Outside
    // sets an empty range, which later slabs cannot reopen because they just raise lo and lower
    // hi.
    if (std::fabs(d) < 1e-9f) {
        if (v0 < a || v0 > b) lo = 1.0f, hi = 0.0f;
        return;
    }
    // From 4 down to 0 within [1, 3] gives 0.75 and 0.25, hence the swap. An infinite bound gives
    // an infinite share and so sets no limit on that side.
    float k0 = (a - v0) / d, k1 = (b - v0) / d;
    if (k0 > k1) std::swap(k0, k1);
    lo = std::max(lo, k0);
    hi = std::min(hi, k1);
}

}  // namespace

// For each straight piece of the line, finds the share of the segment inside the hill's box, then
// takes away the share inside the bore. The earliest remaining point over the pieces wins; 2
// stands for no hit.
float TunnelBore::FirstHill(const Vec3& a, const Vec3& b, float margin) const {
    const auto& frames = Frames();
    if (frames.empty()) return 2.0f;
    const float total = length();
    float first = 2.0f;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        // the rail is straight over the stretch and level on past the mouths
        struct Piece {
            float t0, t1, rise;
        };
        std::vector<Piece> pieces{{0.0f, f.length, f.rise}};
        if (i == 0) pieces.push_back({-portalDepth - margin - 1.0f, 0.0f, 0.0f});
        if (i + 1 == frames.size()) pieces.push_back({f.length, f.length + portalDepth + margin + 1.0f, 0.0f});
        auto local = [&](const Vec3& p, float rise, float t0) {
            const Vec3 d = p - f.origin;
            const float t = d.x * f.dir.x + d.z * f.dir.z;
            // A zero rise marks a level piece, whose rail height is taken at its start t0: clamped
            // to 0 before the first mouth, and equal to the full length after the last.
            const float rail = f.origin.y + (rise == 0.0f ? f.rise * std::clamp(t0, 0.0f, f.length) : rise * t);
            return Vec3(t, d.x * f.right.x + d.z * f.right.z, p.y - rail);
        };
        for (const Piece& pc : pieces) {
            const Vec3 la = local(a, pc.rise, pc.t0), lb = local(b, pc.rise, pc.t0);
            // the stretch of the piece that belongs to the bore's along range
            const float t0 = std::max(pc.t0, -portalDepth - margin - f.start);
            const float t1 = std::min(pc.t1, total + portalDepth + margin - f.start);
            float outLo = 0.0f, outHi = 1.0f;
            ClipSlab(la.x, lb.x, t0, t1, outLo, outHi);
            ClipSlab(la.y, lb.y, -hillWidth - margin, hillWidth + margin, outLo, outHi);
            ClipSlab(la.z, lb.z, -INFINITY, hillHeight + margin, outLo, outHi);
            if (outLo > outHi) continue;
            float inLo = outLo, inHi = outHi;
            ClipSlab(la.y, lb.y, -(halfWidth - margin), halfWidth - margin, inLo, inHi);
            ClipSlab(la.z, lb.z, margin, height - margin, inLo, inHi);
            float hit;
            // If the bore's share is empty or begins later, the segment meets hill at outLo. If
            // both begin at 0.2 but the bore's ends at 0.6 and the hill's at 0.9, the hit is 0.6.
            // A bore share that covers the whole hill share leaves no hit.
            if (inLo > inHi || inLo > outLo) hit = outLo;
            else if (inHi < outHi) hit = inHi;
            else continue;
            first = std::min(first, hit);
        }
    }
    return first;
}

Vec3 TunnelBore::IntoBore(const Vec3& p, float margin) const {
    const auto& frames = Frames();
    if (frames.empty()) return p;
    const Place at = Locate(p);
    const float total = length();
    // The clamped value serves to pick the stretch; at a joint the earlier one is taken.
    const float along = std::clamp(at.along, 0.0f, total);
    const Frame* f = &frames.back();
    for (const Frame& fr : frames)
        if (along <= fr.start + fr.length) {
            f = &fr;
            break;
        }
    const float t = at.along - f->start;  // the place along stays, even past a mouth
    // A margin wider than the bore gives w = 0, which puts the point on the centre line instead of
    // handing clamp reversed limits.
    const float w = std::max(0.0f, halfWidth - margin);
    const float across = std::clamp(at.across, -w, w);
    // Holds the lower limit to half the height, so the limits cannot cross: height 2 and margin
    // 1.5 put the point at 1.
    const float floorUp = std::min(margin, height * 0.5f);
    const float up = std::clamp(at.up, floorUp, std::max(floorUp, height - margin));
    const float rail = f->origin.y + f->rise * std::clamp(t, 0.0f, f->length);
    const Vec3 flat = f->origin + f->dir * t + f->right * across;
    return Vec3(flat.x, rail + up, flat.z);
}

// Clips the triangle to each stretch's plan rectangle and looks at the heights of what is left.
// This also finds a triangle that spans the bore with no corner inside it.
bool TunnelBore::Crosses(const Vec3& a, const Vec3& b, const Vec3& c, float floor) const {
    for (const Frame& f : Frames()) {
        auto local = [&](const Vec3& p) {
            const Vec3 d = p - f.origin;
            const float t = d.x * f.dir.x + d.z * f.dir.z;
            // the rail's height is linear in t, so `u` stays linear over the triangle
            return Local{t, d.x * f.right.x + d.z * f.right.z, p.y - (f.origin.y + f.rise * t)};
        };
        std::vector<Local> poly{local(a), local(b), local(c)};
        poly = ClipBy(poly, [](const Local& q) { return q.t; });
        poly = ClipBy(poly, [&](const Local& q) { return f.length - q.t; });
        poly = ClipBy(poly, [&](const Local& q) { return q.s + halfWidth; });
        poly = ClipBy(poly, [&](const Local& q) { return halfWidth - q.s; });
        if (poly.empty()) continue;
        float lo = INFINITY, hi = -INFINITY;
        for (const Local& q : poly) {
            lo = std::min(lo, q.u);
            hi = std::max(hi, q.u);
        }
        // Height is linear over the clipped polygon, so its extremes are at the corners. With
        // floor -0.15 and height 2, a piece from -0.4 to -0.15 stays, while one from -0.4 to 0.3
        // crosses.
        if (hi > floor && lo < height) return true;
    }
    return false;
}

// ---------------------------------------------------------------- ground cut

int BoreGroundCut::Cut(Mesh& mesh, const std::vector<const TunnelBore*>& bores, float floor) {
    // Vertices are compared with the bores' points as they are, with no transform, so both must be
    // in the same space.
    if (!mesh.isReadable() || bores.empty()) return 0;
    // the bores' footprints, for a quick test of each triangle's
    std::vector<Vec2> lo, hi;
    for (const TunnelBore* b : bores) {
        // The inverted start means that a bore without points keeps an inverted box, which the
        // overlap test below rejects for every triangle.
        Vec2 l(INFINITY), h(-INFINITY);
        for (const Vec3& p : b->points) {
            l = glm::min(l, Vec2(p.x, p.z));
            h = glm::max(h, Vec2(p.x, p.z));
        }
        // Walls stand halfWidth to the side of the line, so widening by that much on both axes
        // covers them at any heading.
        lo.push_back(l - Vec2(b->halfWidth));
        hi.push_back(h + Vec2(b->halfWidth));
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(mesh.indices.size());
    int dropped = 0;
    const auto& v = mesh.vertices;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
        if (ia >= v.size() || ib >= v.size() || ic >= v.size()) continue;
        const Vec3 &a = v[ia], &b = v[ib], &c = v[ic];
        const Vec2 tl(std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}));
        const Vec2 th(std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z}));
        bool cross = false;
        for (size_t k = 0; k < bores.size() && !cross; ++k) {
            if (th.x < lo[k].x || th.y < lo[k].y || tl.x > hi[k].x || tl.y > hi[k].y) continue;
            cross = bores[k]->Crosses(a, b, c, floor);
        }
        if (cross) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {ia, ib, ic});
    }
    // Swapped in after the loop, which still reads the old indices. The vertices stay in place, so
    // the kept indices remain valid.
    if (dropped > 0) mesh.indices = std::move(kept);
    return dropped;
}

// Cuts the filter's shared mesh in place, so whatever else uses that mesh sees the gaps too.
void BoreGroundCut::Awake() {
    MeshFilter* mf = GetComponent<MeshFilter>();
    Mesh* mesh = mf ? mf->sharedMesh() : nullptr;
    if (!mesh) {
        Log::Warning("BoreGroundCut " + gameObject().name() +
                     ": no ground mesh to cut (it must follow the TerrainChunk)");
        return;
    }
    std::vector<const TunnelBore*> list;
    // Handles that no longer resolve are left out; if none is left, Cut returns 0 and the mesh is
    // untouched.
    for (const auto& h : bores)
        if (const TunnelBore* b = h.Get()) list.push_back(b);
    if (Cut(*mesh, list, floor) > 0) mesh->MarkChanged();
}

}  // namespace Korvane::Track
