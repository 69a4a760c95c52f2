// The renderer's GLSL programs: the lit, fogged, shadowed mesh program, the shadow depth pass, the
// sky, rain and snow, the FXAA pass and the interface program, built for desktop OpenGL 3.3 or
// OpenGL ES 3.0.
#include "gl_shaders.h"

namespace engine::render_detail {

namespace {

// The program the tests asked to be refused (empty: none). Set before a renderer starts linking.
std::string& RefusedProgram() {
    static std::string name;
    return name;
}

// Shader bodies are GLSL 3.30 core and GLSL ES 3.00 alike; only the first lines differ.
constexpr const char* kDesktopHeader = "#version 330 core\n";
constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vShadow = uShadowMat * w;
    gl_Position = uViewProj * w;
}
)";

// Lighting and fog work in the engine's world axes; only uViewProj knows about OpenGL's. Textures
// are mapped from the world position on the plane the surface faces most. Each feature a mesh may
// not need is a define of its own (TEXTURED, LIT, FOG, SUN_SHADOWS), linked as a program of its own:
// a software rasteriser runs both sides of a branch, so a uniform switch would still cost every
// pixel the texture tap, the lights and the fog it does not use.
constexpr const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;  // end, 1 / (end - start)
uniform sampler2D uTex;
uniform float uTexScale;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
out vec4 fragColor;
#ifdef SUN_SHADOWS
float Shadowed(vec3 n) {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, -uLightDir), 0.0, 1.0));
    float t = uShadowTexel;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * t, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * t, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * t, p.z - bias));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * t, p.z - bias));
    return s * 0.25;
}
#endif
void main() {
    vec4 base = uColor * vColor;
    bool hasNormal = dot(vNormal, vNormal) > 1e-12;
#ifdef TEXTURED
    // The largest axis of the normal is that of the normalised one.
    vec3 a = abs(hasNormal ? vNormal : uLightDir);
    vec2 uv = a.y >= max(a.x, a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
    base.rgb *= texture(uTex, uv / uTexScale).rgb;
#endif
    vec3 rgb = base.rgb;
#ifdef LIT
    vec3 n = hasNormal ? normalize(vNormal) : -uLightDir;
    if (!gl_FrontFacing) n = -n;
    float d = max(dot(n, -uLightDir), 0.0);
#ifdef SUN_SHADOWS
    if (d > 0.0) d *= Shadowed(n);
#endif
    vec3 light = uAmbient + uLightColor * d;
#if POINT_LIGHTS > 0
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 l = uPointPos[i] - vWorld;
        float dist = length(l);
        float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        float facing = 0.35 + 0.65 * max(dot(n, l / max(dist, 1e-4)), 0.0);
        light += uPointColor[i] * (fall * fall * facing);
    }
#endif
    rgb = base.rgb * light;
#endif
#ifdef FOG
    float f = clamp((uFog.x - length(vWorld - uCameraPos)) * uFog.y, 0.0, 1.0);
    rgb = mix(uFogColor, rgb, f);
#endif
    fragColor = vec4(rgb, base.a);
}
)";

constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

constexpr const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// One triangle over the whole screen (the FXAA pass); vNdc runs -1..1 across it.
constexpr const char* kFullscreenVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky's triangle over the whole screen, on the far plane (depth 1, so it can be drawn after
// the opaque meshes, behind everything), with the view ray at each corner: the ray from the near
// plane to the far plane is linear across the screen, so interpolating it gives each pixel its own
// without two matrix products a pixel. `MOON` (defined or not) picks the night or the day sky.
constexpr const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vRay);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 col = mix(uHorizon, uTop, pow(up, 0.55));
    if (dir.y < 0.0) col = uHorizon * (1.0 - 0.15 * clamp(-dir.y * 4.0, 0.0, 1.0));
    float s = dot(dir, uSunDir);
#ifdef MOON
    vec3 cell = floor(dir * 260.0);
    float h = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    if (h > 0.9975 && dir.y > 0.02) col += vec3(0.75) * (h - 0.9975) * 400.0;
    float disc = smoothstep(0.99955, 0.99975, s);
    vec3 off = normalize(uSunDir + vec3(0.012, 0.006, 0.0));
    float shade = smoothstep(0.99955, 0.99975, dot(dir, off));
    col = mix(col, vec3(0.92, 0.93, 0.86), disc * (1.0 - 0.75 * shade));
    col += vec3(0.25, 0.28, 0.35) * pow(max(s, 0.0), 400.0);
#else
    float disc = smoothstep(0.99965, 0.99985, s);
    col += uSunColor * (pow(max(s, 0.0), 600.0) * 0.6 + pow(max(s, 0.0), 12.0) * 0.18);
    col = mix(col, vec3(1.0, 0.98, 0.92), disc);
#endif
    fragColor = vec4(col, 1.0);
}
)";

