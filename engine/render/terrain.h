// Part of engine/render/render.h: ground with relief that follows a railway line. TerrainLine holds
// the line's points and the relief's parameters and answers heights; each TerrainChunk meshes one
// rectangle of it (so the renderer culls the ground piece by piece).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/handle.h"
#include "engine/core/mesh.h"

namespace engine {

class TerrainChunk;

class TerrainLine : public Component {
public:
    // The line as polylines in world space: `starts` lists the index in `points` where each begins.
    std::vector<Vec3> points;
    std::vector<int> starts;
    // How each polyline (in the order of `starts`; missing entries are lines) shapes the ground:
    // kLine, a line cut and filled to its formation; kChannel, cut only (the ground at most this low:
    // the valley under a bridge, a river bed); kCover, filled only (the ground at least this high: the
    // hill over a tunnel). Only a line's formation is painted as its bed.
    enum Kind { kLine = 0, kChannel = 1, kCover = 2 };
    std::vector<int> kinds;
    float relief = 4.0f;        // the hills rise and fall this far about 0
    float wavelength = 140.0f;  // and are about this wide
    int seed = 1;
    float bedWidth = 2.6f;   // half width of the flat formation under the line
    float bedDepth = 0.3f;   // how far the formation lies below the points
    float sideSlope = 1.6f;  // run per unit of rise of embankment and cutting sides
    Vec4 lowColor{0.36f, 0.55f, 0.30f, 1.0f};
    Vec4 highColor{0.45f, 0.58f, 0.30f, 1.0f};
    Vec4 rockColor{0.50f, 0.45f, 0.36f, 1.0f};
    Vec4 bedColor{0.42f, 0.40f, 0.37f, 1.0f};
    // Objects whose children stand on the ground: each child is raised by the height under it.
    std::vector<Handle<Transform>> snap;

    void Awake() override;

    // The relief alone, before the line cuts into it.
    float NaturalHeight(float x, float z) const;
    // The ground at (x, z), with the formation, embankments and cuttings of the line.
    float Height(float x, float z) const;
    // The colour of the ground at (x, z) with the given surface normal.
    Vec4 ColorAt(float x, float z, float height, const Vec3& normal) const;
    // Horizontal distance to the nearest segment within `limit` (limit when none), its height there
    // and, when asked, the kind of its polyline.
    float NearestLine(float x, float z, float limit, float& lineHeight, int* kind = nullptr) const;

private:
    friend class TerrainChunk;
    struct Segment {
        Vec3 a, b;
        int kind;
    };
    void Prepare() const;
    mutable bool prepared_ = false;
    mutable std::vector<Segment> segments_;
    mutable std::vector<std::vector<int>> buckets_;
    mutable Vec2 gridMin_{0.0f};
    mutable int gridW_ = 0, gridH_ = 0;
    mutable float reach_ = 0.0f;
    // Chunk meshes built ahead: when a chunk wakes whose mesh is not here, every chunk of this line
    // still to wake is built at once, the arithmetic spread over worker threads.
    struct Prebuilt {
        Vec2 origin, size;
        float cellSize;
        std::shared_ptr<Mesh> mesh;
    };
    mutable std::vector<std::pair<const TerrainChunk*, Prebuilt>> prebuilt_;
};

// One rectangle of a TerrainLine's ground, meshed into this object's MeshFilter on Awake.
class TerrainChunk : public Component {
public:
    Handle<TerrainLine> line;
    Vec2 origin{0.0f};  // world x, z of the corner
    Vec2 size{100.0f, 100.0f};
    float cellSize = 5.0f;

    void Awake() override;
    // Builds the mesh (world coordinates: the chunk's object should stay at the origin). Null without
    // a line or with a bad size.
    std::shared_ptr<Mesh> Build() const;

private:
    struct Grid {
        int nx = 0, nz = 0;
        float sx = 0.0f, sz = 0.0f;
    };
    // The cells of a valid chunk; false without a usable size.
    bool Cells(Grid& g) const;
    // A mesh with its arrays sized and its triangles listed, and the height scratch; Fill then only
    // computes into them. Both touch nothing but the chunk's own, so they may run on any thread.
    std::shared_ptr<Mesh> Allocate(const Grid& g, std::vector<float>& heights) const;
    void Fill(const TerrainLine& l, const Grid& g, Mesh& m, std::vector<float>& heights) const;
    std::shared_ptr<Mesh> BuildAhead(const TerrainLine& l) const;
    bool built_ = false;
    void HoldCorners(const TerrainLine& l, std::vector<float>& h, int gw, int nx, int nz, float sx, float sz) const;
};

}  // namespace engine
