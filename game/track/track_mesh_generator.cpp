// Rail and tie mesh generation for track pieces.
#include "game/track/track_mesh_generator.h"

#include <cmath>
#include <unordered_map>

#include "game/track/track.h"

namespace Korvane::Track {

namespace {

// Copies model triangles into a MiniMesh, sharing vertices the way the model shares them.
struct MiniMeshBuilder {
    MiniMesh mesh;
    // Maps a source vertex index to its place in mesh.verts. Triangles (5,6,7) and (7,6,9) store
    // four vertices and the indices 0,1,2,2,1,3.
    std::unordered_map<std::uint32_t, std::uint32_t> map;

    void AddTriangle(const engine::Mesh& src, const std::uint32_t* idx) {
        for (int c = 0; c < 3; ++c) {
            std::uint32_t i = idx[c];
            auto it = map.find(i);
            if (it == map.end()) {
                Vertex v;
                v.pos = src.vertices[i];
                // Models without normals or texture coordinates still bend; they just shade flat.
                if (i < src.normals.size()) v.normal = src.normals[i];
                if (i < src.uv.size()) v.uv = src.uv[i];
                it = map.emplace(i, static_cast<std::uint32_t>(mesh.verts.size())).first;
                mesh.verts.push_back(v);
            }
            mesh.tris.push_back(it->second);
        }
    }
    // Returns null when no triangle was added, so users need only test the pointer. The mesh is
    // moved out, which leaves the builder spent.
    std::shared_ptr<const MiniMesh> Take() {
        if (mesh.tris.empty()) return nullptr;
        return std::make_shared<const MiniMesh>(std::move(mesh));
    }
};

}  // namespace

// Run before a model is accepted, because the split and the bending read vertices by index without
// further checks. A mesh without indices passes.
bool TrackMeshGenerator::IndicesInRange(const engine::Mesh& m) {
    for (auto i : m.indices)
        if (i >= m.vertices.size()) return false;
    return true;
}

// An end counts as open, and so gets a cap, when no piece is linked there or when forceEndCaps is
// set.
TrackMeshShape TrackMeshShape::Of(const Track& track) {
    return {track.resolution, track.tieInterval, !track.PrevTrack() || track.forceEndCaps,
            !track.NextTrack() || track.forceEndCaps};
}

// The tie model is replaced and checked on each call, while the rail goes through the split cache
// below. A rejected tie is dropped without affecting the rail.
void TrackMeshGenerator::SetMeshes(std::shared_ptr<engine::Mesh> rail, std::shared_ptr<engine::Mesh> tie) {
    tieMesh = std::move(tie);
    if (tieMesh && !IndicesInRange(*tieMesh)) {
        engine::Log::Error("Tie model \"" + tieMesh->name + "\" has triangle indices out of range; not used");
        tieMesh.reset();
    }
    if (rail == sourceRailMesh) return;
    // Recorded before the index check, so a bad model passed again returns early instead of
    // logging the same error.
    sourceRailMesh = rail;
    if (!rail) return;
    if (!IndicesInRange(*rail)) {
        engine::Log::Error("Rail model \"" + rail->name + "\" has triangle indices out of range; not used");
        railMesh.reset();
        capMesh.reset();
        return;
    }

    // Every piece of a line bends the same rail model: the split of the last model split serves while
    // that mesh lives and is unchanged (its version moves with every change), instead of being made
    // again for each of a level's hundreds of pieces.
    struct Split {
        // A weak reference, so the cache does not keep a dropped model alive. Once expired it
        // locks to null, which cannot equal the non-null rail tested here.
        std::weak_ptr<engine::Mesh> source;
        std::uint64_t version = 0;
        size_t vertices = 0, indices = 0;
        std::shared_ptr<const MiniMesh> body, caps;
    };
    // One cache shared by all generators and without a lock, so SetMeshes must not run on two
    // threads at once.
    static Split last;
    if (last.source.lock() == rail && last.version == rail->version() && last.vertices == rail->vertices.size() &&
        last.indices == rail->indices.size()) {
        railMesh = last.body;
        capMesh = last.caps;
        return;
    }

    MiniMeshBuilder body, caps;
    const auto& idx = rail->indices;
    // Stops before an incomplete last triangle.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        int below = 0;
        for (int c = 0; c < 3; ++c)
            if (rail->vertices[idx[i + c]].z <= 0.0f) ++below;
        // Corners at z = -0.5, -0.5 and 0.5 give below = 2, so the triangle spans the stretch and
        // joins the body. Three corners at 0.5 give 0, a cap.
        if (below == 0 || below == 3) caps.AddTriangle(*rail, &idx[i]);
        else body.AddTriangle(*rail, &idx[i]);
    }
    railMesh = body.Take();
    capMesh = caps.Take();
    last.source = rail;
    last.version = rail->version();
    last.vertices = rail->vertices.size();
    last.indices = rail->indices.size();
    last.body = railMesh;
    last.caps = capMesh;
}

