// What images and labels cover: horizontal and radial fills at sample points, and text lines.
#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

// Checks the triangles that UiGeometry makes for images and labels, without drawing anything.
// Fills are probed in two ways: sample points must be covered or left bare, and the summed
// triangle area must match the fill amount. The sum takes three vertices at a time and ignores
// winding, but counts overlapping triangles twice, so a fill that overlaps itself also shows up as
// a wrong area. The text test lays out a label on a canvas for one frame and then compares its
// glyph vertices with the label's rect.
float Area(const std::vector<UiLocalVertex>& t) {
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec2 p = t[i].pos, q = t[i + 1].pos, r = t[i + 2].pos;
        a += std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5f;
    }
    return a;
}

// A point of the 200 x 100 rect at `deg` (measured in the rect's normalised square) and fraction `f`
// of the way from the centre to the edge.
Vec2 AtAngle(float deg, float f = 0.6f) {
    float a = deg * math::kDeg2Rad;
    Vec2 d(std::cos(a), std::sin(a));
    // Dividing by the larger component puts the direction on the edge of a square, which is then
    // stretched to the rect. So 45 degrees always points at a corner: (1, 1) becomes (100, 50),
    // and with f = 0.6 the point is (60, 30).
    d /= std::max(std::abs(d.x), std::abs(d.y));
    return Vec2(100, 50) * d * f;
}

TEST(FillTest, RadialFillCoversTheSweptAnglesOnly) {
    const Rect r{-100, -50, 200, 100};
    struct Case {
        // 0 starts at the bottom, 1 at the right, 2 at the top and 3 at the left.
        int origin;
        bool clockwise;
        float amount;
        std::vector<float> in, out;  // sample angles, degrees counter-clockwise from +x
    };
    // Samples sit close to both ends of the sweep. Origin 1 clockwise by 0.875 turns 315 degrees
    // from 0 and stops at 45, so 50 is covered while 40 and 10 are not. Origin 3 by 0.1 turns 36
    // degrees from 180 to 144.
    const Case cases[] = {
        // From the bottom, clockwise: the hand goes from 6 towards 9 o'clock.
        {0, true, 0.25f, {-95, -135, -175}, {-85, 0, 90, 175}},
        {0, false, 0.25f, {-85, -45, -5}, {-95, 5, 90, 180}},
        {2, false, 0.5f, {95, 180, 265}, {85, 0, -85}},
        {1, true, 0.875f, {-5, -90, -180, 90, 50}, {40, 10}},
        {3, true, 0.1f, {175, 150}, {185, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << (c.clockwise ? " cw " : " ccw ") << c.amount);
        Image img;
        img.fillMethod = FillMethod::Radial360;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.fillAmount = c.amount;
        std::vector<UiLocalVertex> tris;
        UiGeometry::ImageTriangles(img, r, tris);
        for (float a : c.in) EXPECT_TRUE(UiGeometry::Covers(tris, AtAngle(a))) << a;
        for (float a : c.out) EXPECT_FALSE(UiGeometry::Covers(tris, AtAngle(a))) << a;
        for (const auto& v : tris) EXPECT_TRUE(r.Contains(v.pos)) << "never outside the rect";
    }
}

TEST(FillTest, RadialAreaFromAnEdgeGrowsByAnEighthPerCorner) {
    const Rect r{0, 0, 200, 100};
    for (int origin = 0; origin < 4; ++origin)
        for (int k = 0; k <= 8; ++k) {
            Image img;
            img.fillMethod = FillMethod::Radial360;
            img.fillOrigin = origin;
            // From the middle of an edge, each eighth of a turn ends at a corner or at the middle
            // of another edge and adds an equal triangle. Three eighths of the 20000 area is 7500.
            img.fillAmount = k / 8.0f;
            std::vector<UiLocalVertex> tris;
            UiGeometry::ImageTriangles(img, r, tris);
            EXPECT_NEAR(Area(tris), 20000.0f * k / 8.0f, 0.05f) << "origin " << origin << " amount " << k << "/8";
        }
}

TEST(FillTest, HorizontalAndVerticalFillsCropFromTheirOrigin) {
    const Rect r{0, 0, 200, 100};
    struct Case {
        FillMethod m;
        int origin;
        float amount;
        Vec2 in, out;
    };
    // Points lie one unit either side of the cut. Horizontal 0.3 of 200 cuts at x = 60 from the
    // left, or at 140 from the right; vertical 0.25 from the top cuts at y = 75.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.3f, {59, 50}, {61, 50}}, {FillMethod::Horizontal, 1, 0.3f, {141, 50}, {139, 50}},
        {FillMethod::Vertical, 0, 0.5f, {100, 49}, {100, 51}}, {FillMethod::Vertical, 1, 0.25f, {100, 76}, {100, 74}},
        {FillMethod::None, 0, 0.0f, {199, 99}, {201, 50}},  // no fill method ignores the amount
    };
    for (const Case& c : cases) {
        Image img;
        img.fillMethod = c.m;
        img.fillOrigin = c.origin;
        img.fillAmount = c.amount;
        std::vector<UiLocalVertex> tris;
        UiGeometry::ImageTriangles(img, r, tris);
        EXPECT_TRUE(UiGeometry::Covers(tris, c.in)) << static_cast<int>(c.m) << "/" << c.origin;
        EXPECT_FALSE(UiGeometry::Covers(tris, c.out)) << static_cast<int>(c.m) << "/" << c.origin;
    }
    // Amounts outside 0..1 (and NaN) are held to the range.
    for (float a : {-1.0f, 0.0f, std::nanf("")}) {
        Image img;
        img.fillMethod = FillMethod::Horizontal;
        img.fillAmount = a;
        std::vector<UiLocalVertex> tris;
        UiGeometry::ImageTriangles(img, r, tris);
        // An empty fill gives no triangles at all. NaN has its own sample because every comparison
        // with it is false, so a plain range check can let it through.
        EXPECT_TRUE(tris.empty()) << a;
    }
    Image img;
    img.fillMethod = FillMethod::Radial360;
    // Held to 1, so the whole rect is covered once.
    img.fillAmount = 7.0f;
    std::vector<UiLocalVertex> tris;
    UiGeometry::ImageTriangles(img, r, tris);
    EXPECT_NEAR(Area(tris), 20000.0f, 1e-3f);
}

