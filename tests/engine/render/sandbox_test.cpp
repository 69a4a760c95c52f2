// The Sandbox sample scene from its file, drawn offscreen at 1280x720 into a screenshot that is read
// back and checked at the places where its objects stand.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>

#include "engine/scene/scene.h"
#include "tests/engine/render/render_fixture.h"
#ifdef KORVANE_HAVE_UI
#include "engine/ui/ui.h"
#endif

namespace engine::test {
namespace {

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSceneTypes();
#ifdef KORVANE_HAVE_UI
        RegisterUiTypes();
#endif
        RenderOptions o;
        o.offscreen = true;
        // The full look, whatever the renderer would choose for a small machine.
        o.renderScale = 1.0f;
        o.shadows = ShadowQuality::High;
        std::string error;
        renderer_ = Renderer::Create(o, &error, scene_.engine());
        if (!renderer_) GTEST_SKIP() << "no OpenGL context: " << error;
        scenes_ = std::make_unique<SceneManager>(scene_.engine());
        ASSERT_NE(scenes_->LoadSceneNow("Sandbox"), nullptr) << scenes_->lastError();
        cam_ = Camera::main();
        ASSERT_NE(cam_, nullptr);
    }
    void TearDown() override {
        scenes_.reset();
        renderer_.reset();
    }

    Vec3 PositionOf(const char* name) {
        GameObject* g = scene_.engine().FindObject(name);
        EXPECT_NE(g, nullptr) << name;
        return g ? g->transform().position() : Vec3(0.0f);
    }

    RenderScene scene_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SceneManager> scenes_;
    Camera* cam_ = nullptr;
};

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    // Pixel at screen coordinates (origin bottom-left, as WorldToScreenPoint gives them).
    Rgb AtScreen(Vec3 s) const {
        int x = std::clamp(int(s.x), 0, w - 1);
        int row = std::clamp(h - 1 - int(s.y), 0, h - 1);
        const std::uint8_t* p = &rgb[(size_t(row) * size_t(w) + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST_F(Sandbox, ScreenshotShowsTheLitPrimitivesInFogUnderTheSky) {
    auto dir = std::filesystem::temp_directory_path() / ("render_sandbox_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "sandbox.png").string();
    Screenshot::Request(path, 0.05f);
    for (int i = 0; i < 3; ++i) scene_.Frame();
    ASSERT_EQ(Screenshot::pendingCount(), 0);

    Image img;
    int n = 0;
    std::uint8_t* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
    ASSERT_NE(data, nullptr);
    img.rgb.assign(data, data + size_t(img.w) * size_t(img.h) * 3);
    stbi_image_free(data);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    const Rgb sky = ToRgb(Vec3(cam_->backgroundColor));
    EXPECT_TRUE(Near(img.AtScreen(Vec3(2, 717, 0)), sky, 1)) << img.AtScreen(Vec3(2, 717, 0));
    EXPECT_TRUE(Near(img.AtScreen(Vec3(1277, 717, 0)), sky, 1));

    // Each primitive shows its own hue where it stands.
    Rgb box = img.AtScreen(cam_->WorldToScreenPoint(PositionOf("Box")));
    EXPECT_TRUE(box.r > 2 * box.g && box.r > 2 * box.b && box.r > 100) << "box " << box;
    Rgb sphere = img.AtScreen(cam_->WorldToScreenPoint(PositionOf("Sphere")));
    EXPECT_TRUE(sphere.r > 2 * sphere.b && sphere.g > 2 * sphere.b && sphere.r > 100) << "sphere " << sphere;
    Rgb cylinder = img.AtScreen(cam_->WorldToScreenPoint(PositionOf("Cylinder")));
    EXPECT_TRUE(cylinder.b > cylinder.r + 60 && cylinder.b > cylinder.g + 40) << "cylinder " << cylinder;
    Rgb ground = img.AtScreen(Vec3(640, 40, 0));
    EXPECT_TRUE(ground.g > ground.r + 30 && ground.g > ground.b + 30) << "ground " << ground;

    // Lit: the sun shines from the upper right, so that side of the sphere is brighter than the
    // lower left one.
    const Vec3 sphereAt = PositionOf("Sphere");
    ASSERT_GT(-Light::main()->direction().x, 0.0f);
    ASSERT_GT(-Light::main()->direction().y, 0.0f);
    Rgb litSide = img.AtScreen(cam_->WorldToScreenPoint(sphereAt + Vec3(0.45f, 0.45f, 0)));
    Rgb darkSide = img.AtScreen(cam_->WorldToScreenPoint(sphereAt + Vec3(-0.45f, -0.45f, 0)));
    EXPECT_GT(litSide.r + litSide.g, darkSide.r + darkSide.g + 150) << litSide << " vs " << darkSide;

    // Fog: the same white pillar is nearer the sky's colour the farther it stands.
    Rgb nearPillar = img.AtScreen(cam_->WorldToScreenPoint(PositionOf("Pillar1")));
    Rgb farPillar = img.AtScreen(cam_->WorldToScreenPoint(PositionOf("Pillar3")));
    EXPECT_LT(Distance(farPillar, sky), Distance(nearPillar, sky) / 2) << nearPillar << " " << farPillar;
}

}  // namespace
}  // namespace engine::test
