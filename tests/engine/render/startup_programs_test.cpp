// The renderer's start-up: a program the first frame needs that does not build fails the renderer
// with the driver's reason; a frame with nothing in its 3D picture looks the same whether or not the
// FXAA pass ran over it.
#include <gtest/gtest.h>

#include "gl_shaders.h"
#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

using render_detail::RefuseProgramForTests;

class StartupPrograms : public ::testing::Test {
protected:
    void TearDown() override { RefuseProgramForTests(""); }
    std::unique_ptr<Renderer> Open(std::string* error) {
        RenderOptions o;
        o.width = 160;
        o.height = 90;
        o.offscreen = true;
        return Renderer::Create(o, error, scene.engine());
    }
    RenderScene scene;
};

TEST_F(StartupPrograms, AProgramThatDoesNotBuildFailsTheRendererWithTheDriversReason) {
    {
        std::string error;
        if (!Open(&error)) GTEST_SKIP() << "no OpenGL context: " << error;
    }
    for (const char* program : {"mesh", "interface", "FXAA"}) {
        SCOPED_TRACE(program);
        RefuseProgramForTests(program);
        std::string error;
        EXPECT_EQ(Open(&error), nullptr);
        EXPECT_EQ(error.rfind(std::string("the ") + program + " program did not build: fragment shader: ", 0), 0u)
            << error;
        EXPECT_NE(error.find("refusedForTests"), std::string::npos) << "not the compiler's own words: " << error;
    }
    // The programs made later say so and the renderer draws on without them.
    RefuseProgramForTests("sky");
    std::string error;
    std::unique_ptr<Renderer> r = Open(&error);
    ASSERT_NE(r, nullptr) << error;
    scene.MakeCamera("Cam", Vec3(0.0f));
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(1.0f)).unlit = true;
    scene.MakeSettings(Vec4(0.2f)).sky = true;
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(r->lastFrame().drawCalls, 1);
    int said = 0;
    for (const auto& l : scene.log().lines())
        said += l.level == LogLevel::Error && l.text.rfind("Renderer: the sky program did not build", 0) == 0;
    EXPECT_EQ(said, 1);
}

// The mesh program's shadowed version is linked when a frame first draws sun shadows; one that does
// not build is said once and the frames go on without shadows.
TEST_F(StartupPrograms, TheShadowedMeshProgramIsLinkedOnFirstUseAndItsFailureOnlyLosesTheShadows) {
    scene.MakeCamera("Cam", Vec3(0.0f));
    scene.MakeLight(Vec3(90, 0, 0));  // straight down
    scene.MakeSettings(Vec4(0.2f)).shadows = true;
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(1.0f));
    auto said = [&] {
        int n = 0;
        for (const auto& l : scene.log().lines())
            n +=
                l.level == LogLevel::Error && l.text.rfind("Renderer: the shadowed mesh program did not build", 0) == 0;
        return n;
    };
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "built");
        RefuseProgramForTests(refused ? "shadowed mesh" : "");
        std::string error;
        std::unique_ptr<Renderer> r = Open(&error);
        if (!r && !refused) GTEST_SKIP() << "no OpenGL context: " << error;
        ASSERT_NE(r, nullptr) << error;
        ASSERT_TRUE(r->SetShadowQuality(ShadowQuality::High));
        for (int i = 0; i < 3; ++i) scene.Frame();
        EXPECT_GE(r->lastFrame().drawCalls, 1);  // the box, drawn either way
        EXPECT_EQ(r->lastFrame().shadowCasters, refused ? 0 : 1);
        EXPECT_EQ(said(), refused ? 1 : 0);
    }
}

void Quad(std::vector<UiVertex>& out, Vec2 a, Vec2 b, Vec4 color) {
    UiVertex v0{{a.x, a.y, 0}, {0, 0}, color}, v1{{a.x, b.y, 0}, {0, 1}, color};
    UiVertex v2{{b.x, b.y, 0}, {1, 1}, color}, v3{{b.x, a.y, 0}, {1, 0}, color};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
}

class InterfaceOnlyFrame : public GlRenderTest {};

// The FXAA pass and the scale-up are left out of such frames (their first use costs a long shader
// compile on software GL); the picture must not notice, whatever the cameras cleared to.
TEST_F(InterfaceOnlyFrame, LooksTheSameWithAndWithoutFxaaAtEveryScale) {
    if (!renderer_->SetAntiAliasing(AntiAliasing::Fxaa)) GTEST_SKIP() << "FXAA is not offered";
    Camera& back = scene.MakeCamera("Back", Vec3(0.0f));
    back.backgroundColor = Vec4(0.2f, 0.45f, 0.7f, 1.0f);
    Camera& front = scene.MakeCamera("Front", Vec3(0.0f));
    front.depth = 1.0f;
    front.clearFlags = CameraClearFlags::DepthOnly;
    auto frame = [&](AntiAliasing aa, float scale) {
        EXPECT_TRUE(renderer_->SetAntiAliasing(aa));
        EXPECT_TRUE(renderer_->SetRenderScale(scale));
        std::vector<UiVertex> v;
        Quad(v, Vec2(20, 20), Vec2(60, 50), Vec4(1, 0.5f, 0, 1));
        Quad(v, Vec2(40, 30), Vec2(120, 70), Vec4(0, 0, 0, 0.5f));
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        Draw();
        Read();
        EXPECT_EQ(renderer_->lastFrame().drawCalls, 1);  // the interface batch alone
        return pixels_;
    };
    std::vector<std::uint8_t> plain = frame(AntiAliasing::Off, 1.0f);
    EXPECT_TRUE(plain == frame(AntiAliasing::Fxaa, 1.0f)) << "FXAA on changed an interface-only frame";
    EXPECT_TRUE(plain == frame(AntiAliasing::Fxaa, 0.5f)) << "FXAA at half scale changed it";
    EXPECT_TRUE(plain == frame(AntiAliasing::Off, 0.5f)) << "the half scale changed it";
    EXPECT_TRUE(Near(Pixel(150, 150), ToRgb(Vec3(back.backgroundColor)), 1)) << Pixel(150, 150);
    EXPECT_TRUE(Near(Pixel(25, 25), Rgb{255, 128, 0}, 1)) << Pixel(25, 25);
}

}  // namespace
}  // namespace engine::test
