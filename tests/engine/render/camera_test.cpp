// Camera maths with the null renderer: projection to pixels, back to the world, rays through pixels,
// which camera is main and in what order cameras draw.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

// The tolerance applies to each axis on its own, not to the distance between the points. The
// checks are non-fatal, so one call can report all three axes; a NaN component fails because no
// comparison with it holds.
void ExpectVecNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The renderer is built on the scene's engine and so is declared after the scene: members are
// destroyed in reverse order, which takes the renderer down while that engine still exists.
class CameraMaths : public ::testing::Test {
protected:
    void SetUp() override { renderer = Renderer::CreateNull({}, scene.engine()); }
    RenderScene scene;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(CameraMaths, IdentityCameraLooksAlongPlusZWithPlusXRightAndPlusYUp) {
    Camera& cam = scene.MakeCamera("Cam", Vec3(0.0f));
    // With 90 degrees the half height of the view equals the distance, since tan 45 is 1. A point
    // at y = 5, z = 10 is halfway from centre to top: (0.5 * 0.5 + 0.5) * 720 = 540.
    cam.fieldOfView = 90.0f;
    // The expected pixels below are written for this size, so a different one ends the test here.
    ASSERT_EQ(Screen::width(), 1280);
    ASSERT_EQ(Screen::height(), 720);
    // At distance 10 with a 90 degree vertical view, the screen spans y = -10..10 and
    // x = -10*aspect..10*aspect.
    const float aspect = 1280.0f / 720.0f;
    struct Case {
        Vec3 world;
        Vec3 screen;
    } cases[] = {
        {{0, 0, 10}, {640, 360, 10}},           {{0, 10, 10}, {640, 720, 10}},
        {{0, -10, 10}, {640, 0, 10}},           {{10 * aspect, 0, 10}, {1280, 360, 10}},
        {{-5 * aspect, 5, 10}, {320, 540, 10}}, {{0, 0, 2}, {640, 360, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "world " << c.world.x << "," << c.world.y << "," << c.world.z);
        ExpectVecNear(cam.WorldToScreenPoint(c.world), c.screen, 1e-2f);
        // Viewport x and y are the pixel position as a fraction of the screen, while z stays a
        // distance in world units: pixel (320, 540, 10) becomes (0.25, 0.75, 10).
        ExpectVecNear(cam.WorldToViewportPoint(c.world), Vec3(c.screen.x / 1280, c.screen.y / 720, c.screen.z), 1e-5f);
    }
    // Behind the camera: negative distance.
    EXPECT_LT(cam.WorldToScreenPoint(Vec3(0, 0, -3)).z, 0.0f);
}

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
};

class CameraRoundTrip : public CameraMaths, public ::testing::WithParamInterface<Pose> {};

TEST_P(CameraRoundTrip, ScreenPointsAndRaysLeadBackToTheWorldPoint) {
    const Pose& pose = GetParam();
    Camera& cam = scene.MakeCamera("Cam", pose.position, pose.euler);
    cam.fieldOfView = pose.fov;
    // Some of these fall outside the narrower views, and the round trip must hold there too. With
    // the 10 degree lens the half width at depth 4 is about 0.62, so x = 1.5 lands near pixel 2183
    // of 1280.
    const Vec3 offsets[] = {{0, 0, 5}, {1.5f, -0.7f, 4}, {-3, 2, 20}, {0.2f, 0.1f, 0.5f}, {40, -10, 300}};
    for (Vec3 local : offsets) {
        // Points in front of the camera, placed in its own frame.
        Vec3 world = cam.transform().TransformPoint(local);
        SCOPED_TRACE(testing::Message() << "local " << local.x << "," << local.y << "," << local.z);
        Vec3 s = cam.WorldToScreenPoint(world);
        // Screen z is the depth along the camera's forward axis, not the straight-line distance,
        // so it equals local z however far the point is to the side. The tolerance grows with
        // depth, from 0.0005 at 0.5 to 0.3 at 300.
        EXPECT_NEAR(s.z, local.z, 1e-3f * local.z);
        ExpectVecNear(cam.ScreenToWorldPoint(s), world, 2e-4f * local.z + 1e-4f);

        Ray ray = cam.ScreenPointToRay(Vec2(s.x, s.y));
        // The projection onto the ray further down gives a distance only if the direction has unit
        // length.
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        EXPECT_GT(glm::dot(ray.direction, cam.transform().forward()), 0.0f);
        // The ray starts on the near plane and passes through the point.
        EXPECT_NEAR(glm::dot(ray.origin - cam.transform().position(), cam.transform().forward()), cam.nearClipPlane,
                    1e-4f);
        // The dot product finds the point on the ray closest to the world point, so the length
        // checked below is the perpendicular miss distance.
        float along = glm::dot(world - ray.origin, ray.direction);
        EXPECT_GT(along, 0.0f);
        EXPECT_LT(glm::length(ray.GetPoint(along) - world), 2e-4f * local.z + 1e-4f);
    }
}

// The pose name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Poses, CameraRoundTrip,
                         ::testing::Values(Pose{"Identity", {0, 0, 0}, {0, 0, 0}, 60},
                                           Pose{"Yawed", {3, 1, -2}, {0, 135, 0}, 60},
                                           Pose{"PitchedDown", {0, 10, 0}, {45, 0, 0}, 40},
                                           Pose{"Rolled", {-5, 2, 7}, {10, -30, 25}, 75},
                                           Pose{"Narrow", {100, 0, 100}, {0, 270, 0}, 10}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CameraMaths, ProjectionMatricesAgreeWithScreenPoints) {
    Camera& cam = scene.MakeCamera("Cam", Vec3(1, 2, 3), Vec3(20, 40, 0));
    Vec3 world = cam.transform().TransformPoint(Vec3(1, -1, 8));
    // Vectors are columns, so the view matrix applies first and the projection second. Dividing by
    // w then gives coordinates that run from -1 to 1 across the screen.
    Vec4 clip = cam.projectionMatrix() * cam.viewMatrix() * Vec4(world, 1.0f);
    Vec3 ndc = Vec3(clip) / clip.w;
    Vec3 s = cam.WorldToScreenPoint(world);
    // Maps -1..1 to 0..1 and then to pixels. Y is not flipped, which means pixel rows count up
    // from the bottom.
    EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * 1280.0f, s.x, 1e-2f);
    EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * 720.0f, s.y, 1e-2f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
    // OpenGL eye space: in front of the camera is -Z.
    EXPECT_NEAR((cam.viewMatrix() * Vec4(world, 1.0f)).z, -8.0f, 1e-4f);
}

