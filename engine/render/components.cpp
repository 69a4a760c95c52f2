// Cameras and their projection maths, mesh renderers, the light and the render settings, with the
// lists of the active ones the renderer walks every frame.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render_detail.h"

namespace engine {

namespace {

// Keeps one list of enabled components per type and answers from it which cameras, lights,
// renderers and settings are in use. OnEnable adds to a list, and OnDisable or the destructor
// removes; most types are searched for, while mesh renderers remember their slot. Camera turns its
// pose and a corrected lens into matrices, and converts between world and screen positions. The
// rest registers the fields that scenes may set, and parses, names and picks defaults for graphics
// options. The lists have no lock, so enabling, disabling and reading belong on one thread.
template <class T>
std::vector<T*>& ActiveList() {
    static std::vector<T*> list;
    return list;
}

// The search keeps a component that is enabled twice from being listed, and so handled, twice.
template <class T>
void AddActive(T* c) {
    auto& l = ActiveList<T>();
    if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
}

// Does nothing when the component is not listed, so a destructor may run after OnDisable. The
// others keep their order, on which Light::main() and RenderSettings::current() depend.
template <class T>
void RemoveActive(T* c) {
    std::erase(ActiveList<T>(), c);
}

// Raised before each use, so the first camera enabled gets 1. A camera switched off and on again
// takes a new number and moves behind others of equal depth.
std::uint64_t g_enableCounter = 0;

struct Lens {
    float fovY, nearZ, farZ;
};

// Designers can type anything into a camera; keep the maths finite.
Lens SaneLens(const Camera& c) {
    Lens l;
    // std::clamp would let NaN through, hence the isfinite test first. The 179 limit keeps the
    // half angle under 90 degrees, where the tangent in projectionMatrix() has no finite value.
    l.fovY = std::clamp(std::isfinite(c.fieldOfView) ? c.fieldOfView : 60.0f, 0.01f, 179.0f);
    l.nearZ = std::isfinite(c.nearClipPlane) ? std::max(c.nearClipPlane, 1e-4f) : 0.3f;
    l.farZ = std::isfinite(c.farClipPlane) ? c.farClipPlane : 1000.0f;
    // Equal planes would make projectionMatrix() divide by zero, so far is pushed past near: near
    // 0.3 with far 0.1 gives a far of about 0.3013.
    if (l.farZ <= l.nearZ * 1.001f) l.farZ = l.nearZ * 1.001f + 1e-3f;
    return l;
}

}  // namespace

// ---------------------------------------------------------------- camera

Camera::~Camera() { RemoveActive(this); }
void Camera::OnEnable() {
    enableOrder_ = ++g_enableCounter;
    AddActive(this);
}
void Camera::OnDisable() { RemoveActive(this); }

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    AllCameras(out);
    return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    // Clearing keeps the capacity, so a caller that passes the same vector again, as main() does,
    // soon stops allocating.
    out.clear();
    for (Camera* c : ActiveList<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // (depth, enable order) is unique per camera, so a plain sort gives the stable order without the
    // scratch buffer std::stable_sort takes every frame.
    std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->enableOrder_ < b->enableOrder_;
    });
}

// Among tagged cameras the lowest depth wins, but without a tag the highest does: for depths 0 and
// 1 the result is the camera at 0 if both are tagged, and the one at 1 if neither is. Null when no
// camera is active.
Camera* Camera::main() {
    thread_local std::vector<Camera*> cams;  // asked for many times a frame
    AllCameras(cams);
    for (Camera* c : cams)
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return cams.empty() ? nullptr : cams.back();
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
// The lower bound of 1 avoids a division by zero when the height is 0.
float Camera::aspect() const { return float(pixelWidth()) / float(std::max(1, pixelHeight())); }

Mat4 Camera::viewMatrix() const {
    // The engine is left-handed (+Z forward); OpenGL's eye space looks down -Z. Mirror Z after the
    // inverse camera pose.
    Mat4 invPose = glm::inverse(math::TRS(transform().position(), transform().rotation(), Vec3(1.0f)));
    // After the flip a point 5 units ahead has eye z -5, which is why WorldToViewportPoint()
    // negates eye.z to report the distance.
    Mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    return flip * invPose;
}

// Indices are column first, as in glm, so p[2][3] = -1 makes clip w equal to -eye.z, the distance
// ahead. After the division by w, depth is -1 on the near plane and +1 on the far plane.
// SaneLens() keeps the two planes apart, so near minus far is never zero.
Mat4 Camera::projectionMatrix() const {
    Lens l = SaneLens(*this);
    float f = 1.0f / std::tan(l.fovY * math::kDeg2Rad * 0.5f);
    Mat4 p(0.0f);
    p[0][0] = f / aspect();
    p[1][1] = f;
    p[2][2] = (l.farZ + l.nearZ) / (l.nearZ - l.farZ);
    p[2][3] = -1.0f;
    p[3][2] = 2.0f * l.farZ * l.nearZ / (l.nearZ - l.farZ);
    return p;
}

// Returns x and y from 0 to 1 across the view, and in z the distance ahead in world units. With a
// 90 degree view and an aspect of 1, a point 2 to the right and 4 ahead gives x = 2 / 4 * 0.5 +
// 0.5 = 0.75. A point behind the camera has a negative w, which mirrors x and y, so check that z
// is positive before using them.
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec4 eye = viewMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix() * eye;
    float w = clip.w;
    // A point level with the camera has w near 0. The tiny substitute keeps the sign, so the
    // result is very large on the correct side instead of a division by zero.
    if (std::fabs(w) < 1e-12f) w = w < 0.0f ? -1e-12f : 1e-12f;
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z);
}

