// CPU meshes shared by drawing and physics: one triangle list with optional normals, texture
// coordinates and colours. Generated meshes (track pieces) are edited in place and MarkChanged()
// tells the renderer and mesh colliders to pick up the new data. A mesh that nothing reads back
// (terrain ground) can give its arrays up once the renderer has uploaded them: see keepData.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;           // empty or one per vertex
    std::vector<Vec2> uv;                // empty or one per vertex
    std::vector<Vec4> colors;            // empty or one per vertex
    std::vector<std::uint32_t> indices;  // triangle list

    // True (the default): the arrays stay after the renderer uploaded them, for colliders, the track
    // builder, picking and anything else that reads vertices. False: the renderer empties them once
    // the mesh is on the GPU (see ReleaseData), which halves what a static mesh costs.
    bool keepData = true;
    // True (the default): normals, texture coordinates and colours stay after upload as well. False,
    // with keepData set: they alone are emptied once the mesh is on the GPU (see ReleaseShading), for
    // a mesh whose positions and indices are still read (a track piece's collider, its rebuild) and
    // whose shading only the GPU needs.
    bool keepShading = true;

    // Call after editing the arrays; drawing and colliders rebuild from the new data. A released
    // mesh filled again this way is whole again (and is released again after its next upload).
    void MarkChanged() {
        released_ = false;
        shadingReleased_ = false;
        version_ = NextVersion();
    }
    std::uint64_t version() const { return version_; }
    void Clear();
    void RecalculateNormals();
    // The box round the vertices; for a released mesh, the box they had.
    Bounds CalculateBounds() const;
    // For a released mesh, the counts it had.
    size_t vertexCount() const { return released_ ? releasedVertices_ : vertices.size(); }
    size_t triangleCount() const { return released_ ? releasedTriangles_ : indices.size() / 3; }
    // True when the arrays agree with each other and every index is in range.
    bool IsValid(std::string* why = nullptr) const;

    // False once the arrays were given up: vertices, normals, uv, colors and indices are then empty,
    // while version, counts and bounds still describe the mesh as it was.
    bool isReadable() const { return !released_; }
    // Empties the arrays (freeing their memory) and remembers counts and bounds. Does nothing, and
    // returns false, when keepData is set or the mesh was released already. The renderer calls it
    // after uploading; the version stays, so nothing takes the mesh for a changed one.
    bool ReleaseData();
    // False once normals, texture coordinates and colours were given up (by either release).
    bool hasShading() const { return !released_ && !shadingReleased_; }
    // Empties normals, uv and colours (freeing their memory) and keeps vertices and indices. Does
    // nothing, and returns false, when keepShading is set or they were released already. The renderer
    // calls it after uploading; MarkChanged makes the mesh whole again, as for ReleaseData.
    bool ReleaseShading();

    // Primitives centred on the origin.
    static std::shared_ptr<Mesh> CreateBox(const Vec3& size = Vec3(1.0f));
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    static std::shared_ptr<Mesh> CreatePlane(float width = 10.0f, float depth = 10.0f, int cells = 1);
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int rings = 12, int segments = 24);
    // A unit box with chamfered edges and rounded roof shoulders, and a streamlined front that starts
    // with the same section at z = -0.5 and ends low and narrow at z = +0.5 (both in -0.5..0.5).
    static std::shared_ptr<Mesh> CreateBevelBox();
    static std::shared_ptr<Mesh> CreateNose();

private:
    static std::uint64_t NextVersion();
    std::uint64_t version_ = NextVersion();
    bool released_ = false;
    bool shadingReleased_ = false;
    size_t releasedVertices_ = 0, releasedTriangles_ = 0;
    Bounds releasedBounds_;
};

// Named meshes for scene files: "box", "cylinder", "plane", "sphere", "bevelbox", "trainnose", plus
// whatever code registers.
namespace MeshLibrary {
std::shared_ptr<Mesh> Find(const std::string& name);
void Register(const std::string& name, std::shared_ptr<Mesh> mesh);
bool Has(const std::string& name);
}  // namespace MeshLibrary

// Holds the mesh of an object. Scene files name a library mesh in "mesh"; code may assign any mesh.
class MeshFilter : public Component {
public:
    std::string mesh;  // library name, resolved on Awake when no mesh was assigned from code

    void Awake() override;
    Mesh* sharedMesh() const { return sharedMesh_.get(); }
    const std::shared_ptr<Mesh>& sharedMeshPtr() const { return sharedMesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> m) { sharedMesh_ = std::move(m); }

private:
    std::shared_ptr<Mesh> sharedMesh_;
};

void RegisterMeshTypes();

}  // namespace engine