TEST_F(CameraMaths, ScreenSizeFollowsTheRenderer) {
    // Releasing the fixture's renderer first keeps the two from existing together; plain
    // assignment would build the new one before destroying the old.
    renderer.reset();
    renderer = Renderer::CreateNull(RenderOptions{.width = 400, .height = 800}, scene.engine());
    Camera& cam = scene.MakeCamera("Cam", Vec3(0.0f));
    EXPECT_EQ(cam.pixelWidth(), 400);
    EXPECT_EQ(cam.pixelHeight(), 800);
    // A point on the forward axis lands at half the width and half the height whatever the field
    // of view, so the default lens will do.
    ExpectVecNear(cam.WorldToScreenPoint(Vec3(0, 0, 4)), Vec3(200, 400, 4), 1e-3f);
}

TEST_F(CameraMaths, NonsenseLensValuesStayFinite) {
    Camera& cam = scene.MakeCamera("Cam", Vec3(0.0f));
    // Each row is field of view, near, far. A plain perspective matrix breaks on them: a zero
    // angle has a zero tangent, half of 180 degrees has an unbounded one, equal planes divide by
    // zero, and NaN spreads through all arithmetic.
    const float bad[][3] = {{0, 0, 0}, {180, -1, -5}, {NAN, NAN, NAN}, {60, 5, 5}};
    for (const auto& b : bad) {
        cam.fieldOfView = b[0];
        cam.nearClipPlane = b[1];
        cam.farClipPlane = b[2];
        Vec3 s = cam.WorldToScreenPoint(Vec3(0.5f, 0.5f, 3));
        Ray r = cam.ScreenPointToRay(Vec2(100, 100));
        Mat4 p = cam.projectionMatrix();
        for (float v : {s.x, s.y, s.z, r.direction.x, r.origin.z, p[0][0], p[2][2], p[3][2]})
            EXPECT_TRUE(std::isfinite(v)) << b[0] << " " << b[1] << " " << b[2];
    }
}

