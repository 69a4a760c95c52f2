// Pose algebra and the rail curve: invariants, errors, nearest parameter, walks and banking.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "track_fixture.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;

// Every curve here starts at the origin with this rotation, so tests compare start poses and
// unturned poses against it.
const Quat kId = math::Identity();

// ---------------------------------------------------------------- SimpleTransform

TEST(SimpleTransform, ZeroRotationBecomesIdentity) {
    // The constructor swaps an all-zero quaternion for identity, because such a quaternion cannot
    // be normalised and describes no rotation.
    SimpleTransform t(Vec3(1, 2, 3), Quat(0, 0, 0, 0));
    EXPECT_EQ(t.rotation, kId);
    EXPECT_EQ(SimpleTransform::identity.position, Vec3(0.0f));
    EXPECT_EQ(SimpleTransform::identity.rotation, kId);
}

TEST(SimpleTransform, MakeValidRepairsEachBadPart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bad position parts are repaired one by one: the NaN and the infinity become 0 while the 4
    // survives. The rotation (w first, length 2) is scaled to length 1.
    SimpleTransform t(Vec3(nan, 4, -inf), Quat(2, 0, 0, 0));
    t.MakeValid();
    EXPECT_EQ(t.position, Vec3(0, 4, 0));
    EXPECT_FLOAT_EQ(t.rotation.w, 1.0f);  // normalised

    // One NaN component discards the whole rotation, since the rest cannot be normalised without
    // it. The finite position must come through untouched.
    SimpleTransform r(Vec3(1, 1, 1), Quat(nan, 0, 1, 0));
    r.MakeValid();
    EXPECT_EQ(r.rotation, kId);
    EXPECT_EQ(r.position, Vec3(1, 1, 1));

    SimpleTransform z;
    // Writing the field directly skips the constructor's repair, so MakeValid has to handle the
    // zero quaternion itself. It returns the pose, which lets the call be chained.
    z.rotation = Quat(0, 0, 0, 0);  // set past the constructor
    EXPECT_EQ(z.MakeValid().rotation, kId);
}

TEST(SimpleTransform, EqualityTolerances) {
    SimpleTransform a(Vec3(1, 2, 3), math::AngleAxis(20, Vec3(0, 1, 0)));
    SimpleTransform b = a;
    // The step of 0.000001 is several float steps at 1.0, so the two values really differ and only
    // a tolerance makes them equal. A difference of 0.001 must lie outside it.
    b.position.x += 0.000001f;
    EXPECT_TRUE(a == b);
    // Set from a's value rather than added to b's, so the earlier nudge does not pile up.
    b.position.x = a.position.x + 0.001f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    SimpleTransform c = a;
    c.rotation = math::AngleAxis(21, Vec3(0, 1, 0));
    EXPECT_FALSE(a == c);

    // In the pointer form two nulls are equal, while a null never equals a real pose, whichever
    // side it is on.
    EXPECT_TRUE(SimpleTransform::Equals(nullptr, nullptr));
    EXPECT_FALSE(SimpleTransform::Equals(&a, nullptr));
    EXPECT_FALSE(SimpleTransform::Equals(nullptr, &a));
    SimpleTransformRef none;
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_TRUE(static_cast<bool>(MakeRef(a)));
}

