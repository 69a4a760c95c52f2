// The world's look: the built-in textures, the choice of anti-aliasing, and the terrain that
// follows a line (heights, embankments and cuttings, the mesh and the objects lifted onto it).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

// ---------------------------------------------------------------- textures

float ColumnDiff(const std::vector<std::uint8_t>& t, int n, int a, int b, bool rows) {
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) {
        size_t pa = rows ? (size_t(a) * size_t(n) + size_t(k)) : (size_t(k) * size_t(n) + size_t(a));
        size_t pb = rows ? (size_t(b) * size_t(n) + size_t(k)) : (size_t(k) * size_t(n) + size_t(b));
        for (int c = 0; c < 3; ++c) sum += std::fabs(float(t[pa * 4 + size_t(c)]) - float(t[pb * 4 + size_t(c)]));
    }
    return sum / float(n * 3);
}

TEST(ProceduralTextures, EveryNamedTextureTilesAndDiffersFromTheOthers) {
    const int n = 128;
    std::vector<std::vector<std::uint8_t>> made;
    ASSERT_EQ(ProceduralTexture::Names().size(), 5u);
    for (const std::string& name : ProceduralTexture::Names()) {
        std::vector<std::uint8_t> t, again;
        ASSERT_TRUE(ProceduralTexture::Make(name, n, t)) << name;
        ASSERT_EQ(t.size(), size_t(n) * n * 4) << name;
        ASSERT_TRUE(ProceduralTexture::Make(name, n, again));
        EXPECT_EQ(t, again) << name << " is not the same from one start to the next";
        // Not flat: a texture with no detail would be a plain colour.
        float lo = 255.0f, hi = 0.0f;
        for (size_t i = 0; i < t.size(); i += 4) {
            lo = std::min(lo, float(t[i + 1]));
            hi = std::max(hi, float(t[i + 1]));
        }
        EXPECT_GT(hi - lo, 30.0f) << name;
        // Seamless: the step from the last column (row) to the first is no larger than the largest
        // step between neighbours inside the texture.
        for (bool rows : {false, true}) {
            float inside = 0.0f;
            for (int i = 0; i + 1 < n; ++i) inside = std::max(inside, ColumnDiff(t, n, i, i + 1, rows));
            float wrap = ColumnDiff(t, n, n - 1, 0, rows);
            EXPECT_LE(wrap, inside + 1.0f) << name << (rows ? " rows" : " columns") << " show a seam";
        }
        for (size_t k = 0; k < made.size(); ++k) EXPECT_NE(made[k], t) << name << " repeats texture " << k;
        made.push_back(t);
    }
}

TEST(ProceduralTextures, UnknownNamesAndBadSizesAreRefused) {
    std::vector<std::uint8_t> t(7, 1);
    for (auto [name, size] :
         {std::pair{"grass", 0}, {"grass", 100}, {"grass", 4}, {"grass", 2048}, {"marble", 64}, {"", 64}}) {
        EXPECT_FALSE(ProceduralTexture::Make(name, size, t)) << name << " " << size;
        EXPECT_TRUE(t.empty());
    }
}

// ---------------------------------------------------------------- anti-aliasing names

TEST(AntiAliasingChoice, NamesParseBackAndTheDefaultFollowsTheRenderer) {
    for (AntiAliasing a :
         {AntiAliasing::Auto, AntiAliasing::Off, AntiAliasing::Fxaa, AntiAliasing::Msaa2, AntiAliasing::Msaa4}) {
        AntiAliasing back = AntiAliasing::Off;
        ASSERT_TRUE(ParseAntiAliasing(AntiAliasingName(a), back)) << AntiAliasingName(a);
        EXPECT_EQ(back, a);
    }
    AntiAliasing out = AntiAliasing::Msaa2;
    for (const char* bad : {"", "FXAA", "msaa8", "4", "fxaa "}) {
        EXPECT_FALSE(ParseAntiAliasing(bad, out)) << bad;
        EXPECT_EQ(out, AntiAliasing::Msaa2);
    }
    EXPECT_EQ(DefaultAntiAliasing("llvmpipe (LLVM 15.0.7, 256 bits)"), AntiAliasing::Fxaa);
    EXPECT_EQ(DefaultAntiAliasing("SwiftShader Device (Subzero)"), AntiAliasing::Fxaa);
    EXPECT_EQ(DefaultAntiAliasing("softpipe"), AntiAliasing::Fxaa);
    EXPECT_EQ(DefaultAntiAliasing("NVIDIA GeForce RTX 3060/PCIe/SSE2"), AntiAliasing::Msaa4);
    EXPECT_EQ(DefaultAntiAliasing("Mali-G78"), AntiAliasing::Msaa4);
}

