// Track piece: curve cache, neighbours, poses, mesh and route registration.
#include "game/track/track.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/physics/physics.h"
#include "engine/reflect/batch.h"
#include "game/track/track_manager.h"

namespace Korvane::Track {

namespace math = engine::math;

// ---------------------------------------------------------------- SpeedAndForce

int SpeedAndForce::IsActive(float forwardSpeed) const {
    // With Both, a speed of -0.5 still gives 1 and -2 gives -1. Forward gives 0 at -2, and
    // Backward gives 0 at 2 but -1 at 0.5.
    if (maxForce == 0.0f) return 0;
    switch (direction) {
        case ActDirection::Both: return forwardSpeed + 1.0f < 0.0f ? -1 : 1;
        case ActDirection::Forward: return forwardSpeed + 1.0f < 0.0f ? 0 : 1;
        case ActDirection::Backward: return forwardSpeed - 1.0f > 0.0f ? 0 : -1;
    }
    return 0;
}

// ---------------------------------------------------------------- TrackCartEvent

int TrackCartEvent::Add(Listener fn) {
    // Ids count up from 1 and are not reused, so an old id cannot remove a later listener.
    listeners_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void TrackCartEvent::Remove(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TrackCartEvent::Invoke(TrackCart& cart) const {
    // A listener may remove itself while it runs.
    auto copy = listeners_;
    // Runs over the copy, so a listener removed during this pass is still called in it, and one
    // added has to wait for the next. The calls wired in the scene come last.
    for (const auto& l : copy) l.second(cart);
    calls.Invoke();
}

// ---------------------------------------------------------------- lifecycle

void Track::Awake() {
    // The setting is written in place, so code that shares the object sees these values, and
    // whatever it held before is replaced.
    if (!acceleration) acceleration = std::make_shared<SpeedAndForce>();
    if (TrackIndex == -1) {
        acceleration->targetSpeed = 50.0f;
        acceleration->maxForce = 400.0f;
    } else {
        acceleration->targetSpeed = 80.0f;
        acceleration->maxForce = 600.0f;
    }

    auto* filter = GetComponent<engine::MeshFilter>();
    // A mesh already on the filter is kept only if no other filter found here uses it; writing
    // into a shared one would bend the other object's track as well.
    if (!generatedMesh && filter && filter->sharedMeshPtr()) {
        // A duplicated object shares its original's mesh; it must build its own.
        bool shared = false;
        for (auto* other : gameObject().engine().FindObjectsOfType<engine::MeshFilter>(true))
            if (other != filter && other->sharedMesh() == filter->sharedMesh()) shared = true;
        if (!shared) generatedMesh = filter->sharedMeshPtr();
    }
    if (!generatedMesh) {
        generatedMesh = std::make_shared<engine::Mesh>();
        generatedMesh->name = gameObject().name() + " track";
        if (filter) filter->SetSharedMesh(generatedMesh);
    }
    // The collider and a rebuild read positions and indices; normals and texture coordinates only
    // the GPU needs, and a rebuild makes them anew.
    generatedMesh->keepShading = false;

    if (!brakes) brakes = std::make_shared<SpeedAndForce>();
}

void Track::Start() {
    isStartup = true;
    // The end must be valid before any curve is built from it. BendPiecesAhead relies on this too:
    // it repairs a copy of the end for the other pieces but not for this one.
    endTransform->MakeValid();
    begun_ = true;
    // Skipped if an earlier piece's batch has already looked at this one, even if it left the
    // piece out.
    if (!askedAhead_) BendPiecesAhead();
    if (TakeBentAhead()) {
        // The bent mesh is already in generatedMesh, so only the collider is still to be made.
        GenerateCollider();
        _dirty = false;
    } else {
        UpdatePath();
    }
    isStartup = false;
    Register();
}

// Takes the end as a parameter because the batch passes a repaired copy for pieces whose Start has
// not run. Models are identified by address, version and element counts, so replacing one is
// noticed as well as changing it in place.
Track::BendInputs Track::InputsNow(const SimpleTransform& end) const {
    BendInputs in;
    in.generator = meshGenerator.get();
    if (railMesh) {
        in.rail = railMesh.get();
        in.railVersion = railMesh->version();
        in.railCounts[0] = railMesh->vertices.size();
        in.railCounts[1] = railMesh->indices.size();
    }
    if (tieMesh) {
        in.tie = tieMesh.get();
        in.tieVersion = tieMesh->version();
        in.tieCounts[0] = tieMesh->vertices.size();
        in.tieCounts[1] = tieMesh->indices.size();
    }
    in.curveType = curveType;
    in.endPosition = end.position;
    in.endRotation = end.rotation;
    in.startStrength = curveStartStrength;
    in.endStrength = curveEndStrength;
    in.shape = TrackMeshShape::Of(*this);
    return in;
}

void Track::BendPiecesAhead() {
    // A level's pieces start one after another in its first frame: the first bends every piece's
    // mesh on worker threads (a pure function of its curve and the models), each takes its own in its
    // Start. Pieces whose build would log anything are left to build themselves, so the log reads
    // as before.
    struct Job {
        Track* track;
        SimpleTransform end;
    };
    std::vector<Job> jobs;
    // Remembers the index check for each model, so a hundred pieces sharing one rail model have it
    // scanned once.
    std::unordered_map<const engine::Mesh*, bool> usable;
    auto fit = [&](const std::shared_ptr<engine::Mesh>& m) {
        if (!m) return true;
        auto it = usable.find(m.get());
        if (it == usable.end()) it = usable.emplace(m.get(), TrackMeshGenerator::IndicesInRange(*m)).first;
        return it->second;
    };
    for (Track* t : gameObject().engine().FindObjectsOfType<Track>()) {
        // This piece passes whatever its state; others only if they are active, not yet started
        // and not yet looked at.
        if (t != this && (t->begun_ || t->askedAhead_ || !t->isActiveAndEnabled())) continue;
        // Set before the checks below, so a piece that fails them does not start another batch
        // from its own Start.
        t->askedAhead_ = true;
        // A curve made before Start is what that piece's build uses as it is.
        if (!t->generatedMesh || t->_curve || !(t->railMesh || t->tieMesh)) continue;
        if (!fit(t->railMesh) || !fit(t->tieMesh)) continue;
        auto ahead = std::make_unique<BentAhead>();
        if (!t->meshGenerator) {
            t->meshGenerator = std::make_unique<TrackMeshGenerator>();
            // Remembered so that TakeBentAhead can drop this generator again if the result is not
            // used.
            ahead->generatorMade = true;
        }
        t->meshGenerator->SetMeshes(t->railMesh, t->tieMesh);
        if (!t->meshGenerator->HasModels()) {
            if (ahead->generatorMade) t->meshGenerator.reset();
            continue;
        }
        // The end as the piece's own Start will find it (this piece has made its end valid already).
        SimpleTransform end = *t->endTransform;
        if (t != this) end.MakeValid();
        // The same scaling as TrackEnd, so the inputs saved here match those TakeBentAhead reads
        // later.
        end = end.Scaled(t->transform().lossyScale());
        // Read after the generator is in place, because its address is one of the inputs compared.
        ahead->inputs = t->InputsNow(end);
        t->bentAhead_ = std::move(ahead);
        jobs.push_back({t, end});
    }
    if (jobs.empty()) return;
    // Each job writes only to its own piece's result and uses that piece's own generator. The
    // lambda refers to the local job list, so the batch must be finished before this function
    // returns.
    engine::RunBatch(jobs.size(), [&](size_t k) {
        Track& t = *jobs[k].track;
        BentAhead& a = *t.bentAhead_;
        try {
            TrackCurve curve(a.inputs.curveType, jobs[k].end, a.inputs.startStrength, a.inputs.endStrength);
            a.bent = t.meshGenerator->Bend(curve, a.inputs.shape, a.arrays, true);
        } catch (const ArgumentOutOfRange&) {
            a.bent = false;  // the piece's own Start repairs the end and says so
        }
    });
}

bool Track::TakeBentAhead() {
    if (!bentAhead_) return false;
    // Moved out first, so the result is used up whether it is accepted or rejected.
    std::unique_ptr<BentAhead> a = std::move(bentAhead_);
    // Anything changed since the batch read the piece: it builds again, as if there had been none.
    if (!a->bent || _curve || !generatedMesh || !meshGenerator || !(a->inputs == InputsNow(TrackEnd()))) {
        // Puts the piece back to having no generator; GenerateMesh then makes a new one.
        if (a->generatorMade) meshGenerator.reset();
        return false;
    }
    TrackMeshGenerator::Store(*generatedMesh, std::move(a->arrays));
    return true;
}

void Track::Register() {
    // -2 marks an extra piece, which is listed only if its object is on the extra tracks layer. -1
    // stays out of both lists.
    if (TrackIndex == -2) {
        if (gameObject().layer() == kExtraTracksLayer)
            if (TrackManager* manager = TrackManager::instance.Get()) manager->ExtraPlayerTracks.emplace_back(this);
        return;
    }
    if (TrackIndex == -1) return;
    TrackManager* manager = TrackManager::instance.Get();
    if (!manager) return;
    auto& list = manager->GameTracks;
    if (TrackIndex < 1 || static_cast<size_t>(TrackIndex) > list.size()) {
        engine::Log::Error("Index was out of range: TrackIndex " + std::to_string(TrackIndex) + " of " +
                           gameObject().name() + " has no slot in GameTracks (" + std::to_string(list.size()) +
                           " entries)");
        return;
    }
    // Indices count from 1, so TrackIndex 3 fills entry 2. A later piece with the same index
    // replaces the earlier one.
    list[static_cast<size_t>(TrackIndex) - 1] = engine::Handle<Track>(this);
    ++lengthsVersion_;
}

void Track::Update() {
    // Setters only mark the piece, so several changes between two updates cost one rebuild.
    if (_dirty) UpdatePath();
}

Track::~Track() { ++lengthsVersion_; }

void Track::OnDestroy() {
    ++lengthsVersion_;
    // The neighbours lose a link, so their curves are dropped and their meshes are rebuilt in
    // their next Update.
    for (Track* t : {NextTrack(), PrevTrack()})
        if (t) {
            t->_curve.reset();
            t->SetDirty(true);
        }
}

// ---------------------------------------------------------------- curve and poses

std::unique_ptr<TrackCurve> Track::BuildCurve() {
    return std::make_unique<TrackCurve>(curveType, TrackEnd(), curveStartStrength, curveEndStrength);
}

// The reference holds only until the curve is next dropped or replaced, for example by
// SetDirty(true); fetch it again after changing the piece.
TrackCurve& Track::Curve() {
    if (_curve) return *_curve;
    ++lengthsVersion_;
    try {
        _curve = BuildCurve();
    } catch (const ArgumentOutOfRange&) {
        engine::Log::Error("This track's end is coincident with the start.");
        engine::Log::Warning("Moving start and end apart.");
        // The end goes one unit ahead of the start and keeps its rotation. It becomes a new
        // object, so holders of the old reference do not see the move.
        endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 1), endTransform->rotation));
        SetDirty(true);
        try {
            _curve = BuildCurve();
        } catch (const ArgumentOutOfRange&) {
            // Only a zero world scale gets here: the end cannot be moved off the start.
            engine::Log::Error("Track " + gameObject().name() + " has a zero scale; its curve runs straight ahead");
            // Built directly rather than through BuildCurve, which would multiply the end by the
            // zero scale again.
            _curve = std::make_unique<TrackCurve>(curveType, SimpleTransform(Vec3(0, 0, 1), endTransform->rotation),
                                                  curveStartStrength, curveEndStrength);
        }
    }
    return *_curve;
}

