// Hermite rail curve: sampling, banking, nearest parameter and the fixed-distance walk.
#include "game/track/track_curve.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Korvane::Track {

namespace math = engine::math;

// Builds a piece's curve once and then answers pose and position queries about it. The constructor
// checks the end pose and fills pathData through CalculateData, which also sets the length and
// spreads the banking. GetPointAt evaluates the Hermite formula from the current end pose and
// strengths, and for HermiteV2 takes its up vector from pathData. GetFraction goes the other way,
// measuring against chords cached in chords_, while Intervals turns distances into parameters
// using the distances in pathData.
TrackCurve::TrackCurve(CurveType type, SimpleTransformRef endPose, float startS, float endS)
    : curveType(type), end(std::move(endPose)), startStrength(startS), endStrength(endS) {
    // Tested before sampling: the tangents scale with the distance to the end, so a zero distance
    // would leave no direction at all.
    if (!end || glm::length(end->position) < TooSmall)
        throw ArgumentOutOfRange("end", "This curve is a point. Move the start and end apart.");
    CalculateData(-1);
}

Vec3 TrackCurve::CalcHermite(const Vec3& p1, const Vec3& t1, const Vec3& p2, const Vec3& t2, float t) {
    float t2s = t * t;
    float t3 = t2s * t;
    float h00 = 2.0f * t3 - 3.0f * t2s + 1.0f;
    float h10 = t3 - 2.0f * t2s + t;
    float h01 = 3.0f * t2s - 2.0f * t3;
    float h11 = t3 - t2s;
    return h00 * p1 + h10 * t1 + h01 * p2 + h11 * t2;
}

// Scaling by the straight distance to the end keeps a given strength producing the same bend shape
// on short and long pieces.
Vec3 TrackCurve::StartTangent() const { return Vec3(0.0f, 0.0f, glm::length(end->position) * startStrength); }

Vec3 TrackCurve::EndTangent() const {
    return end->rotation * Vec3(0.0f, 0.0f, glm::length(end->position) * endStrength);
}

Vec3 TrackCurve::PositionAt(float percent) const {
    return CalcHermite(Vec3(0.0f), StartTangent(), end->position, EndTangent(), percent);
}

Moment TrackCurve::GetMoment(float percent) const {
    Vec3 t1 = StartTangent(), t2 = EndTangent();
    Moment m;
    m.pos = CalcHermite(Vec3(0.0f), t1, end->position, t2, percent);
    // The direction is a forward difference over 0.001 of the parameter. At percent 1 this
    // evaluates just past the end, where the polynomial is still defined.
    Vec3 ahead = CalcHermite(Vec3(0.0f), t1, end->position, t2, percent + 0.001f);
    m.direction = ahead - m.pos;
    if (glm::dot(m.direction, m.direction) < TooSmall) m.direction = Vec3(0, 0, 1);
    return m;
}

