// Element matrices are kept from frame to frame while nothing under them moves: every change above
// or at an element must still reach what the pointer hits (a matrix kept too long hits the old spot).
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

}  // namespace
}  // namespace engine::test