TEST(SimpleTransform, InPlaceAndCopyingVariants) {
    SimpleTransform a(Vec3(1, 2, 3), math::AngleAxis(30, Vec3(1, 0, 0)));
    // An about-face turns the pose around its own up axis: forward swaps with backward and right
    // with left, while up stays. The copying form must leave the source tilted as it was.
    SimpleTransform faced = a.AboutFaced();
    EXPECT_TRUE(Near(a.forward(), math::AngleAxis(30, Vec3(1, 0, 0)) * Vec3(0, 0, 1), 1e-6f));  // unchanged
    EXPECT_TRUE(Near(faced.forward(), a.backward(), 1e-5f));
    EXPECT_TRUE(Near(faced.up(), a.up(), 1e-5f));
    EXPECT_TRUE(Near(faced.right(), a.left(), 1e-5f));
    // The in-place form returns the same object, so calls can be chained. From here on a is the
    // turned pose; its position is still (1, 2, 3), which the scaling below relies on.
    SimpleTransform& same = a.AboutFace();
    EXPECT_EQ(&same, &a);
    EXPECT_TRUE(a == faced);

    // Scaling multiplies the position component by component: (1*2, 2*0, 3*-1) gives (2, 0, -3).
    // Zero and negative factors are allowed.
    SimpleTransform s = a.Scaled(Vec3(2, 0, -1));
    EXPECT_EQ(a.position, Vec3(1, 2, 3));
    EXPECT_EQ(s.position, Vec3(2, 0, -3));
    a.Scale(Vec3(2, 0, -1));
    EXPECT_EQ(a.position, s.position);

    a.SetIdentity();
    EXPECT_TRUE(a == SimpleTransform::identity);
    EXPECT_TRUE(Near(a.down(), Vec3(0, -1, 0), 0));
}

TEST(SimpleTransform, ProductsComposeFrames) {
    SimpleTransform a(Vec3(1, 0, 2), math::AngleAxis(90, Vec3(0, 1, 0)));
    SimpleTransform b(Vec3(0, 1, 3), math::AngleAxis(45, Vec3(1, 0, 0)));
    Vec3 v(0.5f, -1, 2);
    // (a * b) * v == a * (b * v): b is expressed in a's frame.
    EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-5f));
    EXPECT_TRUE(Near(a * Vec3(0, 0, 1), Vec3(2, 0, 2), 1e-5f));  // +Z turned onto +X, then moved

    engine::Engine eng;
    auto* parent = engine::GameObject::Create("parent");
    parent->transform().SetLocalScale(Vec3(3.0f));  // scale is ignored by the pose product
    auto* g = engine::GameObject::Create("obj");
    g->transform().SetParent(&parent->transform());
    // A round trip through an object under a parent scaled by 3 must return the same pose, and
    // products with the object on either side must match those with the plain pose.
    a.ApplyTo(*g);
    EXPECT_TRUE(SimpleTransform(*g) == a);
    EXPECT_TRUE((*g * b) == (a * b));
    EXPECT_TRUE((b * *g) == (b * a));
}

TEST(SimpleTransform, LerpClampsAndToStringShowsBoth) {
    SimpleTransform a(Vec3(0, 0, 0), kId);
    SimpleTransform b(Vec3(10, 0, 0), math::AngleAxis(90, Vec3(0, 1, 0)));
    SimpleTransform mid = SimpleTransform::Lerp(a, b, 0.5f);
    EXPECT_TRUE(Near(mid.position, Vec3(5, 0, 0), 1e-5f));
    EXPECT_NEAR(math::Angle(mid.rotation, a.rotation), 45.0f, 0.01f);
    // The parameter is clamped to 0..1, so 3 gives b itself and -1 gives a, with no extrapolation
    // past either pose.
    EXPECT_TRUE(SimpleTransform::Lerp(a, b, 3.0f) == b);
    EXPECT_TRUE(SimpleTransform::Lerp(a, b, -1.0f) == a);
    // The position prints with two decimals and the rotation with five. The rotation is written x,
    // y, z, w, so the 1 of identity comes last although the constructor takes w first.
    EXPECT_EQ(SimpleTransform(Vec3(1, 2, 3), kId).ToString(),
              "((1.00, 2.00, 3.00), (0.00000, 0.00000, 0.00000, 1.00000))");
}

// ---------------------------------------------------------------- TrackCurve

class CurveProbe : public TrackCurve {
public:
    using TrackCurve::CalculateData;
    using TrackCurve::GetMoment;
    using TrackCurve::TrackCurve;
};

