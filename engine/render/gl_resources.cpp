#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "gl_parts.h"
#include "render_detail.h"

namespace engine::render_detail {

Planes FrustumPlanes(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Planes p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& pl : p) {
        float len = glm::length(Vec3(pl));
        if (len > 0.0f) pl /= len;
    }
    return p;
}

bool SphereOutside(const Planes& planes, const Vec3& c, float r) {
    for (const auto& pl : planes)
        if (glm::dot(Vec3(pl), c) + pl.w < -r) return true;
    return false;
}

float MaxScale(const Mat4& model) {
    return std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
}

void GlResources::FreeMesh(GlMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g.vao = g.vbo = g.ibo = 0;
}

void GlResources::Free() {
    for (auto& [m, g] : meshes_) FreeMesh(g);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.tex);
    meshes_.clear();
    textures_.clear();
}

void GlResources::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            FreeMesh(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    const auto& cpu = Ui().textures;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!cpu.count(it->first)) {
            glDeleteTextures(1, &it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

const GlMesh* GlResources::Prepare(const std::shared_ptr<Mesh>& sp, Renderer::Stats& stats) {
    Mesh* m = sp.get();
    GlMesh& g = meshes_[m];
    if (g.owner.lock().get() != m) {  // new, or a new mesh at a freed one's address
        g.owner = sp;
        g.version = 0;
    }
    if (g.version != m->version()) {
        Upload(*m, g, stats);
        g.version = m->version();
    }
    return g.invalid || g.count == 0 ? nullptr : &g;
}

namespace {

// A normal in GL_INT_2_10_10_10_REV: x, y, z as signed 10-bit fractions, w 0. Unit length first, so
// that a long normal keeps its direction instead of being clipped.
std::uint32_t PackNormal(const Vec3& n) {
    float len = glm::length(n);
    Vec3 u = std::isfinite(len) && len > 1e-20f ? n / len : Vec3(0.0f);
    auto q = [](float v) {
        return std::uint32_t(std::int32_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f))) & 0x3ffu;
    };
    return q(u.x) | (q(u.y) << 10) | (q(u.z) << 20);
}

bool InUnitRange(const Vec4& c) {
    for (int i = 0; i < 4; ++i)
        if (!(c[i] >= 0.0f && c[i] <= 1.0f)) return false;
    return true;
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

void GlResources::Upload(Mesh& m, GlMesh& g, Renderer::Stats& stats) {
    std::string why;
    if (!m.IsValid(&why)) {
        Log::Error("MeshRenderer: mesh \"" + m.name + "\" not drawn: " + why);
        g.invalid = true;
        return;
    }
    if (!m.isReadable()) {
        // Another renderer uploaded it and it gave its arrays up then.
        Log::Error("MeshRenderer: mesh \"" + m.name + "\" not drawn: its data was released after an earlier upload");
        g.invalid = true;
        return;
    }
    if (!m.hasShading()) {
        // The same, for a mesh that kept only its positions and indices: flat normals would show.
        Log::Error("MeshRenderer: mesh \"" + m.name +
                   "\" not drawn: its normals and colours were released after an earlier upload");
        g.invalid = true;
        return;
    }
    g.invalid = false;
    ++stats.meshUploads;
    std::vector<Vec3> computed;
    const std::vector<Vec3>* normals = &m.normals;
    if (m.normals.empty()) {
        computed = FaceNormals(m);
        normals = &computed;
    }
    const size_t n = m.vertices.size();
    Bounds b = m.CalculateBounds();
    g.center = b.center();
    g.radius = 0.0f;
    for (const Vec3& p : m.vertices) g.radius = std::max(g.radius, glm::length(p - g.center));

    // Colours as bytes unless one lies outside 0..1 (a tint that brightens), then as floats.
    const bool hasColors = !m.colors.empty();
    const bool byteColors = hasColors && std::all_of(m.colors.begin(), m.colors.end(), InUnitRange);
    const size_t colorSize = !hasColors ? 0 : byteColors ? 4 : 16;
    const GLsizei stride = GLsizei(12 + 4 + colorSize);
    std::vector<std::uint8_t> data;
    data.reserve(n * size_t(stride));
    for (size_t i = 0; i < n; ++i) {
        Append(data, m.vertices[i]);
        Append(data, PackNormal((*normals)[i]));
        if (!hasColors) continue;
        const Vec4& c = m.colors[i];
        if (byteColors) {
            for (int k = 0; k < 4; ++k) data.push_back(std::uint8_t(std::lround(c[k] * 255.0f)));
        } else {
            Append(data, c);
        }
    }
    // 16-bit indices whenever every vertex can be reached with them.
    const bool shortIndices = n <= 65536;
    std::vector<std::uint16_t> shorts;
    if (shortIndices) shorts.assign(m.indices.begin(), m.indices.end());

    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // Generated meshes change at run time: after the first upload, hint that they may again.
    GLenum usage = g.uploadedOnce ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    g.uploadedOnce = true;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (shortIndices)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shorts.size() * sizeof(std::uint16_t)), shorts.data(), usage);
    else
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                     usage);
    g.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, (void*)12);
    // Attribute 2 (texture coordinates) stays off. Without colours attribute 3 is off too and reads
    // the constant white the renderer sets once.
    glDisableVertexAttribArray(2);
    if (hasColors) {
        glEnableVertexAttribArray(3);
        if (byteColors) glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)16);
        else glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)16);
    } else {
        glDisableVertexAttribArray(3);
    }
    glBindVertexArray(0);
    g.count = GLsizei(m.indices.size());
    // A mesh nothing reads back gives its arrays up now that the GPU has them, and one whose shape
    // alone is read its normals, texture coordinates and colours.
    if (!m.ReleaseData()) m.ReleaseShading();
}

GLuint GlResources::TextureFor(TextureId id, GLuint fallback) {
    if (id == 0) return fallback;
    const auto& cpu = Ui().textures;
    auto it = cpu.find(id);
    if (it == cpu.end()) return fallback;
    const CpuTexture& c = it->second;
    GlTexture& t = textures_[id];
    if (t.tex && t.version == c.version) return t.tex;
    if (!t.tex) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (c.channels == 1) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, c.w, c.h, 0, GL_RED, GL_UNSIGNED_BYTE, c.pixels.data());
        // Glyph masks: white, with the mask as alpha.
        GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.w, c.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, c.pixels.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = c.version;
    return t.tex;
}

}  // namespace engine::render_detail