TEST_F(CameraMaths, ActiveCamerasDrawByDepthAndMainPrefersTheTaggedOne) {
    Camera& a = scene.MakeCamera("A", Vec3(0.0f));
    Camera& b = scene.MakeCamera("B", Vec3(0.0f));
    Camera& c = scene.MakeCamera("C", Vec3(0.0f));
    // Depths run against creation order, so the list B, C, A can only come from sorting by depth.
    a.depth = 5;
    b.depth = -1;
    c.depth = 2;
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&b, &c, &a}));
    // Untagged: the camera drawn last is the one the player sees.
    EXPECT_EQ(Camera::main(), &a);
    c.gameObject().SetTag("MainCamera");
    // The tag outranks depth: C at 2 wins over A at 5.
    EXPECT_EQ(Camera::main(), &c);

    // Driving views are switched by activating their objects.
    c.gameObject().SetActive(false);
    EXPECT_FALSE(c.isActive());
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&b, &a}));
    EXPECT_EQ(Camera::main(), &a);
    // This disables the component and leaves its object active. With C's object inactive as well,
    // B is the one candidate left despite its lowest depth.
    a.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &b);
    c.gameObject().SetActive(true);
    // The tag survived deactivation, so C takes over again as soon as its object is active.
    EXPECT_EQ(Camera::main(), &c);

    scene.engine().DestroyImmediate(&c.gameObject());
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&b}));
    scene.engine().DestroyImmediate(&b.gameObject());
    // A still exists but is disabled, and main gives null rather than falling back to it.
    EXPECT_EQ(Camera::main(), nullptr);
}

// The renderers a frame draws: enabled ones on active objects, in the order they were switched on,
// however often they are switched off and on or destroyed in between.
TEST_F(CameraMaths, ActiveRenderersKeepTheOrderTheyWereSwitchedOnIn) {
    auto box = Mesh::CreateBox();
    MeshRenderer& a = scene.MakeMesh("A", box, Vec3(0.0f), Vec4(1.0f));
    MeshRenderer& b = scene.MakeMesh("B", box, Vec3(0.0f), Vec4(1.0f));
    MeshRenderer& c = scene.MakeMesh("C", box, Vec3(0.0f), Vec4(1.0f));
    MeshRenderer& d = scene.MakeMesh("D", box, Vec3(0.0f), Vec4(1.0f));
    using List = std::vector<const MeshRenderer*>;
    // Copies the list into a fresh vector of pointers, so comparisons go by identity. The two
    // iterators come from separate calls, which works only while both calls refer to the same
    // container.
    auto active = [] { return List(MeshRenderer::active().begin(), MeshRenderer::active().end()); };
    EXPECT_EQ(active(), (List{&a, &b, &c, &d}));
    // B goes off through its component and C through its object; both routes must remove the
    // renderer from the list.
    b.SetEnabled(false);
    c.gameObject().SetActive(false);
    EXPECT_EQ(active(), (List{&a, &d}));
    c.gameObject().SetActive(true);
    b.SetEnabled(true);
    b.SetEnabled(true);  // on twice is listed once
    // C came back before B, so each joins the end in that order instead of regaining its old
    // place.
    EXPECT_EQ(active(), (List{&a, &d, &c, &b}));
    scene.engine().DestroyImmediate(&d.gameObject());
    a.SetEnabled(false);
    EXPECT_EQ(active(), (List{&c, &b}));
    a.SetEnabled(true);
    EXPECT_EQ(active(), (List{&c, &b, &a}));
}