// The midpoint of the straight line between the two ends, which on a bent piece need not lie on
// the curve.
Vec3 Track::Centeroid() { return (TrackAbsoluteStart().position + TrackAbsoluteEnd().position) * 0.5f; }

// Scale affects only the position: an end at (0, 0, 5) under a scale of 2 lies at (0, 0, 10), with
// its rotation unchanged.
SimpleTransform Track::TrackEnd() const { return endTransform->Scaled(transform().lossyScale()); }

void Track::SetTrackEnd(const SimpleTransform& end) {
    endTransform = MakeRef(end);
    SetDirty(true);
}

void Track::SetTrackAbsoluteStart(const SimpleTransform& pose) {
    // The end is stored relative to the object, so its world pose has to be read before the object
    // moves.
    SimpleTransform worldEnd = TrackAbsoluteEnd();
    pose.ApplyTo(transform());
    SetTrackAbsoluteEnd(worldEnd);
}

// The object's pose carries no scale, so the scale enters just once, through TrackEnd.
SimpleTransform Track::TrackAbsoluteEnd() const { return SimpleTransform(gameObject()) * TrackEnd(); }

void Track::SetTrackAbsoluteEnd(const SimpleTransform& pose) {
    Vec3 local = transform().InverseTransformPoint(pose.position);
    // Takes the object's rotation out of the world rotation, so that TrackAbsoluteEnd gives the
    // same pose back.
    Quat rot = math::Inverse(transform().rotation()) * pose.rotation;
    endTransform = MakeRef(SimpleTransform(local, rot));
    SetDirty(true);
}