// Builds the end pose as seen from the start, which sits at the origin facing +Z. An unturned End
// of (0, 0, 5) is therefore five units straight ahead.
SimpleTransform End(Vec3 p, Quat r = kId) { return SimpleTransform(p, r); }

TEST(TrackCurve, StraightPieceLiesOnTheAxis) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, 5)), TrackCurve::sqrt2, TrackCurve::sqrt2);
    EXPECT_NEAR(c.Length(), 5.0f, 1e-5f);
    // Ten steps need eleven samples, because both ends are stored.
    ASSERT_EQ(c.pathData.size(), 11u);
    for (const PathPoint& p : c.pathData) {
        // Compared exactly: both ends and both tangents have zero x and y, so the weighted sums
        // cannot pick up rounding there.
        EXPECT_EQ(p.pos->position.x, 0.0f);
        EXPECT_EQ(p.pos->position.y, 0.0f);
        EXPECT_NEAR(math::Angle(p.pos->rotation, kId), 0.0f, 1e-3f);
    }
    // The 0.33 falls between two samples, so poses worked out between them are checked as well as
    // those at the tenths.
    for (float f : {0.0f, 0.33f, 0.5f, 1.0f}) EXPECT_NEAR(math::Angle(c.GetPointAt(f).rotation, kId), 0.0f, 1e-3f);
}

struct EndCase {
    const char* name;
    SimpleTransform end;
    CurveType type;
};

TEST(TrackCurve, SamplingInvariantsHoldForEveryShape) {
    const std::vector<EndCase> cases = {
        {"straight", End(Vec3(0, 0, 5)), CurveType::HermiteV2},
        {"left turn", End(Vec3(-10, 0, 10), math::AngleAxis(-90, Vec3(0, 1, 0))), CurveType::HermiteV2},
        {"s-bend", End(Vec3(4, 0, 20)), CurveType::Hermite},
        {"climb", End(Vec3(0, 3, 12), math::AngleAxis(-20, Vec3(1, 0, 0))), CurveType::HermiteV2},
        {"banked turn", End(Vec3(15, 0, 15), math::AngleAxis(90, Vec3(0, 1, 0)) * math::AngleAxis(-25, Vec3(0, 0, 1))),
         CurveType::HermiteV2},
        {"u-turn", End(Vec3(10, 0, 0), math::AngleAxis(180, Vec3(0, 1, 0))), CurveType::HermiteV2},
    };
    for (const EndCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The reference is made here rather than inside the constructor call, so that the last
        // sample can be checked below to hold this very object and not a copy of it.
        auto end = MakeRef(k.end);
        TrackCurve c(k.type, end, TrackCurve::sqrt2, TrackCurve::sqrt2);
        ASSERT_EQ(c.pathData.size(), 11u);
        EXPECT_EQ(c.pathData[0].fraction, 0.0f);
        EXPECT_EQ(c.pathData[0].distance, 0.0f);
        EXPECT_EQ(c.pathData[0].pos->position, Vec3(0.0f));
        EXPECT_EQ(c.pathData[0].pos->rotation, kId);
        for (size_t i = 1; i < c.pathData.size(); ++i) {
            // An exact comparison: the fraction has to come from one division by 10. Adding 0.1
            // repeatedly would drift in the last bits and fail.
            EXPECT_EQ(c.pathData[i].fraction, static_cast<float>(i) / 10.0f);
            EXPECT_GE(c.pathData[i].distance, c.pathData[i - 1].distance);
        }
        // Distances add up along the samples, so the last one is the length of the whole curve.
        EXPECT_EQ(c.pathData.back().distance, c.Length());
        EXPECT_EQ(c.pathData.back().pos.get(), end.get());
        // No path between two points is shorter than the straight line; the small margin only
        // absorbs rounding.
        EXPECT_GE(c.Length(), glm::length(k.end.position) - 1e-4f);
        // The pose at the end parameter matches the end pose and every pose is a unit rotation.
        SimpleTransform atEnd = c.GetPointAt(1.0f);
        EXPECT_TRUE(Near(atEnd.position, k.end.position, 1e-4f));
        EXPECT_LT(math::Angle(atEnd.rotation, k.end.rotation), 0.5f);
        // Steps of 0.05 land on the samples and halfway between them, so blended rotations must
        // come out at unit length too.
        for (int i = 0; i <= 20; ++i) {
            SimpleTransform p = c.GetPointAt(i / 20.0f);
            EXPECT_NEAR(glm::length(glm::vec4(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w)), 1.0f, 1e-4f);
        }
    }
}