TEST_F(CameraMaths, NullRendererTakesInterfaceCallsAndDropsScreenshots) {
    // Sixteen bytes cover both valid textures made from them: 2x2 with four bytes per pixel and
    // 4x4 with one.
    std::vector<std::uint8_t> px(4 * 4, 255);
    TextureId t = UiDraw::CreateTexture(2, 2, 4, px.data());
    EXPECT_NE(t, 0u);
    EXPECT_NE(UiDraw::CreateTexture(4, 4, 1, px.data()), t);
    UiDraw::UpdateTexture(t, 1, 1, 4, px.data());
    UiVertex tri[3] = {};
    // No frame runs between these submissions, so nothing is drawn in the meantime and the calls
    // must simply be accepted.
    for (int i = 0; i < 1000; ++i) {
        UiDraw::SubmitScreen(tri, 3, t);
        UiDraw::SubmitWorld(tri, 3, 0);
    }
    UiDraw::DestroyTexture(t);
    // The id was valid until the line above; using it now must log an error and leave the run
    // going.
    UiDraw::UpdateTexture(t, 1, 1, 4, px.data());
    EXPECT_TRUE(scene.log().Contains(LogLevel::Error, "UiDraw.UpdateTexture: no texture " + std::to_string(t)));
    // Zero is the refusal value, here for a zero width, an unsupported channel count and null
    // pixels. The three-channel call would need 48 bytes from a 16-byte buffer, so the refusal has
    // to come before any pixel is read.
    EXPECT_EQ(UiDraw::CreateTexture(0, 4, 4, px.data()), 0u);
    EXPECT_EQ(UiDraw::CreateTexture(4, 4, 3, px.data()), 0u);
    EXPECT_EQ(UiDraw::CreateTexture(4, 4, 4, nullptr), 0u);

    // One frame is shorter than this delay, so this request stays pending while the one due at
    // once is dealt with and dropped.
    Screenshot::Request("/nonexistent/later.png", 0.5f);
    Screenshot::Request("/nonexistent/now.png", 0.0f);
    scene.Frame();
    EXPECT_EQ(Screenshot::pendingCount(), 1);
    EXPECT_TRUE(scene.log().Contains(
        LogLevel::Warning, "Screenshot /nonexistent/now.png not written: nothing is drawn in a headless run"));
    EXPECT_TRUE(renderer->isNull());
    std::vector<std::uint8_t> out;
    int w = 0, h = 0;
    EXPECT_FALSE(renderer->ReadPixels(out, w, h));
}

TEST(WindowSize, ParsesWidthByHeight) {
    // The sizes in the failing rows are fillers that no check reads.
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {{"1280x720", true, 1280, 720}, {"640X480", true, 640, 480}, {"1x1", true, 1, 1},
                 {"0x720", false, 0, 0},        {"1280x", false, 0, 0},      {"x720", false, 0, 0},
                 {"1280*720", false, 0, 0},     {"12a0x720", false, 0, 0},   {"1280x720x3", false, 0, 0},
                 {"-5x10", false, 0, 0},        {"99999x10", false, 0, 0},   {"", false, 0, 0}};
    for (const Case& c : cases) {
        // No valid size is -1, so it shows whether the parser wrote anything. For "1280x" the
        // width reads well before the height fails, yet w must remain -1, so it may be stored only
        // once the whole text has passed.
        int w = -1, h = -1;
        EXPECT_EQ(ParseWindowSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w) << c.text;
            EXPECT_EQ(h, c.h) << c.text;
        } else {
            EXPECT_EQ(w, -1) << c.text;
        }
    }
}

}  // namespace
}  // namespace engine::test