TEST(RenderScaleChoice, NumbersFromAQuarterToOneAndAutoParseBack) {
    struct Case {
        const char* text;
        bool ok;
        float scale;
    } cases[] = {{"auto", true, kRenderScaleAuto},
                 {"1", true, 1.0f},
                 {"0.75", true, 0.75f},
                 {"0.5", true, 0.5f},
                 {"0.25", true, 0.25f},
                 {".6", true, 0.6f},
                 {"0.2", false, 0},
                 {"1.01", false, 0},
                 {"0", false, 0},
                 {"-0.5", false, 0},
                 {"", false, 0},
                 {"nan", false, 0},
                 {"inf", false, 0},
                 {"5e-1", false, 0},
                 {"0.5 ", false, 0},
                 {"50%", false, 0},
                 {"AUTO", false, 0},
                 {"0.5.5", false, 0}};
    for (const Case& c : cases) {
        float out = 0.33f;
        EXPECT_EQ(ParseRenderScale(c.text, out), c.ok) << c.text;
        EXPECT_FLOAT_EQ(out, c.ok ? c.scale : 0.33f) << c.text;
        if (c.ok) {
            EXPECT_EQ(RenderScaleName(out), c.text[0] == '.' ? "0.6" : c.text);
        }
    }
    EXPECT_LT(DefaultRenderScale("llvmpipe (LLVM 15.0.7, 256 bits)"), 1.0f);
    EXPECT_GE(DefaultRenderScale("llvmpipe (LLVM 15.0.7, 256 bits)"), kMinRenderScale);
    EXPECT_EQ(DefaultRenderScale("NVIDIA GeForce RTX 3060/PCIe/SSE2"), 1.0f);
}

TEST(ShadowQualityChoice, NamesParseBackAndTheDefaultFollowsTheRenderer) {
    for (ShadowQuality q : {ShadowQuality::Auto, ShadowQuality::Off, ShadowQuality::Low, ShadowQuality::High}) {
        ShadowQuality back = ShadowQuality::Off;
        ASSERT_TRUE(ParseShadowQuality(ShadowQualityName(q), back)) << ShadowQualityName(q);
        EXPECT_EQ(back, q);
    }
    ShadowQuality out = ShadowQuality::Low;
    for (const char* bad : {"", "on", "HIGH", "2", "low "}) {
        EXPECT_FALSE(ParseShadowQuality(bad, out)) << bad;
        EXPECT_EQ(out, ShadowQuality::Low);
    }
    EXPECT_EQ(DefaultShadowQuality("Mali-G78"), ShadowQuality::High);
    EXPECT_NE(DefaultShadowQuality("SwiftShader Device (Subzero)"), ShadowQuality::High);
}

// ---------------------------------------------------------------- terrain

class TerrainTest : public ::testing::Test {
protected:
    TerrainLine& MakeLine(std::vector<Vec3> points, float relief, std::vector<int> starts = {0}) {
        GameObject* g = scene.engine().CreateObject("Terrain");
        auto* l = g->AddComponent<TerrainLine>();
        l->points = std::move(points);
        l->starts = std::move(starts);
        l->relief = relief;
        return *l;
    }
    RenderScene scene;
};

