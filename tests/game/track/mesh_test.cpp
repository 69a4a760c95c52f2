// Track mesh generation: the rail and tie models, segment and tie counts, end caps and re-splitting.
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

#include "engine/physics/physics.h"
#include "game/track/rail_models.h"
#include "game/track/track_mesh_generator.h"
#include "track_fixture.h"

namespace Korvane::Track::testing {
namespace {

using engine::Bounds;
using engine::LogLevel;
using engine::Mesh;

// Checks track mesh generation at three levels: the rail and tie models alone, the generator's
// split of a model into body and cap, and the mesh a live piece holds after a frame. Expected
// vertex counts are derived, not written out: a second generator splits the same rail model, and
// the tests multiply its sizes by the segment and tie counts. In a built mesh the body segments
// come first, then the caps, then the ties, and several tests index by that order. The probe makes
// GetSteps public so that the curve steps can be checked apart from the mesh.
class GeneratorProbe : public TrackMeshGenerator {
public:
    using TrackMeshGenerator::GetSteps;
};

// Each triangle's winding agrees with its vertices' normals.
void ExpectWindingMatchesNormals(const Mesh& m) {
    // The dot product is positive when the corner order turns towards the side the first corner's
    // normal points to. A triangle with no area gives zero and fails too.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
        Vec3 n = m.normals[m.indices[i]];
        // A failed ASSERT leaves only this helper, so the calling test carries on with its next
        // check.
        ASSERT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.0f) << "triangle " << i / 3;
    }
}

TEST(RailModel, SpansOneUnitWithCapsOnBothFaces) {
    auto rail = MakeRailModel();
    std::string why;
    ASSERT_TRUE(rail->IsValid(&why)) << why;
    Bounds b = rail->CalculateBounds();
    // The z range matters to the generator: triangles lying wholly at z = -0.5 or 0.5 become caps,
    // and the rest is the body repeated along the curve.
    EXPECT_FLOAT_EQ(b.min.z, -0.5f);
    EXPECT_FLOAT_EQ(b.max.z, 0.5f);
    EXPECT_FLOAT_EQ(b.min.y, 0.0f);
    EXPECT_NEAR(b.max.x - b.min.x, RailProfile{}.gauge + RailProfile{}.footWidth, 1e-5f);
    ExpectWindingMatchesNormals(*rail);

    TrackMeshGenerator gen;
    gen.SetMeshes(rail, nullptr);
    // Both are optionals that are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(gen.railMesh && gen.capMesh);
    // Two rails: 12 outline faces of 2 triangles each; 3 rectangles of 2 triangles per cap face.
    EXPECT_EQ(gen.railMesh->tris.size(), 2u * 12 * 2 * 3);
    // tris holds indices, hence the last factor of 3: 2 rails x 3 rectangles x 2 triangles x 2 end
    // faces x 3 = 72.
    EXPECT_EQ(gen.capMesh->tris.size(), 2u * 3 * 2 * 2 * 3);
    for (const Vertex& v : gen.capMesh->verts) EXPECT_EQ(std::fabs(v.pos.z), 0.5f);

    auto tie = MakeTieModel();
    ASSERT_TRUE(tie->IsValid(&why)) << why;
    // The tie's top is at y = 0, the height of the rail's underside, so the rails rest on the ties
    // without overlap.
    EXPECT_FLOAT_EQ(tie->CalculateBounds().max.y, 0.0f);
    ExpectWindingMatchesNormals(*tie);
}

class MeshFixture : public TrackFixture {
protected:
    // eng belongs to the base class and is therefore constructed before the physics system that
    // needs it.
    MeshFixture() : physics(eng) {}

    Track* Piece(float length, float resolution = 1.0f, bool rails = true, bool ties = false,
                 float tieInterval = 2.0f) {
        return MakeTrack("piece", Vec3(0.0f), engine::math::Identity(), [&](Track& t) {
            t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, length), engine::math::Identity()));
            t.resolution = resolution;
            if (rails) t.railMesh = rail;
            if (ties) t.tieMesh = tie;
            t.tieInterval = tieInterval;
        });
    }
    // Rebuilds `t` as its first frame would and returns its mesh.
    const Mesh& Built(Track* t) {
        Frames(1);
        return *t->generatedMesh;
    }

    engine::PhysicsSystem physics;
    std::shared_ptr<Mesh> rail = MakeRailModel();
    std::shared_ptr<Mesh> tie = MakeTieModel();
};

