// Drawing: the window and OpenGL renderer (or the null renderer of headless runs), cameras, the
// directional light, ambient light and fog, mesh display with simple materials, the 2D lists the
// interface draws through, and PNG screenshots. No SDL or GL type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// ---------------------------------------------------------------- components

enum class CameraClearFlags { SolidColor = 0, DepthOnly = 1, Nothing = 2 };

// A perspective camera looking along its object's +Z. Active while enabled and its object is active;
// every active camera draws, lowest depth first, over the whole screen.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

    bool isActive() const { return isActiveAndEnabled(); }
    // The active camera tagged "MainCamera" (lowest depth first); when none is tagged, the active
    // camera drawn last. Null when no camera is active.
    static Camera* main();
    // Active cameras in drawing order: by depth, then by the order they were enabled.
    static std::vector<Camera*> allCameras();
    // The same into a list the caller keeps (no allocation once it has room).
    static void AllCameras(std::vector<Camera*>& out);

    int pixelWidth() const;  // engine::Screen
    int pixelHeight() const;
    float aspect() const;

    // World (engine axes) to eye space with OpenGL's axes: the camera looks down -Z.
    Mat4 viewMatrix() const;
    // Eye space to clip space, depth range -1..1.
    Mat4 projectionMatrix() const;

    // Pixels with the origin at the bottom-left; z = distance in front of the camera along its view
    // axis (negative behind it).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // Viewport coordinates 0..1 instead of pixels.
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // Inverse of WorldToScreenPoint: z is the distance in front of the camera.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // The ray from the near plane through a pixel.
    Ray ScreenPointToRay(const Vec2& screen) const;

private:
    std::uint64_t enableOrder_ = 0;
};

// Draws the object's MeshFilter mesh. The material is a colour (times the mesh's vertex colours and
// an optional built-in texture), lit by the directional and point lights or unlit, and one- or
// double-sided. Alpha below 1 blends.
class MeshRenderer : public Component {
public:
    Vec4 color{1.0f};
    bool unlit = false;
    bool doubleSided = false;
    // One of ProceduralTexture::Names() ("grass", "ballast", ...), or empty for none. It is mapped in
    // world space, `textureScale` units per repeat, so meshes need no texture coordinates.
    std::string texture;
    float textureScale = 2.0f;
    bool castShadows = true;

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

    // Enabled renderers on active objects, in the order they were enabled.
    static const std::vector<MeshRenderer*>& active();

private:
    // Where this renderer sits in the active list (levels enable and disable thousands of them at once).
    std::size_t activeSlot_ = static_cast<std::size_t>(-1);
};

// The directional light: shines along its object's +Z. The first active one lights the scene.
class Light : public Component {
public:
    Vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

    static Light* main();
    Vec3 direction() const { return transform().forward(); }
};

// A light around a point (lamps, a locomotive's headlight): fades to nothing at `range`. The eight
// nearest the camera light a frame.
class PointLight : public Component {
public:
    Vec4 color{1.0f, 0.9f, 0.7f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;

    ~PointLight() override;
    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<PointLight*>& active();
};

enum class Precipitation { None = 0, Rain = 1, Snow = 2 };

// Ambient light, distance fog, the sky, sun shadows and falling rain or snow of the scene. Without
// one active, the defaults below apply.
class RenderSettings : public Component {
public:
    Vec4 ambientColor{0.35f, 0.37f, 0.42f, 1.0f};
    bool fog = false;
    Vec4 fogColor{0.62f, 0.70f, 0.78f, 1.0f};
    float fogStart = 60.0f;  // distance from the camera where fog begins
    float fogEnd = 400.0f;   // where it is complete
    // A sky drawn behind cameras that clear to a colour: a gradient from the horizon up, with the
    // sun (or, with `moon`, the moon and stars) where the directional light comes from.
    bool sky = false;
    Vec4 skyTopColor{0.26f, 0.46f, 0.78f, 1.0f};
    Vec4 skyHorizonColor{0.70f, 0.80f, 0.90f, 1.0f};
    bool moon = false;
    // Shadows of the directional light within `shadowDistance` of the camera.
    bool shadows = false;
    float shadowDistance = 90.0f;
    Precipitation precipitation = Precipitation::None;

    ~RenderSettings() override;
    void OnEnable() override;
    void OnDisable() override;

