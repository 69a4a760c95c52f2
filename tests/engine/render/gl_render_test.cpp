// Offscreen drawing (EGL through SDL's offscreen driver, or a hidden window): small scenes read back
// at known pixels. Skipped with the reason when no GL context can be made.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

const Vec4 kBackground(0.1f, 0.2f, 0.8f, 1.0f);
const Rgb kBackgroundRgb = ToRgb(Vec3(kBackground));

class GlDraw : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        if (IsSkipped()) return;
        cam = &scene.MakeCamera("Cam", Vec3(0.0f));
        cam->backgroundColor = kBackground;
        cam->fieldOfView = 60.0f;
    }
    Camera* cam = nullptr;
};

TEST_F(GlDraw, ContextIsRealAndSizedAsAsked) {
    EXPECT_FALSE(renderer_->isNull());
    EXPECT_EQ(Screen::width(), kW);
    EXPECT_EQ(Screen::height(), kH);
    EXPECT_NE(renderer_->description().find("OpenGL"), std::string::npos);
    Draw();
    EXPECT_EQ(renderer_->lastFrame().cameras, 1);
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(renderer_->ReadPixels(px, w, h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
}

// The same shaders under OpenGL ES 3.0, as a phone would run them.
TEST_F(GlDraw, GlesContextDrawsTheSamePicture) {
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(1, 0, 0, 1)).unlit = true;
    std::vector<UiVertex> v = {{{0, 0, 0}, {0, 0}, Vec4(0, 1, 0, 1)},
                               {{0, 20, 0}, {0, 1}, Vec4(0, 1, 0, 1)},
                               {{20, 0, 0}, {1, 0}, Vec4(0, 1, 0, 1)}};
    UiDraw::SubmitScreen(v.data(), v.size(), 0);
    Draw();
    Rgb desktopCentre = Pixel(kW / 2, kH / 2), desktopCorner = Pixel(2, 2);
    renderer_.reset();
    Open(true);
    if (IsSkipped()) return;
    if (renderer_->description().find("OpenGL ES") == std::string::npos)
        GTEST_SKIP() << "the driver offers no OpenGL ES 3.0 context: " << renderer_->description();
    UiDraw::SubmitScreen(v.data(), v.size(), 0);
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), desktopCentre, 1)) << Pixel(kW / 2, kH / 2);
    EXPECT_TRUE(Near(Pixel(2, 2), desktopCorner, 1)) << Pixel(2, 2);
    EXPECT_TRUE(Near(Pixel(2, 2), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(Near(Pixel(kW - 2, kH - 2), kBackgroundRgb, 1));
}

TEST_F(GlDraw, LitBoxInTheMiddleBackgroundInTheCorners) {
    scene.MakeSettings(Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    Light& light = scene.MakeLight(Vec3(0.0f), 0.8f);  // shines along +Z, onto the faces we see
    const Vec3 base(0.6f, 0.3f, 0.1f);
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(base, 1.0f));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().drawCalls, 1);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), ToRgb(base * 1.0f), 3)) << Pixel(kW / 2, kH / 2);
    for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}})
        EXPECT_TRUE(Near(Pixel(x, y), kBackgroundRgb, 1)) << x << "," << y << " " << Pixel(x, y);

    // Light from behind the box: only the ambient part is left on the faces we see.
    light.transform().SetEulerAngles(Vec3(0, 180, 0));
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), ToRgb(base * 0.2f), 3)) << Pixel(kW / 2, kH / 2);

    // Light straight down (pitch 90): the front face gets none of it, the top face all of it.
    light.transform().SetEulerAngles(Vec3(90, 0, 0));
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), ToRgb(base * 0.2f), 3)) << Pixel(kW / 2, kH / 2);
    cam->transform().SetPosition(Vec3(0, 3, 2));
    cam->transform().SetEulerAngles(Vec3(45, 0, 0));  // looking down at the box
    Draw();
    Rgb top = PixelAt(*cam, Vec3(0, 0.5f, 5));
    EXPECT_TRUE(Near(top, ToRgb(base * 1.0f), 3)) << top;
}

