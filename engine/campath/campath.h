// Camera paths: a shot flown by one object (usually a camera) along a smooth curve through control
// points, aimed at a look target per point or turned through a rotation per point. A path has a
// duration, can be rewound to a normalised position (0 start, 1 end), played, and started by itself
// when its object first becomes active; reaching the end fires its end event once per play. Runs in
// scaled game time, so a time scale of 0 holds a shot where it is. The scene format is in
// assets/README.md ("Camera paths").
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/tween/tween.h"

namespace engine {

// One control point of a path, in world coordinates (or in the frame of the animator's `space`).
struct CameraPathPoint {
    static constexpr const char* kTypeName = "CameraPathPoint";
    Vec3 position{0.0f};
    // Where the camera looks from here: the object `target` when set, else the point `lookAt`.
    Handle<Transform> target;
    Vec3 lookAt{0.0f, 0.0f, 1.0f};
    // The camera's turn at this point, for paths that fly by rotations.
    Quat rotation = math::Identity();
};

// How a path turns the animated object.
enum class CameraPathAim {
    LookTargets,  // toward the look points, blended along the path like the positions
    Rotations,    // through the points' rotations
    AlongPath,    // facing the direction of travel
};
// "lookTargets", "rotations", "alongPath"; false for anything else.
bool ParseCameraPathAim(const std::string& name, CameraPathAim& out);

// The curve of a path: a centripetal Catmull-Rom spline through every point, walked at an even pace
// (arc length), with its look points (or rotations) following the same parameter.
class CameraPathCurve {
public:
    CameraPathCurve() = default;
    CameraPathCurve(std::vector<Vec3> positions, std::vector<Vec3> lookPoints, std::vector<Quat> rotations);
    bool empty() const { return positions_.empty(); }
    float length() const { return length_; }
    // The pose at normalised position `t` (clamped to 0..1).
    Vec3 PositionAt(float t) const;
    Vec3 LookPointAt(float t) const;
    Quat RotationAt(float t) const;
    Vec3 DirectionAt(float t) const;

private:
    struct Where {
        int seg;
        float u;
    };
    Where Locate(float t) const;
    static Vec3 Spline(const std::vector<Vec3>& p, int seg, float u);
    std::vector<Vec3> positions_, looks_;
    std::vector<Quat> rotations_;
    struct Sample {
        float distance;
        int seg;
        float u;
    };
    std::vector<Sample> table_;
    float length_ = 0.0f;
};

class CameraPathAnimator : public Component {
public:
    // The object flown along the path (the action camera).
    Handle<Transform> animationObject;
    std::vector<CameraPathPoint> points;
    // When set, the points (and look points and rotations) are in this object's frame, read each time
    // the shot is rewound or started: one shot then serves wherever that object (a train) stands.
    Handle<Transform> space;
    float duration = 5.0f;  // seconds of scaled game time from start to end
    bool playOnStart = true;
    bool loop = false;
    std::string aim = "lookTargets";       // CameraPathAim by name
    std::string easing = "easeInOutSine";  // engine/tween's easing names
    // Fired once each time a play reaches the end of the path (never while looping).
    Event onEnd;

    // Rewinds (or skips) to normalised position `t` (0..1) and puts the object there at once. A play in
    // progress goes on from there; a play that had ended can reach the end, and fire, again.
    void Seek(float t);
    // Starts (or resumes) playback from the present position; from the start when it had reached the end.
    void Play();
    // Holds the shot where it is.
    void Stop();
    bool isPlaying() const { return playing_; }
    // Position along the path, 0..1.
    float normalisedPosition() const { return position_; }
    // Plays that reached the end (for tests and scripts).
    int endCount() const { return ends_; }
    const CameraPathCurve& curve();

    void Start() override;
    void Update() override;

private:
    void Build();
    void Apply();
    bool built_ = false;
    CameraPathCurve curve_;
    CameraPathAim aim_ = CameraPathAim::LookTargets;
    Ease ease_ = Ease::InOutSine;
    float position_ = 0.0f;
    bool playing_ = false;
    bool armed_ = false;  // this play has not fired its end yet
    int ends_ = 0;
};

// Registers "CameraPathPoint" and "CameraPathAnimator" (fields as above, the read-only "playing",
// "normalisedPosition" and "endCount" for scripts, operations Play, Stop, Seek) (idempotent).
void RegisterCampathTypes();

}  // namespace engine