TEST_F(MeshFixture, SegmentCountFollowsLengthAndResolution) {
    TrackMeshGenerator split;
    split.SetMeshes(rail, nullptr);
    const size_t bodyVerts = split.railMesh->verts.size();
    const size_t capVerts = split.capMesh->tris.size();  // caps emit three vertices per triangle

    struct Case {
        float length, resolution;
        size_t segments;
    };
    for (const Case& k :
         {Case{10, 1, 10}, Case{10, 2, 20}, Case{5, 0.5f, 2}, Case{0.2f, 1, 1}, Case{1000, 1, 300}, Case{7, 0, 1}}) {
        SCOPED_TRACE(::testing::Message() << "length " << k.length << " resolution " << k.resolution);
        Track* t = Piece(k.length, k.resolution);
        GeneratorProbe probe;
        EXPECT_EQ(probe.GetSteps(*t).size(), k.segments + 1);
        const Mesh& m = Built(t);
        EXPECT_EQ(m.vertices.size(), k.segments * bodyVerts + capVerts);
        EXPECT_TRUE(m.IsValid());
        EXPECT_EQ(m.normals.size(), m.vertices.size());
        EXPECT_EQ(m.uv.size(), m.vertices.size());
        // The rails follow the curve: nothing strays beyond the piece's ends.
        Bounds b = m.CalculateBounds();
        EXPECT_NEAR(b.min.z, 0.0f, 1e-3f);
        EXPECT_NEAR(b.max.z, t->Length(), 1e-3f);
        engine::GameObject::Destroy(&t->gameObject());
    }
}

TEST_F(MeshFixture, StepsRoundHalfToEven) {
    // 2.5 segments round to 2, 3.5 to 4 (the length is an exact float on a straight piece).
    for (auto [len, res, n] : {std::tuple{5.0f, 0.5f, 2u}, std::tuple{7.0f, 0.5f, 4u}}) {
        Track* t = Piece(len, res);
        // The rounding cases need exact halves: a length slightly above 5 would make 2.5 round up
        // to 3.
        ASSERT_EQ(t->Length(), len) << "length is not exact";
        GeneratorProbe probe;
        auto steps = probe.GetSteps(*t);
        EXPECT_EQ(steps.size(), n + 1);
        EXPECT_EQ(steps.front(), 0.0f);
        EXPECT_EQ(steps.back(), 1.0f);
    }
}

TEST_F(MeshFixture, TiesSitAtEvenDistances) {
    TrackMeshGenerator split;
    split.SetMeshes(rail, nullptr);
    // 10 segments for a length of 10 at resolution 1, plus the caps of both open ends. The tie
    // vertices start right after these.
    const size_t railVerts = 10 * split.railMesh->verts.size() + split.capMesh->tris.size();

    Track* t = Piece(10, 1, true, true, 2.0f);
    const Mesh& m = Built(t);
    const size_t tv = tie->vertices.size();
    ASSERT_EQ(m.vertices.size(), railVerts + 5 * tv);
    // 10 / 2 = 5 ties, each in the middle of its own 2-unit stretch: (k + 0.5) x 2 gives 1, 3, 5,
    // 7 and 9.
    const float expected[] = {1, 3, 5, 7, 9};
    for (int k = 0; k < 5; ++k) {
        Vec3 centre(0.0f);
        for (size_t i = 0; i < tv; ++i) centre += m.vertices[railVerts + k * tv + i];
        centre /= static_cast<float>(tv);
        EXPECT_NEAR(centre.z, expected[k], 0.02f) << "tie " << k;
    }
    EXPECT_TRUE(m.IsValid());

    struct Case {
        float length, interval;
        size_t ties;
    };
    // The quotient is rounded down: 1.9 / 2 gives no tie and 4.1 / 2 gives two. An interval of
    // zero or less means no ties, and 1000 / 0.5 = 2000 is held to 800.
    for (const Case& k : {Case{1.9f, 2, 0}, Case{5, 0, 0}, Case{5, -1, 0}, Case{1000, 0.5f, 800}, Case{4.1f, 2, 2}}) {
        SCOPED_TRACE(::testing::Message() << "length " << k.length << " interval " << k.interval);
        Track* p = Piece(k.length, 1, false, true, k.interval);
        engine::Log::Capture cap;
        EXPECT_EQ(Built(p).vertices.size(), k.ties * tv);
        // A count of zero or one cut to the ceiling is a normal result and must not be reported as
        // a mismatch.
        EXPECT_FALSE(cap.Contains(LogLevel::Warning, "Tie count didn't match up"));
        engine::GameObject::Destroy(&p->gameObject());
    }
}