std::vector<float> TrackMeshGenerator::GetSteps(Track& track) const { return Steps(track.resolution, track.Length()); }

// Returns evenly spaced parameters from 0 to 1, with at least one segment. Resolution 1 and length
// 7.4 give 7 segments and 8 values; a product of 2.5 rounds to 2.
std::vector<float> TrackMeshGenerator::Steps(float resolution, float length) {
    float want = resolution * length;
    int n = 1;
    if (std::isfinite(want)) {
        // nearbyint rounds ties to even in the default rounding mode.
        float r = std::nearbyint(want);
        // Clamped as a float first, because converting an out-of-range float to int is undefined.
        n = r < 1.0f ? 1 : (r > static_cast<float>(MaxSegments) ? MaxSegments : static_cast<int>(r));
    } else if (want > 0.0f) {
        // Positive infinity takes the maximum; NaN and negative infinity keep the single segment.
        n = MaxSegments;
    }
    std::vector<float> steps(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) steps[i] = static_cast<float>(i) / static_cast<float>(n);
    return steps;
}

void TrackMeshGenerator::GenerateMesh(engine::Mesh& mesh, Track& track) {
    if (!HasModels()) {
        mesh.Clear();
        return;
    }
    TrackMeshArrays arrays;
    // With quiet off Bend returns true on all its paths, so the result needs no check.
    Bend(track.Curve(), TrackMeshShape::Of(track), arrays, false);
    Store(mesh, std::move(arrays));
}

// Takes over the arrays' storage, leaving the caller's arrays spent. The change is marked last,
// once the mesh holds its new contents.
void TrackMeshGenerator::Store(engine::Mesh& mesh, TrackMeshArrays&& arrays) {
    mesh.Clear();
    mesh.vertices = std::move(arrays.positions);
    mesh.normals = std::move(arrays.normals);
    mesh.uv = std::move(arrays.uvs);
    mesh.indices = std::move(arrays.tris);
    mesh.MarkChanged();
}

