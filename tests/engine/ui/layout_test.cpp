// Rect layout, world corners and their projection to the screen in each canvas mode.
#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

using LayoutTest = UiFixture;

void ExpectNear(Vec2 a, Vec2 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// The same element (200 x 100 at +100, +50 from the centre) must land on the same pixels whether the
// canvas is an overlay or stands in front of a camera.
TEST_F(LayoutTest, CornersProjectToTheSamePixelsInOverlayAndCameraCanvases) {
    Camera& cam = MakeCamera("Cam", Vec3(3, 2, -5));
    cam.transform().SetRotation(math::FromEuler(10, 30, 0));
    const Vec2 expected[4] = {{640, 360}, {640, 460}, {840, 460}, {840, 360}};  // BL, TL, TR, BR
    struct Case {
        const char* name;
        RenderMode mode;
        float tol;
    };
    for (Case c : {Case{"overlay", RenderMode::ScreenSpaceOverlay, 0.0f},
                   Case{"camera", RenderMode::ScreenSpaceCamera, 0.02f}}) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = MakeCanvas(std::string("Canvas-") + c.name, c.mode);
        canvas.worldCamera = Handle<Camera>(&cam);
        canvas.planeDistance = 12.0f;
        RectTransform& r = MakeRect("Panel", canvas, {100, 50}, {200, 100});
        ctx.Frame();
        Vec3 corners[4];
        r.GetWorldCorners(corners);
        for (int i = 0; i < 4; ++i)
            ExpectNear(RectTransformUtility::WorldToScreenPoint(canvas.eventCamera(), corners[i]), expected[i], c.tol,
                       "corner");
        EXPECT_EQ(canvas.eventCamera(), c.mode == RenderMode::ScreenSpaceOverlay ? nullptr : &cam);
        if (c.mode == RenderMode::ScreenSpaceCamera) {
            // The canvas really stands in the world at the plane distance.
            Vec3 centre = (corners[0] + corners[2]) * 0.5f;
            float along = glm::dot(centre - cam.transform().position(), cam.transform().forward());
            EXPECT_NEAR(along, 12.0f, 1e-3f);
        }
        canvas.gameObject().SetActive(false);
    }
}

TEST_F(LayoutTest, WorldCanvasCornersFollowItsTransformAndTheCamera) {
    Camera& cam = MakeCamera("Cam");  // at the origin looking along +Z, 60 degrees tall
    Canvas& canvas = MakeCanvas("Board", RenderMode::WorldSpace);
    canvas.transform().SetPosition(Vec3(0, 0, 10));
    canvas.transform().SetLocalScale(Vec3(0.01f));
    canvas.GetComponent<RectTransform>()->sizeDelta = Vec2(400, 200);
    RectTransform& r = MakeRect("Fill", canvas, {0, 0}, {0, 0}, Vec2(0), Vec2(1));
    ctx.Frame();
    Vec3 c[4];
    r.GetWorldCorners(c);
    const Vec3 world[4] = {{-2, -1, 10}, {-2, 1, 10}, {2, 1, 10}, {2, -1, 10}};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(glm::distance(c[i], world[i]), 0.0f, 1e-4f) << i;
    // 360 pixels are 10 * tan(30 deg) world units at that distance.
    const float pxPerUnit = 360.0f / (10.0f * std::tan(30.0f * math::kDeg2Rad));
    EXPECT_EQ(canvas.eventCamera(), &cam) << "world canvases fall back to the main camera";
    ExpectNear(RectTransformUtility::WorldToScreenPoint(&cam, c[1]), {640 - 2 * pxPerUnit, 360 + pxPerUnit}, 0.05f,
               "TL");
    ExpectNear(RectTransformUtility::WorldToScreenPoint(&cam, c[3]), {640 + 2 * pxPerUnit, 360 - pxPerUnit}, 0.05f,
               "BR");
    // And a screen point maps back into the rect's own space.
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(r, {640 + pxPerUnit, 360}, &cam, local));
    EXPECT_NEAR(local.x, 100.0f, 0.05f);
    EXPECT_NEAR(local.y, 0.0f, 0.05f);
}