TEST_F(GlDraw, PlusXIsRightAndPlusYIsUp) {
    scene.MakeMesh("Right", Mesh::CreateBox(), Vec3(2, 0, 8), Vec4(0, 1, 0, 1)).unlit = true;
    scene.MakeMesh("Up", Mesh::CreateBox(), Vec3(0, 1.5f, 8), Vec4(1, 0, 0, 1)).unlit = true;
    Draw();
    Vec3 right = cam->WorldToScreenPoint(Vec3(2, 0, 8));
    Vec3 up = cam->WorldToScreenPoint(Vec3(0, 1.5f, 8));
    EXPECT_GT(right.x, kW * 0.6f);
    EXPECT_GT(up.y, kH * 0.6f);
    EXPECT_TRUE(Near(Pixel(int(right.x), int(right.y)), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(Near(Pixel(int(up.x), int(up.y)), Rgb{255, 0, 0}, 1));
    // Mirror images of both places hold nothing.
    EXPECT_TRUE(Near(Pixel(kW - int(right.x), int(right.y)), kBackgroundRgb, 1));
    EXPECT_TRUE(Near(Pixel(int(up.x), kH - int(up.y)), kBackgroundRgb, 1));

    // Turning the camera to the right (yaw +90) brings +X in front of it.
    cam->transform().SetEulerAngles(Vec3(0, 90, 0));
    scene.MakeMesh("Ahead", Mesh::CreateBox(), Vec3(6, 0, 0), Vec4(1, 1, 0, 1)).unlit = true;
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 255, 0}, 1)) << Pixel(kW / 2, kH / 2);
}

TEST_F(GlDraw, BackFacesAreCulledUnlessDoubleSided) {
    // Planes face +Y: the one below is seen from above, the one overhead from below.
    scene.MakeMesh("Floor", Mesh::CreatePlane(), Vec3(0, -1, 5), Vec4(0, 1, 0, 1)).unlit = true;
    MeshRenderer& ceiling = scene.MakeMesh("Ceiling", Mesh::CreatePlane(), Vec3(0, 1, 5), Vec4(1, 0, 0, 1));
    ceiling.unlit = true;
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, -1, 4)), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 1, 4)), kBackgroundRgb, 1));
    ceiling.doubleSided = true;
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 1, 4)), Rgb{255, 0, 0}, 1));

    // From inside a box every face turns its back; a mirroring scale must not turn them round.
    ceiling.gameObject().SetActive(false);
    MeshRenderer& room = scene.MakeMesh("Room", Mesh::CreateBox(), Vec3(0.0f), Vec4(1, 1, 1, 1), Vec3(-20, 20, 20));
    room.unlit = true;
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 1, 4)), kBackgroundRgb, 1));
    room.transform().SetLocalScale(Vec3(20.0f));
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 1, 4)), kBackgroundRgb, 1));
    room.doubleSided = true;
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 1, 4)), Rgb{255, 255, 255}, 1));
}

TEST_F(GlDraw, FogGrowsWithDistance) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.0f));
    rs.fog = true;
    rs.fogColor = Vec4(0.9f, 0.9f, 0.9f, 1.0f);
    rs.fogStart = 10.0f;
    rs.fogEnd = 20.0f;
    const Vec4 grey(0.2f, 0.2f, 0.2f, 1.0f);
    scene.MakeMesh("Near", Mesh::CreateBox(), Vec3(-3, 0, 6), grey).unlit = true;
    scene.MakeMesh("Middle", Mesh::CreateBox(), Vec3(0, 0, 15.5f), grey).unlit = true;
    scene.MakeMesh("Far", Mesh::CreateBox(Vec3(8.0f)), Vec3(24, 0, 40), grey).unlit = true;
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(-3, 0, 5.5f)), ToRgb(Vec3(0.2f)), 2));
    // The middle box's face is 15 away at the centre pixel: halfway through the fog.
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), ToRgb(Vec3(0.55f)), 3)) << Pixel(kW / 2, kH / 2);
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(24, 0, 36)), ToRgb(Vec3(0.9f)), 1));
    // The background is the camera's, not fogged.
    EXPECT_TRUE(Near(Pixel(0, 0), kBackgroundRgb, 1));
}

