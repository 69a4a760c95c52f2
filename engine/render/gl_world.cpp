/*
 * Draws the shadow map, sky, falling rain or snow and the FXAA pass, and keeps the procedural
 * textures. Init comes first: it links FXAA and makes the vertex array that the sky and FXAA
 * passes draw with. The rest is built on first use and kept until Free, and a sky, precipitation
 * or shadow program that fails to build costs only its own effect. For shadows, EnsureShadowMap
 * and SunMatrix both come before DrawShadowMap, which needs the framebuffer and depth program of
 * the one and the matrix and texel size of the other. The passes turn depth writes back on when
 * they finish.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "gl_parts.h"
#include "gl_shaders.h"

namespace engine::render_detail {

bool GlWorld::Init(bool es, bool software, std::string& err) {
    es_ = es;
    software_ = software;
    // FXAA is linked here, so that a program that does not build fails the renderer at once (its first
    // draw, and a software rasteriser's compile, waits for a frame that shows the world); the sky,
    // shadow and rain programs and the ground textures are made when a scene first needs them.
    fxaaProg_ = LinkFxaaProgram(es_, err);
    if (!fxaaProg_) {
        err = "the FXAA program did not build: " + err;
        return false;
    }
    uFxaaTexel_ = glGetUniformLocation(fxaaProg_, "uTexel");
    glUseProgram(fxaaProg_);
    // A sampler uniform keeps its value in the program, so setting it once is enough; DrawFxaa
    // must then bind the frame to unit 0.
    glUniform1i(glGetUniformLocation(fxaaProg_, "uScene"), 0);
    // The full-screen triangles take their corners from gl_VertexID and read no attributes, but a
    // core profile still refuses to draw without a vertex array bound.
    glGenVertexArrays(1, &emptyVao_);
    shadowSize_ = software ? 1024 : 2048;
    return true;
}

// Links into `prog` at most once per outcome: a nonzero `prog` returns at once, and a failure is
// remembered under `what`, so later frames neither compile again nor repeat the log line. `what`
// must therefore differ for each program, as "sky" and "night sky" do.
bool GlWorld::Ready(GLuint& prog, GLuint (*link)(bool, std::string&), const char* what) {
    if (prog) return true;
    if (failed_.count(what)) return false;
    std::string err;
    prog = link(es_, err);
    if (!prog) {
        failed_.insert(what);
        Log::Error(std::string("Renderer: the ") + what + " program did not build, drawing without it: " + err);
        return false;
    }
    return true;
}

bool GlWorld::SkyReady(bool moon) {
    SkyProgram& sky = sky_[moon ? 1 : 0];
    if (sky.prog) return true;
    // Ready takes a plain function of two arguments, so each lambda fixes `moon` itself. The unary
    // + turns both into the same function pointer type, which the conditional needs.
    auto link = moon ? +[](bool es, std::string& err) { return LinkSkyProgram(es, true, err); }
                     : +[](bool es, std::string& err) { return LinkSkyProgram(es, false, err); };
    if (!Ready(sky.prog, link, moon ? "night sky" : "sky")) return false;
    // Looked up only after a fresh link. A uniform the linker dropped gives -1, which glUniform
    // calls ignore, so DrawSky can set the same five for day and night.
    auto skyLoc = [&](const char* n) { return glGetUniformLocation(sky.prog, n); };
    sky.uInv = skyLoc("uInvViewProj");
    sky.uTop = skyLoc("uTop");
    sky.uHorizon = skyLoc("uHorizon");
    sky.uSunDir = skyLoc("uSunDir");
    sky.uSunColor = skyLoc("uSunColor");
    return true;
}

bool GlWorld::FallReady() {
    if (fallProg_) return true;
    if (!Ready(fallProg_, &LinkFallProgram, "rain and snow")) return false;
    auto fallLoc = [&](const char* n) { return glGetUniformLocation(fallProg_, n); };
    uFallViewProj_ = fallLoc("uViewProj");
    uFallCamera_ = fallLoc("uCameraPos");
    uFallBox_ = fallLoc("uBox");
    uFallTime_ = fallLoc("uTime");
    uFallSnow_ = fallLoc("uSnow");
    uFallColor_ = fallLoc("uColor");
    // Tied to the first successful link, so the particle buffers are made once and exist whenever
    // this returns true.
    MakeFallingParticles();
    return true;
}

// Every name goes back to 0 after deletion, which is also what the on-demand builders test, so
// nothing stale is deleted twice or mistaken for a live object.
void GlWorld::Free() {
    for (GLuint p : {depthProg_, sky_[0].prog, sky_[1].prog, fallProg_, fxaaProg_})
        if (p) glDeleteProgram(p);
    depthProg_ = fallProg_ = fxaaProg_ = 0;
    sky_[0] = sky_[1] = SkyProgram{};
    for (auto& [name, tex] : builtinTextures_)
        if (tex) glDeleteTextures(1, &tex);
    builtinTextures_.clear();
    FreeShadowMap();
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (fallVao_) glDeleteVertexArrays(1, &fallVao_);
    if (fallVbo_) glDeleteBuffers(1, &fallVbo_);
    emptyVao_ = fallVao_ = fallVbo_ = 0;
}

GLuint GlWorld::MakeBuiltinTexture(const std::string& name) {
    std::vector<std::uint8_t> rgba;
    // An unknown name gives 0 before any GL object is made.
    if (!ProceduralTexture::Make(name, 256, rgba)) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Both minifying filters below read mip levels; without the full chain the texture would be
    // incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    // Software GL reads one mip level instead of blending two: an eighth of the frame's shading on
    // textured ground, and the procedural textures' levels differ too little for the step to show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    software_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The mesh shader divides world positions by the texture scale, so coordinates run far outside
    // 0..1 and have to tile.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// Made the first time a renderer asks; the active unit's binding is left as it was.
GLuint GlWorld::BuiltinTexture(const std::string& name) {
    auto it = builtinTextures_.find(name);
    if (it != builtinTextures_.end()) return it->second;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint t = MakeBuiltinTexture(name);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    // A 0 is stored as well, so an unknown name is looked up once instead of being generated again
    // on each request. The warning has its own set, which Free does not clear.
    builtinTextures_[name] = t;
    if (!t && warnedTextures_.insert(name).second)
        Log::Warning("MeshRenderer: no texture \"" + name + "\" (known: grass, ballast, platform, brick, water)");
    return t;
}

// A box of particles: rain streaks take two vertices each (w 0 and 1), snowflakes the first.
void GlWorld::MakeFallingParticles() {
    std::vector<float> v;
    v.reserve(size_t(kFallParticles) * 8);
    // A xorshift generator with a fixed seed gives the same particles on every run. The seed must
    // not be zero, because zero would only ever produce zero.
    std::uint32_t h = 12345u;
    auto next = [&] {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        // The low 24 bits divided by 2^24 are exact in a float and stay below 1, so a particle
        // never lands on the far face of the box.
        return float(h & 0xffffffu) / float(0x1000000);
    };
    for (int i = 0; i < kFallParticles; ++i) {
        float x = next(), y = next(), z = next();
        // Both vertices share one position, and the shader moves the one with w = 1 by 0.7 units
        // down to make the streak. 5000 particles give 10000 vertices.
        v.insert(v.end(), {x, y, z, 0.0f, x, y, z, 1.0f});
    }
    glGenVertexArrays(1, &fallVao_);
    glGenBuffers(1, &fallVbo_);
    glBindVertexArray(fallVao_);
    glBindBuffer(GL_ARRAY_BUFFER, fallVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glBindVertexArray(0);
}

void GlWorld::FreeShadowMap() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
}

// An unchanged size returns early, so this can be called often without rebuilding the map.
// SunMatrix snaps to texels of this size, so set it before asking for the matrix.
void GlWorld::SetShadowSize(int size) {
    if (size == shadowSize_) return;
    FreeShadowMap();
    shadowSize_ = size;
}

bool GlWorld::EnsureShadowMap() {
    // The framebuffer's name marks the attempt as made, even a failed one: shadowOk_ then answers
    // without trying or warning again until FreeShadowMap clears the name.
    if (shadowFbo_) return shadowOk_;
    if (!depthProg_) {
        if (!Ready(depthProg_, &LinkDepthProgram, "shadow depth")) return false;
        uDepthModel_ = glGetUniformLocation(depthProg_, "uModel");
        uDepthViewProj_ = glGetUniformLocation(depthProg_, "uViewProj");
    }
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // 16 bits hold the sun box's 600 units of depth to a hundredth of a unit, far finer than the bias,
    // in half the memory (and half the traffic on a software rasteriser) of 24.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The mesh shader reads this through a sampler2DShadow, which needs comparison mode. LEQUAL
    // yields 1 for lit, and linear filtering blends the results of neighbouring comparisons.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so colour output and reads are switched off; a desktop driver
    // may otherwise call the framebuffer incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowOk_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!shadowOk_) Log::Warning("Renderer: no shadow map on this driver; drawing without shadows");
    return shadowOk_;
}

// Builds an orthographic matrix by hand from the light's axes. `lightDir` must be of unit length,
// as it is used unnormalised. With a distance of 100 the box is 120 units wide, centred 45 ahead
// of the camera, and a 2048 map gets texels of about 0.059 units.
Mat4 GlWorld::SunMatrix(const Vec3& lightDir, const Vec3& camPos, const Vec3& camForward, float distance) {
    Vec3 f = lightDir;
    // With the light almost vertical, its cross product with the Y axis shrinks towards zero and
    // could not be normalised, so X takes over.
    Vec3 up = std::fabs(f.y) > 0.99f ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 1.0f, 0.0f);
    Vec3 r = glm::normalize(glm::cross(up, f));
    Vec3 u = glm::cross(f, r);
    float half = distance * 0.6f;
    Vec3 c = camPos + camForward * (distance * 0.45f);
    float texel = 2.0f * half / float(shadowSize_);
    shadowTexel_ = texel;
    // Only the two axes across the map are snapped, since moving along the light does not change
    // which texel a point falls in.
    float cr = std::floor(glm::dot(c, r) / texel) * texel, cu = std::floor(glm::dot(c, u) / texel) * texel;
    float cf = glm::dot(c, f);
    const float depth = 300.0f;
    Mat4 m(0.0f);
    // GLM indexes columns first, so this fills the rows: x becomes (dot(p, r) - cr) / half. With a
    // half width of 60, a point 30 units along `r` from the centre lands at 0.5.
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i] / half;
        m[i][1] = u[i] / half;
        m[i][2] = f[i] / depth;
    }
    m[3][0] = -cr / half;
    m[3][1] = -cu / half;
    m[3][2] = -cf / depth;
    m[3][3] = 1.0f;
    return m;
}

void GlWorld::DrawShadowMap(const Mat4& sun, GlResources& resources, Renderer::Stats& stats, GLuint backFbo, int w,
                            int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    // glClear obeys the depth mask, so writes must be on before the clear or the last frame's
    // depths would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more on steep slopes, so that
    // surfaces do not shadow themselves.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProg_);
    glUniformMatrix4fv(uDepthViewProj_, 1, GL_FALSE, &sun[0][0]);
    Planes planes = FrustumPlanes(sun);
    const float minCaster = shadowTexel_;
    for (const MeshRenderer* mr : MeshRenderer::active()) {
        // Unlit and translucent meshes cast nothing; the map holds one depth per texel and cannot
        // express partial shade.
        if (!mr->castShadows || mr->unlit || mr->color.a < 0.999f || !mr->isActiveAndEnabled()) continue;
        const MeshFilter* mf = mr->GetComponent<MeshFilter>();
        if (!mf || !mf->sharedMeshPtr()) continue;
        const GlMesh* g = resources.Prepare(mf->sharedMeshPtr(), stats);
        if (!g) continue;
        Mat4 model = mr->transform().localToWorldMatrix();
        Vec3 c = Vec3(model * Vec4(g->center, 1.0f));
        // The bounding sphere grows by the largest axis stretch, so it still encloses an unevenly
        // scaled mesh: radius 2 stretched by 3 is tested as 6.
        float sc = MaxScale(model);
        if (SphereOutside(planes, c, g->radius * sc)) continue;
        // Smaller than a texel of the map: its shadow would not show, only cost a draw.
        if (g->radius * sc < minCaster) continue;
        glUniformMatrix4fv(uDepthModel_, 1, GL_FALSE, &model[0][0]);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->count, g->indexType, nullptr);
        ++stats.shadowCasters;
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo);
    glViewport(0, 0, w, h);
}

void GlWorld::DrawSky(const RenderSettings& rs, const Mat4& viewProj, const Vec3& lightDir, const Vec3& lightColor,
                      Renderer::Stats& stats) {
    if (!SkyReady(rs.moon)) return;
    const SkyProgram& sky = sky_[rs.moon ? 1 : 0];
    Mat4 inv = glm::inverse(viewProj);
    glUseProgram(sky.prog);
    glUniformMatrix4fv(sky.uInv, 1, GL_FALSE, &inv[0][0]);
    // The light direction points away from the sun, while the shader compares view rays with the
    // direction towards it.
    Vec3 top(rs.skyTopColor), horizon(rs.skyHorizonColor), sunDir = -lightDir;
    glUniform3fv(sky.uTop, 1, &top[0]);
    glUniform3fv(sky.uHorizon, 1, &horizon[0]);
    glUniform3fv(sky.uSunDir, 1, &sunDir[0]);
    glUniform3fv(sky.uSunColor, 1, &lightColor[0]);
    // Drawn after the opaque meshes at the far plane: only the pixels they left are shaded.
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, equal to the cleared depth, so GL_LESS would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void GlWorld::DrawFalling(const RenderSettings& rs, const Mat4& viewProj, const Vec3& camPos, const Vec3& lightColor,
                          const Vec3& ambient, double time, Renderer::Stats& stats) {
    if (!FallReady()) return;
    bool snow = rs.precipitation == Precipitation::Snow;
    glUseProgram(fallProg_);
    glUniformMatrix4fv(uFallViewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(uFallCamera_, 1, &camPos[0]);
    glUniform3f(uFallBox_, 40.0f, 24.0f, 40.0f);
    // wraps well inside float precision over a long run
    glUniform1f(uFallTime_, float(std::fmod(time, 600.0)));
    glUniform1f(uFallSnow_, snow ? 1.0f : 0.0f);
    // The floor of 0.15 keeps particles visible at night. Ambient 0.2 with light 1.0 gives 0.8, so
    // rain is drawn at 0.68 and snow at 0.88.
    Vec3 lit = glm::clamp(ambient + lightColor * 0.6f, Vec3(0.15f), Vec3(1.0f));
    Vec4 c = snow ? Vec4(lit * 1.1f, 0.85f) : Vec4(lit * 0.85f, 0.35f);
    glUniform4fv(uFallColor_, 1, &c[0]);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: rain over alpha 1 gives
    // 0.35 + 0.65 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Desktop GL ignores gl_PointSize unless this is on; ES always honours it and has no such
    // switch.
    if (!es_) glEnable(GL_PROGRAM_POINT_SIZE);
    glBindVertexArray(fallVao_);
    if (snow) {
        // both ends of every streak make a flake
        glDrawArrays(GL_POINTS, 0, kFallParticles * 2);
    } else {
        glDrawArrays(GL_LINES, 0, kFallParticles * 2);
    }
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void GlWorld::DrawFxaa(GLuint sceneColor, int w, int h) {
    // The shader uses gl_FragCoord as a texel index, so the viewport must start at 0,0 and match
    // the size of `sceneColor`, which must not be attached to the framebuffer being drawn to.
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(fxaaProg_);
    glUniform2f(uFxaaTexel_, 1.0f / float(w), 1.0f / float(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

}  // namespace engine::render_detail