// Samples at even parameter steps, not even distances; a count of zero or less selects
// DistanceQuality. The length is a sum of straight chords, so on a bend it comes out slightly
// short of the true arc.
void TrackCurve::CalculateData(int steps) {
    _length = 0.0f;
    if (steps <= 0) steps = DistanceQuality;
    pathData.assign(static_cast<size_t>(steps) + 1, PathPoint{});
    pathData[0] = PathPoint{0.0f, 0.0f, MakeRef(SimpleTransform(Vec3(0.0f), math::Identity()))};

    // The up vector is carried from sample to sample so the frame does not flip on steep curves.
    Vec3 up(0, 1, 0);
    const SimpleTransform* previous = pathData[0].pos.get();
    for (int i = 1; i <= steps; ++i) {
        float fraction = static_cast<float>(i) / static_cast<float>(steps);
        Moment m = GetMoment(fraction);
        _length += glm::distance(previous->position, m.pos);
        Quat rotation = math::LookRotation(m.direction, up);
        pathData[i] = PathPoint{fraction, _length, MakeRef(SimpleTransform(m.pos, rotation))};
        up = rotation * Vec3(0, 1, 0);
        previous = pathData[i].pos.get();
    }

    // Remove the twist the carried frame collected against the end pose, spread by distance.
    Quat diff = math::Inverse(end->rotation) * pathData[steps].pos->rotation;
    float a = math::ToEuler(diff).z;
    // Takes the short way round: a leftover roll of 350 degrees becomes -10.
    if (a > 180.0f) a -= 360.0f;
    // The first sample keeps the start frame and the last is replaced below, so only those between
    // are turned. With a = 20, a sample 3 units along a length of 10 is rolled by -6 degrees about
    // its own forward axis.
    for (int k = 1; k < steps; ++k) {
        SimpleTransform& p = *pathData[k].pos;
        float share = _length > 0.0f ? pathData[k].distance / _length : 0.0f;
        p.rotation = math::AngleAxis(-a * share, p.rotation * Vec3(0, 0, 1)) * p.rotation;
    }
    // The last sample shares the end pose object, so it follows edits made in place; the other
    // samples and the length stay as they are until CalculateData runs again.
    pathData[steps].pos = end;
}

// Hermite levels the frame against +Y and adds the end's roll in proportion to percent. HermiteV2
// blends the sampled rotations only to get an up vector; the facing still comes from the moment's
// direction.
Quat TrackCurve::GetRotation(const Moment& moment, float percent) const {
    if (curveType == CurveType::Hermite) {
        Quat r0 = math::LookRotation(moment.direction, Vec3(0, 1, 0));
        float roll = math::ToEuler(end->rotation).z;
        if (roll > 180.0f) roll -= 360.0f;
        return r0 * math::AngleAxis(roll * percent, Vec3(0, 0, 1));
    }

    Quat r = pathData.back().pos->rotation;
    for (size_t k = 1; k < pathData.size(); ++k) {
        // The first sample at or past percent closes the span: 0.25 falls between 0.2 and 0.3 with
        // u = 0.5. A percent beyond the samples keeps the last rotation.
        if (pathData[k].fraction >= percent) {
            const PathPoint& prev = pathData[k - 1];
            const PathPoint& next = pathData[k];
            float u = (percent - prev.fraction) / (next.fraction - prev.fraction);
            r = math::Slerp(prev.pos->rotation, next.pos->rotation, u);
            break;
        }
    }
    Vec3 up = r * Vec3(0, 1, 0);
    if (glm::dot(moment.direction, moment.direction) < 0.000001f || glm::dot(up, up) < 0.000001f)
        return math::Identity();
    return math::LookRotation(moment.direction, up);
}

SimpleTransform TrackCurve::GetPointAt(float percent) const {
    Moment m = GetMoment(percent);
    return SimpleTransform(m.pos, GetRotation(m, percent));
}

// Projects the point onto the segment and returns the covered share, 0 to 1. For a = (0,0,0), b =
// (0,0,4) and point (1,0,3), the projection is (0,0,3) and the result 0.75. A segment of no length
// leaves proj zero and returns 0.
float TrackCurve::NearestPartOfSegment(const Vec3& point, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    float abab = glm::dot(ab, ab);
    Vec3 proj(0.0f);
    if (!(abab < std::numeric_limits<float>::min())) proj = ab * (glm::dot(point - a, ab) / abab);
    if (glm::dot(ab, proj) <= 0.0f) return 0.0f;
    if (glm::dot(proj, proj) > abab) return 1.0f;
    return glm::length(proj) / std::sqrt(abab);
}

float TrackCurve::DistanceFromSegment(const Vec3& point, const Vec3& a, const Vec3& b) {
    float t = math::Clamp01(NearestPartOfSegment(point, a, b));
    return glm::distance(point, a + (b - a) * t);
}