TEST_F(GlDraw, ChangedMeshesAreUploadedAgain) {
    auto quad = std::make_shared<Mesh>();
    quad->vertices = {{-1, -1, 4}, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}};
    quad->colors.assign(4, Vec4(1, 0, 0, 1));
    quad->indices = {0, 1, 2, 0, 2, 3};
    quad->MarkChanged();
    scene.MakeMesh("Quad", quad, Vec3(0.0f), Vec4(1.0f)).unlit = true;
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 1);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 0, 0}, 1));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 0);

    quad->colors.assign(4, Vec4(0, 0, 1, 1));
    quad->MarkChanged();
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 1);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{0, 0, 255}, 1));

    // Grown: more vertices than the first upload had room for.
    quad->vertices = {{-1, -1, 4}, {-1, 0, 4}, {0, 0, 4}, {0, -1, 4}, {0, 0, 4}, {0, 1, 4}, {1, 1, 4}, {1, 0, 4}};
    quad->colors.assign(8, Vec4(0, 1, 0, 1));
    quad->indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    quad->MarkChanged();
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(-0.5f, -0.5f, 4)), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0.5f, 0.5f, 4)), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(-0.5f, 0.5f, 4)), kBackgroundRgb, 1));

    // A broken edit is reported and not drawn; the next good one draws again.
    quad->indices.push_back(99);
    quad->MarkChanged();
    Draw();
    EXPECT_TRUE(
        scene.log().Contains(LogLevel::Error, "MeshRenderer: mesh \"\" not drawn: index count is not a multiple of 3"));
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0.5f, 0.5f, 4)), kBackgroundRgb, 1));
    quad->indices.pop_back();
    quad->MarkChanged();
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0.5f, 0.5f, 4)), Rgb{0, 255, 0}, 1));
}

// A square facing the camera at depth 4, two units wide, in one colour.
std::shared_ptr<Mesh> FacingQuad(Vec4 color) {
    auto quad = std::make_shared<Mesh>();
    quad->vertices = {{-1, -1, 4}, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}};
    quad->colors.assign(4, color);
    quad->indices = {0, 1, 2, 0, 2, 3};
    quad->MarkChanged();
    return quad;
}

TEST_F(GlDraw, MeshesThatKeepNoDataGiveItUpAfterUploadAndStillDraw) {
    auto quad = FacingQuad(Vec4(1, 0, 0, 1));
    quad->keepData = false;
    const std::uint64_t version = quad->version();
    auto kept = Mesh::CreateBox(Vec3(0.5f));
    scene.MakeMesh("Quad", quad, Vec3(0.0f), Vec4(1.0f)).unlit = true;
    scene.MakeMesh("Kept", kept, Vec3(0, 0, 20), Vec4(1.0f));
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 0, 0}, 1));
    // The arrays are gone; what callers ask of the mesh is still answered.
    EXPECT_FALSE(quad->isReadable());
    EXPECT_TRUE(quad->vertices.empty() && quad->colors.empty() && quad->indices.empty());
    EXPECT_EQ(quad->vertices.capacity(), 0u);
    EXPECT_EQ(quad->vertexCount(), 4u);
    EXPECT_EQ(quad->triangleCount(), 2u);
    EXPECT_EQ(quad->CalculateBounds().min, Vec3(-1, -1, 4));
    EXPECT_EQ(quad->CalculateBounds().max, Vec3(1, 1, 4));
    EXPECT_EQ(quad->version(), version);
    EXPECT_TRUE(quad->IsValid());
    // Meshes that keep their data (the default) are left alone.
    EXPECT_TRUE(kept->isReadable());
    EXPECT_EQ(kept->vertices.size(), 24u);

    // Drawn again from the GPU's copy, without another upload.
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 0);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 0, 0}, 1));

    // Filled again and marked changed: whole, uploaded, and released once more.
    *quad = *FacingQuad(Vec4(0, 1, 0, 1));
    quad->keepData = false;
    EXPECT_TRUE(quad->isReadable());
    EXPECT_EQ(quad->vertexCount(), 4u);
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 1);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{0, 255, 0}, 1));
    EXPECT_FALSE(quad->isReadable());
    quad->RecalculateNormals();
    EXPECT_TRUE(scene.log().Contains(LogLevel::Warning,
                                     "Mesh \"\": normals not recalculated, its data was released after upload"));
    EXPECT_FALSE(quad->isReadable());
}