TEST_F(TerrainTest, FlatGroundIsCutAndFilledToTheLine) {
    // A line along +Z, 5 up on the left half and 6 down on the right: an embankment, then a cutting.
    TerrainLine& l = MakeLine({{0, 5, 0}, {0, 5, 100}, {0, -6, 110}, {0, -6, 300}}, 0.0f);
    const float bed = l.bedWidth, slope = l.sideSlope, depth = l.bedDepth;
    struct Case {
        float x, z, want;
        const char* what;
    } cases[] = {
        {0, 50, 5 - depth, "on the embankment's formation"},
        {bed * 0.9f, 50, 5 - depth, "at the edge of the formation"},
        {bed + 2 * slope, 50, 5 - depth - 2, "down its side, 2 below"},
        {-(bed + 2 * slope), 50, 5 - depth - 2, "down the other side"},
        {bed + 20 * slope, 50, 0, "past its foot, on the plain"},
        {0, 200, -6 - depth, "in the cutting"},
        {bed + 3 * slope, 200, -6 - depth + 3, "up the cutting's side, 3 above its floor"},
        {200, 200, 0, "far away"},
    };
    for (const Case& c : cases) EXPECT_NEAR(l.Height(c.x, c.z), c.want, 1e-3f) << c.what;
}

TEST_F(TerrainTest, ReliefNeverRisesOverTheFormationAndPolylinesDoNotJoin) {
    // Two separate lines: the gap between (0,0,100) and (60,0,0) must not act as a line.
    TerrainLine& l = MakeLine({{0, 0, 0}, {0, 0, 100}, {60, 0, 0}, {60, 0, 100}}, 20.0f, {0, 2});
    l.wavelength = 40.0f;
    for (float z = 0; z <= 100; z += 7)
        for (float x : {0.0f, 60.0f}) EXPECT_NEAR(l.Height(x, z), -l.bedDepth, 1e-3f) << x << "," << z;
    // Between the lines at (30, 50) the hills are free, but the join (30, 50) would be on the segment
    // from (0,0,100) to (60,0,0): it must keep its natural height.
    float lineY = 0.0f;
    EXPECT_GT(l.NearestLine(30.0f, 50.0f, 1000.0f, lineY), 25.0f);
    bool varied = false;
    for (float x = 200; x < 400; x += 13) varied |= std::fabs(l.Height(x, x) - l.Height(x + 20, x)) > 0.5f;
    EXPECT_TRUE(varied) << "a relief of 20 with no hills";
}

TEST_F(TerrainTest, ChannelsOnlyCutAndCoversOnlyFill) {
    // Three polylines along +Z over hills: a line at 0, a channel 4 down at x = 100 (a bridge's
    // valley) and a cover 5 up at x = 200 (a tunnel's hill). Hills of 20 rise above and fall below
    // each somewhere along its length.
    TerrainLine& l =
        MakeLine({{0, 0, 0}, {0, 0, 400}, {100, -4, 0}, {100, -4, 400}, {200, 5, 0}, {200, 5, 400}}, 20.0f, {0, 2, 4});
    l.kinds = {TerrainLine::kLine, TerrainLine::kChannel, TerrainLine::kCover};
    l.wavelength = 60.0f;
    l.bedColor = Vec4(0.1f, 0.2f, 0.3f, 1.0f);
    const float depth = l.bedDepth, bed = l.bedWidth, slope = l.sideSlope;
    bool cut = false, kept = false, filled = false, rose = false;
    for (float z = 10; z <= 390; z += 4) {
        EXPECT_NEAR(l.Height(0, z), -depth, 1e-3f) << "the line's formation at " << z;
        const float channel = l.Height(100, z), natural = l.NaturalHeight(100, z);
        EXPECT_LE(channel, -4 - depth + 1e-3f) << "nothing rises in the valley at " << z;
        EXPECT_NEAR(channel, std::min(natural, -4 - depth), 1e-3f) << z;
        cut |= natural > -4;
        kept |= natural < -4 - depth - 1;
        const float cover = l.Height(200, z), hill = l.NaturalHeight(200, z);
        EXPECT_GE(cover, 5 - depth - 1e-3f) << "nothing sinks over the bore at " << z;
        EXPECT_NEAR(cover, std::max(hill, 5 - depth), 1e-3f) << z;
        filled |= hill < 5 - depth;
        rose |= hill > 5 + 1;
        // beside them the sides fall (or rise) away as a cutting's and an embankment's do
        const float off = bed + 2 * slope;
        EXPECT_NEAR(l.Height(100 + off, z), std::min(l.NaturalHeight(100 + off, z), -4 - depth + 2), 1e-3f) << z;
        EXPECT_NEAR(l.Height(200 + off, z), std::max(l.NaturalHeight(200 + off, z), 5 - depth - 2), 1e-3f) << z;
    }
    EXPECT_TRUE(cut && kept && filled && rose) << "the hills cross none of the three: the cases are not all met";
    // only the line's formation is painted as its bed
    const Vec3 up(0, 1, 0);
    EXPECT_EQ(l.ColorAt(0, 50, l.Height(0, 50), up), l.bedColor);
    EXPECT_NE(l.ColorAt(100, 50, l.Height(100, 50), up), l.bedColor);
    EXPECT_NE(l.ColorAt(200, 50, l.Height(200, 50), up), l.bedColor);
    int kind = -1;
    float y = 0.0f;
    EXPECT_LT(l.NearestLine(199.0f, 50.0f, 10.0f, y, &kind), 1.01f);
    EXPECT_EQ(kind, TerrainLine::kCover);
    EXPECT_NEAR(y, 5.0f, 1e-4f);
}

