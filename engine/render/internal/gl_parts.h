// Inside the render module: the GL renderer's parts. GlResources keeps the meshes and interface
// textures on the GPU; GlWorld draws what surrounds the scene's meshes (the shadow map, the sky,
// falling rain or snow, the FXAA pass) and holds the built-in ground textures. Every call needs the
// renderer's context current.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_RENDER
#error "engine/render/internal/ is private to engine_render; include engine/render/render.h"
#endif

#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/render/render.h"

namespace engine::render_detail {

// A mesh on the GPU: positions as floats, normals packed into 10 bits a component, colours (when the
// mesh has them) as bytes, indices as 16 bits where the vertices allow it. Texture coordinates are not
// sent: the mesh program maps its textures in world space.
struct GlMesh {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    bool invalid = false;
    bool uploadedOnce = false;
    Vec3 center{0.0f};  // bounding sphere in mesh space
    float radius = 0.0f;
};

// A view's six clip planes (x·n + d ≥ 0 inside) and the sphere test against them.
using Planes = std::array<Vec4, 6>;
Planes FrustumPlanes(const Mat4& m);
bool SphereOutside(const Planes& planes, const Vec3& c, float r);
// The largest stretch of a model matrix's axes, for scaling a bounding sphere.
float MaxScale(const Mat4& model);

class GlResources {
public:
    // Deletes everything uploaded; the renderer calls it before its context goes.
    void Free();
    // The mesh on the GPU, uploaded again when its version changed; null when it cannot be drawn. One
    // upload serves every renderer whose filter holds the same mesh.
    const GlMesh* Prepare(const std::shared_ptr<Mesh>& mesh, Renderer::Stats& stats);
    // The interface texture `id` on the GPU; `fallback` for 0 and for ids nobody made.
    GLuint TextureFor(TextureId id, GLuint fallback);
    // Frees the meshes that went away and the textures the interface destroyed.
    void Sweep();

private:
    struct GlTexture {
        GLuint tex = 0;
        std::uint64_t version = 0;
    };
    static void FreeMesh(GlMesh& g);
    // Packs and sends the arrays; a mesh without keepData releases them afterwards.
    void Upload(Mesh& m, GlMesh& g, Renderer::Stats& stats);
    std::unordered_map<const Mesh*, GlMesh> meshes_;
    std::unordered_map<TextureId, GlTexture> textures_;
};

class GlWorld {
public:
    // `software`: a software rasteriser, which pays for every shadow texel (a smaller map there).
    bool Init(bool es, bool software, std::string& err);
    void Free();

    // A procedural texture by name ("grass", "ballast", ...), made on first use; 0, warned once, for
    // an unknown one.
    GLuint BuiltinTexture(const std::string& name);

    // The map is made on first use; false (warned once) when the driver cannot render to it.
    bool EnsureShadowMap();
    int shadowSize() const { return shadowSize_; }
    // Texels each way of the map; a change frees the map, made again at the new size when next needed.
    void SetShadowSize(int size);
    GLuint shadowTexture() const { return shadowTex_; }
    // The sun's view of a box round the part of the scene in front of the camera, snapped to whole
    // texels so that the shadows do not crawl as the camera moves. Clip space, depth -1..1.
    Mat4 SunMatrix(const Vec3& lightDir, const Vec3& camPos, const Vec3& camForward, float distance);
    // Draws the casters into the map, then binds `backFbo` again with a `w`×`h` viewport.
    void DrawShadowMap(const Mat4& sun, GlResources& resources, Renderer::Stats& stats, GLuint backFbo, int w, int h);

    void DrawSky(const RenderSettings& rs, const Mat4& viewProj, const Vec3& lightDir, const Vec3& lightColor,
                 Renderer::Stats& stats);
    // `time`: run time in seconds, which moves the particles.
    void DrawFalling(const RenderSettings& rs, const Mat4& viewProj, const Vec3& camPos, const Vec3& lightColor,
                     const Vec3& ambient, double time, Renderer::Stats& stats);
    // Smooths `sceneColor` (w×h) into the bound framebuffer.
    void DrawFxaa(GLuint sceneColor, int w, int h);

private:
    GLuint MakeBuiltinTexture(const std::string& name);
    void MakeFallingParticles();
    void FreeShadowMap();
    // Links a program on first use; false (said once) when it does not build.
    bool Ready(GLuint& prog, GLuint (*link)(bool, std::string&), const char* what);
    bool SkyReady(bool moon);
    bool FallReady();

    static constexpr int kFallParticles = 5000;
    bool es_ = false, software_ = false;
    // The day sky (sun) and the night sky (moon and stars) are programs of their own: a software
    // rasteriser would run both sides of a branch between them for every sky pixel.
    struct SkyProgram {
        GLuint prog = 0;
        GLint uInv = -1, uTop = -1, uHorizon = -1, uSunDir = -1, uSunColor = -1;
    };
    SkyProgram sky_[2];
    GLuint depthProg_ = 0, fallProg_ = 0, fxaaProg_ = 0, emptyVao_ = 0, fallVao_ = 0, fallVbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    bool shadowOk_ = false;
    int shadowSize_ = 2048;
    float shadowTexel_ = 0.1f;  // world units per shadow-map texel this frame
    GLint uDepthModel_ = -1, uDepthViewProj_ = -1, uFallViewProj_ = -1, uFallCamera_ = -1, uFallBox_ = -1,
          uFallTime_ = -1, uFallSnow_ = -1, uFallColor_ = -1, uFxaaTexel_ = -1;
    std::unordered_map<std::string, GLuint> builtinTextures_;
    std::unordered_set<std::string> warnedTextures_;
    std::unordered_set<std::string> failed_;  // programs that did not build
};

}  // namespace engine::render_detail
