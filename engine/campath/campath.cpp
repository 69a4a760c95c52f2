// Camera paths: the spline, the animator that flies an object along it, and their registration.
#include "engine/campath/campath.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Turns control points into a spline walked by distance and moves one transform along it. Build
// parses the aim and easing names, resolves the points to world space and makes the curve, whose
// constructor tabulates distance against segment and fraction. Update advances position_, and
// Apply eases it, asks the curve for a place and an aim, and sets both. Locate serves positions,
// look points and rotations alike, which keeps them in step. The curve is a snapshot: moved
// targets or edited points show only after another Build, made by Seek or by Play from the start.
bool ParseCameraPathAim(const std::string& name, CameraPathAim& out) {
    if (name == "lookTargets") out = CameraPathAim::LookTargets;
    else if (name == "rotations") out = CameraPathAim::Rotations;
    else if (name == "alongPath") out = CameraPathAim::AlongPath;
    else return false;
    return true;
}

// ---------------------------------------------------------------- curve

namespace {

// A finer table follows the true arc length more closely but costs memory: four points make three
// segments and 3 * 24 + 1 = 73 entries.
constexpr int kSamplesPerSegment = 24;

// Centripetal Catmull-Rom between p1 and p2 (Barry-Goldman form); knots spaced by sqrt(distance), so
// the curve neither loops nor cusps where points bunch up.
Vec3 CentripetalSegment(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float u) {
    // The floor keeps neighbouring knots apart when points coincide, as the differences between
    // knots are divisors below. Points 4 units apart get knots 2 apart.
    auto knot = [](const Vec3& a, const Vec3& b) { return std::max(std::sqrt(glm::length(b - a)), 1e-4f); };
    const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    const float t = t1 + (t2 - t1) * u;
    const Vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
    const Vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
    const Vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
    const Vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
    const Vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
    // At u = 0 this comes to p1 and at u = 1 to p2, so the curve passes through its control points
    // and adjoining segments meet.
    return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

}  // namespace

CameraPathCurve::CameraPathCurve(std::vector<Vec3> positions, std::vector<Vec3> lookPoints, std::vector<Quat> rotations)
    : positions_(std::move(positions)), looks_(std::move(lookPoints)), rotations_(std::move(rotations)) {
    KR_ASSERT(looks_.size() == positions_.size() && rotations_.size() == positions_.size(),
              "a camera path needs a look point and a rotation per control point");
    // No points gives -1 and one point gives 0; both leave a single table entry and a length of
    // zero.
    const int segments = static_cast<int>(positions_.size()) - 1;
    table_.push_back({0.0f, 0, 0.0f});
    if (segments < 1) return;
    Vec3 last = positions_.front();
    for (int s = 0; s < segments; ++s)
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            const float u = static_cast<float>(k) / kSamplesPerSegment;
            const Vec3 p = Spline(positions_, s, u);
            // Adds up straight chords between samples. The sum never decreases, which the binary
            // search in Locate relies on.
            length_ += glm::length(p - last);
            last = p;
            table_.push_back({length_, s, u});
        }
}

Vec3 CameraPathCurve::Spline(const std::vector<Vec3>& p, int seg, float u) {
    const int n = static_cast<int>(p.size());
    const Vec3& p1 = p[seg];
    const Vec3& p2 = p[std::min(seg + 1, n - 1)];
    // Phantom points beyond the ends continue the first and last legs straight on.
    const Vec3 p0 = seg > 0 ? p[seg - 1] : p1 + (p1 - p2);
    const Vec3 p3 = seg + 2 < n ? p[seg + 2] : p2 + (p2 - p1);
    // Coincident points hold p1 for the whole segment. This serves look points too, so two equal
    // ones keep the aim fixed there.
    if (glm::length(p2 - p1) < 1e-6f) return p1;
    return CentripetalSegment(p0, p1, p2, p3, u);
}

CameraPathCurve::Where CameraPathCurve::Locate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    const int segments = static_cast<int>(positions_.size()) - 1;
    if (segments < 1) return {0, 0.0f};
    if (length_ <= 1e-6f) {
        // Every point in one place: share the parameter out evenly so the aim still moves.
        const float f = t * segments;
        // With three segments, t = 0.5 gives f = 1.5, so segment 1 at u = 0.5. At t = 1, f is 3
        // and the min keeps the last segment, 2, with u = 1.
        const int s = std::min(static_cast<int>(f), segments - 1);
        return {s, f - s};
    }
    const float d = t * length_;
    // Finds the first sample at or beyond distance d; the wanted place lies between it and the
    // sample before.
    auto it =
        std::lower_bound(table_.begin(), table_.end(), d, [](const Sample& s, float v) { return s.distance < v; });
    if (it == table_.begin()) return {0, 0.0f};
    if (it == table_.end()) return {segments - 1, 1.0f};
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    const float span = b.distance - a.distance;
    const float f = span > 0.0f ? (d - a.distance) / span : 0.0f;
    // The sample before may be the end of the previous segment, with u = 1, which is the same
    // place as u = 0 of this one. Halfway from there to a first sample at 1/24 must give 1/48;
    // blending from 1 would run backwards.
    const float ua = a.seg == b.seg ? a.u : 0.0f;
    return {b.seg, ua + (b.u - ua) * f};
}