TEST(TrackCurve, CalculateDataStepCount) {
    CurveProbe c(CurveType::HermiteV2, End(Vec3(3, 0, 8)), 1.0f, 1.0f);
    float length10 = c.Length();
    // A step count of zero does not empty the curve but falls back to ten steps.
    c.CalculateData(0);
    EXPECT_EQ(c.pathData.size(), 11u);
    c.CalculateData(40);
    EXPECT_EQ(c.pathData.size(), 41u);
    // Recalculating rebuilds the samples, and the last one must again share the curve's end
    // reference.
    EXPECT_EQ(c.pathData.back().pos.get(), c.end.get());
    // Forty is a multiple of ten, so the finer samples include the old ones, and extra points
    // between them can only lengthen the path.
    EXPECT_GE(c.Length(), length10);  // a finer polyline is never shorter
}

TEST(TrackCurve, DegenerateDirectionFallsBackToForward) {
    // Zero tangent strengths make the curve stand still at both ends.
    CurveProbe c(CurveType::HermiteV2, End(Vec3(0, 0, 1)), 0.0f, 0.0f);
    // With zero strength the derivative at the start is zero, and normalising it would give NaN.
    // Only a usable direction and a finite rotation are required here.
    Moment m = c.GetMoment(0.0f);
    EXPECT_GT(glm::length(m.direction), 0.0f);
    EXPECT_TRUE(std::isfinite(c.GetPointAt(0.0f).rotation.w));
}

TEST(TrackCurve, EndOnTheStartIsRejected) {
    struct Case {
        Vec3 end;
        bool rejected;
    };
    // The limit for a coincident end lies between 0.0000005, which is refused, and 0.00001, which
    // is accepted.
    for (const Case& k :
         {Case{Vec3(0, 0, 0), true}, Case{Vec3(0, 0, 0.0000005f), true}, Case{Vec3(0, 0, 0.00001f), false}}) {
        SCOPED_TRACE(k.end.z);
        if (k.rejected) {
            // Caught by hand instead of with a throw macro, because the parameter name and the
            // message are checked too. ADD_FAILURE reports the case where nothing is thrown.
            try {
                TrackCurve c(CurveType::HermiteV2, End(k.end), 1, 1);
                ADD_FAILURE() << "no error";
            } catch (const ArgumentOutOfRange& e) {
                EXPECT_EQ(e.paramName(), "end");
                EXPECT_STREQ(e.what(), "This curve is a point. Move the start and end apart.");
            }
        } else {
            EXPECT_NO_THROW(TrackCurve(CurveType::HermiteV2, End(k.end), 1, 1));
        }
    }
}

TEST(TrackCurve, HermiteMatchesBasis) {
    Vec3 p1(1, 2, 3), t1(0, 0, 4), p2(5, 0, 9), t2(2, 0, 1);
    // At 0 and 1 the tangent weights vanish and one position weight is exactly 1, so the end
    // points come back without rounding.
    EXPECT_EQ(TrackCurve::CalcHermite(p1, t1, p2, t2, 0.0f), p1);
    EXPECT_EQ(TrackCurve::CalcHermite(p1, t1, p2, t2, 1.0f), p2);
    // Not clamped: the curve continues past its ends.
    Vec3 past = TrackCurve::CalcHermite(Vec3(0.0f), Vec3(0, 0, 1), Vec3(0, 0, 1), Vec3(0, 0, 1), 2.0f);
    EXPECT_NEAR(past.z, 2.0f, 1e-5f);
}