TEST_F(TerrainTest, KindsFollowTheStartsInAnyOrderAndAnUnknownKindIsALine) {
    // starts listed out of order with their kinds; a missing kind is a line, a wrong one is refused
    TerrainLine& l =
        MakeLine({{0, 0, 0}, {0, 0, 100}, {50, 3, 0}, {50, 3, 100}, {100, 2, 0}, {100, 2, 100}}, 0.0f, {4, 2, 0});
    l.kinds = {TerrainLine::kCover, 7};
    EXPECT_NEAR(l.Height(100, 50), 2 - l.bedDepth, 1e-3f);  // a cover over flat ground fills up to it
    EXPECT_NEAR(l.Height(100 + l.bedWidth + 1 * l.sideSlope, 50), 2 - l.bedDepth - 1, 1e-3f);
    EXPECT_NEAR(l.Height(50, 50), 3 - l.bedDepth, 1e-3f);  // kind 7: cut and filled as a line
    EXPECT_NEAR(l.Height(0, 50), -l.bedDepth, 1e-3f);      // no kind given: a line
    EXPECT_TRUE(scene.log().Contains(
        LogLevel::Warning, "TerrainLine Terrain: polyline 1 has kind 7 (0 line, 1 channel, 2 cover); taken as a line"));
}

TEST_F(TerrainTest, BadPointsAreSkippedNotSpreadAsNaN) {
    float nan = std::nanf("");
    TerrainLine& l = MakeLine({{0, 1, 0}, {0, 1, 50}, {nan, 0, 60}, {0, 1, 120}}, 5.0f);
    for (float z = 0; z < 150; z += 5) EXPECT_TRUE(std::isfinite(l.Height(1.0f, z))) << z;
    EXPECT_NEAR(l.Height(0.0f, 25.0f), 1.0f - l.bedDepth, 1e-3f);
}

// Reshapes a chunk in its Awake, after the first chunk of the batch has woken.
struct ChunkReshaper : Component {
    TerrainChunk* target = nullptr;
    void Awake() override { target->cellSize = 4.0f; }
};

