// Builds a track piece's mesh from two small models: a one-unit stretch of rail (body and end caps)
// bent along the piece's curve, and one tie laid at even spacing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

class TrackMeshGenerator {
public:
    static constexpr int MaxTiesCount = 800;
    static constexpr int MaxSegments = 300;

    std::shared_ptr<engine::Mesh> sourceRailMesh;  // the rail model last split
    std::shared_ptr<engine::Mesh> tieMesh;
    std::optional<MiniMesh> railMesh;  // triangles crossing z = 0
    std::optional<MiniMesh> capMesh;   // triangles wholly on one side of z = 0

    virtual ~TrackMeshGenerator() = default;

    // Splits the rail model only when it changed; none keeps the previous split.
    void SetMeshes(std::shared_ptr<engine::Mesh> sourceRailMesh, std::shared_ptr<engine::Mesh> tieMesh);
    void GenerateMesh(engine::Mesh& mesh, Track& track);

protected:
    std::vector<float> GetSteps(Track& track) const;
};

}  // namespace Korvane::Track
