// The lofted body shapes: closed solids facing outward, in the unit box, the nose low at its tip.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/mesh.h"

using namespace engine;

namespace {

using Key = std::tuple<long, long, long>;
// Rounds each coordinate to a ten-thousandth of a unit, so vertices duplicated at one place, or a
// rounding error apart, share a key: 0.5 and 0.49999 both give 5000.
Key Quantise(const Vec3& v) { return {std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4)}; }

// Signed volume by the divergence theorem: positive only when the faces look outward.
float SignedVolume(const Mesh& m) {
    double v = 0.0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
        // Each triangle forms a tetrahedron with the origin, whose signed volume is this term. On
        // a closed surface the parts outside the solid cancel. Reversing a triangle's index order
        // flips the sign of its term.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Every edge of a closed surface is used once in each direction.
int OpenEdges(const Mesh& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            Key a = Quantise(m.vertices[m.indices[i + k]]), b = Quantise(m.vertices[m.indices[i + (k + 1) % 3]]);
            // Edges are keyed by position rather than by index, so two faces that don't share
            // vertices still meet along their common edge.
            edges[{a, b}] += 1;
        }
    int open = 0;
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        // A hole leaves an edge without its reverse, and a flipped triangle makes two neighbours
        // run along an edge the same way, giving n = 2.
        if (n != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

TEST(MeshShapes, BodiesAreClosedOutwardSolidsInTheUnitBox) {
    struct Case {
        const char* name;
        float minVolume, maxVolume;
    };
    // The full unit box has volume 1, so the bevels may take off less than a tenth of it.
    const Case cases[] = {{"bevelbox", 0.9f, 1.0f}, {"trainnose", 0.35f, 0.8f}};
    for (const Case& c : cases) {
        auto m = MeshLibrary::Find(c.name);
        ASSERT_TRUE(m) << c.name;
        std::string why;
        EXPECT_TRUE(m->IsValid(&why)) << c.name << ": " << why;
        EXPECT_EQ(OpenEdges(*m), 0) << c.name;
        float vol = SignedVolume(*m);
        EXPECT_GT(vol, c.minVolume) << c.name;
        EXPECT_LT(vol, c.maxVolume) << c.name;
        Bounds b = m->CalculateBounds();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(b.min[i], -0.5f - 1e-5f) << c.name;
            EXPECT_LE(b.max[i], 0.5f + 1e-5f) << c.name;
        }
        EXPECT_NEAR(b.size().z, 1.0f, 1e-5f) << c.name;
        for (size_t i = 0; i < m->normals.size(); ++i) EXPECT_NEAR(glm::length(m->normals[i]), 1.0f, 1e-4f) << c.name;
    }
}

TEST(MeshShapes, TheNoseRunsFromTheFullSectionDownToALowTip) {
    auto nose = MeshLibrary::Find("trainnose");
    auto box = MeshLibrary::Find("bevelbox");
    ASSERT_TRUE(nose && box);
    // The heights start below the box, so the first vertex found at an end replaces them. A tail
    // with no vertices would stay at -1 and fail.
    float tailTop = -1, tipTop = -1, tipWidth = 0;
    for (const Vec3& v : nose->vertices) {
        if (v.z < -0.499f) tailTop = std::max(tailTop, v.y);
        if (v.z > 0.499f) {
            tipTop = std::max(tipTop, v.y);
            // Doubling the distance from the middle plane gives the full width of a section that
            // is symmetric in x.
            tipWidth = std::max(tipWidth, std::fabs(v.x) * 2);
        }
    }
    EXPECT_NEAR(tailTop, 0.5f, 1e-5f);  // it joins a body of the same section
    EXPECT_LT(tipTop, 0.0f);
    EXPECT_LT(tipWidth, 0.7f);
    EXPECT_LT(SignedVolume(*nose), SignedVolume(*box));
}

}  // namespace
