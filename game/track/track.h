// One piece of rail in a level: a component whose object's pose is the start of the piece, with
// the end given relative to it. Pieces link to neighbours, build their own mesh and collider, keep
// riding carts from colliding with them, and register in the level's route list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mesh.h"
#include "game/track/simple_transform.h"
#include "game/track/track_curve.h"
#include "game/track/track_mesh_generator.h"

namespace Korvane::Track {

class TrackCart;

enum class EndOfLineBehavior : std::int32_t { FallOffTrack = 0, ContinueStraight = 1, EndStop = 2 };
enum class ActDirection : std::int32_t { Both = 0, Forward = 1, Backward = 2 };

// A drive or brake setting of a piece; shared, so other code may change it in place.
struct SpeedAndForce {
    static constexpr const char* kTypeName = "SpeedAndForce";
    float targetSpeed = 0.0f;
    float maxForce = 0.0f;  // 0 switches the setting off
    ActDirection direction = ActDirection::Both;

    // The direction (+1 along the piece, -1 against it, 0 none) in which the setting acts for a cart
    // moving at forwardSpeed. A one-unit margin keeps it acting while a cart drifts slowly backwards.
    int IsActive(float forwardSpeed) const;
};
using SpeedAndForceRef = std::shared_ptr<SpeedAndForce>;

// Callbacks fired with a cart: listeners added from code, plus calls wired in the scene.
class TrackCartEvent {
public:
    using Listener = std::function<void(TrackCart&)>;
    engine::Event calls;

    int Add(Listener fn);
    void Remove(int id);
    void Invoke(TrackCart& cart) const;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

class Track : public engine::Component {
public:
    static constexpr float connectTolerance = 0.001f;
    static constexpr float connectAngleTolerance = 0.1f;
    static constexpr float DefaultCurveStrength = 1.4142135f;
    static constexpr int kExtraTracksLayer = 10;

    int TrackIndex = 0;
    SimpleTransformRef endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 5), engine::math::Identity()));
    CurveType curveType = CurveType::HermiteV2;
    float curveStartStrength = DefaultCurveStrength;
    float curveEndStrength = DefaultCurveStrength;
    engine::Handle<Track> _prevTrack;
    engine::Handle<Track> _nextTrack;
    EndOfLineBehavior outOfTrack = EndOfLineBehavior::FallOffTrack;
    SpeedAndForceRef acceleration = std::make_shared<SpeedAndForce>();
    SpeedAndForceRef brakes = std::make_shared<SpeedAndForce>();
    std::shared_ptr<engine::Mesh> railMesh;
    std::shared_ptr<engine::Mesh> tieMesh;
    float tieInterval = 2.0f;
    float resolution = 1.0f;
    bool forceEndCaps = false;
    TrackCartEvent onCartEnter;
    TrackCartEvent onCartLeave;
    std::shared_ptr<engine::Mesh> generatedMesh;
    bool isStartup = false;
    std::vector<engine::Handle<engine::Collider>> ignoredColliders;
    std::unique_ptr<TrackMeshGenerator> meshGenerator;

    // Lifecycle: creation, first frame, every frame, destruction.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    ~Track() override;

    // The cached curve, built (and a coincident end repaired) on first use after a change.
    TrackCurve& Curve();
    float Length() { return Curve().Length(); }
    // Moves on whenever any piece's curve is built, replaced or dropped, a piece takes its slot in the
    // route list or a piece goes: lengths summed along the route hold while it stays the same.
    static std::uint64_t LengthsVersion() { return lengthsVersion_; }
    float Distance() const { return glm::length(endTransform->position); }
    Vec3 Centeroid();

    Track* PrevTrack() const { return _prevTrack.Get(); }
    Track* NextTrack() const { return _nextTrack.Get(); }
    // One-sided: the neighbour's own links stay as they are.
    void SetPrevTrack(Track* t);
    void SetNextTrack(Track* t);

    SimpleTransform TrackStart() const { return SimpleTransform(); }
    SimpleTransform TrackEnd() const;
    void SetTrackEnd(const SimpleTransform& end);
    SimpleTransform TrackAbsoluteStart() const { return SimpleTransform(gameObject()); }
    // Moves the object, keeping the world end where it was.
    void SetTrackAbsoluteStart(const SimpleTransform& pose);
    SimpleTransform TrackAbsoluteEnd() const;
    void SetTrackAbsoluteEnd(const SimpleTransform& pose);

    void ConnectTo(Track* next) { SnapTogether(next, true, true); }
    void SnapTogether(Track* target, bool snapMe, bool snapEnd);
    static bool IsAligned(const SimpleTransform& a, const SimpleTransform& b);
    bool IsStartNearest(const Vec3& worldPos) const;
    SimpleTransform NearestPoint(const Vec3& localPos);
    SimpleTransform NearestPointAbsolute(const Vec3& worldPos);
    // A world point in the frame the curve lives in: the object's position and rotation, without its
    // scale (the curve is built from the already scaled end).
    Vec3 WorldToCurve(const Vec3& worldPos) const;
    Track* GetNext(const Track* prev) const;

    bool Dirty() const { return _dirty; }
    // A mesh bent ahead on a worker waits for this piece's Start (taken there, or dropped when the
    // piece changed since).
    bool HasMeshBentAhead() const { return bentAhead_ && bentAhead_->bent; }
    void SetDirty(bool dirty);
    void ResetMeshGenerator();

    // Called by a cart as it enters and leaves: the piece and both neighbours stop (and resume)
    // colliding with the cart's colliders.
    void IgnoreCollisionsWith(engine::Collider* c);
    void ResumeCollisionsWith(engine::Collider* c);
    void RefreshIgnoredColliders();
    void DisableIgnoredColliders();

    virtual void FireCartEnter(TrackCart& cart);
    virtual void FireCartLeave(TrackCart& cart);

