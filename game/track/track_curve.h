// The shape of one track piece: a cubic Hermite curve in the piece's own frame from the origin
// (facing +Z) to an end pose, with eleven sampled frames that give the length, carry the banking
// from start to end, and map positions back to curve parameters.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/track/simple_transform.h"

namespace Korvane::Track {

enum class CurveType : std::int32_t { Hermite = 2, HermiteV2 = 3 };

struct PathPoint {
    float fraction = 0.0f;  // curve parameter of the sample
    float distance = 0.0f;  // polyline distance from the start
    SimpleTransformRef pos;
};

struct Moment {
    Vec3 pos{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // local travel direction, not normalised
};

// Raised when a curve would be built with a bad argument; `paramName` names it.
class ArgumentOutOfRange : public std::out_of_range {
public:
    ArgumentOutOfRange(std::string paramName, const std::string& message)
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};

class TrackCurve {
public:
    static constexpr int DistanceQuality = 10;
    static constexpr float TooSmall = 0.000001f;
    static constexpr float sqrt2 = 1.4142135f;

    CurveType curveType;
    SimpleTransformRef end;
    float startStrength;
    float endStrength;
    std::vector<PathPoint> pathData;
    float _length = 0.0f;

    // Throws ArgumentOutOfRange("end") when the end lies on the start.
    TrackCurve(CurveType curveType, SimpleTransformRef end, float startStrength, float endStrength);
    TrackCurve(CurveType type, const SimpleTransform& endPose, float startPull, float endPull)
        : TrackCurve(type, MakeRef(endPose), startPull, endPull) {}
    virtual ~TrackCurve() = default;

    float Length() const { return _length; }
    // Nearest curve parameter to a local position; -1 at or before the start, 2 at or past the end.
    float GetFraction(const Vec3& position) const;
    SimpleTransform GetPointAt(float percent) const;

    // Poses at distances offset, offset + interval, ... short of the end, computed as they are read.
    class Intervals;
    Intervals GetIntervals(float offset, float interval) const;

    static Vec3 CalcHermite(const Vec3& p1, const Vec3& t1, const Vec3& p2, const Vec3& t2, float percent);
    static float NearestPartOfSegment(const Vec3& point, const Vec3& a, const Vec3& b);
    static float DistanceFromSegment(const Vec3& point, const Vec3& a, const Vec3& b);

protected:
    void CalculateData(int steps);
    Moment GetMoment(float percent) const;
    Quat GetRotation(const Moment& moment, float percent) const;

private:
    // The eleven chord ends GetFraction measures against, kept with what they were made from (the
    // end pose and both strengths are open to change, the end even in place through its reference).
    struct Chords {
        Vec3 endPosition{0.0f};
        Quat endRotation{1.0f, 0.0f, 0.0f, 0.0f};
        float startStrength = 0.0f, endStrength = 0.0f;
        bool made = false;
        Vec3 points[DistanceQuality + 1];
        // Each chord's vector, squared length and length, as NearestPartOfSegment works them out.
        Vec3 spans[DistanceQuality];
        float spanSquared[DistanceQuality];
        float spanLength[DistanceQuality];
    };
    const Chords& ChordPoints() const;
    mutable Chords chords_;

    Vec3 PositionAt(float percent) const;
    Vec3 StartTangent() const;
    Vec3 EndTangent() const;
};

// A lazy walk: Next() yields one pose at a time; also usable in a range-for.
class TrackCurve::Intervals {
public:
    Intervals(const TrackCurve* curve, float offset, float interval)
        : curve_(curve), position_(offset), interval_(interval) {}
    bool Next(SimpleTransform& out);

    class iterator {
    public:
        iterator() = default;
        explicit iterator(Intervals* walk) : walk_(walk) { Advance(); }
        const SimpleTransform& operator*() const { return current_; }
        iterator& operator++() {
            Advance();
            return *this;
        }
        bool operator==(const iterator& o) const { return walk_ == o.walk_; }

    private:
        void Advance() {
            if (walk_ && !walk_->Next(current_)) walk_ = nullptr;
        }
        Intervals* walk_ = nullptr;
        SimpleTransform current_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    const TrackCurve* curve_;
    float position_;
    float interval_;
    bool started_ = false;
    bool finished_ = false;
    size_t idx_ = 1;
    float lastFraction_ = 0.0f;
    float lastDistance_ = 0.0f;
};

inline TrackCurve::Intervals TrackCurve::GetIntervals(float offset, float interval) const {
    return Intervals(this, offset, interval);
}

}  // namespace Korvane::Track
