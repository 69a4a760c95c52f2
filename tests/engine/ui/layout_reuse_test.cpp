// Element matrices are kept from frame to frame while nothing under them moves: every change above
// or at an element must still reach what the pointer hits (a matrix kept too long hits the old spot).
#include <cmath>
#include <functional>

#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

struct ReuseCase {
    const char* name;
    std::function<void(Canvas&, RectTransform& panel, Image& button)> change;
    Vec2 hits;    // a screen point on the button afterwards
    Vec2 misses;  // a point the button covered before (or never), off it afterwards
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

class LayoutReuse : public UiFixture, public ::testing::WithParamInterface<ReuseCase> {};

// Canvas (overlay, 1280 x 720) > Panel (400 x 400 at the centre) > Button (100 x 100 at the panel's
// centre): the button covers 590..690 x 310..410.
TEST_P(LayoutReuse, HitsFollowTheChangeOnTheNextFrame) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& panel = MakeRect("Panel", canvas, {0, 0}, {400, 400});
    Image& button = MakeImage("Button", panel, {0, 0}, {100, 100});
    for (int i = 0; i < 3; ++i) ctx.Frame();
    ASSERT_EQ(ui.Raycast(Vec2(640, 360)), &button);
    ASSERT_EQ(ui.Raycast(Vec2(700, 360)), nullptr);

    GetParam().change(canvas, panel, button);
    ctx.Frame();
    EXPECT_EQ(ui.Raycast(GetParam().hits), &button);
    EXPECT_EQ(ui.Raycast(GetParam().misses), nullptr);
    ctx.Frame();  // and it stays right once the new matrices are the kept ones
    EXPECT_EQ(ui.Raycast(GetParam().hits), &button);
    EXPECT_EQ(ui.Raycast(GetParam().misses), nullptr);
}

const ReuseCase kReuseCases[] = {
    {"ParentAnchoredPositionChanged", [](Canvas&, RectTransform& p, Image&) { p.anchoredPosition = Vec2(300, 0); },
     Vec2(940, 360), Vec2(640, 360)},
    {"ParentTransformMovedByCode",
     [](Canvas&, RectTransform& p, Image&) { p.transform().SetPosition(Vec3(640, 100, 0)); }, Vec2(640, 100),
     Vec2(640, 360)},
    {"ParentScaled", [](Canvas&, RectTransform& p, Image&) { p.transform().SetLocalScale(Vec3(2, 2, 1)); },
     Vec2(735, 360), Vec2(800, 360)},
    {"ParentRotated",
     [](Canvas&, RectTransform& p, Image& b) {
         b.rectTransform()->sizeDelta = Vec2(200, 20);
         p.transform().SetLocalRotation(math::FromEuler(0, 0, 90));
     },
     Vec2(640, 450), Vec2(730, 360)},
    {"ButtonResized", [](Canvas&, RectTransform&, Image& b) { b.rectTransform()->sizeDelta = Vec2(300, 100); },
     Vec2(780, 360), Vec2(640, 450)},
    {"CanvasScaleChangedWithTheScreen",
     [](Canvas& c, RectTransform&, Image&) {
         c.scaleMode = ScaleMode::ScaleWithScreenSize;
         c.referenceResolution = Vec2(640, 360);  // twice the reference: everything doubles
     },
     Vec2(735, 360), Vec2(800, 360)},
};
INSTANTIATE_TEST_SUITE_P(Changes, LayoutReuse, ::testing::ValuesIn(kReuseCases),
                         [](const ::testing::TestParamInfo<ReuseCase>& p) { return std::string(p.param.name); });

using WorldCanvasReuse = UiFixture;

// A world canvas riding on a train (Train > Carriage > Board, 4 x 2 units, 10 units in front of the
// camera): a move anywhere above the canvas must move what the pointer hits, however long the
// canvas's own matrix was kept.
TEST_F(WorldCanvasReuse, HitsFollowAMoveAboveTheCanvas) {
    MakeCamera("Cam");  // at the origin looking along +Z, 60 degrees tall
    GameObject& train = ctx.Make("Train");
    GameObject& carriage = ctx.Make("Carriage", &train);
    train.transform().SetPosition(Vec3(0, 0, 10));
    Canvas& board = MakeCanvas("Board", RenderMode::WorldSpace);
    board.transform().SetParent(&carriage.transform(), false);
    board.transform().SetLocalScale(Vec3(0.01f));
    board.GetComponent<RectTransform>()->sizeDelta = Vec2(400, 200);
    Image& sign = *MakeRect("Sign", board, {0, 0}, {0, 0}, Vec2(0), Vec2(1)).gameObject().AddComponent<Image>();
    const float pxPerUnit = 360.0f / (10.0f * std::tan(30.0f * math::kDeg2Rad));
    const Vec2 centre(640, 360), threeRight(640 + 3 * pxPerUnit, 360);
    for (int i = 0; i < 3; ++i) ctx.Frame();
    ASSERT_EQ(ui.Raycast(centre), &sign);
    ASSERT_EQ(ui.Raycast(threeRight), nullptr);

    train.transform().SetPosition(Vec3(3, 0, 10));  // two levels above the canvas
    ctx.Frame();
    EXPECT_EQ(ui.Raycast(centre), nullptr);
    EXPECT_EQ(ui.Raycast(threeRight), &sign);
    ctx.Frame();  // kept for a frame with nothing moving: still there
    EXPECT_EQ(ui.Raycast(threeRight), &sign);

    carriage.transform().SetLocalPosition(Vec3(-3, 0, 0));  // one level above: back in front
    ctx.Frame();
    EXPECT_EQ(ui.Raycast(centre), &sign);
    EXPECT_EQ(ui.Raycast(threeRight), nullptr);

    const Vec2 oneAndAHalfRight(640 + 1.5f * pxPerUnit, 360);
    EXPECT_EQ(ui.Raycast(oneAndAHalfRight), &sign);
    GameObject& other = ctx.Make("OtherTrain");
    other.transform().SetPosition(Vec3(0, 0, 20));
    board.transform().SetParent(&other.transform(), false);  // twice as far: half as wide on screen
    ctx.Frame();
    EXPECT_EQ(ui.Raycast(centre), &sign);
    EXPECT_EQ(ui.Raycast(oneAndAHalfRight), nullptr);
}

}  // namespace
}  // namespace engine::test