Vec3 CameraPathCurve::PositionAt(float t) const {
    if (positions_.empty()) return Vec3(0.0f);
    if (positions_.size() == 1) return positions_.front();
    Where w = Locate(t);
    return Spline(positions_, w.seg, w.u);
}

Vec3 CameraPathCurve::LookPointAt(float t) const {
    if (looks_.empty()) return Vec3(0.0f, 0.0f, 1.0f);
    if (looks_.size() == 1) return looks_.front();
    Where w = Locate(t);
    return Spline(looks_, w.seg, w.u);
}

Quat CameraPathCurve::RotationAt(float t) const {
    if (rotations_.empty()) return math::Identity();
    if (rotations_.size() == 1) return rotations_.front();
    Where w = Locate(t);
    // Locate never returns a segment beyond the last but one point, so seg + 1 is a valid index.
    return math::Slerp(rotations_[w.seg], rotations_[w.seg + 1], w.u);
}

Vec3 CameraPathCurve::DirectionAt(float t) const {
    if (positions_.size() < 2) return Vec3(0.0f);
    const float step = 1e-3f;
    // Takes the direction from a point slightly behind to one slightly ahead. At either end the
    // clamp makes it one-sided, so t = 0 compares 0 with 0.001.
    const float a = std::clamp(t - step, 0.0f, 1.0f), b = std::clamp(t + step, 0.0f, 1.0f);
    const Vec3 d = PositionAt(b) - PositionAt(a);
    const float len = glm::length(d);
    // A zero vector means there is no direction to face; Apply then keeps the object's present
    // rotation.
    return len > 1e-7f ? d / len : Vec3(0.0f);
}

// ---------------------------------------------------------------- animator

void CameraPathAnimator::Build() {
    // Start and curve() build only while this is false, whereas Seek builds regardless.
    built_ = true;
    if (!ParseCameraPathAim(aim, aim_)) {
        Log::Error("CameraPathAnimator on \"" + gameObject().name() + "\": aim \"" + aim +
                   "\" is not lookTargets, rotations or alongPath; aiming at the look targets");
        aim_ = CameraPathAim::LookTargets;
    }
    if (!ParseEase(easing, ease_)) {
        Log::Error("CameraPathAnimator on \"" + gameObject().name() + "\": unknown easing \"" + easing +
                   "\"; moving at an even pace");
        ease_ = Ease::Linear;
    }
    std::vector<Vec3> positions, looks;
    std::vector<Quat> rotations;
    const Transform* frame = space.Get();
    for (const CameraPathPoint& p : points) {
        const Transform* target = p.target.Get();
        positions.push_back(frame ? frame->TransformPoint(p.position) : p.position);
        // A target's position is used as it is, while lookAt goes through the frame when there is
        // one. The target wins when both are given.
        looks.push_back(target ? target->position() : frame ? frame->TransformPoint(p.lookAt) : p.lookAt);
        rotations.push_back(frame ? frame->rotation() * p.rotation : p.rotation);
    }
    curve_ = CameraPathCurve(std::move(positions), std::move(looks), std::move(rotations));
}

const CameraPathCurve& CameraPathAnimator::curve() {
    if (!built_) Build();
    return curve_;
}

void CameraPathAnimator::Seek(float t) {
    position_ = std::clamp(t, 0.0f, 1.0f);
    // Seeking to 1 leaves the flag alone, so a play that has already ended is not armed again by a
    // jump to the end.
    if (position_ < 1.0f) armed_ = true;
    // Look targets that move (a train) are read afresh each time a shot is rewound.
    Build();
    Apply();
}

void CameraPathAnimator::Play() {
    if (position_ >= 1.0f && !loop) position_ = 0.0f;
    // Must follow the reset above, so that a replay rebuilds and reads moved targets again.
    // Resuming partway keeps the old curve, and the shot does not jump.
    if (!built_ || position_ <= 0.0f) Build();
    playing_ = true;
    armed_ = true;
    Apply();
}

void CameraPathAnimator::Stop() { playing_ = false; }

void CameraPathAnimator::Start() {
    if (!built_) Build();
    if (playOnStart) Play();
}

void CameraPathAnimator::Update() {
    if (!playing_) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    // With a duration of 5 and a dt of 0.02, each update adds 0.004. A zero or negative duration
    // reaches the end in one update.
    position_ += duration > 0.0f ? dt / duration : 1.0f;
    bool ended = false;
    if (position_ >= 1.0f) {
        if (loop) {
            // Keeps the overshoot and drops whole laps, so 2.3 becomes 0.3. Wrapping neither
            // rebuilds the curve nor fires onEnd.
            position_ -= std::floor(position_);
        } else {
            position_ = 1.0f;
            playing_ = false;
            ended = true;
        }
    }
    Apply();
    if (ended && armed_) {
        // The final pose, the flag and the count are all set before the event, and nothing follows
        // it, so a handler that calls Play or Seek has its changes stand.
        armed_ = false;
        ++ends_;
        onEnd.Invoke();
    }
}

