// The ground of every level as the game meshes it, against what runs on it: nowhere on the open line
// does it rise through the ballast, under a bridge it stays below the deck, over a tunnel it stays above
// the bore's roof, and inside each portal, where it turns from cutting to hill, it shows nowhere in the
// bore (the triangles that would are left out, only where a portal's cover hides the gap).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "tests/support/level_world.h"
#include "tests/support/test_support.h"

namespace content_test {
namespace {

using namespace engine;

constexpr int kLevels = 20;
constexpr float kStep = 1.0f;         // spacing of the samples along a box
constexpr float kPortalStretch = 18;  // inside a portal: the cutting's run and one mesh cell more

// A box of the scene as its centre, axes and half sizes, from its world transform.
struct Box {
    Vec3 centre, right, up, forward, half;
    std::string name;

    static Box Of(const GameObject& g) {
        const Transform& t = g.transform();
        Vec3 s = t.lossyScale();
        // the built-in plane is 10 units a side and has no thickness
        const auto* mf = g.GetComponent<MeshFilter>();
        if (mf && mf->mesh == "plane") s = Vec3(s.x * 10.0f, 0.0f, s.z * 10.0f);
        return {t.position(), t.right(), t.up(), t.forward(), s * 0.5f, g.name()};
    }
    float Top() const { return centre.y + half.y * std::fabs(up.y) + half.z * std::fabs(forward.y); }
    float Bottom() const { return centre.y - half.y * std::fabs(up.y) - half.z * std::fabs(forward.y); }
    // Is (x, z) under the box's footprint?
    bool Covers(float x, float z) const {
        Vec2 d(x - centre.x, z - centre.z);
        Vec2 r = glm::normalize(Vec2(right.x, right.z)), f = glm::normalize(Vec2(forward.x, forward.z));
        return std::fabs(glm::dot(d, r)) <= half.x &&
               std::fabs(glm::dot(d, f)) <= half.z * glm::length(Vec2(forward.x, forward.z));
    }
    // Points along the middle of its top and at `across` either side.
    std::vector<Vec3> Samples(float across) const {
        std::vector<Vec3> out;
        int n = std::max(1, int(std::ceil(2.0f * half.z / kStep)));
        for (int i = 0; i <= n; ++i) {
            Vec3 along = centre + forward * (half.z * (2.0f * float(i) / float(n) - 1.0f));
            for (float a : {-across, 0.0f, across}) out.push_back(along + right * a);
        }
        return out;
    }
};

// The ground as drawn: the chunks' meshes, two triangles a cell as TerrainChunk builds them, less those
// a BoreGroundCut left out (no ground there).
class Ground {
public:
    void Add(const TerrainChunk& c, const Mesh& m) {
        Chunk k{&c,
                &m,
                std::clamp(int(std::ceil(c.size.x / c.cellSize)), 1, 512),
                std::clamp(int(std::ceil(c.size.y / c.cellSize)), 1, 512),
                {}};
        k.drawn.assign(size_t(k.nx) * size_t(k.nz) * 2, false);
        const int row = k.nx + 1;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            int i = row, j = k.nz + 1;
            bool upper = false;
            for (size_t n = 0; n < 3; ++n) {
                i = std::min(i, int(m.indices[t + n]) % row);
                j = std::min(j, int(m.indices[t + n]) / row);
            }
            for (size_t n = 0; n < 3; ++n) upper = upper || int(m.indices[t + n]) == (j + 1) * row + i + 1;
            if (i < k.nx && j < k.nz) k.drawn[(size_t(j) * size_t(k.nx) + size_t(i)) * 2 + (upper ? 1 : 0)] = true;
        }
        chunks_.push_back(std::move(k));
    }
    bool empty() const { return chunks_.empty(); }
    // The height of the ground drawn over (x, z); none where no chunk reaches or a triangle was left out.
    std::optional<float> At(float x, float z) const {
        for (const Chunk& c : chunks_) {
            float sx = c.chunk->size.x / float(c.nx), sz = c.chunk->size.y / float(c.nz);
            float u = (x - c.chunk->origin.x) / sx, v = (z - c.chunk->origin.y) / sz;
            if (u < 0 || v < 0 || u > float(c.nx) || v > float(c.nz)) continue;
            int i = std::min(int(u), c.nx - 1), j = std::min(int(v), c.nz - 1);
            u -= float(i);
            v -= float(j);
            const bool upper = u + v > 1.0f;
            if (!c.drawn[(size_t(j) * size_t(c.nx) + size_t(i)) * 2 + (upper ? 1 : 0)]) return std::nullopt;
            auto h = [&](int di, int dj) { return c.mesh->vertices[size_t((j + dj) * (c.nx + 1) + i + di)].y; };
            if (!upper) return h(0, 0) + (h(1, 0) - h(0, 0)) * u + (h(0, 1) - h(0, 0)) * v;
            return h(1, 1) + (h(0, 1) - h(1, 1)) * (1.0f - u) + (h(1, 0) - h(1, 1)) * (1.0f - v);
        }
        return std::nullopt;
    }
    // The middle of every triangle left out of the ground.
    std::vector<Vec2> Gaps() const {
        std::vector<Vec2> out;
        for (const Chunk& c : chunks_) {
            float sx = c.chunk->size.x / float(c.nx), sz = c.chunk->size.y / float(c.nz);
            for (size_t k = 0; k < c.drawn.size(); ++k) {
                if (c.drawn[k]) continue;
                const size_t cell = k / 2;
                const float third = k % 2 ? 2.0f / 3.0f : 1.0f / 3.0f;
                out.emplace_back(c.chunk->origin.x + (float(cell % size_t(c.nx)) + third) * sx,
                                 c.chunk->origin.y + (float(cell / size_t(c.nx)) + third) * sz);
            }
        }
        return out;
    }

private:
    struct Chunk {
        const TerrainChunk* chunk;
        const Mesh* mesh;
        int nx, nz;
        std::vector<bool> drawn;  // per cell, its lower and upper triangle
    };
    std::vector<Chunk> chunks_;
};

class LevelGroundTest : public ::testing::TestWithParam<int>, protected test::LevelWorld {
protected:
    // The boxes drawn under that name (a group object of the same name has no mesh of its own).
    std::vector<Box> Named(const std::string& name, bool drawn = true) {
        std::vector<Box> out;
        ctx.engine().ForEachObject(
            [&](GameObject& g) {
                if (g.name() == name && (!drawn || g.GetComponent<MeshFilter>())) out.push_back(Box::Of(g));
            },
            true);
        return out;
    }
};

bool AnyCovers(const std::vector<Box>& boxes, const Vec3& p) {
    for (const Box& b : boxes)
        if (b.Covers(p.x, p.z)) return true;
    return false;
}

TEST_P(LevelGroundTest, GroundStaysClearOfTheLineTheDecksAndTheBores) {
    const std::string name = "Level" + std::to_string(GetParam());
    Prefs::Get().SetInt("SelectedLevel", GetParam());
    ASSERT_TRUE(scenes.LoadSceneNow(name)) << scenes.lastError();
    Ground ground;
    ctx.engine().ForEachObject(
        [&](GameObject& g) {
            auto* c = g.GetComponent<TerrainChunk>();
            auto* mf = g.GetComponent<MeshFilter>();
            if (c && mf && mf->sharedMesh()) ground.Add(*c, *mf->sharedMesh());
        },
        true);
    ASSERT_FALSE(ground.empty()) << name << " has no ground";

    const std::vector<Box> ballast = Named("Ballast"), decks = Named("BridgeDeck"), abutments = Named("Abutment"),
                           roofs = Named("BoreRoof"), portals = Named("Portal", false), covers = Named("PortalCover");
    auto nearPortal = [&](const Vec3& p) {
        for (const Box& b : portals)
            if (glm::length(Vec2(p.x - b.centre.x, p.z - b.centre.z)) < kPortalStretch) return true;
        return false;
    };
    int checked = 0;
    for (const Box& b : ballast) {
        for (const Vec3& p : b.Samples(1.0f)) {
            if (AnyCovers(decks, p) || AnyCovers(roofs, p)) continue;  // carried or in a bore: below
            std::optional<float> y = ground.At(p.x, p.z);
            ASSERT_TRUE(y) << name << ": no ground under the line at " << p.x << ", " << p.z;
            ASSERT_LE(*y, b.Top()) << name << ": the ground rises through the ballast at " << p.x << ", " << p.z;
            ++checked;
        }
    }
    for (const Box& d : decks) {
        for (const Vec3& p : d.Samples(1.4f)) {
            if (AnyCovers(abutments, p)) continue;
            std::optional<float> y = ground.At(p.x, p.z);
            ASSERT_TRUE(y);
            ASSERT_LE(*y, d.Bottom()) << name << ": the ground reaches a bridge deck at " << p.x << ", " << p.z;
            ++checked;
        }
    }
    for (const Box& r : roofs) {
        for (const Vec3& p : r.Samples(1.4f)) {
            std::optional<float> y = ground.At(p.x, p.z);
            if (!y) {
                // left out: checked against the covers with the other gaps below
            } else if (!nearPortal(p)) {
                ASSERT_GE(*y, r.Top()) << name << ": the ground sinks into a tunnel at " << p.x << ", " << p.z;
            } else if (*y < r.Top()) {
                // where the ground turns from cutting to hill it keeps below the ballast, or is left out
                // (the ballast under the middle of the bore: the samples at the sides lie on its edges)
                const Vec3 mid = p - r.right * glm::dot(p - r.centre, r.right);
                float floor = -INFINITY;
                for (const Box& b : ballast)
                    if (b.Covers(mid.x, mid.z)) floor = std::max(floor, b.Top());
                ASSERT_GT(floor, -INFINITY) << name << ": no ballast in the bore at " << p.x << ", " << p.z;
                ASSERT_LE(*y, floor) << name << ": the ground shows inside a tunnel's portal at " << p.x << ", " << p.z
                                     << " (" << *y - floor << " over the ballast)";
            }
            ++checked;
        }
    }
    for (const Vec2& g : ground.Gaps()) {
        ASSERT_TRUE(AnyCovers(covers, Vec3(g.x, 0.0f, g.y)))
            << name << ": a gap in the ground at " << g.x << ", " << g.y << " that no portal's cover hides";
    }
    EXPECT_GT(checked, 1000) << name;
    if (!decks.empty()) {
        EXPECT_EQ(abutments.size(), 2 * Named("Bridge", false).size()) << name;
    }
    if (!roofs.empty()) {
        EXPECT_EQ(portals.size(), 2 * Named("Tunnel", false).size()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelGroundTest, ::testing::Range(1, kLevels + 1),
                         [](const auto& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace content_test
