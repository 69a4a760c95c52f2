// The renderer's start-up: the mesh and FXAA programs link beside the rest of the game's start-up, and
// one that does not build still fails the renderer, with the driver's reason; a frame with nothing in
// its 3D part looks the same whether or not the FXAA pass ran over it.
#include <gtest/gtest.h>

#include "gl_shaders.h"
#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

using render_detail::RefuseProgramForTests;

int CountStartingWith(const Log::Capture& log, LogLevel level, const std::string& prefix) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.level == level && l.text.rfind(prefix, 0) == 0;
    return n;
}

class StartupPrograms : public ::testing::Test {
protected:
    void TearDown() override {
        renderer_.reset();
        RefuseProgramForTests("");
    }
    std::unique_ptr<Renderer> Open(std::string* error) {
        RenderOptions o;
        o.width = 160;
        o.height = 90;
        o.offscreen = true;
        return Renderer::Create(o, error, scene.engine());
    }
    RenderScene scene;
    std::unique_ptr<Renderer> renderer_;
};

TEST_F(StartupPrograms, AProgramThatDoesNotBuildFailsTheRendererWithTheDriversReason) {
    {
        std::string error;
        renderer_ = Open(&error);
        if (!renderer_) GTEST_SKIP() << "no OpenGL context: " << error;
        EXPECT_TRUE(renderer_->Ready(&error)) << error;
        renderer_.reset();
    }
    struct Case {
        const char* program;
        bool createFails;  // linked before Create returns
        const char* reason;
    } cases[] = {
        {"mesh", false, "the mesh program did not build: fragment shader: "},
        {"FXAA", false, "the FXAA program did not build: fragment shader: "},
        {"interface", true, "fragment shader: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        RefuseProgramForTests(c.program);
        std::string error;
        renderer_ = Open(&error);
        if (c.createFails) {
            EXPECT_EQ(renderer_, nullptr);
        } else {
            ASSERT_NE(renderer_, nullptr) << error;
            EXPECT_FALSE(renderer_->Ready(&error));
            EXPECT_FALSE(renderer_->Ready());  // asked again: the same answer, nothing rebuilt
        }
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_NE(error.find("refusedForTests"), std::string::npos) << "not the compiler's own words: " << error;
        if (renderer_) {
            // Frames draw nothing and say why once.
            scene.MakeCamera("Cam", Vec3(0.0f));
            scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(1.0f));
            scene.Frame();
            scene.Frame();
            EXPECT_EQ(renderer_->lastFrame().drawCalls, 0);
            EXPECT_EQ(CountStartingWith(scene.log(), LogLevel::Error, "Renderer: cannot draw: " + error), 1);
        }
        renderer_.reset();
        RefuseProgramForTests("");
    }
}

TEST_F(StartupPrograms, TheFirstFrameTakesTheProgramsWhenNobodyAskedForThem) {
    std::string error;
    renderer_ = Open(&error);
    if (!renderer_) GTEST_SKIP() << "no OpenGL context: " << error;
    scene.MakeCamera("Cam", Vec3(0.0f));
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(1.0f)).unlit = true;
    scene.Frame();
    EXPECT_EQ(renderer_->lastFrame().drawCalls, 1);
    EXPECT_TRUE(renderer_->Ready(&error)) << error;
}

void Quad(std::vector<UiVertex>& out, Vec2 a, Vec2 b, Vec4 color) {
    UiVertex v0{{a.x, a.y, 0}, {0, 0}, color}, v1{{a.x, b.y, 0}, {0, 1}, color};
    UiVertex v2{{b.x, b.y, 0}, {1, 1}, color}, v3{{b.x, a.y, 0}, {1, 0}, color};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
}

class InterfaceOnlyFrame : public GlRenderTest {};

// The FXAA pass is left out of such frames (its first use costs a shader compile on software GL);
// the picture must not notice, whatever the cameras cleared to.
TEST_F(InterfaceOnlyFrame, LooksTheSameWithAndWithoutFxaa) {
    if (!renderer_->SetAntiAliasing(AntiAliasing::Fxaa)) GTEST_SKIP() << "FXAA is not offered";
    Camera& back = scene.MakeCamera("Back", Vec3(0.0f));
    back.backgroundColor = Vec4(0.2f, 0.45f, 0.7f, 1.0f);
    Camera& front = scene.MakeCamera("Front", Vec3(0.0f));
    front.depth = 1.0f;
    front.clearFlags = CameraClearFlags::DepthOnly;
    auto frame = [&](AntiAliasing aa) {
        EXPECT_TRUE(renderer_->SetAntiAliasing(aa));
        std::vector<UiVertex> v;
        Quad(v, Vec2(20, 20), Vec2(60, 50), Vec4(1, 0.5f, 0, 1));
        Quad(v, Vec2(40, 30), Vec2(120, 70), Vec4(0, 0, 0, 0.5f));
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        Draw();
        Read();
        EXPECT_EQ(renderer_->lastFrame().drawCalls, 1);  // the interface batch alone
        return pixels_;
    };
    std::vector<std::uint8_t> plain = frame(AntiAliasing::Off), smoothed = frame(AntiAliasing::Fxaa);
    EXPECT_TRUE(plain == smoothed) << "FXAA on changed an interface-only frame";
    EXPECT_TRUE(Near(Pixel(150, 150), ToRgb(Vec3(back.backgroundColor)), 1)) << Pixel(150, 150);
    EXPECT_TRUE(Near(Pixel(25, 25), Rgb{255, 128, 0}, 1)) << Pixel(25, 25);
}

}  // namespace
}  // namespace engine::test
