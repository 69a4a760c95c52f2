// Builds a track piece's mesh from two small models: a one-unit stretch of rail (body and end caps)
// bent along the piece's curve, and one tie laid at even spacing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mesh.h"
#include "game/track/simple_transform.h"

namespace Korvane::Track {

class Track;

struct Vertex {
    Vec3 pos{0.0f};
    Vec3 normal{0.0f};
    engine::Vec2 uv{0.0f};
};

struct MiniMesh {
    std::vector<Vertex> verts;
    std::vector<std::uint32_t> tris;
};

class TrackCurve;

// What a piece's mesh depends on besides its curve and the models, read from the piece on the main
// thread so that the bending itself can run on any thread.
struct TrackMeshShape {
    float resolution = 1.0f;
    float tieInterval = 2.0f;
    bool openStart = true;
    bool openEnd = true;

    static TrackMeshShape Of(const Track& track);
    bool operator==(const TrackMeshShape&) const = default;
};

// A bent mesh's arrays before they go into a Mesh.
struct TrackMeshArrays {
    std::vector<Vec3> positions, normals;
    std::vector<engine::Vec2> uvs;
    std::vector<std::uint32_t> tris;
};

class TrackMeshGenerator {
public:
    static constexpr int MaxTiesCount = 800;
    static constexpr int MaxSegments = 300;

    std::shared_ptr<engine::Mesh> sourceRailMesh;  // the rail model last split
    std::shared_ptr<engine::Mesh> tieMesh;
    // The split of the rail model, shared by every piece that bends the same model as it is now (a
    // level's hundreds of pieces hold one copy); null when the model has no such triangles.
    std::shared_ptr<const MiniMesh> railMesh;  // triangles crossing z = 0
    std::shared_ptr<const MiniMesh> capMesh;   // triangles wholly on one side of z = 0

    virtual ~TrackMeshGenerator() = default;

    // Splits the rail model only when it changed; none keeps the previous split.
    void SetMeshes(std::shared_ptr<engine::Mesh> sourceRailMesh, std::shared_ptr<engine::Mesh> tieMesh);
    void GenerateMesh(engine::Mesh& mesh, Track& track);
    // Whether the models leave anything to bend (false: GenerateMesh only empties the mesh).
    bool HasModels() const { return railMesh || capMesh || tieMesh; }
    // Bends the models along `curve`; reads only the generator, its models and its arguments. With
    // `quiet` it gives up (false) instead of logging a warning, leaving such a piece to its own Start.
    bool Bend(const TrackCurve& curve, const TrackMeshShape& shape, TrackMeshArrays& out, bool quiet) const;
    // Puts bent arrays into `mesh` the way GenerateMesh does.
    static void Store(engine::Mesh& mesh, TrackMeshArrays&& arrays);
    static bool IndicesInRange(const engine::Mesh& m);
    static std::vector<float> Steps(float resolution, float length);

protected:
    std::vector<float> GetSteps(Track& track) const;
};

}  // namespace Korvane::Track