TEST_F(MeshFixture, EndCapsOnlyAtOpenEnds) {
    TrackMeshGenerator split;
    split.SetMeshes(rail, nullptr);
    const size_t body = 4 * split.railMesh->verts.size();
    // The split keeps both end faces together, and they have equally many triangles, so half of it
    // is one cap.
    const size_t oneCap = split.capMesh->tris.size() / 2;

    Track* a = Piece(4);
    Track* b = Piece(4);
    Track* c = Piece(4);
    b->transform().SetPosition(Vec3(0, 0, 4));
    // c starts at world z 8, yet its end cap is looked for at z 4 below, because mesh vertices are
    // in the piece's own space.
    c->transform().SetPosition(Vec3(0, 0, 8));
    // Builds every piece with both caps first, so the frame after linking has to take the unneeded
    // ones away.
    Frames(1);
    a->SetNextTrack(b);
    b->SetPrevTrack(a);
    b->SetNextTrack(c);
    c->SetPrevTrack(b);
    Frames(1);
    EXPECT_EQ(b->generatedMesh->vertices.size(), body);           // linked both ways
    EXPECT_EQ(a->generatedMesh->vertices.size(), body + oneCap);  // open start
    EXPECT_EQ(c->generatedMesh->vertices.size(), body + oneCap);  // open end
    // The open end's cap stands at the end of the piece, the open start's at its start.
    for (size_t i = body; i < c->generatedMesh->vertices.size(); ++i)
        EXPECT_NEAR(c->generatedMesh->vertices[i].z, 4.0f, 1e-4f);
    for (size_t i = body; i < a->generatedMesh->vertices.size(); ++i)
        EXPECT_NEAR(a->generatedMesh->vertices[i].z, 0.0f, 1e-4f);

    // The flag is a plain field, so SetDirty has to ask for the rebuild. Both caps then come back
    // although both links are still there.
    b->forceEndCaps = true;
    b->SetDirty(true);
    Frames(1);
    EXPECT_EQ(b->generatedMesh->vertices.size(), body + 2 * oneCap);
}

TEST_F(MeshFixture, NoModelsGiveAnEmptyMesh) {
    Track* t = Piece(6, 1, false, false);
    // The piece already has its mesh object before the first rebuild, which lets the test fill it
    // beforehand.
    t->generatedMesh->vertices.push_back(Vec3(1.0f));  // stale data must go
    t->generatedMesh->indices = {0, 0, 0};
    EXPECT_EQ(Built(t).vertices.size(), 0u);
    EXPECT_EQ(t->generatedMesh->indices.size(), 0u);
}

// Starts after the first piece of a frame: notes which pieces wait with a mesh bent ahead, then
// changes some of them before their own Start.
struct AheadProbe : engine::Component {
    std::vector<Track*> pieces;
    std::vector<bool> waiting;
    std::function<void()> change;
    void Start() override {
        for (Track* t : pieces) waiting.push_back(t->HasMeshBentAhead());
        change();
    }
};

TEST_F(MeshFixture, PiecesStartedInOneFrameGetTheMeshesTheyWouldBuildThemselves) {
    struct Case {
        const char* name;
        float length, resolution;
        bool ties, linkToPrevious;
        bool bentAhead;  // a worker bends it (the rest build in their own Start, logging as before)
    };
    const Case cases[] = {
        {"first", 6, 1, true, false, true},         {"linked", 9, 2, true, true, true},
        {"rails only", 5, 0.5f, false, true, true}, {"lengthened later", 4, 1, true, false, true},
        {"finer later", 7, 1, true, false, true},   {"coincident end", 0, 1, true, false, false},
        {"no models", 3, 1, false, false, false},
    };
    Track* first = Piece(cases[0].length, cases[0].resolution, true, cases[0].ties);
    auto* probe = eng.CreateObject("probe")->AddComponent<AheadProbe>();
    std::vector<Track*> pieces{first};
    for (size_t k = 1; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        Track* t = Piece(c.length, c.resolution, c.name != std::string("no models"), c.ties);
        t->transform().SetPosition(Vec3(10.0f * float(k), 0, 0));
        if (c.linkToPrevious) {
            t->SetPrevTrack(pieces.back());
            pieces.back()->SetNextTrack(t);
        }
        pieces.push_back(t);
    }
    probe->pieces = pieces;
    probe->change = [&] {
        pieces[3]->SetTrackEnd(SimpleTransform(Vec3(0, 1, 12), engine::math::Identity()));
        pieces[4]->resolution = 3.0f;
    };
    engine::Log::Capture cap;
    Frames(1);
    EXPECT_EQ(cap.Count(LogLevel::Error, "This track's end is coincident with the start."), 1);

    ASSERT_EQ(probe->waiting.size(), pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        Track* t = pieces[k];
        EXPECT_EQ(probe->waiting[k], k > 0 && cases[k].bentAhead);
        EXPECT_FALSE(t->HasMeshBentAhead());
        EXPECT_FALSE(t->Dirty());
        // The old way: the piece as it is now, bent by a generator of its own on this thread.
        TrackMeshGenerator gen;
        gen.SetMeshes(t->railMesh, t->tieMesh);
        Mesh want;
        gen.GenerateMesh(want, *t);
        const Mesh& got = *t->generatedMesh;
        EXPECT_TRUE(got.vertices == want.vertices && got.normals == want.normals && got.uv == want.uv &&
                    got.indices == want.indices)
            << got.vertices.size() << " vertices, the old way " << want.vertices.size();
        // The collider reads the piece's own mesh, filled before it was handed over.
        auto* collider = t->GetComponent<engine::MeshCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->sharedMesh(), t->generatedMesh.get());
    }
    // The changed pieces built again: the lengthened one reaches its new end, the finer one has more segments.
    EXPECT_NEAR(pieces[3]->generatedMesh->CalculateBounds().max.z, 12.0f, 0.05f);
    TrackMeshGenerator split;
    split.SetMeshes(rail, nullptr);
    EXPECT_GE(pieces[4]->generatedMesh->vertices.size(), 21 * split.railMesh->verts.size());
}