TEST_F(TerrainTest, ChunksWokenInOneBatchGetTheMeshesTheyWouldBuildThemselves) {
    TerrainLine& l = MakeLine({{0, 4, -60}, {10, 6, 0}, {0, 2, 60}}, 3.0f);
    auto chunkAt = [&](float x, float z) {
        GameObject* g = scene.engine().CreateObject("Chunk");
        auto* c = g->AddComponent<TerrainChunk>();
        c->line = Handle<TerrainLine>(&l);
        c->origin = Vec2(x, z);
        c->size = Vec2(40, 40);
        c->cellSize = 2.0f;
        return c;
    };
    scene.engine().BeginBatch();
    std::vector<TerrainChunk*> chunks;
    for (int k = 0; k < 6; ++k) {
        chunks.push_back(chunkAt(-40.0f + 40.0f * float(k % 2), -60.0f + 40.0f * float(k / 2)));
        if (k == 0) scene.engine().CreateObject("Reshaper")->AddComponent<ChunkReshaper>()->target = nullptr;
    }
    // The reshaper wakes after the first chunk, which built every chunk's mesh ahead.
    for (Component* c : scene.engine().FindObjectsOfType<ChunkReshaper>())
        static_cast<ChunkReshaper*>(c)->target = chunks[3];
    scene.engine().EndBatch();
    scene.engine().BeginBatch();  // one more, woken on its own later
    chunks.push_back(chunkAt(0, 60));
    scene.engine().EndBatch();
    ASSERT_EQ(chunks[3]->cellSize, 4.0f);
    for (size_t k = 0; k < chunks.size(); ++k) {
        const Mesh* got = chunks[k]->GetComponent<MeshFilter>()->sharedMesh();
        std::shared_ptr<Mesh> want = chunks[k]->Build();
        ASSERT_TRUE(got && want) << "chunk " << k;
        EXPECT_EQ(got->vertices, want->vertices) << "chunk " << k;
        EXPECT_EQ(got->normals, want->normals) << "chunk " << k;
        EXPECT_EQ(got->colors, want->colors) << "chunk " << k;
        EXPECT_EQ(got->indices, want->indices) << "chunk " << k;
        EXPECT_FALSE(got->keepData);
    }
    EXPECT_EQ(chunks[3]->GetComponent<MeshFilter>()->sharedMesh()->vertices.size(), 11u * 11u);
}

TEST_F(TerrainTest, ChunksMeshTheHeightsFacingUpAndSceneryIsLiftedOntoThem) {
    TerrainLine& l = MakeLine({{0, 4, -50}, {0, 4, 50}}, 0.0f);
    l.bedColor = Vec4(0.1f, 0.2f, 0.3f, 1.0f);
    GameObject* g = scene.engine().CreateObject("Chunk");
    auto* chunk = g->AddComponent<TerrainChunk>();
    chunk->line = Handle<TerrainLine>(&l);
    chunk->origin = Vec2(-20, -20);
    chunk->size = Vec2(40, 40);
    chunk->cellSize = 2.0f;
    std::shared_ptr<Mesh> m = chunk->Build();
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->IsValid());
    EXPECT_EQ(m->vertices.size(), 21u * 21u);
    EXPECT_EQ(m->triangleCount(), 20u * 20u * 2u);
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        const Vec3& v = m->vertices[i];
        ASSERT_NEAR(v.y, l.Height(v.x, v.z), 1e-4f);
        if (std::fabs(v.x) < 0.5f) {
            EXPECT_EQ(m->colors[i], l.bedColor);
        }
    }
    // Front faces wind clockwise seen from above: their face normals point up.
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << i / 3;
    }
    chunk->size = Vec2(0, 40);
    EXPECT_FALSE(chunk->Build());

    // Lifting: a child of a snap root at x = 30 (on the plain, 0) and one at x = 5 (down the bank).
    GameObject* root = scene.engine().CreateObject("Scenery");
    GameObject* plain = scene.engine().CreateObject("Tree");
    GameObject* bank = scene.engine().CreateObject("House");
    plain->transform().SetParent(&root->transform());
    bank->transform().SetParent(&root->transform());
    plain->transform().SetPosition(Vec3(30, 0.5f, 0));
    bank->transform().SetPosition(Vec3(5, 0.5f, 0));
    l.snap = {Handle<Transform>(&root->transform())};
    l.Awake();
    EXPECT_NEAR(plain->transform().position().y, 0.5f, 1e-4f);
    EXPECT_NEAR(bank->transform().position().y, 0.5f + l.Height(5, 0), 1e-4f);
    EXPECT_GT(l.Height(5, 0), 1.0f);
}

}  // namespace
}  // namespace engine::test
