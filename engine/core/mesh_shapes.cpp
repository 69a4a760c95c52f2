// Lofted shapes for vehicle bodies: a cross-section swept along Z through scaled sections, with flat
// faces and caps. Both shapes are convex, so every face is turned to look away from the centre.
#include <cmath>

#include "engine/core/mesh.h"

namespace engine {

namespace {

struct Section {
    float z;
    float scaleX;
    float scaleY;
    float offsetY;
};

// A unit box's cross-section (x and y in -0.5..0.5): small chamfers at the foot, a rounded shoulder on top.
std::vector<Vec2> BodyProfile() {
    const float foot = 0.06f;
    const float r = 0.2f;
    std::vector<Vec2> p;
    p.emplace_back(0.5f - foot, -0.5f);
    p.emplace_back(0.5f, -0.5f + foot);
    const int steps = 3;
    for (int i = 0; i <= steps; ++i) {  // right shoulder, from the side up onto the roof
        float a = 0.5f * math::kPi * static_cast<float>(i) / steps;
        p.emplace_back(0.5f - r + r * std::cos(a), 0.5f - r + r * std::sin(a));
    }
    for (int i = 0; i <= steps; ++i) {  // left shoulder
        float a = 0.5f * math::kPi + 0.5f * math::kPi * static_cast<float>(i) / steps;
        p.emplace_back(-0.5f + r + r * std::cos(a), 0.5f - r + r * std::sin(a));
    }
    p.emplace_back(-0.5f, -0.5f + foot);
    p.emplace_back(-0.5f + foot, -0.5f);
    return p;
}

Vec3 At(const Vec2& p, const Section& s) { return Vec3(p.x * s.scaleX, p.y * s.scaleY + s.offsetY, s.z); }

void AddFacing(Mesh& m, Vec3 a, Vec3 b, Vec3 c, const Vec3& centre) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (!(len > 1e-9f)) return;  // a sliver where a section shrinks to an edge
    n /= len;
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

std::shared_ptr<Mesh> Loft(const char* name, const std::vector<Vec2>& profile, const std::vector<Section>& sections) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    Vec3 centre(0.0f);
    for (const Section& s : sections) centre += Vec3(0.0f, s.offsetY, s.z);
    centre /= static_cast<float>(sections.size());
    const size_t n = profile.size();
    for (size_t k = 0; k + 1 < sections.size(); ++k)
        for (size_t i = 0; i < n; ++i) {
            const Vec2& p = profile[i];
            const Vec2& q = profile[(i + 1) % n];
            Vec3 a = At(p, sections[k]), b = At(q, sections[k]), c = At(q, sections[k + 1]), d = At(p, sections[k + 1]);
            AddFacing(*m, a, b, c, centre);
            AddFacing(*m, a, c, d, centre);
        }
    for (const Section* s : {&sections.front(), &sections.back()}) {
        Vec3 mid(0.0f, s->offsetY, s->z);
        for (size_t i = 0; i < n; ++i) AddFacing(*m, mid, At(profile[i], *s), At(profile[(i + 1) % n], *s), centre);
    }
    m->MarkChanged();
    return m;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreateBevelBox() {
    // The ends are chamfered too: a slightly smaller section just inside each end face.
    const float e = 0.03f;
    const float inset = 0.94f;
    return Loft("bevelbox", BodyProfile(),
                {{-0.5f, inset, inset, 0.0f}, {-0.5f + e, 1, 1, 0}, {0.5f - e, 1, 1, 0}, {0.5f, inset, inset, 0.0f}});
}

std::shared_ptr<Mesh> Mesh::CreateNose() {
    // Full section at z = -0.5 running into a low, narrower tip at z = +0.5; the foot stays nearly level.
    std::vector<Section> s;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        float sx = 1.0f - 0.4f * t * t;
        float sy = 1.0f - 0.72f * std::pow(t, 1.4f);
        s.push_back({-0.5f + t, sx, sy, -0.5f * (1.0f - sy) * 0.85f});
    }
    return Loft("trainnose", BodyProfile(), s);
}

}  // namespace engine