// ---------------------------------------------------------------- neighbours

void Track::SetNextTrack(Track* t) {
    Track* old = NextTrack();
    // Must run while the old link is still set: WalkIgnored finds the old neighbour's colliders
    // through it, and they would otherwise stay ignored.
    DisableIgnoredColliders();
    _nextTrack = engine::Handle<Track>(t);
    RefreshIgnoredColliders();
    if (old) old->RefreshIgnoredColliders();
    // Only gaining or losing a neighbour marks the piece; swapping one for another keeps the mesh.
    if ((old == nullptr) != (t == nullptr)) SetDirty(true);
}

void Track::SetPrevTrack(Track* t) {
    Track* old = PrevTrack();
    // Uses the old link, as in SetNextTrack, so it has to come before the new one is stored.
    DisableIgnoredColliders();
    _prevTrack = engine::Handle<Track>(t);
    RefreshIgnoredColliders();
    if (old) old->RefreshIgnoredColliders();
    if ((old == nullptr) != (t == nullptr)) SetDirty(true);
}

// snapEnd picks which of this piece's ends is joined, and snapMe picks which piece gives way. The
// piece that gives way moves only the joined end and keeps its far end in place. Both sides are
// linked afterwards; a null target changes nothing.
void Track::SnapTogether(Track* target, bool snapMe, bool snapEnd) {
    if (!target) return;
    if (snapEnd) {
        if (snapMe) SetTrackAbsoluteEnd(target->TrackAbsoluteStart());
        else target->SetTrackAbsoluteStart(TrackAbsoluteEnd());
        SetNextTrack(target);
        target->SetPrevTrack(this);
    } else {
        if (snapMe) SetTrackAbsoluteStart(target->TrackAbsoluteEnd());
        else target->SetTrackAbsoluteEnd(TrackAbsoluteStart());
        SetPrevTrack(target);
        target->SetNextTrack(this);
    }
}