void CameraPathAnimator::Apply() {
    Transform* t = animationObject.Get();
    if (!t || curve_.empty()) return;
    // Only the value passed to the curve is eased. position_ itself stays linear in time, so Seek
    // and normalisedPosition work in uneased terms.
    const float s = EaseValue(ease_, position_);
    const Vec3 at = curve_.PositionAt(s);
    Quat rot = t->rotation();
    switch (aim_) {
        case CameraPathAim::LookTargets: {
            const Vec3 d = curve_.LookPointAt(s) - at;
            // A look point on top of the object gives no direction to normalize, so the present
            // rotation stays.
            if (glm::length(d) > 1e-5f) rot = math::LookRotation(glm::normalize(d));
            break;
        }
        case CameraPathAim::Rotations: rot = curve_.RotationAt(s); break;
        case CameraPathAim::AlongPath: {
            const Vec3 d = curve_.DirectionAt(s);
            if (glm::length(d) > 1e-5f) rot = math::LookRotation(d);
            break;
        }
    }
    t->SetPositionAndRotation(at, rot);
}

// ---------------------------------------------------------------- registration

namespace {

// Makes a field that can be reported but not set: check returns an error text whatever the value,
// read ignores its input, and write calls the getter on the object.
template <class T, class Get>
FieldInfo ReadOnly(const std::string& name, Get get) {
    FieldInfo f;
    f.name = name;
    f.typeName = name + " (read-only)";
    f.check = [name](const Json&, const CheckContext&, const std::string&) {
        return "no \"" + name + "\" (it only reports the path's progress)";
    };
    f.read = [](void*, const Json&, const ReadContext&) {};
    f.write = [get](const void* obj) { return Json(get(*static_cast<const T*>(obj))); };
    return f;
}

}  // namespace

void RegisterCampathTypes() {
    TypeBuilder<CameraPathPoint>("CameraPathPoint")
        .Field("position", &CameraPathPoint::position)
        .Field("target", &CameraPathPoint::target)
        .Field("lookAt", &CameraPathPoint::lookAt)
        .Field("rotation", &CameraPathPoint::rotation);
    // The builder is named because its field list is changed further down; the loop finds fields
    // by name, so it has to come after they are added.
    TypeBuilder<CameraPathAnimator> b("CameraPathAnimator");
    b.Field("animationObject", &CameraPathAnimator::animationObject)
        .Field("points", &CameraPathAnimator::points)
        .Field("space", &CameraPathAnimator::space)
        .Field("duration", &CameraPathAnimator::duration)
        .Field("playOnStart", &CameraPathAnimator::playOnStart)
        .Field("loop", &CameraPathAnimator::loop)
        .Field("aim", &CameraPathAnimator::aim)
        .Field("easing", &CameraPathAnimator::easing)
        .Field("onEnd", &CameraPathAnimator::onEnd)
        .Op("Play", &CameraPathAnimator::Play)
        .Op("Stop", &CameraPathAnimator::Stop)
        .Op("Seek", &CameraPathAnimator::Seek);
    // Scene files name the aim and the easing; a name that is neither is refused with its place.
    for (FieldInfo& f : b.info().fields) {
        if (f.name == "aim")
            f.check = [](const Json& j, const CheckContext&, const std::string&) {
                CameraPathAim a;
                // An empty string accepts the value. The parsed result is discarded, as Build
                // parses the name again at run time.
                return j.is_string() && ParseCameraPathAim(j.get<std::string>(), a)
                           ? std::string()
                           : std::string("one of \"lookTargets\", \"rotations\", \"alongPath\"");
            };
        if (f.name == "easing")
            f.check = [](const Json& j, const CheckContext&, const std::string&) {
                Ease e;
                return j.is_string() && ParseEase(j.get<std::string>(), e)
                           ? std::string()
                           : std::string("an easing name (\"linear\", \"easeInOutSine\", ...)");
            };
    }
    // The progress values are private members, so they are exposed through the public getters.
    b.info().fields.push_back(
        ReadOnly<CameraPathAnimator>("playing", [](const CameraPathAnimator& a) { return a.isPlaying(); }));
    b.info().fields.push_back(ReadOnly<CameraPathAnimator>(
        "normalisedPosition", [](const CameraPathAnimator& a) { return a.normalisedPosition(); }));
    b.info().fields.push_back(
        ReadOnly<CameraPathAnimator>("endCount", [](const CameraPathAnimator& a) { return a.endCount(); }));
}

}  // namespace engine