// Rain streaks (lines) and snowflakes (points) in a box that moves with the camera; `aPos.xyz` is
// the particle's place in the box (0..1), `aPos.w` 0 or 1 for the two ends of a streak.
constexpr const char* kFallVs = R"(
layout(location = 0) in vec4 aPos;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uBox;
uniform float uTime;
uniform float uSnow;
void main() {
    float speed = uSnow > 0.5 ? 1.6 + aPos.x * 0.8 : 16.0;
    vec3 p = aPos.xyz * uBox;
    p.y -= uTime * speed;
    if (uSnow > 0.5) p.x += sin(uTime * 1.3 + aPos.y * 40.0) * 0.6;
    vec3 lo = uCameraPos - uBox * 0.5;
    p = lo + mod(p - lo, uBox);
    p += vec3(0.03, -0.7, 0.0) * aPos.w;
    vec4 c = uViewProj * vec4(p, 1.0);
    gl_PointSize = clamp(40.0 / max(c.w, 0.1), 1.0, 6.0);
    gl_Position = c;
}
)";

constexpr const char* kFallFs = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// The fast approximate anti-aliasing pass: blurs along the edges it finds in the luma of the frame.
constexpr const char* kFxaaFs = R"(
in vec2 vNdc;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// The pixel and its four diagonal neighbours are read unfiltered (they sit on texel centres, where
// filtering would return the same), which a software rasteriser does several times faster.
vec3 At(ivec2 p, ivec2 last) { return texelFetch(uScene, clamp(p, ivec2(0), last), 0).rgb; }
void main() {
    vec2 uv = vNdc * 0.5 + 0.5;
    ivec2 c = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uScene, 0) - 1;
    vec3 nw = At(c + ivec2(-1, -1), last);
    vec3 ne = At(c + ivec2(1, -1), last);
    vec3 sw = At(c + ivec2(-1, 1), last);
    vec3 se = At(c + ivec2(1, 1), last);
    vec3 m = At(c, last);
    float lnw = Luma(nw), lne = Luma(ne), lsw = Luma(sw), lse = Luma(se), lm = Luma(m);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, uv - dir * 0.5).rgb + texture(uScene, uv + dir * 0.5).rgb);
    float lb = Luma(b);
    fragColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

constexpr const char* kUiVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

constexpr const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// The smaller 3D picture drawn over the whole frame (a quad in clip space): one filtered tap a pixel,
// nothing else, since every pixel of the frame pays for it.
constexpr const char* kScaleUpVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos, 1.0);
}
)";

constexpr const char* kScaleUpFs = R"(
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = texture(uPicture, vUv); }
)";

GLuint Compile(GLenum kind, const std::string& src, std::string& err) {
    GLuint s = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* name, const char* header, const char* vs, const char* fs, std::string& err) {
    // A body the compiler refuses, so that the driver itself reports the failure.
    if (RefusedProgram() == name) fs = "\nout vec4 fragColor;\nvoid main() { fragColor = refusedForTests; }\n";
    GLuint v = Compile(GL_VERTEX_SHADER, std::string(header) + vs, err);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, std::string(header) + fs, err);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

void RefuseProgramForTests(const std::string& name) { RefusedProgram() = name; }

GLuint LinkMeshProgram(bool es, unsigned features, std::string& err) {
    std::string header = es ? kEsHeader : kDesktopHeader;
    if (features & kMeshTextured) header += "#define TEXTURED\n";
    if (features & kMeshLit) header += "#define LIT\n";
    if (features & kMeshFog) header += "#define FOG\n";
    if (features & kMeshSunShadows) header += "#define SUN_SHADOWS\n";
    header += "#define POINT_LIGHTS " + std::to_string(kMeshLampCounts[features >> kMeshLampShift]) + "\n";
    return Link(features & kMeshSunShadows ? "shadowed mesh" : "mesh", header.c_str(), kMeshVs, kMeshFs, err);
}

GLuint LinkUiProgram(bool es, std::string& err) {
    return Link("interface", es ? kEsHeader : kDesktopHeader, kUiVs, kUiFs, err);
}

GLuint LinkDepthProgram(bool es, std::string& err) {
    return Link("shadow depth", es ? kEsHeader : kDesktopHeader, kDepthVs, kDepthFs, err);
}

GLuint LinkSkyProgram(bool es, bool moon, std::string& err) {
    std::string header = std::string(es ? kEsHeader : kDesktopHeader) + (moon ? "#define MOON\n" : "");
    return Link("sky", header.c_str(), kSkyVs, kSkyFs, err);
}

GLuint LinkFallProgram(bool es, std::string& err) {
    return Link("rain and snow", es ? kEsHeader : kDesktopHeader, kFallVs, kFallFs, err);
}

GLuint LinkScaleUpProgram(bool es, std::string& err) {
    return Link("scale-up", es ? kEsHeader : kDesktopHeader, kScaleUpVs, kScaleUpFs, err);
}

GLuint LinkFxaaProgram(bool es, std::string& err) {
    return Link("FXAA", es ? kEsHeader : kDesktopHeader, kFullscreenVs, kFxaaFs, err);
}

}  // namespace engine::render_detail