bool Track::IsAligned(const SimpleTransform& a, const SimpleTransform& b) {
    if (glm::distance(a.position, b.position) > connectTolerance) return false;
    // q and -q are the same rotation, so the sign is dropped. The dot is the cosine of half the
    // angle: rotations 90 degrees apart give 0.7071, and doubling the arccosine gives 90 again.
    float d = std::fabs(glm::dot(a.rotation, b.rotation));
    float angle = d > 0.999999f ? 0.0f : 2.0f * std::acos(std::min(d, 1.0f)) * math::kRad2Deg;
    return angle <= connectAngleTolerance;
}

bool Track::IsStartNearest(const Vec3& worldPos) const {
    // When both ends are equally far the answer is false, so the end wins.
    return glm::distance(TrackAbsoluteStart().position, worldPos) <
           glm::distance(TrackAbsoluteEnd().position, worldPos);
}

SimpleTransform Track::NearestPoint(const Vec3& localPos) {
    TrackCurve& c = Curve();
    // Clamping sends points beyond either end to that end.
    return c.GetPointAt(math::Clamp01(c.GetFraction(localPos)));
}

SimpleTransform Track::NearestPointAbsolute(const Vec3& worldPos) {
    // Both the way into the curve's frame and the way back leave out the scale, so they cancel
    // exactly.
    return SimpleTransform(gameObject()) * NearestPoint(WorldToCurve(worldPos));
}

Vec3 Track::WorldToCurve(const Vec3& worldPos) const {
    return math::Inverse(transform().rotation()) * (worldPos - transform().position());
}

Track* Track::GetNext(const Track* prev) const {
    // Lets a walk go either way along linked pieces: coming from one neighbour leads to the other.
    // A null `prev` matches an open end, so a walk can begin there. If both links name the same
    // piece, this test wins and the next link is returned.
    if (prev == PrevTrack()) return NextTrack();
    if (prev == NextTrack()) return PrevTrack();
    engine::Log::Warning("called Track.getNext with a previous track that's not connected - " + gameObject().name());
    return nullptr;
}