// A mesh whose shape is still read (a track piece's collider) gives up only what the GPU alone needs.
TEST_F(GlDraw, MeshesThatKeepOnlyTheirShapeGiveUpTheirShadingAfterUpload) {
    auto quad = FacingQuad(Vec4(1, 0, 0, 1));
    quad->normals.assign(4, Vec3(0, 0, -1));
    quad->uv.assign(4, Vec2(0.5f));
    quad->keepShading = false;
    scene.MakeMesh("Quad", quad, Vec3(0.0f), Vec4(1.0f)).unlit = true;
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 0, 0}, 1));
    EXPECT_TRUE(quad->isReadable());
    EXPECT_FALSE(quad->hasShading());
    EXPECT_EQ(quad->normals.capacity() + quad->uv.capacity() + quad->colors.capacity(), 0u);
    EXPECT_EQ(quad->vertices.size(), 4u);
    EXPECT_EQ(quad->indices.size(), 6u);
    EXPECT_TRUE(quad->IsValid());
    EXPECT_FALSE(quad->ReleaseShading()) << "released already";

    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 0);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{255, 0, 0}, 1));

    // Rebuilt (as a track piece is) and marked changed: uploaded whole, then released again.
    quad->normals.assign(4, Vec3(0, 0, -1));
    quad->colors.assign(4, Vec4(0, 1, 0, 1));
    quad->MarkChanged();
    EXPECT_TRUE(quad->hasShading());
    Draw();
    EXPECT_EQ(renderer_->lastFrame().meshUploads, 1);
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{0, 255, 0}, 1));
    EXPECT_FALSE(quad->hasShading());

    // A renderer that never had it cannot draw it from positions alone.
    renderer_.reset();
    Open(false);
    if (IsSkipped()) return;
    Draw();
    EXPECT_TRUE(scene.log().Contains(
        LogLevel::Error,
        "MeshRenderer: mesh \"\" not drawn: its normals and colours were released after an earlier upload"));
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kBackgroundRgb, 1));
}

TEST_F(GlDraw, ReleasedMeshesAreRefusedByALaterRenderer) {
    auto quad = FacingQuad(Vec4(1, 0, 0, 1));
    quad->keepData = false;
    scene.MakeMesh("Quad", quad, Vec3(0.0f), Vec4(1.0f)).unlit = true;
    Draw();
    ASSERT_FALSE(quad->isReadable());
    renderer_.reset();
    Open(false);
    if (IsSkipped()) return;
    Draw();
    EXPECT_TRUE(scene.log().Contains(
        LogLevel::Error, "MeshRenderer: mesh \"\" not drawn: its data was released after an earlier upload"));
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kBackgroundRgb, 1));
}

// The vertex formats on the GPU: colours in bytes, colours beyond 1 in floats, no colours (white),
// 32-bit indices for meshes past 65,536 vertices, and normals of any length.
TEST_F(GlDraw, PackedVerticesDrawAsTheArraysSay) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Mesh>()> make;
        Vec4 tint;
        Rgb want;
    };
    auto grid = [] {
        // 300 x 300 vertices over the square the quads cover.
        auto m = std::make_shared<Mesh>();
        const int n = 300;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                m->vertices.emplace_back(-1.0f + 2.0f * i / (n - 1), -1.0f + 2.0f * j / (n - 1), 4.0f);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                auto a = std::uint32_t(j * n + i), b = a + 1, c = a + std::uint32_t(n), d = c + 1;
                m->indices.insert(m->indices.end(), {a, c, d, a, d, b});
            }
        m->colors.assign(m->vertices.size(), Vec4(0, 1, 0, 1));
        m->MarkChanged();
        return m;
    };
    const std::vector<Case> cases = {
        {"byte colours", [] { return FacingQuad(Vec4(0.25f, 0.5f, 0.75f, 1)); }, Vec4(1.0f),
         ToRgb(Vec3(0.25f, 0.5f, 0.75f))},
        {"colours over 1", [] { return FacingQuad(Vec4(2.0f, 0.5f, 4.0f, 1)); }, Vec4(0.5f, 1, 0.125f, 1),
         ToRgb(Vec3(1.0f, 0.5f, 0.5f))},
        {"no colours",
         [] {
             auto m = FacingQuad(Vec4(1.0f));
             m->colors.clear();
             m->MarkChanged();
             return m;
         },
         Vec4(0.2f, 0.4f, 0.6f, 1), ToRgb(Vec3(0.2f, 0.4f, 0.6f))},
        {"90,000 vertices", grid, Vec4(1.0f), Rgb{0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& r = scene.MakeMesh(c.name, c.make(), Vec3(0.0f), c.tint);
        r.unlit = true;
        Draw();
        EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), c.want, 2)) << Pixel(kW / 2, kH / 2);
        EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0.9f, -0.9f, 4)), c.want, 2));
        r.gameObject().SetActive(false);
    }

    // Lit: long normals light as unit ones do (packing keeps the direction, not the length).
    scene.MakeSettings(Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    scene.MakeLight(Vec3(0.0f), 0.8f);
    for (float length : {1.0f, 5.0f, 0.01f}) {
        SCOPED_TRACE(length);
        auto m = FacingQuad(Vec4(1.0f));
        m->normals.assign(4, Vec3(0, 0, -length));
        m->MarkChanged();
        MeshRenderer& r = scene.MakeMesh("Lit", m, Vec3(0.0f), Vec4(0.5f, 0.5f, 0.5f, 1));
        Draw();
        EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), ToRgb(Vec3(0.5f)), 3)) << Pixel(kW / 2, kH / 2);
        r.gameObject().SetActive(false);
    }
}