TEST(TrackCurve, GetFractionAtTheEnds) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, 5)), TrackCurve::sqrt2, TrackCurve::sqrt2);
    // Two results lie outside 0..1 as markers: -1 for a point at or before the start and 2 for one
    // at or past the end. Callers must test for them before using the result as a parameter.
    // Sideways offset makes no difference.
    EXPECT_EQ(c.GetFraction(Vec3(0, 0, -1)), -1.0f);
    EXPECT_EQ(c.GetFraction(Vec3(0.3f, 0, -0.01f)), -1.0f);
    EXPECT_EQ(c.GetFraction(Vec3(0, 0, 0)), -1.0f);
    EXPECT_EQ(c.GetFraction(Vec3(0, 0, 7)), 2.0f);
    EXPECT_EQ(c.GetFraction(Vec3(-1, 2, 5.5f)), 2.0f);
    // The point lies two units to the side of z = 2.5, the middle of a five-unit straight, so its
    // nearest parameter is about 0.5.
    EXPECT_NEAR(c.GetFraction(Vec3(2, 0, 2.5f)), 0.5f, 0.005f);
    float inside = c.GetFraction(Vec3(0, 0, 0.01f));
    EXPECT_GT(inside, 0.0f);
    EXPECT_LT(inside, 0.01f);
}

TEST(TrackCurve, GetFractionFindsPointsOnACurve) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(-10, 0, 10), math::AngleAxis(-90, Vec3(0, 1, 0))), TrackCurve::sqrt2,
                 TrackCurve::sqrt2);
    // The loop leaves out 0 and 1, because there the answer is a marker and not the parameter
    // itself.
    for (int i = 1; i < 20; ++i) {
        float f = i / 20.0f;
        SCOPED_TRACE(f);
        // The tolerance is needed because the point is taken from the curve while the search
        // measures against straight chords between samples.
        EXPECT_NEAR(c.GetFraction(c.GetPointAt(f).position), f, 0.01f);
        // A point above the rail maps to the same place.
        EXPECT_NEAR(c.GetFraction(c.GetPointAt(f).position + Vec3(0, 1, 0)), f, 0.01f);
    }
}

// GetFraction is the nearest of the ten chords between the samples at tenths, exactly: the same
// search written out with the public pieces gives bit-equal answers round a turn, an s-bend, a ramp.
TEST(TrackCurve, GetFractionIsTheNearestChordSearch) {
    const TrackCurve curves[] = {
        {CurveType::HermiteV2, End(Vec3(-10, 0, 10), math::AngleAxis(-90, Vec3(0, 1, 0))), TrackCurve::sqrt2,
         TrackCurve::sqrt2},
        {CurveType::Hermite, End(Vec3(4, 0, 20)), 0.7f, 1.3f},
        {CurveType::HermiteV2, End(Vec3(0, 3, 12), math::AngleAxis(-14, Vec3(1, 0, 0))), 1.0f, 1.0f},
    };
    for (const TrackCurve& c : curves) {
        Vec3 chord[11];
        // The chord ends use the same division by 10 as the samples, since the results are
        // compared bit for bit.
        for (int i = 0; i <= 10; ++i) chord[i] = c.GetPointAt(static_cast<float>(i) / 10.0f).position;
        // The grid reaches beyond the curves on several sides and sits at height 0.4, so it yields
        // both interior answers and end markers.
        for (float x = -12.0f; x <= 6.0f; x += 1.7f)
            for (float z = -3.0f; z <= 23.0f; z += 1.3f) {
                const Vec3 p(x, 0.4f, z);
                float best = 0.0f, bestDistance = std::numeric_limits<float>::infinity();
                for (int i = 1; i <= 10; ++i) {
                    float t = TrackCurve::NearestPartOfSegment(p, chord[i - 1], chord[i]);
                    float d = TrackCurve::DistanceFromSegment(p, chord[i - 1], chord[i]);
                    // The strict comparison keeps the earlier chord when two are equally near,
                    // which is the tie rule GetFraction follows.
                    if (d < bestDistance) {
                        bestDistance = d;
                        // Chord i covers the parameters from (i - 1) / 10 to i / 10. For i = 4 and
                        // t = 0.5 that is 0.3 + 0.05 = 0.35. Another order of operations could
                        // change the last bit and break the exact match.
                        best = static_cast<float>(i - 1) / 10.0f + t / 10.0f;
                    }
                }
                // Landing exactly on either end of the curve turns into the marker -1 or 2.
                const float expected = best == 0.0f ? -1.0f : best == 1.0f ? 2.0f : best;
                ASSERT_EQ(c.GetFraction(p), expected) << "at " << x << ", " << z;
            }
    }
}