    // The first active settings component, or null (the renderer then uses the defaults).
    static RenderSettings* current();
};

// Registers Camera, MeshRenderer, Light, PointLight, RenderSettings and the terrain (idempotent), and
// adds the "cone" mesh to the library.
void RegisterRenderTypes();

// ---------------------------------------------------------------- renderer

// Off, FXAA (a post pass: cheap on a software rasteriser) or 2x/4x multisampling. Auto picks by the
// GL renderer: FXAA on software GL, 4x multisampling on a GPU.
enum class AntiAliasing { Auto = -1, Off = 0, Fxaa = 1, Msaa2 = 2, Msaa4 = 4 };

// "auto", "off", "fxaa", "msaa2", "msaa4" (the names AntiAliasingName gives). False for anything else.
bool ParseAntiAliasing(std::string_view text, AntiAliasing& out);
const char* AntiAliasingName(AntiAliasing aa);
// What Auto means for a GL_RENDERER string: FXAA for llvmpipe, softpipe, SwiftShader and other
// software rasterisers, 4x multisampling otherwise.
AntiAliasing DefaultAntiAliasing(std::string_view glRenderer);

// The 3D world is drawn at `scale` times the frame's width and height and scaled up to it with a linear
// filter (FXAA, when on, smooths the smaller picture first); the interface is always drawn at full size,
// so text stays sharp and touches land where they did. kRenderScaleAuto picks by the GL renderer.
inline constexpr float kRenderScaleAuto = 0.0f;
inline constexpr float kMinRenderScale = 0.25f;
// "auto" (kRenderScaleAuto) or a number from 0.25 to 1 ("0.75", "1"). False for anything else.
bool ParseRenderScale(std::string_view text, float& out);
// "auto", or the scale in the shortest decimals that read back the same ("0.5", "0.75", "1").
std::string RenderScaleName(float scale);
// What auto means for a GL_RENDERER string: a smaller 3D picture on software rasterisers, full size on
// a GPU.
float DefaultRenderScale(std::string_view glRenderer);

// The sun's shadows: off, a coarser map (half the texels each way) or the full map. Auto picks by the
// GL renderer: off on software GL, where every shadowed pixel costs four filtered map reads, full on a
// GPU. A scene without shadows stays without them whatever the choice.
enum class ShadowQuality { Auto = -1, Off = 0, Low = 1, High = 2 };
// "auto", "off", "low", "high" (the names ShadowQualityName gives). False for anything else.
bool ParseShadowQuality(std::string_view text, ShadowQuality& out);
const char* ShadowQualityName(ShadowQuality q);
ShadowQuality DefaultShadowQuality(std::string_view glRenderer);
// True for the GL_RENDERER strings of software rasterisers (llvmpipe, softpipe, SwiftShader, ...).
bool IsSoftwareRenderer(std::string_view glRenderer);

// Textures the renderer makes at start-up: "grass", "ballast", "platform", "brick", "water". RGBA,
// size x size, tiling seamlessly; mostly light grey so that a renderer's colour tints them.
namespace ProceduralTexture {
const std::vector<std::string>& Names();
// False (and `rgba` empty) for an unknown name or a size that is not a power of two in 8..1024.
bool Make(std::string_view name, int size, std::vector<std::uint8_t>& rgba);
}  // namespace ProceduralTexture

struct RenderOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // No visible window: the SDL offscreen driver (EGL, no X server) when SDL_VIDEODRIVER is unset,
    // else a hidden window. Frames go to an offscreen target either way.
    bool offscreen = false;
    bool vsync = true;                               // windowed runs only
    AntiAliasing antiAliasing = AntiAliasing::Auto;  // multisampling is lowered to what the driver offers
    float renderScale = kRenderScaleAuto;            // of the 3D world; see ParseRenderScale
    ShadowQuality shadows = ShadowQuality::Auto;
    bool gles = false;  // ask for OpenGL ES 3.0 first (as a phone would run), desktop GL after
    std::string title = "Korvane Rail";
};

// "1280x720" -> 1280, 720. False for anything else (sizes 1..16384).
bool ParseWindowSize(std::string_view text, int& width, int& height);

// Draws every active camera in the engine's Render phase, then the interface lists, then shows the
// frame and writes the screenshots that are due. Adds itself to the engine; remove by destroying.
class Renderer : public System {
public:
    static constexpr int kOrder = 200;  // after the interface, which submits with a lower order