// Pixel y grows upward from the bottom edge, and z stays a distance, so the result can go straight
// back into ScreenToWorldPoint().
Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 v = WorldToViewportPoint(world);
    return Vec3(v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z);
}

// screen.z is the distance along the camera's forward axis, not along the line of sight. On a
// 1280x720 screen with a 90 degree view, (960, 360, 10) gives nx = 0.5 and ny = 0, so the point
// lies 0.5 * 1.778 * 10 = 8.89 to the right and 10 ahead. With z = 0 every pixel gives the
// camera's own position.
Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    Lens l = SaneLens(*this);
    float t = std::tan(l.fovY * math::kDeg2Rad * 0.5f);
    float nx = 2.0f * screen.x / float(pixelWidth()) - 1.0f;
    float ny = 2.0f * screen.y / float(pixelHeight()) - 1.0f;
    Vec3 local(nx * t * aspect() * screen.z, ny * t * screen.z, screen.z);
    return transform().position() + transform().rotation() * local;
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    Lens l = SaneLens(*this);
    float t = std::tan(l.fovY * math::kDeg2Rad * 0.5f);
    float nx = 2.0f * screen.x / float(pixelWidth()) - 1.0f;
    float ny = 2.0f * screen.y / float(pixelHeight()) - 1.0f;
    Vec3 dirLocal(nx * t * aspect(), ny * t, 1.0f);
    Ray r;
    // dirLocal has z = 1, so scaling it by nearZ lands exactly on the near plane. Normalising it
    // beforehand would put the origins on a sphere around the camera instead.
    r.origin = transform().position() + transform().rotation() * (dirLocal * l.nearZ);
    r.direction = glm::normalize(transform().rotation() * dirLocal);
    return r;
}

// ---------------------------------------------------------------- mesh renderer, light, settings

// Renderers know their slot, so switching one on or off costs no search of the list; one switched off
// leaves a hole, and the list closes up (keeping the enable order) the next time it is read.
namespace {
// Number of null entries in the renderer list; at zero, active() returns the list without walking
// it.
std::size_t g_rendererHoles = 0;
// Marks a renderer that is not in the list. It is the largest size_t, so it cannot clash with a
// real index.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
}  // namespace

// Virtual calls in a destructor do not reach a derived class, and the qualified name makes that
// plain. If the renderer is already off, its slot is kNoSlot and nothing happens.
MeshRenderer::~MeshRenderer() { MeshRenderer::OnDisable(); }
void MeshRenderer::OnEnable() {
    if (activeSlot_ != kNoSlot) return;
    auto& l = ActiveList<MeshRenderer>();
    activeSlot_ = l.size();
    l.push_back(this);
}
void MeshRenderer::OnDisable() {
    if (activeSlot_ == kNoSlot) return;
    // Erasing here would shift the later renderers and make their stored slots wrong, so the entry
    // is only emptied.
    ActiveList<MeshRenderer>()[activeSlot_] = nullptr;
    activeSlot_ = kNoSlot;
    ++g_rendererHoles;
}
// Closes the holes in place: `kept` never gets ahead of the entry being read, so nothing unread is
// overwritten. From [A, null, B], B moves from slot 2 to slot 1 and the list shrinks to two. The
// reference is to the live list: switching a renderer off while looping leaves a null in it, and
// switching one on may reallocate it.
const std::vector<MeshRenderer*>& MeshRenderer::active() {
    auto& l = ActiveList<MeshRenderer>();
    if (g_rendererHoles > 0) {
        std::size_t kept = 0;
        for (MeshRenderer* r : l) {
            if (!r) continue;
            r->activeSlot_ = kept;
            l[kept++] = r;
        }
        l.resize(kept);
        g_rendererHoles = 0;
    }
    return l;
}