// The chords GetFraction measures against follow every change of the shape: the end moved or turned
// in place through its reference, the end replaced, either strength changed.
TEST(TrackCurve, GetFractionFollowsChangesOfTheShape) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, 10)), TrackCurve::sqrt2, TrackCurve::sqrt2);
    const Vec3 probe(-3.0f, 0.5f, 6.0f);
    const float straight = c.GetFraction(probe);
    const struct {
        const char* change;
        std::function<void(TrackCurve&)> apply;
    } changes[] = {
        {"end moved in place", [](TrackCurve& k) { k.end->position = Vec3(-8, 0, 8); }},
        {"end turned in place", [](TrackCurve& k) { k.end->rotation = math::AngleAxis(-90, Vec3(0, 1, 0)); }},
        {"end replaced",
         [](TrackCurve& k) { k.end = MakeRef(End(Vec3(-10, 0, 10), math::AngleAxis(-90, Vec3(0, 1, 0)))); }},
        {"start strength", [](TrackCurve& k) { k.startStrength = 0.3f; }},
        {"end strength", [](TrackCurve& k) { k.endStrength = 2.5f; }},
    };
    // The changes pile up on one curve, so each is tested on top of those before it. GetFraction
    // is called after each one, which gives any chords it keeps a chance to go stale.
    for (const auto& ch : changes) {
        SCOPED_TRACE(ch.change);
        ch.apply(c);
        // The fresh curve gets its own copy of the end and shares no earlier results, so a
        // difference can only come from chords left over from the old shape.
        TrackCurve fresh(c.curveType, MakeRef(*c.end), c.startStrength, c.endStrength);
        EXPECT_EQ(c.GetFraction(probe), fresh.GetFraction(probe));
    }
    // Guards against a probe point whose answer does not depend on the shape at all.
    EXPECT_NE(c.GetFraction(probe), straight);
}

TEST(TrackCurve, GetFractionTieGoesToTheEarlierChord) {
    // An end behind the start makes the curve run forward, back past the start and forward again,
    // all on the Z axis: a point beside the axis at z = 0.2 is exactly 1 from chords 1 and 2.
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, -5)), TrackCurve::sqrt2, TrackCurve::sqrt2);
    // These two checks confirm the setup: chord 1 passes z = 0.2 going forward and chord 2 passes
    // it again coming back.
    ASSERT_GT(c.GetPointAt(0.1f).position.z, 0.2f);
    ASSERT_LT(c.GetPointAt(0.2f).position.z, 0.2f);
    float f = c.GetFraction(Vec3(1, 0, 0.2f));
    // Chord 2 can only answer 0.1 or more, so a value strictly between 0 and 0.1 shows that chord
    // 1 won the tie.
    EXPECT_GT(f, 0.0f);
    EXPECT_LT(f, 0.1f);
    // Chord 1 runs from the origin to the sample at 0.1; the point projects onto it linearly.
    EXPECT_NEAR(f, 0.1f * 0.2f / c.GetPointAt(0.1f).position.z, 1e-4f);
}

