// The ground of every level as the game meshes it, against what runs on it: nowhere on the open line
// does it rise through the ballast, under a bridge it stays below the deck, and over a tunnel (past the
// stretch inside each portal where it turns from cutting to hill) it stays above the bore's roof.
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

// The ground as drawn: the chunks' meshes, two triangles a cell, as TerrainChunk builds them.
class Ground {
public:
    void Add(const TerrainChunk& c, const Mesh& m) { chunks_.push_back({&c, &m}); }
    bool empty() const { return chunks_.empty(); }
    std::optional<float> At(float x, float z) const {
        for (const auto& chunk : chunks_) {
            const TerrainChunk* c = chunk.first;
            const Mesh* m = chunk.second;
            int nx = std::clamp(int(std::ceil(c->size.x / c->cellSize)), 1, 512);
            int nz = std::clamp(int(std::ceil(c->size.y / c->cellSize)), 1, 512);
            float sx = c->size.x / float(nx), sz = c->size.y / float(nz);
            float u = (x - c->origin.x) / sx, v = (z - c->origin.y) / sz;
            if (u < 0 || v < 0 || u > float(nx) || v > float(nz)) continue;
            int i = std::min(int(u), nx - 1), j = std::min(int(v), nz - 1);
            u -= float(i);
            v -= float(j);
            auto h = [&](int di, int dj) { return m->vertices[size_t((j + dj) * (nx + 1) + i + di)].y; };
            if (u + v <= 1.0f) return h(0, 0) + (h(1, 0) - h(0, 0)) * u + (h(0, 1) - h(0, 0)) * v;
            return h(1, 1) + (h(0, 1) - h(1, 1)) * (1.0f - u) + (h(1, 0) - h(1, 1)) * (1.0f - v);
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<const TerrainChunk*, const Mesh*>> chunks_;
};

class LevelGroundTest : public ::testing::TestWithParam<int> {
protected:
    LevelGroundTest() { test::StartLevelSystems(ctx, audio, physics); }
    ~LevelGroundTest() override { test::StopLevelSystems(audio, physics); }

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

    test::TestContext ctx;
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<PhysicsSystem> physics;
    SceneManager scenes{ctx.engine()};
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
                           roofs = Named("BoreRoof"), portals = Named("Portal", false);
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
            if (nearPortal(p)) continue;
            std::optional<float> y = ground.At(p.x, p.z);
            ASSERT_TRUE(y);
            ASSERT_GE(*y, r.Top()) << name << ": the ground sinks into a tunnel at " << p.x << ", " << p.z;
            ++checked;
        }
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