// Pieces share the split of the model they bend, but never a split of the model as it was before it
// changed (MarkChanged) or of another model that took its place.
TEST(TrackMeshGenerator, PiecesShareOneSplitOfTheSameModelAsItIsNow) {
    auto rail = MakeRailModel();
    TrackMeshGenerator first, second;
    first.SetMeshes(rail, nullptr);
    second.SetMeshes(rail, nullptr);
    ASSERT_TRUE(first.railMesh && second.railMesh && first.capMesh && second.capMesh);
    const size_t bodyTris = first.railMesh->tris.size();
    EXPECT_EQ(second.railMesh->tris, first.railMesh->tris);
    EXPECT_EQ(second.capMesh->verts.size(), first.capMesh->verts.size());
    EXPECT_EQ(second.railMesh.get(), first.railMesh.get()) << "one split held by both, not a copy each";
    EXPECT_EQ(second.capMesh.get(), first.capMesh.get());

    // The same counts, every vertex moved past z = 0 and the change marked: a fresh split, all caps.
    for (Vec3& v : rail->vertices) v.z += 1.0f;
    rail->MarkChanged();
    TrackMeshGenerator third;
    third.SetMeshes(rail, nullptr);
    EXPECT_EQ(third.railMesh, nullptr) << "the body of the model before its change";
    ASSERT_NE(third.capMesh, nullptr);

    // The same content in a new mesh of its own is split for it too.
    auto other = MakeRailModel();
    TrackMeshGenerator fourth;
    fourth.SetMeshes(other, nullptr);
    ASSERT_NE(fourth.railMesh, nullptr);
    EXPECT_NE(fourth.railMesh.get(), first.railMesh.get());
    EXPECT_EQ(fourth.railMesh->tris.size(), bodyTris);
}

TEST(TrackMeshGenerator, SplitsAModelOnlyWhenItChanges) {
    auto rail = MakeRailModel();
    TrackMeshGenerator gen;
    gen.SetMeshes(rail, nullptr);
    const size_t bodyTris = gen.railMesh->tris.size();

    // Same model again: the earlier split stays even though the model was edited meanwhile.
    rail->indices.resize(rail->indices.size() / 2);
    gen.SetMeshes(rail, nullptr);
    EXPECT_EQ(gen.railMesh->tris.size(), bodyTris);
    // None keeps the previous split too.
    gen.SetMeshes(nullptr, nullptr);
    EXPECT_NE(gen.railMesh, nullptr);
    EXPECT_EQ(gen.railMesh->tris.size(), bodyTris);

    // A model with only cap triangles has no body.
    auto caps = std::make_shared<Mesh>();
    caps->vertices = {Vec3(0, 0, -0.5f), Vec3(1, 0, -0.5f), Vec3(0, 1, -0.5f)};
    caps->indices = {0, 1, 2};
    gen.SetMeshes(caps, nullptr);
    EXPECT_EQ(gen.railMesh, nullptr);
    ASSERT_NE(gen.capMesh, nullptr);
    EXPECT_EQ(gen.capMesh->verts[0].normal, Vec3(0.0f));  // no normals in the model: flat zero

    // Broken indices are refused, not read out of range.
    auto broken = std::make_shared<Mesh>();
    broken->vertices = {Vec3(0, 0, -0.5f), Vec3(1, 0, 0.5f)};
    broken->indices = {0, 1, 7};
    engine::Log::Capture cap;
    gen.SetMeshes(broken, broken);
    EXPECT_EQ(gen.railMesh, nullptr);
    EXPECT_EQ(gen.capMesh, nullptr);
    EXPECT_EQ(gen.tieMesh, nullptr);
    EXPECT_EQ(cap.lines().size(), 2u);
}

}  // namespace
}  // namespace Korvane::Track::testing