protected:
    void SetCurve(std::unique_ptr<TrackCurve> curve) {
        _curve = std::move(curve);
        ++lengthsVersion_;
    }
    void UpdatePath();
    void GenerateMesh();
    void GenerateCollider();

    std::unique_ptr<TrackCurve> _curve;
    bool _dirty = true;

private:
    static inline std::uint64_t lengthsVersion_ = 0;
    // What a piece's mesh is bent from, compared exactly: a mesh bent ahead serves only while its
    // piece still reads the same.
    struct BendInputs {
        const TrackMeshGenerator* generator = nullptr;
        const engine::Mesh* rail = nullptr;
        const engine::Mesh* tie = nullptr;
        std::uint64_t railVersion = 0, tieVersion = 0;
        size_t railCounts[2] = {0, 0}, tieCounts[2] = {0, 0};
        CurveType curveType = CurveType::HermiteV2;
        Vec3 endPosition{0.0f};
        Quat endRotation = engine::math::Identity();
        float startStrength = 0.0f, endStrength = 0.0f;
        TrackMeshShape shape;
        bool operator==(const BendInputs&) const = default;
    };
    struct BentAhead {
        BendInputs inputs;
        bool generatorMade = false;  // the batch made this piece's generator
        bool bent = false;           // false: the worker left the piece to its own Start
        TrackMeshArrays arrays;
    };

    std::unique_ptr<TrackCurve> BuildCurve();
    BendInputs InputsNow(const SimpleTransform& end) const;
    void BendPiecesAhead();
    bool TakeBentAhead();
    void Register();
    void SetIgnore(engine::Collider* c, bool ignore);
    void WalkIgnored(bool ignore);

    std::unique_ptr<BentAhead> bentAhead_;
    bool begun_ = false;       // Start has run
    bool askedAhead_ = false;  // a batch has looked at this piece
};

// Registers the track system's component types and source models (idempotent).
void RegisterTrackTypes();

}  // namespace Korvane::Track
