// CPU meshes, primitives and the mesh library.
#include "engine/core/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

// Builds and keeps triangle meshes on the CPU: it makes primitives, works out normals and bounds,
// checks that arrays agree, and frees the arrays on request. Readers notice edits by comparing
// version numbers, so code that fills or changes arrays ends with MarkChanged(), which draws a new
// number from one process-wide atomic counter. Releasing data leaves that number alone and stores
// counts and bounds first, so the mesh can still be described afterwards. A name table behind a
// mutex hands out shared primitives, and MeshFilter looks its mesh up there when it awakes.
std::uint64_t Mesh::NextVersion() {
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
}

// Clears the lists without giving their capacity back, so a mesh rebuilt in place can refill them
// without allocating again. The release methods swap instead because there the memory itself is
// the point.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    indices.clear();
    MarkChanged();
}

// Adds each triangle's cross product to its three corners and normalises at the end. The cross
// product's length is twice the triangle's area, so large faces pull a shared normal harder than
// small ones. Vertices that share a position but not an index are not smoothed together, which
// keeps the edges of a box hard.
void Mesh::RecalculateNormals() {
    if (released_) {
        Log::Warning("Mesh \"" + name + "\": normals not recalculated, its data was released after upload");
        return;
    }
    normals.assign(vertices.size(), Vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Skips a triangle with an index out of range, since this can run on a mesh that IsValid()
        // would reject.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Clockwise front faces in a left-handed frame give this normal.
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = math::SafeNormalize(n);
    MarkChanged();
}

// The bounds and counts must be taken before the swaps, and released_ set last: once it is true,
// CalculateBounds() returns the stored box instead of measuring.
bool Mesh::ReleaseData() {
    if (keepData || released_) return false;
    releasedBounds_ = CalculateBounds();
    releasedVertices_ = vertices.size();
    releasedTriangles_ = indices.size() / 3;
    // swap with empties: clear() alone would keep the capacity
    std::vector<Vec3>().swap(vertices);
    std::vector<Vec3>().swap(normals);
    std::vector<Vec2>().swap(uv);
    std::vector<Vec4>().swap(colors);
    std::vector<std::uint32_t>().swap(indices);
    released_ = true;
    return true;
}

// hasShading() is also false after a full release, so calling this on a mesh without data does
// nothing.
bool Mesh::ReleaseShading() {
    if (keepShading || !hasShading()) return false;
    std::vector<Vec3>().swap(normals);
    std::vector<Vec2>().swap(uv);
    std::vector<Vec4>().swap(colors);
    shadingReleased_ = true;
    return true;
}

Bounds Mesh::CalculateBounds() const {
    if (released_) return releasedBounds_;
    Bounds b;
    // A mesh without vertices gives the default box, zero size at the origin.
    if (vertices.empty()) return b;
    // Starts from a real vertex, not from the default zeros: points lying between 5 and 6 would
    // otherwise give a box reaching back to 0.
    b.min = b.max = vertices[0];
    for (const auto& v : vertices) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    return b;
}

// Stops at the first mismatch and describes only that one; why may be null. A mesh with no data at
// all passes, and so does a released one, because empty lists agree with each other.
bool Mesh::IsValid(std::string* why) const {
    auto fail = [&](const char* w) {
        if (why) *why = w;
        return false;
    };
    size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return fail("normals do not match vertices");
    if (!uv.empty() && uv.size() != n) return fail("texture coordinates do not match vertices");
    if (!colors.empty() && colors.size() != n) return fail("colours do not match vertices");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (auto i : indices)
        if (i >= n) return fail("index out of range");
    return true;
}

namespace {
// Adds the corners o, o+v, o+u+v, o+u as triangles 0-1-2 and 0-2-3. The normal is taken as given,
// so u and v must be chosen so that cross(v, u) points along n, or the face is wound the wrong
// way. For the +X face u is +Z and v is +Y, and their cross product is +X.
void AddQuad(Mesh& m, Vec3 o, Vec3 u, Vec3 v, Vec3 n) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {o, o + v, o + u + v, o + u});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uv.insert(m.uv.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

// Front faces wind clockwise seen from outside (left-handed convention); the renderer culls to match.
std::shared_ptr<Mesh> Mesh::CreateBox(const Vec3& size) {
    // Each face gets four vertices of its own, 24 in all, because a corner needs a different
    // normal on each of the three faces that meet there.
    auto m = std::make_shared<Mesh>();
    m->name = "box";
    Vec3 h = size * 0.5f;
    // +X face: seen from +X, clockwise
    AddQuad(*m, Vec3(h.x, -h.y, -h.z), Vec3(0, 0, size.z), Vec3(0, size.y, 0), Vec3(1, 0, 0));
    AddQuad(*m, Vec3(-h.x, -h.y, h.z), Vec3(0, 0, -size.z), Vec3(0, size.y, 0), Vec3(-1, 0, 0));
    AddQuad(*m, Vec3(-h.x, h.y, -h.z), Vec3(size.x, 0, 0), Vec3(0, 0, size.z), Vec3(0, 1, 0));
    AddQuad(*m, Vec3(-h.x, -h.y, h.z), Vec3(size.x, 0, 0), Vec3(0, 0, -size.z), Vec3(0, -1, 0));
    AddQuad(*m, Vec3(h.x, -h.y, h.z), Vec3(-size.x, 0, 0), Vec3(0, size.y, 0), Vec3(0, 0, 1));
    AddQuad(*m, Vec3(-h.x, -h.y, -h.z), Vec3(size.x, 0, 0), Vec3(0, size.y, 0), Vec3(0, 0, -1));
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float width, float depth, int cells) {
    auto m = std::make_shared<Mesh>();
    m->name = "plane";
    // At least one cell, which also keeps the divisions below from dividing by zero.
    cells = std::max(1, cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float fx = float(x) / cells, fz = float(z) / cells;
            m->vertices.emplace_back((fx - 0.5f) * width, 0.0f, (fz - 0.5f) * depth);
            m->normals.emplace_back(0, 1, 0);
            m->uv.emplace_back(fx, fz);
        }
    // Rows run along x with cells + 1 vertices each. With 2 cells there are 9 vertices, and the
    // middle one, idx(1, 1), is 1 * 3 + 1 = 4.
    auto idx = [&](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            m->indices.insert(m->indices.end(), {idx(x, z), idx(x, z + 1), idx(x + 1, z + 1), idx(x, z),
                                                 idx(x + 1, z + 1), idx(x + 1, z)});
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "cylinder";
    // Fewer than three sides would enclose no volume.
    segments = std::max(3, segments);
    float h = height * 0.5f;
    // Runs to i == segments on purpose: the last pair lies where the first does but carries u = 1
    // instead of 0, so the texture does not run backwards across the final side.
    for (int i = 0; i <= segments; ++i) {
        float a = 2.0f * math::kPi * float(i) / segments;
        Vec3 n(std::cos(a), 0, std::sin(a));
        m->vertices.push_back(Vec3(n.x * radius, -h, n.z * radius));
        m->vertices.push_back(Vec3(n.x * radius, h, n.z * radius));
        m->normals.push_back(n);
        m->normals.push_back(n);
        m->uv.emplace_back(float(i) / segments, 0);
        m->uv.emplace_back(float(i) / segments, 1);
    }
    for (int i = 0; i < segments; ++i) {
        // Each step pushed a bottom and then a top vertex, so b and b + 1 are this edge, and b + 2
        // and b + 3 the next one.
        auto b = static_cast<std::uint32_t>(i * 2);
        m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    // The caps repeat the rim vertices because their normals point along Y, not outwards. With 24
    // segments that makes 50 side vertices and 26 per cap, 102 in all.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vec3 n(0, cap ? 1.0f : -1.0f, 0);
        auto center = static_cast<std::uint32_t>(m->vertices.size());
        m->vertices.emplace_back(0, y, 0);
        m->normals.push_back(n);
        m->uv.emplace_back(0.5f, 0.5f);
        for (int i = 0; i <= segments; ++i) {
            float a = 2.0f * math::kPi * float(i) / segments;
            m->vertices.emplace_back(std::cos(a) * radius, y, std::sin(a) * radius);
            m->normals.push_back(n);
            m->uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        for (int i = 0; i < segments; ++i) {
            auto a = center + 1 + static_cast<std::uint32_t>(i);
            // The same rim order looks reversed from the other end, so the top cap swaps its last
            // two indices to stay clockwise from outside.
            if (cap) m->indices.insert(m->indices.end(), {center, a + 1, a});
            else m->indices.insert(m->indices.end(), {center, a, a + 1});
        }
    }
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int rings, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "sphere";
    // With a single ring there would be only the two poles and no surface between them.
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / rings;
        float phi = v * math::kPi;
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / segments;
            float th = u * 2.0f * math::kPi;
            // Ring 0 is the bottom pole (y = -1) and the last ring the top. All vertices of a pole
            // ring fall on practically one point but keep their own u, so one triangle of each
            // quad touching a pole has no real area.
            Vec3 n(std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th));
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uv.emplace_back(u, v);
        }
    }
    auto idx = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            m->indices.insert(m->indices.end(), {idx(r, s), idx(r + 1, s), idx(r + 1, s + 1), idx(r, s),
                                                 idx(r + 1, s + 1), idx(r, s + 1)});
    m->MarkChanged();
    return m;
}

namespace MeshLibrary {
namespace {
// Guards the table only, not the contents of the meshes. Meshes() does not lock, so callers must
// hold this first.
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<Mesh>>& Meshes() {
    // Built on the first lookup or registration, so the primitives cost nothing until one is
    // wanted.
    static std::map<std::string, std::shared_ptr<Mesh>> m = [] {
        std::map<std::string, std::shared_ptr<Mesh>> init;
        init["box"] = Mesh::CreateBox();
        init["cylinder"] = Mesh::CreateCylinder();
        init["plane"] = Mesh::CreatePlane();
        init["sphere"] = Mesh::CreateSphere();
        init["bevelbox"] = Mesh::CreateBevelBox();
        init["trainnose"] = Mesh::CreateNose();
        return init;
    }();
    return m;
}
}  // namespace
// Returns the stored mesh itself, not a copy: editing it in place changes it for everyone who
// holds it. An unknown name gives null and adds no entry.
std::shared_ptr<Mesh> Find(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& m = Meshes();
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}
// Replaces an existing entry, built-in names included. Whoever already holds the old mesh keeps
// it.
void Register(const std::string& name, std::shared_ptr<Mesh> mesh) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Meshes()[name] = std::move(mesh);
}
// Leaves the locking to Find(), as the mutex cannot be taken twice by one thread. A name
// registered with a null mesh counts as absent.
bool Has(const std::string& name) { return Find(name) != nullptr; }
}  // namespace MeshLibrary

void MeshFilter::Awake() {
    // A mesh assigned from code wins over the name, and an empty name is not an error.
    if (sharedMesh_ || mesh.empty()) return;
    sharedMesh_ = MeshLibrary::Find(mesh);
    if (!sharedMesh_) Log::Error("MeshFilter on " + gameObject().name() + ": no mesh named \"" + mesh + "\"");
}

// Only the library name is a registered field; a mesh assigned from code is not.
void RegisterMeshTypes() { TypeBuilder<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::mesh); }

}  // namespace engine
