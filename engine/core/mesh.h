// CPU meshes shared by drawing and physics: one triangle list with optional normals, texture
// coordinates and colours. Generated meshes (track pieces) are edited in place and MarkChanged()
// tells the renderer and mesh colliders to pick up the new data.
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

    // Call after editing the arrays; drawing and colliders rebuild from the new data.
    void MarkChanged() { version_ = NextVersion(); }
    std::uint64_t version() const { return version_; }
    void Clear();
    void RecalculateNormals();
    Bounds CalculateBounds() const;
    size_t triangleCount() const { return indices.size() / 3; }
    // True when the arrays agree with each other and every index is in range.
    bool IsValid(std::string* why = nullptr) const;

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