using TextTest = UiFixture;

TEST_F(TextTest, NewlinesStackLinesAndAlignmentPlacesThem) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& rt = MakeRect("Label", canvas, {0, 0}, {400, 200});
    Text* t = rt.gameObject().AddComponent<Text>();
    t->text = "AB\nC";
    t->fontSize = 30;
    // Layout runs in the frame, so the label's rect is read only after it.
    ctx.Frame();
    Vec2 one = [&] {
        Text single;
        single.text = "AB";
        single.fontSize = 30;
        return single.preferredSize();
    }();
    ASSERT_GT(one.x, 20.0f) << "the font must load (fonts-dejavu-core)";
    Vec2 two = t->preferredSize();
    // The width is that of the widest line, and "AB" is wider than "C".
    EXPECT_FLOAT_EQ(two.x, one.x);
    EXPECT_GT(two.y, one.y * 1.8f);

    struct Case {
        TextAnchor a;
        int col, row;
    };
    for (Case c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 1, 1},
                   Case{TextAnchor::LowerRight, 2, 2}}) {
        t->alignment = c.a;
        std::vector<UiLocalVertex> v;
        TextureId tex = 0;
        // Glyph quads in the rect's local space: 3 glyphs, 2 triangles each.
        UiGeometry::TextTriangles(*t, rt.rect(), v, tex);
        // The newline makes no quad: three glyphs of six vertices each give 18.
        ASSERT_EQ(v.size(), 18u);
        EXPECT_NE(tex, 0u);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (auto& p : v) {
            minX = std::min(minX, p.pos.x);
            maxX = std::max(maxX, p.pos.x);
            minY = std::min(minY, p.pos.y);
            maxY = std::max(maxY, p.pos.y);
        }
        const Rect r = rt.rect();
        // Left / centre / right edge, top / middle / bottom edge of the glyphs against the rect.
        const float xs[3] = {minX - r.x, (minX + maxX) * 0.5f, maxX - (r.x + r.width)};
        // Here y points up, so the top row is measured from maxY. The centre entries are measured
        // from the local origin and so count on the rect being centred there.
        const float ys[3] = {maxY - (r.y + r.height), (minY + maxY) * 0.5f, minY - r.y};
        EXPECT_NEAR(xs[c.col], 0.0f, c.col == 1 ? 8.0f : 4.0f);
        // The tolerances are loose because the visible glyphs do not fill their line box exactly.
        EXPECT_NEAR(ys[c.row], 0.0f, 10.0f);
        // The third glyph ("C") sits a line below the first two.
        EXPECT_LT(v[12].pos.y + 20.0f, v[0].pos.y);
    }
}

}  // namespace
}  // namespace engine::test