TEST_F(GlDraw, CamerasDrawByDepthAndOnlyWhileActive) {
    cam->backgroundColor = Vec4(1, 0, 0, 1);
    Camera& top = scene.MakeCamera("Top", Vec3(0.0f));
    top.backgroundColor = Vec4(0, 0, 1, 1);
    top.depth = 1;
    cam->depth = 0;
    scene.MakeMesh("Box", Mesh::CreateBox(), Vec3(0, 0, 5), Vec4(0, 1, 0, 1)).unlit = true;
    Draw();
    EXPECT_EQ(renderer_->lastFrame().cameras, 2);
    EXPECT_TRUE(Near(Pixel(0, 0), Rgb{0, 0, 255}, 1));
    top.clearFlags = CameraClearFlags::DepthOnly;
    Draw();
    EXPECT_TRUE(Near(Pixel(0, 0), Rgb{255, 0, 0}, 1));
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{0, 255, 0}, 1));
    top.clearFlags = CameraClearFlags::SolidColor;
    top.gameObject().SetActive(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(0, 0), Rgb{255, 0, 0}, 1));
    cam->SetEnabled(false);
    Draw();
    EXPECT_EQ(renderer_->lastFrame().cameras, 0);
    EXPECT_TRUE(Near(Pixel(0, 0), Rgb{0, 0, 0}, 0));
}

TEST_F(GlDraw, OutOfViewRenderersAreCulled) {
    scene.MakeMesh("Behind", Mesh::CreateBox(), Vec3(0, 0, -5), Vec4(1.0f));
    scene.MakeMesh("Beyond", Mesh::CreateBox(), Vec3(0, 0, 2000), Vec4(1.0f));
    scene.MakeMesh("Visible", Mesh::CreateSphere(), Vec3(0, 0, 5), Vec4(1.0f));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().culled, 2);
    EXPECT_EQ(renderer_->lastFrame().drawCalls, 1);
}

TEST_F(GlDraw, RenderersSmallerThanHalfAPixelAreNotDrawn) {
    // 180 pixels over 60 degrees: at 50 units a pixel is about 0.32 units across.
    scene.MakeMesh("Speck", Mesh::CreateBox(Vec3(0.05f)), Vec3(0, 0, 50), Vec4(1.0f));
    scene.MakeMesh("Post", Mesh::CreateBox(Vec3(0.5f)), Vec3(1, 0, 50), Vec4(1.0f));
    // Close by, the same speck is several pixels wide and is drawn.
    scene.MakeMesh("Near speck", Mesh::CreateBox(Vec3(0.05f)), Vec3(0, 0, 1), Vec4(1.0f));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().culled, 1);
    EXPECT_EQ(renderer_->lastFrame().drawCalls, 2);
}

// A rectangle facing the camera from corner a to corner b, at a's depth.
void Quad(std::vector<UiVertex>& out, Vec3 a, Vec3 b, Vec4 color) {
    UiVertex v0{{a.x, a.y, a.z}, {0, 0}, color}, v1{{a.x, b.y, a.z}, {0, 1}, color};
    UiVertex v2{{b.x, b.y, a.z}, {1, 1}, color}, v3{{b.x, a.y, a.z}, {1, 0}, color};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
}