TEST(TrackCurve, SegmentHelpers) {
    Vec3 a(0, 0, 0), b(0, 0, 4);
    // The result is clamped to the segment: z = -2 gives 0 and z = 9 gives 1, while z = 1 on a
    // length of 4 gives 0.25.
    EXPECT_EQ(TrackCurve::NearestPartOfSegment(Vec3(1, 0, -2), a, b), 0.0f);
    EXPECT_EQ(TrackCurve::NearestPartOfSegment(Vec3(1, 0, 9), a, b), 1.0f);
    EXPECT_FLOAT_EQ(TrackCurve::NearestPartOfSegment(Vec3(3, 0, 1), a, b), 0.25f);
    // Equal ends have zero length, so projecting would divide by zero; the answer is defined as 0.
    EXPECT_EQ(TrackCurve::NearestPartOfSegment(Vec3(3, 0, 1), a, a), 0.0f);  // a point, not a segment
    EXPECT_FLOAT_EQ(TrackCurve::DistanceFromSegment(Vec3(3, 0, 1), a, b), 3.0f);
    // The point is on the segment's line but three units past its end. The distance is measured to
    // the end at z = 4, giving 3 and not 0.
    EXPECT_FLOAT_EQ(TrackCurve::DistanceFromSegment(Vec3(0, 0, 7), a, b), 3.0f);
    EXPECT_FLOAT_EQ(TrackCurve::DistanceFromSegment(Vec3(0, 4, 0), a, a), 4.0f);
}

// Reads a lazy walk to its end. Warnings from GetIntervals therefore appear while this loop runs.
std::vector<SimpleTransform> Walk(const TrackCurve& c, float offset, float interval) {
    std::vector<SimpleTransform> out;
    for (const SimpleTransform& p : c.GetIntervals(offset, interval)) out.push_back(p);
    return out;
}

TEST(TrackCurve, IntervalsAreEvenlySpacedAndStopShortOfTheEnd) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, 5)), TrackCurve::sqrt2, TrackCurve::sqrt2);
    auto poses = Walk(c, 0.0f, 2.0f);
    // On a length of 5 the poses stand at 0, 2 and 4; the next would be at 6, past the end.
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_TRUE(Near(poses[0].position, Vec3(0, 0, 0), 1e-5f));
    EXPECT_TRUE(Near(poses[1].position, Vec3(0, 0, 2), 0.01f));
    EXPECT_TRUE(Near(poses[2].position, Vec3(0, 0, 4), 0.01f));

    // A negative offset yields the start pose until the walk reaches the piece.
    auto early = Walk(c, -3.0f, 2.0f);
    // The walk visits -3, -1, 1 and 3. The next step, 5, falls on the end and yields no pose.
    ASSERT_EQ(early.size(), 4u);
    EXPECT_TRUE(early[0] == SimpleTransform::identity);
    EXPECT_TRUE(early[1] == SimpleTransform::identity);
    EXPECT_TRUE(Near(early[2].position, Vec3(0, 0, 1), 0.01f));

    // Along a curve the spacing is by distance, so the chords between poses stay nearly equal.
    TrackCurve bend(CurveType::HermiteV2, End(Vec3(-10, 0, 10), math::AngleAxis(-90, Vec3(0, 1, 0))), TrackCurve::sqrt2,
                    TrackCurve::sqrt2);
    auto ties = Walk(bend, 0.25f, 0.5f);
    // One pose at the offset plus one for each whole interval that still fits. A length of 5 would
    // give floor(4.75 / 0.5) + 1 = 10.
    EXPECT_EQ(ties.size(), static_cast<size_t>(std::floor((bend.Length() - 0.25f) / 0.5f)) + 1);
    for (size_t i = 1; i < ties.size(); ++i)
        EXPECT_NEAR(glm::distance(ties[i].position, ties[i - 1].position), 0.5f, 0.02f);
}