// Lays out rail, then caps, then ties into one set of arrays with shared indexing. It returns
// false only under quiet, and `out` is then either untouched or partly filled, so it must not be
// stored.
bool TrackMeshGenerator::Bend(const TrackCurve& curve, const TrackMeshShape& shape, TrackMeshArrays& out,
                              bool quiet) const {
    const float length = curve.Length();

    std::vector<float> steps;
    if (railMesh) steps = Steps(shape.resolution, length);
    const bool openStart = shape.openStart;
    const bool openEnd = shape.openEnd;
    int tieCount = 0;
    if (tieMesh && shape.tieInterval > 0.0f) {
        // Rounds down and then stretches the spacing to fill the piece: length 7 at interval 2
        // gives 3 ties, 7/3 apart. The cap is applied before the conversion to int, and a
        // non-finite count becomes 0.
        float c = std::floor(length / shape.tieInterval);
        tieCount = std::isfinite(c) ? static_cast<int>(std::min(c, static_cast<float>(MaxTiesCount))) : 0;
        if (tieCount < 0) tieCount = 0;
    }
    const float spacing = tieCount > 0 ? length / static_cast<float>(tieCount) : 0.0f;
    // The walk along the curve warns of a spacing this small.
    if (quiet && tieCount > 0 && !(spacing > 0.001f)) return false;

    size_t expected = 0, expectedIdx = 0;
    if (railMesh && steps.size() > 1) {
        expected += railMesh->verts.size() * (steps.size() - 1);
        expectedIdx += railMesh->tris.size() * (steps.size() - 1);
    }
    if (capMesh && (openStart || openEnd)) {
        // Cap corners are not shared, so the index count is also the vertex count. It covers both
        // ends, an upper limit when only one is open.
        expected += capMesh->tris.size();
        expectedIdx += capMesh->tris.size();
    }
    if (tieMesh) {
        expected += tieMesh->vertices.size() * static_cast<size_t>(tieCount);
        expectedIdx += tieMesh->indices.size() * static_cast<size_t>(tieCount);
    }
    std::vector<Vec3>& positions = out.positions;
    std::vector<Vec3>& normals = out.normals;
    std::vector<engine::Vec2>& uvs = out.uvs;
    std::vector<std::uint32_t>& tris = out.tris;
    positions.clear();
    normals.clear();
    uvs.clear();
    tris.clear();
    positions.reserve(expected);
    normals.reserve(expected);
    uvs.reserve(expected);
    tris.reserve(expectedIdx);

    // Rail body: the model's near half lands on the previous sample, its far half on the current one.
    if (railMesh) {
        SimpleTransform previous;
        // The first sample only fills `previous`; each later one adds a copy of the rail body
        // between two samples.
        for (size_t s = 0; s < steps.size(); ++s) {
            SimpleTransform current = curve.GetPointAt(steps[s]);
            if (s > 0) {
                // Offsets the model's own indices to where this copy starts: with 24 model
                // vertices, the second copy starts at 24.
                auto base = static_cast<std::uint32_t>(positions.size());
                for (const Vertex& v : railMesh->verts) {
                    if (v.pos.z >= 0.0f) {
                        // A vertex at z = 0.5 lands exactly on the current sample, and one at -0.5
                        // exactly on the previous, so neighbouring copies meet without a gap.
                        positions.push_back(current * Vec3(v.pos.x, v.pos.y, v.pos.z - 0.5f));
                        normals.push_back(current.rotation * v.normal);
                    } else {
                        positions.push_back(previous * Vec3(v.pos.x, v.pos.y, v.pos.z + 0.5f));
                        normals.push_back(previous.rotation * v.normal);
                    }
                    uvs.push_back(v.uv);
                }
                for (std::uint32_t t : railMesh->tris) tris.push_back(base + t);
            }
            previous = current;
        }
    }

    // End caps at open ends; each cap triangle gets its own three vertices.
    if (capMesh && (openStart || openEnd)) {
        // The curve starts at the origin of the piece's frame, so the start needs no lookup on the
        // curve.
        const SimpleTransform startPose;
        const SimpleTransform endPose = curve.GetPointAt(1.0f);
        const auto& cv = capMesh->verts;
        const auto& ct = capMesh->tris;
        for (size_t i = 0; i + 2 < ct.size(); i += 3) {
            // Cap triangles do not cross z = 0, so the first corner decides the end for the whole
            // triangle.
            bool isEnd = cv[ct[i]].pos.z >= 0.0f;
            if (isEnd ? !openEnd : !openStart) continue;
            const SimpleTransform& pose = isEnd ? endPose : startPose;
            float offset = isEnd ? -0.5f : 0.5f;
            for (int c = 0; c < 3; ++c) {
                const Vertex& v = cv[ct[i + c]];
                // Must come before the position is added, as the current size is the index the new
                // vertex will get.
                tris.push_back(static_cast<std::uint32_t>(positions.size()));
                positions.push_back(pose * Vec3(v.pos.x, v.pos.y, v.pos.z + offset));
                normals.push_back(pose.rotation * v.normal);
                uvs.push_back(v.uv);
            }
        }
    }

    if (tieMesh && tieCount > 0) {
        const engine::Mesh& tie = *tieMesh;
        // Starting half a spacing in centres the row: three ties on length 7 sit at about 1.17,
        // 3.5 and 5.83, leaving equal margins at both ends.
        auto walk = curve.GetIntervals(spacing * 0.5f, spacing);
        SimpleTransform pose;
        for (int k = 0; k < tieCount; ++k) {
            if (!walk.Next(pose)) {
                if (quiet) return false;
                engine::Log::Warning("Tie count didn't match up");
                break;
            }
            auto base = static_cast<std::uint32_t>(positions.size());
            for (size_t i = 0; i < tie.vertices.size(); ++i) {
                positions.push_back(pose * tie.vertices[i]);
                // Fills in zeros where the model has no normal or texture coordinate, so the
                // arrays stay the same length as the positions.
                normals.push_back(pose.rotation * (i < tie.normals.size() ? tie.normals[i] : Vec3(0.0f)));
                uvs.push_back(i < tie.uv.size() ? tie.uv[i] : engine::Vec2(0.0f));
            }
            for (std::uint32_t t : tie.indices) tris.push_back(base + t);
        }
    }

    return true;
}

}  // namespace Korvane::Track