void Track::SetDirty(bool dirty) {
    _dirty = dirty;
    if (dirty) {
        // A new end or strength makes the cached curve stale. Clearing the flag leaves the curve
        // alone.
        _curve.reset();
        ++lengthsVersion_;
    }
}

void Track::ResetMeshGenerator() {
    SetDirty(true);
    meshGenerator.reset();
    _curve.reset();
    ++lengthsVersion_;
}

void Track::FireCartEnter(TrackCart& cart) { onCartEnter.Invoke(cart); }
void Track::FireCartLeave(TrackCart& cart) { onCartLeave.Invoke(cart); }

// ---------------------------------------------------------------- mesh

void Track::UpdatePath() {
    // The mesh comes before the collider, which takes its shape from it.
    GenerateMesh();
    GenerateCollider();
    // Cleared last because Curve() sets the flag again when it repairs a coincident end during the
    // build.
    _dirty = false;
}

void Track::GenerateMesh() {
    if (!generatedMesh) return;
    if (railMesh || tieMesh) {
        if (!meshGenerator) meshGenerator = std::make_unique<TrackMeshGenerator>();
        meshGenerator->SetMeshes(railMesh, tieMesh);
        meshGenerator->GenerateMesh(*generatedMesh, *this);
    } else {
        // Without models the mesh is emptied, so an earlier shape does not linger; HasShape then
        // keeps the collider out of the ignore calls.
        generatedMesh->Clear();
    }
}

void Track::GenerateCollider() {
    auto* collider = GetComponent<engine::MeshCollider>();
    if (!collider) collider = gameObject().AddComponent<engine::MeshCollider>();
    // A disabled collider is left without the new mesh.
    if (!collider->enabled()) return;
    collider->SetSharedMesh(generatedMesh);
    // SetIgnore skips a piece whose collider has no shape yet, so the pairs are applied again once
    // it has one.
    RefreshIgnoredColliders();
}

// ---------------------------------------------------------------- collision ignoring

namespace {
// Only mesh colliders can be without a shape; other kinds count as having one.
bool HasShape(engine::Collider* c) {
    auto* mesh = dynamic_cast<engine::MeshCollider*>(c);
    if (!mesh) return true;
    return mesh->sharedMesh() && !mesh->sharedMesh()->vertices.empty();
}
}  // namespace

void Track::SetIgnore(engine::Collider* c, bool ignore) {
    // A skipped request is not kept for later. The ignoredColliders lists are the lasting record,
    // and RefreshIgnoredColliders applies them again.
    if (!c || !c->enabled() || !HasShape(c)) return;
    auto* own = GetComponent<engine::MeshCollider>();
    if (!own || !own->enabled() || !HasShape(own)) return;
    engine::Physics::IgnoreCollision(own, c, ignore);
}

// Changes pairs of this piece's own collider only, but reads the neighbours' lists too, so a cart
// crossing a joint does not hit the piece ahead or behind. A piece linked to itself is not walked
// twice.
void Track::WalkIgnored(bool ignore) {
    for (const auto& c : ignoredColliders) SetIgnore(c.Get(), ignore);
    for (Track* t : {NextTrack(), PrevTrack()})
        if (t && t != this)
            for (const auto& c : t->ignoredColliders) SetIgnore(c.Get(), ignore);
}

void Track::RefreshIgnoredColliders() { WalkIgnored(true); }
void Track::DisableIgnoredColliders() { WalkIgnored(false); }

void Track::IgnoreCollisionsWith(engine::Collider* c) {
    // Listed before the neighbours refresh, because they find the collider through this list.
    ignoredColliders.emplace_back(c);
    SetIgnore(c, true);
    if (Track* next = NextTrack()) next->RefreshIgnoredColliders();
    if (Track* prev = PrevTrack()) prev->RefreshIgnoredColliders();
}

void Track::ResumeCollisionsWith(engine::Collider* c) {
    for (Track* t : {NextTrack(), PrevTrack()})
        if (t) {
            t->DisableIgnoredColliders();
            t->RefreshIgnoredColliders();
        }
    SetIgnore(c, false);
    // Removes a single entry, while IgnoreCollisionsWith adds one per call without looking for
    // duplicates.
    auto it = std::find_if(ignoredColliders.begin(), ignoredColliders.end(),
                           [c](const engine::Handle<engine::Collider>& h) { return h.Get() == c; });
    if (it != ignoredColliders.end()) ignoredColliders.erase(it);
}

}  // namespace Korvane::Track