Light::~Light() { RemoveActive(this); }
void Light::OnEnable() { AddActive(this); }
void Light::OnDisable() { RemoveActive(this); }
// The light enabled earliest among the active ones wins; null when there is none.
Light* Light::main() {
    for (Light* l : ActiveList<Light>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

PointLight::~PointLight() { RemoveActive(this); }
void PointLight::OnEnable() { AddActive(this); }
void PointLight::OnDisable() { RemoveActive(this); }
// Hands out the live list without the isActiveAndEnabled() test that Light::main() makes, so
// enabling or disabling a point light during a loop over it disturbs the loop.
const std::vector<PointLight*>& PointLight::active() { return ActiveList<PointLight>(); }

RenderSettings::~RenderSettings() { RemoveActive(this); }
void RenderSettings::OnEnable() { AddActive(this); }
void RenderSettings::OnDisable() { RemoveActive(this); }
// With several settings active, the one enabled first applies. The result can be null.
RenderSettings* RenderSettings::current() {
    for (RenderSettings* s : ActiveList<RenderSettings>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

// The quoted names are the keys by which the registry finds types and fields, so renaming one
// breaks the data that uses it. Running this again is allowed, since each TypeBuilder starts its
// type's description afresh.
void RegisterRenderTypes() {
    RegisterMeshTypes();
    TypeBuilder<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags);
    TypeBuilder<MeshRenderer>("MeshRenderer")
        .Field("color", &MeshRenderer::color)
        .Field("unlit", &MeshRenderer::unlit)
        .Field("doubleSided", &MeshRenderer::doubleSided)
        .Field("texture", &MeshRenderer::texture)
        .Field("textureScale", &MeshRenderer::textureScale)
        .Field("castShadows", &MeshRenderer::castShadows);
    TypeBuilder<PointLight>("PointLight")
        .Field("color", &PointLight::color)
        .Field("intensity", &PointLight::intensity)
        .Field("range", &PointLight::range);
    TypeBuilder<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
    TypeBuilder<RenderSettings>("RenderSettings")
        .Field("ambientColor", &RenderSettings::ambientColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd)
        .Field("sky", &RenderSettings::sky)
        .Field("skyTopColor", &RenderSettings::skyTopColor)
        .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .Field("moon", &RenderSettings::moon)
        .Field("shadows", &RenderSettings::shadows)
        .Field("shadowDistance", &RenderSettings::shadowDistance)
        .Field("precipitation", &RenderSettings::precipitation);
    TypeBuilder<TerrainLine>("TerrainLine")
        .Field("points", &TerrainLine::points)
        .Field("starts", &TerrainLine::starts)
        .Field("kinds", &TerrainLine::kinds)
        .Field("relief", &TerrainLine::relief)
        .Field("wavelength", &TerrainLine::wavelength)
        .Field("seed", &TerrainLine::seed)
        .Field("bedWidth", &TerrainLine::bedWidth)
        .Field("bedDepth", &TerrainLine::bedDepth)
        .Field("sideSlope", &TerrainLine::sideSlope)
        .Field("lowColor", &TerrainLine::lowColor)
        .Field("highColor", &TerrainLine::highColor)
        .Field("rockColor", &TerrainLine::rockColor)
        .Field("bedColor", &TerrainLine::bedColor)
        .Field("snap", &TerrainLine::snap);
    TypeBuilder<TerrainChunk>("TerrainChunk")
        .Field("line", &TerrainChunk::line)
        .Field("origin", &TerrainChunk::origin)
        .Field("size", &TerrainChunk::size)
        .Field("cellSize", &TerrainChunk::cellSize);
    // A mesh already registered as "cone" is kept, and a repeated call does not build it again.
    if (!MeshLibrary::Has("cone")) MeshLibrary::Register("cone", render_detail::MakeCone(0.5f, 1.0f, 12));
}

// Compares with AntiAliasingName(), so reading and writing share one spelling. A new mode has to
// be added both to this list and to that switch. Matching is case-sensitive, and `out` is
// untouched on failure.
bool ParseAntiAliasing(std::string_view text, AntiAliasing& out) {
    for (AntiAliasing a :
         {AntiAliasing::Auto, AntiAliasing::Off, AntiAliasing::Fxaa, AntiAliasing::Msaa2, AntiAliasing::Msaa4}) {
        if (text == AntiAliasingName(a)) {
            out = a;
            return true;
        }
    }
    return false;
}

const char* AntiAliasingName(AntiAliasing aa) {
    switch (aa) {
        case AntiAliasing::Auto: return "auto";
        case AntiAliasing::Off: return "off";
        case AntiAliasing::Fxaa: return "fxaa";
        case AntiAliasing::Msaa2: return "msaa2";
        case AntiAliasing::Msaa4: return "msaa4";
    }
    return "auto";
}

namespace {
// Software GL shades every pixel on the CPU: half the width and height is a quarter of the work.
constexpr float kSoftwareRenderScale = 0.5f;
}  // namespace

bool IsSoftwareRenderer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "swrast", "software", "lavapipe"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

// FXAA is a single pass over the finished picture, which costs a CPU far less than multisampling.
AntiAliasing DefaultAntiAliasing(std::string_view glRenderer) {
    return IsSoftwareRenderer(glRenderer) ? AntiAliasing::Fxaa : AntiAliasing::Msaa4;
}

bool ParseRenderScale(std::string_view text, float& out) {
    if (text == "auto") {
        out = kRenderScaleAuto;
        return true;
    }
    // Plain decimals only: no sign, exponent, "inf" or "nan" (from_chars would take the last three).
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    float v = 0.0f;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Everything must be consumed: "1.2.3" passes the character test, but parsing stops at the
    // second point and the leftover text refuses it.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    if (!(v >= kMinRenderScale && v <= 1.0f)) return false;
    out = v;
    return true;
}

// Finds the fewest decimals that read back as the same float: 0.75 is tried as "1", "0.8" and then
// "0.75". If none matches, six decimals remain, and "0." plus six digits is exactly the 8
// characters ParseRenderScale() accepts.
std::string RenderScaleName(float scale) {
    if (scale == kRenderScaleAuto) return "auto";
    char buf[16];
    for (int digits = 0; digits <= 6; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, double(scale));
        if (std::strtof(buf, nullptr) == scale) break;
    }
    return buf;
}

float DefaultRenderScale(std::string_view glRenderer) {
    return IsSoftwareRenderer(glRenderer) ? kSoftwareRenderScale : 1.0f;
}

// Works through ShadowQualityName() as ParseAntiAliasing() does with its names, so a new level
// must be added here as well.
bool ParseShadowQuality(std::string_view text, ShadowQuality& out) {
    for (ShadowQuality q : {ShadowQuality::Auto, ShadowQuality::Off, ShadowQuality::Low, ShadowQuality::High}) {
        if (text == ShadowQualityName(q)) {
            out = q;
            return true;
        }
    }
    return false;
}

const char* ShadowQualityName(ShadowQuality q) {
    switch (q) {
        case ShadowQuality::Auto: return "auto";
        case ShadowQuality::Off: return "off";
        case ShadowQuality::Low: return "low";
        case ShadowQuality::High: return "high";
    }
    return "auto";
}

ShadowQuality DefaultShadowQuality(std::string_view glRenderer) {
    return IsSoftwareRenderer(glRenderer) ? ShadowQuality::Off : ShadowQuality::High;
}

// For "1280x720" the separator is at index 4, and the digits on each side are read separately.
// Both reads must use up their side, so spaces or a second "x" are refused, and a number too large
// for int fails through `ec`. The outputs are written only once both sides have passed.
bool ParseWindowSize(std::string_view text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    // Needs at least one character on each side, so "x720" and "1280x" stop here.
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size()) return false;
    int w = 0, h = 0;
    auto a = std::from_chars(text.data(), text.data() + x, w);
    auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    if (a.ec != std::errc() || a.ptr != text.data() + x) return false;
    if (b.ec != std::errc() || b.ptr != text.data() + text.size()) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

namespace render_detail {

// Gives one normal per vertex, averaged over the triangles that use it. A cross product is as long
// as twice the triangle's area, so larger triangles weigh more: legs of 2 and 2 count 4, legs of 1
// and 1 count 1. Vertices at the same position but with different indices are not merged, which
// keeps an edge between them sharp.
std::vector<Vec3> FaceNormals(const Mesh& m) {
    std::vector<Vec3> n(m.vertices.size(), Vec3(0.0f));
    // Written as i + 2 < size because size - 2 would wrap around for an empty mesh. One or two
    // leftover indices at the end are ignored.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        // A triangle that names a missing vertex is skipped whole, before any vertex is read.
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        Vec3 f = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    // A vertex used by no triangle, or only by flat ones, still has a zero sum here, which a plain
    // normalise would divide by zero.
    for (auto& v : n) v = math::SafeNormalize(v);
    return n;
}

}  // namespace render_detail
}  // namespace engine
