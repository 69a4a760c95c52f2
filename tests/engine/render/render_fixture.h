// A fresh engine with the render types, objects with a camera, light or mesh in a line each, and
// (for the drawing tests) an offscreen GL renderer with pixel look-ups.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/render/render.h"

namespace engine::test {

// Builds the small world a rendering test runs in and turns what was drawn into comparable
// colours. RenderScene owns the engine and the log capture, and its Make functions return
// references to components attached to new engine objects. GlRenderTest adds a renderer on that
// engine: Draw ticks one frame and drops the cached pixels, and the next Pixel call reads them
// back once for all later look-ups.
class RenderScene {
public:
    RenderScene() {
        RegisterRenderTypes();
        // Capture starts before the engine exists, so it is already in place during the engine's
        // construction.
        capture_ = std::make_unique<Log::Capture>();
        engine_ = std::make_unique<Engine>();
    }
    ~RenderScene() {
        engine_.reset();
        // Requests are kept outside the engine, so one still waiting would otherwise carry over
        // into the next test.
        Screenshot::ClearRequests();
    }

    Engine& engine() { return *engine_; }
    Log::Capture& log() { return *capture_; }

    Camera& MakeCamera(const std::string& name, Vec3 pos, Vec3 euler = Vec3(0.0f)) {
        GameObject* g = engine_->CreateObject(name);
        g->transform().SetPosition(pos);
        g->transform().SetEulerAngles(euler);
        return *g->AddComponent<Camera>();
    }
    Light& MakeLight(Vec3 euler, float intensity = 1.0f) {
        GameObject* g = engine_->CreateObject("Light");
        g->transform().SetEulerAngles(euler);
        Light* l = g->AddComponent<Light>();
        // White light leaves the surface hue alone, so expected colours depend only on base
        // colour, intensity and ambient.
        l->color = Vec4(1.0f);
        l->intensity = intensity;
        return *l;
    }
    MeshRenderer& MakeMesh(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 pos, Vec4 color,
                           Vec3 scale = Vec3(1.0f)) {
        GameObject* g = engine_->CreateObject(name);
        g->transform().SetPosition(pos);
        g->transform().SetLocalScale(scale);
        g->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
        MeshRenderer* r = g->AddComponent<MeshRenderer>();
        r->color = color;
        return *r;
    }
    RenderSettings& MakeSettings(Vec4 ambient) {
        RenderSettings* s = engine_->CreateObject("RenderSettings")->AddComponent<RenderSettings>();
        s->ambientColor = ambient;
        return *s;
    }
    // Delays count in these steps: a screenshot due at 0.1 is taken on the fifth default frame.
    void Frame(float dt = 0.02f) { engine_->Tick(dt); }

private:
    std::unique_ptr<Log::Capture> capture_;
    std::unique_ptr<Engine> engine_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb ToRgb(Vec3 c) {
    // Clamps before scaling so that overbright light saturates, then rounds: 0.5 gives 127.5 and
    // so 128.
    auto q = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {q(c.x), q(c.y), q(c.z)};
}
// The tolerance holds per channel, not for the sum, so a difference of 3 in red alone fails a
// tolerance of 2.
inline bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Drawing tests: an offscreen renderer of a small size, skipped when no GL context can be made.
class GlRenderTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 180;

    void SetUp() override { Open(false); }
    void Open(bool gles) {
        RenderOptions o;
        o.width = kW;
        o.height = kH;
        o.offscreen = true;
        o.gles = gles;
        // The full look, whatever the renderer would choose for a small machine.
        o.renderScale = 1.0f;
        o.shadows = ShadowQuality::High;
        std::string error;
        renderer_ = Renderer::Create(o, &error, scene.engine());
        if (!renderer_) GTEST_SKIP() << "no OpenGL context: " << error;
    }
    void TearDown() override { renderer_.reset(); }

    // One frame, then the pixel at (x, y) with the origin at the bottom-left.
    Rgb Pixel(int x, int y) {
        if (pixels_.empty()) Read();
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        // Rows are tightly packed with four bytes per pixel: (1, 1) at width 320 starts at byte
        // 1284. Alpha is dropped.
        const std::uint8_t* p = &pixels_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Rgb PixelAt(const Camera& cam, Vec3 world) {
        Vec3 s = cam.WorldToScreenPoint(world);
        return Pixel(int(s.x), int(s.y));
    }
    void Draw() {
        scene.Frame();
        // Empty means stale, which makes the next Pixel call read the new frame.
        pixels_.clear();
    }
    void Read() { ASSERT_TRUE(renderer_->ReadPixels(pixels_, w_, h_)); }

    RenderScene scene;
    std::unique_ptr<Renderer> renderer_;
    std::vector<std::uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

}  // namespace engine::test