// Rebuilds the chords only when the end pose or a strength differs from the cached copy. It writes
// chords_ from a const method, so calls on one curve must not overlap between threads.
const TrackCurve::Chords& TrackCurve::ChordPoints() const {
    Chords& c = chords_;
    if (c.made && c.endPosition == end->position && c.endRotation == end->rotation &&
        c.startStrength == startStrength && c.endStrength == endStrength)
        return c;
    c.endPosition = end->position;
    c.endRotation = end->rotation;
    c.startStrength = startStrength;
    c.endStrength = endStrength;
    c.made = true;
    // The divisor 10, like the tens in GetFraction, must match DistanceQuality.
    for (int i = 0; i <= DistanceQuality; ++i) c.points[i] = PositionAt(static_cast<float>(i) / 10.0f);
    for (int i = 0; i < DistanceQuality; ++i) {
        c.spans[i] = c.points[i + 1] - c.points[i];
        c.spanSquared[i] = glm::dot(c.spans[i], c.spans[i]);
        c.spanLength[i] = std::sqrt(c.spanSquared[i]);
    }
    return c;
}

float TrackCurve::GetFraction(const Vec3& position) const {
    // Only positions matter here, so the rotation lookup of GetPointAt is skipped; the chord ends
    // are made once per shape.
    const Chords& chords = ChordPoints();
    float best = 0.0f;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 1; i <= 10; ++i) {
        // NearestPartOfSegment and DistanceFromSegment of this chord, with its span worked out once.
        const Vec3& last = chords.points[i - 1];
        const Vec3& ab = chords.spans[i - 1];
        const float abab = chords.spanSquared[i - 1];
        Vec3 proj(0.0f);
        if (!(abab < std::numeric_limits<float>::min())) proj = ab * (glm::dot(position - last, ab) / abab);
        float t;
        if (glm::dot(ab, proj) <= 0.0f) t = 0.0f;
        else if (glm::dot(proj, proj) > abab) t = 1.0f;
        else t = glm::length(proj) / chords.spanLength[i - 1];
        float d = glm::distance(position, last + ab * math::Clamp01(t));
        // Strictly less, so the earlier chord wins a tie. A NaN position beats nothing, leaves
        // best at 0 and returns -1.
        if (d < bestDistance) {
            bestDistance = d;
            // Halfway along the fourth chord gives 0.3 + 0.05 = 0.35.
            best = static_cast<float>(i - 1) / 10.0f + t / 10.0f;
        }
    }
    if (best == 0.0f) return -1.0f;
    if (best == 1.0f) return 2.0f;
    return best;
}

// Resumes from the stored sample index, which only moves forward, so a walk can be read once. The
// curve must outlive it.
bool TrackCurve::Intervals::Next(SimpleTransform& out) {
    if (finished_) return false;
    if (!started_) {
        started_ = true;
        // Written as a negated comparison so that a NaN interval is refused too.
        if (!(interval_ > 0.001f)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(interval_));
            engine::Log::Warning(std::string("Unreasonable distanceInterval ") + text);
            finished_ = true;
            return false;
        }
    }
    const auto& samples = curve_->pathData;
    while (idx_ < samples.size()) {
        const PathPoint& p = samples[idx_];
        // Strictly less, so a position exactly at the full length yields no pose.
        if (position_ < p.distance) {
            float span = p.distance - lastDistance_;
            // Between samples at distances 2 and 3 with fractions 0.2 and 0.3, position 2.5 gives
            // u = 0.5 and parameter 0.25. The clamp puts a negative offset at the start.
            float u = span > 0.0f ? engine::math::Clamp01((position_ - lastDistance_) / span) : 0.0f;
            out = curve_->GetPointAt(lastFraction_ + (p.fraction - lastFraction_) * u);
            position_ += interval_;
            return true;
        }
        lastFraction_ = p.fraction;
        lastDistance_ = p.distance;
        ++idx_;
    }
    finished_ = true;
    return false;
}

}  // namespace Korvane::Track