TEST(TrackCurve, UnreasonableIntervalYieldsNothing) {
    TrackCurve c(CurveType::HermiteV2, End(Vec3(0, 0, 5)), 1, 1);
    // A zero or negative interval would never reach the end. NaN is listed because it compares
    // false with any number, so a plain lower-limit test would let it through.
    for (float bad : {0.001f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        engine::Log::Capture cap;
        auto walk = c.GetIntervals(0.0f, bad);
        EXPECT_EQ(cap.lines().size(), 0u);  // lazy: nothing happens until read
        SimpleTransform p;
        EXPECT_FALSE(walk.Next(p));
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].level, LogLevel::Warning);
        // Searching backwards from position 0 is a starts-with test; the rest of the text varies
        // with the interval.
        EXPECT_EQ(cap.lines()[0].text.rfind("Unreasonable distanceInterval ", 0), 0u);
    }
    engine::Log::Capture cap;
    EXPECT_EQ(Walk(c, 0.0f, 0.001f).size(), 0u);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Unreasonable distanceInterval 0.001"));
}

TEST(TrackCurve, BankingHermiteV2SpreadsRollByDistance) {
    // The piece is straight and its end is turned only around Z, so the whole rotation at each
    // sample is roll.
    auto end = MakeRef(End(Vec3(0, 0, 10), math::AngleAxis(30, Vec3(0, 0, 1))));
    TrackCurve c(CurveType::HermiteV2, end, TrackCurve::sqrt2, TrackCurve::sqrt2);
    float last = 0.0f;
    // The first and last samples are left out: the roll must rise strictly above 0, and the last
    // sample is the shared end pose, checked by identity below.
    for (size_t k = 1; k + 1 < c.pathData.size(); ++k) {
        float roll = RollOf(c.pathData[k].pos->rotation);
        // Roll follows the distance covered, not the parameter: 5 units along a length of 10 gives
        // 15 degrees.
        EXPECT_NEAR(roll, 30.0f * c.pathData[k].distance / c.Length(), 0.01f);
        EXPECT_GT(roll, last);
        last = roll;
    }
    EXPECT_EQ(c.pathData.back().pos.get(), end.get());
    EXPECT_NEAR(RollOf(c.GetPointAt(1.0f).rotation), 30.0f, 0.01f);
    EXPECT_NEAR(RollOf(c.GetPointAt(0.0f).rotation), 0.0f, 0.01f);
    // Between samples the roll is interpolated, never jumping.
    float prev = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        float roll = RollOf(c.GetPointAt(i / 100.0f).rotation);
        EXPECT_GE(roll, prev - 1e-3f);
        // Thirty degrees over a hundred steps average 0.3 each. The limit of 1 leaves room for
        // uneven speed along the curve but catches a jump at a sample.
        EXPECT_LT(roll - prev, 1.0f);
        prev = roll;
    }
}

TEST(TrackCurve, BankingHermiteGrowsLinearlyWithTheParameter) {
    TrackCurve c(CurveType::Hermite, End(Vec3(0, 0, 10), math::AngleAxis(30, Vec3(0, 0, 1))), TrackCurve::sqrt2,
                 TrackCurve::sqrt2);
    // Hermite spreads roll by the parameter, whatever the distance: half of 30 is 15 and a quarter
    // is 7.5.
    EXPECT_NEAR(RollOf(c.GetPointAt(0.5f).rotation), 15.0f, 1e-3f);
    EXPECT_NEAR(RollOf(c.GetPointAt(0.25f).rotation), 7.5f, 1e-3f);
    // A roll past 180 counts the short way round.
    TrackCurve neg(CurveType::Hermite, End(Vec3(0, 0, 10), math::AngleAxis(-40, Vec3(0, 0, 1))), 1, 1);
    // A roll of -40 can also be read as 320, whose half would be 160. Taking the short way round
    // gives -20.
    EXPECT_NEAR(RollOf(neg.GetPointAt(0.5f).rotation), -20.0f, 1e-3f);
}

}  // namespace
}  // namespace Korvane::Track::testing