    // Opens the window (or offscreen surface) and an OpenGL 3.3 core or GLES 3.0 context. Null, with
    // the reason in `error`, when that is impossible (no display, no GL).
    static std::unique_ptr<Renderer> Create(const RenderOptions& options, std::string* error = nullptr,
                                            Engine& engine = Engine::Get());
    // Draws nothing; cameras keep working with engine::Screen set to the options' size.
    static std::unique_ptr<Renderer> CreateNull(const RenderOptions& options = {}, Engine& engine = Engine::Get());
    // The renderer made last that still exists (null when none).
    static Renderer* Current();

    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual bool isNull() const = 0;
    // A window on a display (not hidden, not offscreen): frames are shown and paced by the clock.
    virtual bool hasWindow() const = 0;
    // GL version, renderer and multisampling, for the log.
    virtual std::string description() const = 0;
    // Multisample count in use (0 when off or null).
    virtual int samples() const = 0;
    // The anti-aliasing in use (never Auto; Off for the null renderer), and a change of it at run time.
    // False when the mode cannot be had (the renderer then keeps a working one).
    virtual AntiAliasing antiAliasing() const = 0;
    virtual bool SetAntiAliasing(AntiAliasing aa) = 0;
    // The 3D world's scale in use (never auto; 1 for the null renderer) and a change of it at run time
    // (kRenderScaleAuto for the renderer's default). False for a scale outside 0.25..1.
    virtual float renderScale() const = 0;
    virtual bool SetRenderScale(float scale) = 0;
    // The shadow quality in use (never Auto; Off for the null renderer) and a change of it at run time.
    virtual ShadowQuality shadowQuality() const = 0;
    virtual bool SetShadowQuality(ShadowQuality q) = 0;
    // Waits until everything drawn so far has reached the frame (benchmarks).
    virtual void Finish() = 0;
    // The last frame drawn: RGBA rows from the bottom up. False for the null renderer, and for a windowed
    // frame drawn straight into the window (only frames a screenshot is due at keep a copy to read).
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;

    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        int triangles = 0;
        int culled = 0;       // renderers outside a camera's view
        int meshUploads = 0;  // meshes sent to the GPU this frame (new or changed)
        int shadowCasters = 0;
        int pointLights = 0;
    };
    const Stats& lastFrame() const { return stats_; }
    int order() const override { return kOrder; }

protected:
    explicit Renderer(Engine& engine);
    // Writes the screenshots due at this frame's time; the null renderer drops them with a warning.
    void ServeScreenshots(bool canRead);
    // Whether a screenshot is due at this frame's time (ServeScreenshots will read this frame).
    bool ScreenshotDue() const;
    Engine& engine_;
    Stats stats_;
};

// ---------------------------------------------------------------- screenshots

namespace Screenshot {
// Writes a PNG of the first frame drawn once `atSeconds` of unscaled run time have passed.
void Request(const std::string& path, float atSeconds);
int pendingCount();
void ClearRequests();
// RGBA rows from the bottom up (glReadPixels order) to a PNG file; false (and logged) on failure.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba);
}  // namespace Screenshot

// ---------------------------------------------------------------- 2D lists for the interface

struct UiVertex {
    Vec3 pos;  // screen space: pixels, origin bottom-left; world space: engine world coordinates
    Vec2 uv;
    Vec4 color;
};
using TextureId = std::uint32_t;  // 0 = plain white

namespace UiDraw {
// Alpha textures (channels 1) are white with that alpha (font glyphs). Returns 0 for bad input.
TextureId CreateTexture(int w, int h, int channels /*1 = alpha, 4 = rgba*/, const std::uint8_t* pixels);
void UpdateTexture(TextureId id, int w, int h, int channels, const std::uint8_t* pixels);
void DestroyTexture(TextureId id);
// Triangles for this frame (3 vertices each), drawn after every camera, in submission order.
void SubmitScreen(const UiVertex* v, size_t count, TextureId tex);
// World-space triangles drawn with every active camera, after the 3D scene, depth-tested.
void SubmitWorld(const UiVertex* v, size_t count, TextureId tex);
}  // namespace UiDraw

}  // namespace engine

#include "engine/render/terrain.h"