TEST_F(LayoutTest, AnchorsPivotAndNestedRects) {
    Canvas& canvas = MakeCanvas("Canvas");
    // A panel filling the screen less a 20 px margin, and a badge in its top-right corner.
    RectTransform& panel = MakeRect("Panel", canvas, {0, 0}, {-40, -40}, Vec2(0), Vec2(1));
    RectTransform& badge = MakeRect("Badge", panel, {-10, -10}, {60, 30}, Vec2(1), Vec2(1), Vec2(1));
    RectTransform& bar = MakeRect("Bar", panel, {0, 5}, {-100, 20}, Vec2(0, 0), Vec2(1, 0), Vec2(0.5f, 0));
    ctx.Frame();
    EXPECT_EQ(panel.rect(), (Rect{-620, -340, 1240, 680}));
    Vec3 c[4];
    badge.GetWorldCorners(c);
    ExpectNear(Vec2(c[2]), {1250, 690}, 1e-3f, "badge TR");
    ExpectNear(Vec2(c[0]), {1190, 660}, 1e-3f, "badge BL");
    bar.GetWorldCorners(c);
    ExpectNear(Vec2(c[0]), {70, 25}, 1e-3f, "bar BL");
    ExpectNear(Vec2(c[2]), {1210, 45}, 1e-3f, "bar TR");

    // A resize re-lays everything out.
    Input::InjectResize(1000, 500);
    ctx.Frame();
    badge.GetWorldCorners(c);
    ExpectNear(Vec2(c[2]), {970, 470}, 1e-3f, "badge TR after resize");
}

TEST_F(LayoutTest, ScaleWithScreenSizeMatchesWidthHeightOrBetween) {
    struct Case {
        int w, h;
        float match, scale;
    };
    const Case cases[] = {{1280, 720, 0, 1},
                          {1920, 1080, 0, 1.5f},
                          {2560, 720, 0, 2},
                          {2560, 720, 1, 1},
                          {2560, 720, 0.5f, std::sqrt(2.0f)},
                          {640, 1440, 0.5f, std::sqrt(1.0f)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " match " << k.match);
        Screen::SetSize(k.w, k.h);
        Canvas& canvas = MakeCanvas("Canvas");
        canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
        canvas.referenceResolution = Vec2(1280, 720);
        canvas.matchWidthOrHeight = k.match;
        // 100 x 50 reference units hanging 10 units in from the top-right corner.
        RectTransform& r = MakeRect("Corner", canvas, {-10, -10}, {100, 50}, Vec2(1), Vec2(1), Vec2(1));
        ctx.Frame();
        EXPECT_NEAR(canvas.effectiveScale(), k.scale, 1e-4f);
        Vec3 c[4];
        r.GetWorldCorners(c);
        ExpectNear(Vec2(c[2]), {k.w - 10 * k.scale, k.h - 10 * k.scale}, 2e-3f, "TR");
        ExpectNear(Vec2(c[0]), {k.w - 110 * k.scale, k.h - 60 * k.scale}, 2e-3f, "BL");
        ctx.engine().DestroyImmediate(&canvas.gameObject());
    }
}

TEST_F(LayoutTest, ExpandKeepsTheWholeReferenceAreaOnScreenAndShrinkCoversIt) {
    struct Case {
        int w, h;
        ScreenMatchMode mode;
        float scale;
    };
    const Case cases[] = {
        {1280, 720, ScreenMatchMode::Expand, 1},
        {2400, 1080, ScreenMatchMode::Expand, 1.5f},  // a wide phone
        {1024, 768, ScreenMatchMode::Expand, 0.8f},
        {2400, 1080, ScreenMatchMode::Shrink, 1.875f},
        {1024, 768, ScreenMatchMode::Shrink, 768.0f / 720.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " " << EnumNames(k.mode)[static_cast<int>(k.mode)]);
        Screen::SetSize(k.w, k.h);
        Canvas& canvas = MakeCanvas("Canvas");
        canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
        canvas.screenMatchMode = k.mode;
        canvas.matchWidthOrHeight = 0.5f;  // not used by these modes
        ctx.Frame();
        EXPECT_NEAR(canvas.effectiveScale(), k.scale, 1e-4f);
        Rect r = canvas.GetComponent<RectTransform>()->rect();
        if (k.mode == ScreenMatchMode::Expand) EXPECT_TRUE(r.width >= 1280 - 1e-3f && r.height >= 720 - 1e-3f);
        else EXPECT_TRUE(r.width <= 1280 + 1e-3f && r.height <= 720 + 1e-3f);
        ctx.engine().DestroyImmediate(&canvas.gameObject());
    }
}

TEST_F(LayoutTest, MovingTheTransformFromCodeMovesTheAnchoredPosition) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& r = MakeRect("Card", canvas, {0, 0}, {100, 100});
    ctx.Frame();
    EXPECT_EQ(r.transform().position(), Vec3(640, 360, 0));
    // A tween slides the card 500 px up: layout must keep it there, not snap it back.
    r.transform().SetPosition(Vec3(640, 860, 0));
    ctx.Frame();
    EXPECT_EQ(r.anchoredPosition, Vec2(0, 500));
    EXPECT_EQ(r.transform().position(), Vec3(640, 860, 0));
    // And code setting anchoredPosition still works.
    r.anchoredPosition = Vec2(-40, 0);
    ctx.Frame();
    EXPECT_EQ(r.transform().position(), Vec3(600, 360, 0));
}

}  // namespace
}  // namespace engine::test
