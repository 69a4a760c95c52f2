// Procedural rail and tie models.
#include "game/track/rail_models.h"

#include <array>
#include <vector>

namespace Korvane::Track {

using engine::Mesh;
using engine::Vec2;
using engine::Vec3;

namespace {

// Adds a triangle facing along `n` (winding as the engine's primitives use it).
void AddTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n, Vec2 ua, Vec2 ub, Vec2 uc) {
    // A negative dot product means the corners wind the wrong way round for n. Swapping two of
    // them, with their texture coordinates, lets callers list corners in either order.
    if (glm::dot(glm::cross(b - a, c - a), n) < 0.0f) {
        std::swap(b, c);
        std::swap(ub, uc);
    }
    // Taken before the insert, so it is the index of the first new vertex: with 6 present, the
    // triangle uses 6, 7 and 8. Corners are not shared, which keeps the shading flat.
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.uv.insert(m.uv.end(), {ua, ub, uc});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

struct Rect {
    float x0, x1, y0, y1;
};

// Adds one rail centred on x = cx, standing on y = 0 and one unit long. Twelve side quads and six
// cap rectangles make 36 triangles.
void AddRail(Mesh& m, float cx, const RailProfile& p) {
    const float fw = p.footWidth * 0.5f, ww = p.webWidth * 0.5f, hw = p.headWidth * 0.5f;
    // The web spans fy to hy, so the height must exceed both depths together: height 0.2 with
    // depths 0.02 and 0.05 gives a web from 0.02 to 0.15.
    const float fy = p.footDepth, hy = p.height - p.headDepth, top = p.height;
    // Counter-clockwise outline seen from +Z.
    const std::array<Vec2, 12> outline = {Vec2(-fw, 0),  Vec2(fw, 0),   Vec2(fw, fy),  Vec2(ww, fy),
                                          Vec2(ww, hy),  Vec2(hw, hy),  Vec2(hw, top), Vec2(-hw, top),
                                          Vec2(-hw, hy), Vec2(-ww, hy), Vec2(-ww, fy), Vec2(-fw, fy)};
    float perimeter = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i)
        perimeter += glm::length(outline[(i + 1) % outline.size()] - outline[i]);

    // Body: one flat-shaded quad per outline edge, from z = -0.5 to z = 0.5.
    float u = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        Vec2 d = b - a;
        // For a counter-clockwise outline this points outward: the bottom edge runs along +x and
        // gives (0, -1, 0). Web and head of equal width would leave an edge of no length, which
        // cannot be normalized.
        Vec3 n = glm::normalize(Vec3(d.y, -d.x, 0.0f));
        // Each edge takes its share of u: 0.1 of a 0.8 perimeter adds 0.125.
        float u1 = u + glm::length(d) / perimeter;
        Vec3 a0(cx + a.x, a.y, -0.5f), b0(cx + b.x, b.y, -0.5f), a1(cx + a.x, a.y, 0.5f), b1(cx + b.x, b.y, 0.5f);
        AddTriangle(m, a0, b0, b1, n, Vec2(u, 0), Vec2(u1, 0), Vec2(u1, 1));
        AddTriangle(m, a0, b1, a1, n, Vec2(u, 0), Vec2(u1, 1), Vec2(u, 1));
        u = u1;
    }

    // Caps: the profile as foot, web and head rectangles on both faces.
    const std::array<Rect, 3> parts = {Rect{-fw, fw, 0, fy}, Rect{-ww, ww, fy, hy}, Rect{-hw, hw, hy, top}};
    for (float z : {-0.5f, 0.5f}) {
        Vec3 n(0, 0, z > 0 ? 1.0f : -1.0f);
        for (const Rect& r : parts) {
            Vec3 p00(cx + r.x0, r.y0, z), p10(cx + r.x1, r.y0, z), p11(cx + r.x1, r.y1, z), p01(cx + r.x0, r.y1, z);
            // Maps the foot's width and the full height to 0..1, so the rail's centre line has u =
            // 0.5.
            auto uvOf = [&](const Vec3& v) { return Vec2((v.x - cx + fw) / (2 * fw), v.y / top); };
            AddTriangle(m, p00, p10, p11, n, uvOf(p00), uvOf(p10), uvOf(p11));
            AddTriangle(m, p00, p11, p01, n, uvOf(p00), uvOf(p11), uvOf(p01));
        }
    }
}

}  // namespace

// The gauge is measured between centre lines: 1.5 puts the rails at -0.75 and 0.75.
std::shared_ptr<Mesh> MakeRailModel(const RailProfile& profile) {
    auto m = std::make_shared<Mesh>();
    m->name = kRailModelName;
    AddRail(*m, -profile.gauge * 0.5f, profile);
    AddRail(*m, profile.gauge * 0.5f, profile);
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> MakeTieModel(float length, float width, float height) {
    auto m = Mesh::CreateBox(Vec3(length, height, width));
    // For a box centred on the origin this brings the top to y = 0, where the rail feet begin.
    for (Vec3& v : m->vertices) v.y -= height * 0.5f;
    m->name = kTieModelName;
    m->MarkChanged();
    return m;
}

}  // namespace Korvane::Track