TEST_F(GlDraw, InterfaceTrianglesDrawOverTheSceneInOrder) {
    scene.MakeMesh("Box", Mesh::CreateBox(Vec3(4.0f)), Vec3(0, 0, 10), Vec4(0, 1, 0, 1)).unlit = true;
    std::uint8_t mask[4] = {255, 0, 255, 0};  // 2x2 alpha: left column opaque
    TextureId glyph = UiDraw::CreateTexture(2, 2, 1, mask);
    std::uint8_t rgba[4] = {255, 255, 255, 128};
    TextureId half = UiDraw::CreateTexture(1, 1, 4, rgba);
    std::vector<UiVertex> v;
    Draw();  // the lists empty every frame: nothing submitted yet
    for (int frame = 0; frame < 2; ++frame) {
        v.clear();
        Quad(v, Vec3(10, 10, 0), Vec3(50, 50, 0), Vec4(1, 0, 1, 1));
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        v.clear();
        Quad(v, Vec3(30, 30, 0), Vec3(70, 70, 0), Vec4(1, 1, 0, 1));  // over the first, later wins
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        v.clear();
        Quad(v, Vec3(100, 10, 0), Vec3(140, 50, 0), Vec4(1, 0, 0, 1));
        UiDraw::SubmitScreen(v.data(), v.size(), glyph);
        v.clear();
        Quad(v, Vec3(200, 10, 0), Vec3(240, 50, 0), Vec4(0, 0, 0, 1));
        UiDraw::SubmitScreen(v.data(), v.size(), half);
        // World space: one quad in front of the box, one behind it.
        v.clear();
        Quad(v, Vec3(-1, -1, 5), Vec3(0, 0, 5), Vec4(0, 0, 1, 1));
        Quad(v, Vec3(0.5f, 0.5f, 15), Vec3(1.5f, 1.5f, 15), Vec4(1, 0, 0, 1));
        UiDraw::SubmitWorld(v.data(), v.size(), 0);
        Draw();
    }
    EXPECT_TRUE(Near(Pixel(15, 15), Rgb{255, 0, 255}, 1));
    EXPECT_TRUE(Near(Pixel(40, 40), Rgb{255, 255, 0}, 1));
    EXPECT_TRUE(Near(Pixel(105, 30), Rgb{255, 0, 0}, 2)) << Pixel(105, 30);  // opaque half of the glyph
    EXPECT_TRUE(Near(Pixel(135, 30), kBackgroundRgb, 2)) << Pixel(135, 30);  // transparent half
    EXPECT_TRUE(Near(Pixel(220, 30), ToRgb(Vec3(kBackground) * (127.0f / 255.0f)), 3)) << Pixel(220, 30);
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(-0.5f, -0.5f, 5)), Rgb{0, 0, 255}, 1));
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(1, 1, 15)), Rgb{0, 255, 0}, 1));  // hidden behind the box
    Draw();
    EXPECT_TRUE(Near(Pixel(15, 15), kBackgroundRgb, 1)) << "interface lists outlived their frame";
    UiDraw::DestroyTexture(glyph);
    UiDraw::DestroyTexture(half);
}

// At a render scale under 1 the world is drawn smaller and scaled up with a linear filter, so a hard edge
// gets in-between colours; the frame, the screen size and the interface stay full size and sharp, and
// the world stays where it was on screen. Every anti-aliasing mode takes its own path through it.
TEST_F(GlDraw, ASmallerWorldPictureIsScaledUpUnderAFullSizeInterface) {
    scene.MakeMesh("Box", Mesh::CreateBox(Vec3(4.0f)), Vec3(0, 0, 10), Vec4(1, 1, 1, 1)).unlit = true;
    // In-between colours along the middle row, where the box's vertical edges cross it.
    auto blended = [&] {
        int n = 0;
        for (int x = 0; x < kW; ++x) {
            Rgb c = Pixel(x, kH / 2);
            n += !Near(c, kBackgroundRgb, 8) && !Near(c, Rgb{255, 255, 255}, 8);
        }
        return n;
    };
    auto drawWithStripe = [&] {
        std::vector<UiVertex> v;
        Quad(v, Vec3(101, 0, 0), Vec3(102, 40, 0), Vec4(1, 0, 1, 1));  // one pixel wide, under the middle row
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        Draw();
    };
    ASSERT_TRUE(renderer_->SetAntiAliasing(AntiAliasing::Off));
    drawWithStripe();
    EXPECT_EQ(blended(), 0) << "full size without smoothing: hard edges";
    for (AntiAliasing aa : {AntiAliasing::Off, AntiAliasing::Fxaa, AntiAliasing::Msaa4}) {
        if (!renderer_->SetAntiAliasing(aa)) continue;
        ASSERT_TRUE(renderer_->SetRenderScale(0.5f)) << AntiAliasingName(aa);
        EXPECT_FLOAT_EQ(renderer_->renderScale(), 0.5f);
        drawWithStripe();
        EXPECT_GT(blended(), 2) << AntiAliasingName(aa);
        EXPECT_EQ(w_, kW);
        EXPECT_EQ(h_, kH);
        EXPECT_EQ(Screen::width(), kW) << "touches map to the full-size interface";
        EXPECT_EQ(Screen::height(), kH);
        EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 0, 10)), Rgb{255, 255, 255}, 2)) << AntiAliasingName(aa);
        EXPECT_TRUE(Near(Pixel(5, 5), kBackgroundRgb, 2)) << AntiAliasingName(aa);
        EXPECT_TRUE(Near(Pixel(101, 20), Rgb{255, 0, 255}, 1)) << AntiAliasingName(aa) << " " << Pixel(101, 20);
        EXPECT_TRUE(Near(Pixel(100, 20), kBackgroundRgb, 2)) << AntiAliasingName(aa) << " " << Pixel(100, 20);
        EXPECT_TRUE(Near(Pixel(102, 20), kBackgroundRgb, 2)) << AntiAliasingName(aa) << " " << Pixel(102, 20);
        ASSERT_TRUE(renderer_->SetRenderScale(1.0f));
    }
    ASSERT_TRUE(renderer_->SetAntiAliasing(AntiAliasing::Off));
    drawWithStripe();
    EXPECT_EQ(blended(), 0) << "back at full size";
    // Out of range: refused and named, the scale in use kept.
    for (float bad : {0.1f, 0.0001f, 1.5f, -1.0f}) {
        EXPECT_FALSE(renderer_->SetRenderScale(bad)) << bad;
        EXPECT_FLOAT_EQ(renderer_->renderScale(), 1.0f);
    }
    EXPECT_TRUE(scene.log().Contains(LogLevel::Error, "Renderer: render scale 1.5 refused: not in 0.25..1"));
    ASSERT_TRUE(renderer_->SetRenderScale(kRenderScaleAuto));
    EXPECT_GE(renderer_->renderScale(), kMinRenderScale) << "auto is the renderer's own choice, never 0";
    EXPECT_LE(renderer_->renderScale(), 1.0f);
}

TEST_F(GlDraw, ScreenshotsAreWrittenTopRowFirstWhenDue) {
    auto dir = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    std::filesystem::remove(path);
    Screenshot::Request(path, 0.1f);
    std::vector<UiVertex> v;
    Quad(v, Vec3(0, kH - 10, 0), Vec3(kW, kH, 0), Vec4(1, 1, 0, 1));  // a yellow strip along the top
    for (int i = 0; i < 4; ++i) {
        UiDraw::SubmitScreen(v.data(), v.size(), 0);
        Draw();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Screenshot::pendingCount(), 1);
    UiDraw::SubmitScreen(v.data(), v.size(), 0);
    Draw();  // t = 0.1
    EXPECT_EQ(Screenshot::pendingCount(), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(scene.log().Contains(LogLevel::Info, "Screenshot written: " + path));
    int w = 0, h = 0, n = 0;
    std::uint8_t* img = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    auto at = [&](int x, int row) {
        return Rgb{img[(row * w + x) * 3], img[(row * w + x) * 3 + 1], img[(row * w + x) * 3 + 2]};
    };
    EXPECT_TRUE(Near(at(5, 2), Rgb{255, 255, 0}, 1)) << at(5, 2);
    EXPECT_TRUE(Near(at(5, h - 3), kBackgroundRgb, 1)) << at(5, h - 3);
    stbi_image_free(img);

    // A file that cannot be written is reported, not fatal.
    Screenshot::Request((dir / "missing" / "shot.png").string(), 0.0f);
    Draw();
    EXPECT_TRUE(scene.log().Contains(
        LogLevel::Error, "Screenshot " + (dir / "missing" / "shot.png").string() + ": could not write the file"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::test
