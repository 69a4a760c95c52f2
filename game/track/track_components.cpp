// Cart dressing (wheels, sound) and the utility components of demo scenes, and their registration.
#include "game/track/track_components.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/track/track_codecs.h"

namespace Korvane::Track {

namespace math = engine::math;
using engine::Rigidbody;

namespace {

// Formats a vector for log lines with two decimals. Rounding alone would show -0.004 as "-0.00",
// so coordinates under half a hundredth become plain zero first. snprintf cuts text that would
// overrun the buffer, which happens only with enormous coordinates.
std::string VecText(const Vec3& v) {
    char buf[96];
    // A coordinate that prints as zero prints without a sign.
    auto c = [](float x) { return std::fabs(x) < 0.005f ? 0.0f : x; };
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", c(v.x), c(v.y), c(v.z));
    return buf;
}

// One NaN or infinity in a force would spread into the body's position and velocity, so callers
// test a vector with this before handing it to physics.
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---------------------------------------------------------------- WheelSpin

void WheelSpin::Start() {
    // A cart assigned in the scene wins; otherwise the nearest one found through the parents is
    // used. On failure both handles are cleared, and that is what makes Update return early, since
    // the component itself stays enabled.
    TrackCart* c = cart.Get();
    if (!c) c = GetComponentInParent<TrackCart>();
    Rigidbody* body = c ? c->GetComponent<Rigidbody>() : nullptr;
    if (!c || !body) {
        engine::Log::Warning("No parent TrackCart, cannot spin wheels");
        cart.Reset();
        rb.Reset();
        return;
    }
    cart = engine::Handle<TrackCart>(c);
    rb = engine::Handle<Rigidbody>(body);
}

void WheelSpin::Update() {
    TrackCart* c = cart.Get();
    if (!c || !rb || !c->CurrentTrack()) return;
    // A wheel of no size cannot roll; turning it would divide by zero.
    if (!(wheelRadius > 0.0f)) return;
    // The projection keeps the sign, so a cart rolling backwards turns its wheels backwards.
    const float s = glm::dot(c->GetVelocityOnTrack(), c->transform().forward());
    // Distance rolled this frame divided by the circumference gives turns, times 360 gives
    // degrees. With radius 0.5 and speed 3.14 over 0.02 s the wheel rolls 0.0628 of a 3.14
    // circumference, which is 0.02 of a turn or 7.2 degrees.
    const float degrees = s * engine::Time::deltaTime() / (2.0f * math::kPi * wheelRadius) * 360.0f;
    if (degrees == 0.0f || !std::isfinite(degrees)) return;
    // Spinning about the wheel's own right axis leaves that axis where it was, so the small turns
    // of successive frames add up without tilting the wheel.
    transform().SetRotation(math::AngleAxis(degrees, transform().right()) * transform().rotation());
}

// ---------------------------------------------------------------- AnimationCurve

float AnimationCurve::Evaluate(float t) const {
    // Keys must be in ascending x order. Outside their range the end values hold, and an empty
    // curve yields 0.
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        const engine::Vec2 a = keys[i - 1], b = keys[i];
        if (t > b.x) continue;
        const float span = b.x - a.x;
        if (span <= 0.0f) return b.y;
        const float u = (t - a.x) / span;
        // The weight 3u²-2u³ eases in and out, so the curve is flat at both keys of a segment.
        // Between (0, 0) and (0.5, 0.5), t = 0.125 gives u = 0.25, weight 0.156 and a result of
        // about 0.078, where a straight line would give 0.125.
        return a.y + (b.y - a.y) * (u * u * (3.0f - 2.0f * u));
    }
    return keys.back().y;
}

// ---------------------------------------------------------------- TrackCartSound

void TrackCartSound::Start() {
    // The audio source is looked for on this object only, the cart also among the parents. If
    // either or the cart's body is missing, the component disables itself and started_ is not set.
    engine::AudioSource* src = primarySource.Get();
    if (!src) src = GetComponent<engine::AudioSource>();
    TrackCart* c = cart.Get();
    if (!c) c = GetComponentInParent<TrackCart>();
    Rigidbody* body = c ? c->GetComponent<Rigidbody>() : nullptr;
    if (!src || !c || !body) {
        engine::Log::Warning("TrackCartSound on " + gameObject().name() +
                             " needs an AudioSource and a TrackCart with a Rigidbody; disabling");
        SetEnabled(false);
        return;
    }
    primarySource = engine::Handle<engine::AudioSource>(src);
    cart = engine::Handle<TrackCart>(c);
    cartRB = engine::Handle<Rigidbody>(body);
    src->loop = true;
    src->playOnAwake = false;
    // The source stays disabled until some clip becomes audible; AllocateSource recognises a free
    // source by its being disabled.
    src->SetEnabled(false);
    // The configured volume has to be saved here because FixedUpdate overwrites the volume of the
    // source with a scaled value on every audible step.
    baseVolume = src->volume;
    // With no clips configured, one default entry is made from the source's own clip, so a plain
    // AudioSource works without further setup.
    if (clips.empty()) {
        CartSoundClipInfo info;
        if (!src->clip.empty()) info.clip = src->clip;
        clips.push_back(info);
    }
    sources.clear();
    sources.emplace_back(src);
    // Seeding the previous state with the current one keeps the first IntensityModifier call from
    // seeing a false jolt.
    lastVelocity = body->velocity();
    lastRotation = c->transform().rotation();
    started_ = true;
}

// Returns a loudness factor around 1 that grows with jolts and turning. It compares the body with
// the state stored by the previous call and then replaces that state, so it must run once per
// physics step: a second call in the same step would see no change.
float TrackCartSound::IntensityModifier() {
    Rigidbody* body = cartRB.Get();
    TrackCart* c = cart.Get();
    if (!body || !c) return 1.0f;
    const Vec3 velocity = body->velocity();
    const Quat rotation = c->transform().rotation();
    const Vec3 g = engine::Physics::gravity();
    // The change of velocity is taken backwards, giving the load a rider feels, with gravity
    // added. At constant speed on level rails this is gravity alone. With gravity 9.81 and an
    // upward acceleration of 5, its length is 14.81, an excess of 5 before amplification.
    const Vec3 felt = (lastVelocity - velocity) / engine::Time::fixedDeltaTime() + g;
    // In the cart's own frame only x and y are kept, so driving or braking along the cart's length
    // adds nothing. On a slope part of gravity falls on z and is dropped too, which makes the term
    // slightly negative at steady speed.
    const Vec3 local = math::Inverse(rotation) * felt;
    const float a =
        (glm::length(engine::Vec2(local.x, local.y)) - glm::length(g)) * accelerationAmplification;
    // This is the angle turned since the previous call, not a rate, so rotationAmplification is
    // tuned to the length of the physics step.
    const float r = math::Angle(rotation, lastRotation) * rotationAmplification;
    lastVelocity = velocity;
    lastRotation = rotation;
    const float result = 1.0f + a + r;
    if (!std::isfinite(result)) return 1.0f;
    return std::clamp(result, 0.1f, 10.0f);
}

// Finds a source for a clip that becomes audible, reusing an idle one before adding a component to
// the object. The caller stores the result in the clip's currentSource, which is what reserves it.
engine::AudioSource* TrackCartSound::AllocateSource() {
    for (const auto& h : sources) {
        engine::AudioSource* s = h.Get();
        if (!s || s->enabled()) continue;
        // Being disabled is not enough to be free: a clip whose pitch falls to zero or below
        // disables its source but keeps its claim on it.
        bool taken = false;
        for (const auto& info : clips)
            if (info.currentSource.Get() == s) taken = true;
        if (!taken) return s;
    }
    engine::AudioSource* primary = primarySource.Get();
    auto* s = gameObject().AddComponent<engine::AudioSource>();
    s->SetEnabled(false);
    s->playOnAwake = false;
    if (primary) {
        s->loop = primary->loop;
        s->volume = primary->volume;
        s->pitch = primary->pitch;
        s->mute = primary->mute;
    }
    sources.emplace_back(s);
    return s;
}

// Every step recomputes each clip's volume from speed and intensity, gives audible clips a source
// and takes it back from silent ones. Several clips can sound at once, which lets their volume
// curves crossfade as the cart gains speed.
void TrackCartSound::FixedUpdate() {
    if (!started_) return;
    TrackCart* c = cart.Get();
    if (!c) return;
    float speed = 0.0f;
    float intensity = 0.0f;
    if (c->CurrentTrack()) {
        speed = std::min(glm::length(c->GetVelocityOnTrack()), maxSpeed);
        trackiness = 1.0f;
        intensity = IntensityModifier();
    } else {
        // lastVelocity is updated only while the cart is on a track, so off the rails the speed is
        // frozen at the last tracked value. The sound fades through trackiness instead, losing a
        // fifth per step: after ten steps about 0.11 remains.
        speed = glm::length(lastVelocity);
        trackiness *= 0.8f;
        intensity = trackiness;
    }
    // No speed band to play over: stay silent rather than divide by zero.
    const float fraction = maxSpeed > 0.0f ? speed / maxSpeed : 0.0f;

    for (auto& info : clips) {
        // The default curve is a tent: silent at standstill, 0.5 at the reference speed, silent
        // again at maxSpeed. It is written into the clip, so it is built only once.
        if (info.volumeVsSpeed.empty())
            info.volumeVsSpeed.keys = {{0.0f, 0.0f}, {info.referenceSpeedPercent, 0.5f}, {1.0f, 0.0f}};
        float volume = maxSpeed > 0.0f && std::isfinite(fraction)
                           ? intensity * info.volumeVsSpeed.Evaluate(fraction)
                           : 0.0f;
        engine::AudioSource* src = info.currentSource.Get();
        if (volume > 0.0f) {
            if (!src) {
                src = AllocateSource();
                info.currentSource = engine::Handle<engine::AudioSource>(src);
            }
            src->clip = info.clip;
            float pitch = 1.0f;
            // Pitch is 1 at the reference speed, and speedScale sets how strongly it follows the
            // speed. With speedScale 0.5, reference 0.5 and maxSpeed 20, a speed of 15 gives 0.5 +
            // 0.5 * 15 / 10 = 1.25. The condition also avoids dividing by a zero reference.
            if (info.referenceSpeedPercent != 0.0f && info.speedScale != 0.0f)
                pitch = (1.0f - info.speedScale) +
                        info.speedScale * speed / (info.referenceSpeedPercent * maxSpeed);
            // A speedScale above 1 makes the pitch negative at low speed; the source is then
            // switched off but stays reserved for this clip.
            src->SetEnabled(pitch > 0.0f);
            src->pitch = pitch;
            src->volume = volume * baseVolume;
            // Play is called only when nothing is playing, otherwise the clip would start over on
            // every physics step.
            if (src->enabled() && !src->isPlaying()) src->Play();
        } else if (src) {
            // Dropping the handle as well as disabling the source returns it to the pool that
            // AllocateSource searches.
            src->SetEnabled(false);
            info.currentSource.Reset();
        }
    }
}

// ---------------------------------------------------------------- CartFreezer

void CartFreezer::Start() {
    // Kinematic bodies ignore forces, so the listed carts stand still until Update releases them.
    for (const auto& h : cartsToFreeze)
        if (TrackCart* c = h.Get())
            if (auto* body = c->GetComponent<Rigidbody>()) body->isKinematic = true;
}

void CartFreezer::Update() {
    TrackCart* unlock = unlockCar.Get();
    // The test for an empty unlockPoint matters: without it, a cart on no track would compare
    // equal to a missing point and release everything at once.
    if (!unlock || !unlockPoint || unlock->CurrentTrack() != unlockPoint.Get()) return;
    for (const auto& h : cartsToFreeze)
        if (TrackCart* c = h.Get())
            if (auto* body = c->GetComponent<Rigidbody>()) body->isKinematic = false;
    // The release happens once; after it the component stops watching.
    SetEnabled(false);
}

// ---------------------------------------------------------------- ReverseForce

void ReverseForce::Update() {
    Rigidbody* body = thingToReverse.Get();
    if (!body) return;
    // The force is added again on every frame in which the body is closer than triggerDistance,
    // not just once on entry.
    if (glm::distance(body->transform().position(), transform().position()) < triggerDistance)
        body->AddForce(force);
}

// ---------------------------------------------------------------- Station

void Station::Awake() {
    // OnEnable needs the track to start the cycle, so an unassigned one is filled in here from the
    // same object.
    if (!track) track = engine::Handle<Track>(GetComponent<Track>());
}

void Station::OnEnable() {
    if (!track) {
        engine::Log::Error("Station on " + gameObject().name() + " has no Track on its object");
        return;
    }
    StartRoutine(Cycle());
}

// When several listed carts are on the piece, the first in list order is served. Carts that are
// not listed pass through without a stop event.
TrackCart* Station::CartOnPiece() const {
    for (const auto& h : cartsToStop)
        if (TrackCart* c = h.Get())
            if (c->CurrentTrack() == track.Get()) return c;
    return nullptr;
}

// One pass of the loop serves one cart: brake it, wait, drive it off, then watch it leave. Objects
// can vanish during any wait, so the track and the cart are looked up again through their handles
// after each one.
engine::Routine Station::Cycle() {
    while (true) {
        Track* t = track.Get();
        if (!t) co_return;
        // The record is replaced, not edited. After the first departure the piece's acceleration
        // points at startingForce itself, so clearing its fields would wipe the settings for the
        // next departure.
        t->acceleration = std::make_shared<SpeedAndForce>();
        t->brakes = stoppingForce;
        holdCart = true;
        co_await engine::WaitUntil{[this] { return CartOnPiece() != nullptr || !track; }};
        TrackCart* arriving = CartOnPiece();
        if (!arriving) co_return;
        currentCart = engine::Handle<TrackCart>(arriving);
        onCartArriving.Invoke(*arriving);

        co_await engine::WaitUntil{[this] {
            TrackCart* c = currentCart.Get();
            const float target = stoppingForce ? stoppingForce->targetSpeed : 0.0f;
            // Arrival means slow enough, not necessarily standing: with a target of 0 and a
            // tolerance of 0.1, the cart has arrived at 0.1. A destroyed cart also ends the wait,
            // and onCartArrived is then skipped.
            return !c || glm::length(c->GetVelocityOnTrack()) <= target + speedTolerance;
        }};
        if (TrackCart* c = currentCart.Get()) onCartArrived.Invoke(*c);

        waitStartTime = engine::Time::time();
        float waited = 0.0f;
        // The stop is counted in physics steps and rounds up to a whole one. A waitTime of zero or
        // less skips it. waitStartTime is only recorded and takes no part in the count.
        while (waited < waitTime) {
            co_await engine::WaitForFixedUpdate{};
            waited += engine::Time::fixedDeltaTime();
        }

        if ((t = track.Get())) {
            t->acceleration = startingForce;
            t->brakes = std::make_shared<SpeedAndForce>();
        }
        holdCart = false;
        if (TrackCart* c = currentCart.Get()) onCartLeaving.Invoke(*c);

        // Without this wait the next pass would find the same cart still on the piece and brake it
        // again at once.
        co_await engine::WaitUntil{[this] {
            TrackCart* c = currentCart.Get();
            return !c || c->CurrentTrack() != track.Get();
        }};
        if (TrackCart* c = currentCart.Get()) onCartLeft.Invoke(*c);
        currentCart.Reset();
    }
}

// ---------------------------------------------------------------- LiftControl

void LiftControl::Start() {
    // All five references are needed because the travel code dereferences most of them without
    // further checks.
    Track* lifted = liftedTrack.Get();
    if (!lifted || !feedIn || !feedOut || !lifterCart || lifterTracks.empty()) {
        engine::Log::Error("LiftControl on " + gameObject().name() +
                           " needs liftedTrack, feedIn, feedOut, lifterCart and lifterTracks; disabling");
        SetEnabled(false);
        return;
    }
    // The lifter is ignored if it touches the piece itself. The latest other cart to enter becomes
    // the passenger, and only its leaving sets left_.
    enterListener_ = lifted->onCartEnter.Add([this](TrackCart& c) {
        if (&c == lifterCart.Get()) return;
        passenger = engine::Handle<TrackCart>(&c);
        entered_ = true;
    });
    leaveListener_ = lifted->onCartLeave.Add([this](TrackCart& c) {
        if (&c == passenger.Get()) left_ = true;
    });
    StartRoutine(Run());
}

void LiftControl::OnDestroy() {
    // The piece outlives us in a scene being torn down piecemeal: it must not call back into us.
    if (Track* lifted = liftedTrack.Get()) {
        if (enterListener_) lifted->onCartEnter.Remove(enterListener_);
        if (leaveListener_) lifted->onCartLeave.Remove(leaveListener_);
    }
    // Zero stands for no subscription, so a repeated call removes nothing.
    enterListener_ = leaveListener_ = 0;
}

// Returns the height the lifter must reach for the lifted piece to meet its neighbour. The piece
// is taken to move with the lifter, so the gap at the joint is added to the lifter's height. With
// the lifter at 1, the lifted end at 2 and feedOut starting at 10, the target is 9.
float LiftControl::TargetHeight(bool top) {
    const float lifter = lifterCart->transform().position().y;
    if (top)
        return lifter +
               (feedOut->TrackAbsoluteStart().position.y - liftedTrack->TrackAbsoluteEnd().position.y);
    return lifter + (feedIn->TrackAbsoluteEnd().position.y - liftedTrack->TrackAbsoluteStart().position.y);
}

// Clears the links on both sides. A neighbour's link is cleared only if it still points at this
// piece, so a connection it has since made elsewhere survives.
void LiftControl::Unlink() {
    Track* lifted = liftedTrack.Get();
    if (!lifted) return;
    if (Track* p = lifted->PrevTrack()) {
        if (p->NextTrack() == lifted) p->SetNextTrack(nullptr);
        lifted->SetPrevTrack(nullptr);
    }
    if (Track* n = lifted->NextTrack()) {
        if (n->PrevTrack() == lifted) n->SetPrevTrack(nullptr);
        lifted->SetNextTrack(nullptr);
    }
}

// A positive speed lifts, a negative one lowers and zero holds. New records are assigned each
// time, so any record shared with other pieces stays as it was.
void LiftControl::DriveLifter(float speed) {
    for (const auto& h : lifterTracks) {
        Track* t = h.Get();
        if (!t) continue;
        if (speed == 0.0f) {
            // A stopping brake: the lifter is welded in place until it is driven again.
            t->acceleration = std::make_shared<SpeedAndForce>();
            t->brakes = std::make_shared<SpeedAndForce>(SpeedAndForce{0.0f, liftForce, ActDirection::Both});
            continue;
        }
        // Lifter rails may be laid in either direction, so "up" is turned into forward or backward
        // for each piece. At speed -2 on a piece whose end is higher, the two sides differ and the
        // drive is Backward at 2. A level piece counts as rising.
        const bool forwardIsUp = t->TrackAbsoluteEnd().position.y >= t->TrackAbsoluteStart().position.y;
        const bool along = (speed > 0.0f) == forwardIsUp;
        t->acceleration = std::make_shared<SpeedAndForce>(SpeedAndForce{
            std::fabs(speed), liftForce, along ? ActDirection::Forward : ActDirection::Backward});
        // Caps the speed both ways, so gravity cannot run the lifter away on the way down.
        t->brakes =
            std::make_shared<SpeedAndForce>(SpeedAndForce{std::fabs(speed), liftForce, ActDirection::Both});
    }
}

engine::Routine LiftControl::TravelTo(bool top) {
    // The links are cut before moving, so no cart can roll across a joint that is about to open.
    Unlink();
    // The target is computed once, before the lifter moves, and stays fixed for the whole trip.
    const float target = TargetHeight(top);
    Vec3 goal = lifterCart->transform().position();
    goal.y = target;
    engine::Log::Info("Travelling to " + VecText(goal));
    const float current = lifterCart->transform().position().y;
    DriveLifter(target > current ? liftSpeed : -liftSpeed);
    co_await engine::WaitUntil{[this, target] {
        TrackCart* c = lifterCart.Get();
        // The accepted window is 0.2 units wide in all, so the distance covered between two checks
        // must stay below that for one of them to fall inside.
        return !c || std::fabs(c->transform().position().y - target) < 0.1f;
    }};
    DriveLifter(0.0f);
    engine::Log::Info("Tracks aligned");
    atTop = top;
}

// Each round goes down, joins feedIn, takes a passenger, goes up, joins feedOut and waits for the
// passenger to leave. The four references are tested only at the start of a round.
engine::Routine LiftControl::Run() {
    while (lifterCart && liftedTrack && feedIn && feedOut) {
        co_await TravelTo(false);
        feedIn->ConnectTo(liftedTrack.Get());
        // Entries noted before the joint was made are discarded; only a cart entering from now on
        // starts the lift.
        entered_ = false;
        co_await engine::WaitUntil{[this] { return entered_; }};
        // Brake the passenger to rest on the lifted piece (the brake lock then carries it) and lift
        // only once it stands.
        if (Track* lifted = liftedTrack.Get()) {
            // The piece's own brakes are kept aside, to be put back at the top.
            ownBrakes_ = lifted->brakes;
            lifted->brakes =
                std::make_shared<SpeedAndForce>(SpeedAndForce{0.0f, liftForce, ActDirection::Both});
        }
        // Rest is measured against the lifter, not the world, because the passenger is standing on
        // a piece that moves with it. If the passenger or its body is gone, the lift proceeds
        // empty.
        co_await engine::WaitUntil{[this] {
            TrackCart* p = passenger.Get();
            auto* body = p ? p->GetComponent<Rigidbody>() : nullptr;
            return !body ||
                   glm::length(body->velocity() - lifterCart->GetComponent<Rigidbody>()->velocity()) < 0.1f;
        }};
        co_await TravelTo(true);
        liftedTrack->SnapTogether(feedOut.Get(), false, true);
        // The brakes are restored only after the joint with feedOut is made, so the released
        // passenger has a piece to roll onto.
        liftedTrack->brakes = ownBrakes_ ? ownBrakes_ : std::make_shared<SpeedAndForce>();
        // There is no suspension between releasing the brakes and clearing the flag, so the
        // passenger's departure cannot be missed in between.
        left_ = false;
        co_await engine::WaitUntil{[this] { return left_ || !passenger; }};
        passenger.Reset();
    }
}

// ---------------------------------------------------------------- SpeedControl

std::vector<Track*> SpeedControl::Course(Track* first) {
    // Collects the pieces reached by following next links. It stops at any piece already
    // collected, not just the first, so it also ends on a line that runs into a loop further
    // along.
    std::vector<Track*> out;
    for (Track* t = first; t; t = t->NextTrack()) {
        if (std::find(out.begin(), out.end(), t) != out.end()) break;
        out.push_back(t);
    }
    return out;
}

void SpeedControl::Start() {
    if (!cart) cart = engine::Handle<TrackCart>(gameObject().engine().FindObjectOfType<TrackCart>());
    if (!cart) {
        engine::Log::Error("A cart must be in the scene for this to work.");
        SetEnabled(false);
        return;
    }
    // The listeners hold a handle instead of a raw pointer because a slider may outlive this
    // component. Slider i controls course i, so the two lists must be in the same order.
    engine::Handle<SpeedControl> self(this);
    for (size_t i = 0; i < sliders.size(); ++i)
        if (engine::Slider* s = sliders[i].Get()) {
            const int course = static_cast<int>(i);
            s->onValueChanged.AddListener([self, course](const engine::Value& v) {
                SpeedControl* me = self.Get();
                if (!me) return;
                float value = 0.0f;
                if (const float* f = std::get_if<float>(&v))
                    value = *f;
                else if (const int* n = std::get_if<int>(&v))
                    value = static_cast<float>(*n);
                me->OnSlider(course, value);
            });
        }
}

// Makes one course the running one: its pieces get the slider's speed and the others get 0. A cart
// that is elsewhere is moved to the start of the chosen course.
void SpeedControl::OnSlider(int course, float value) {
    if (course < 0 || course >= static_cast<int>(courses.size())) return;
    for (size_t j = 0; j < courses.size(); ++j) {
        const bool chosen = static_cast<int>(j) == course;
        // The other sliders are set back silently; a notification would call OnSlider for their
        // course and stop the one just chosen.
        if (!chosen && j < sliders.size())
            if (engine::Slider* s = sliders[j].Get()) s->SetValueWithoutNotify(s->minValue);
        // Target speeds are edited in place and in course order, so a piece or record reached from
        // two courses keeps the value of the later one. Pieces without an acceleration record are
        // left alone.
        for (Track* t : Course(courses[j].Get()))
            if (t->acceleration) t->acceleration->targetSpeed = chosen ? value : 0.0f;
    }
    TrackCart* c = cart.Get();
    Track* first = courses[static_cast<size_t>(course)].Get();
    if (!c || !first) return;
    const auto pieces = Course(first);
    // A cart already on this course keeps its place and motion and only feels the new target
    // speed.
    if (std::find(pieces.begin(), pieces.end(), c->CurrentTrack()) != pieces.end()) return;
    // Off this course: start it from its first piece, standing.
    c->RemoveFromTrack();
    const SimpleTransform start = first->TrackAbsoluteStart();
    start.ApplyTo(c->gameObject());
    if (auto* body = c->GetComponent<Rigidbody>()) {
        body->SetPosition(start.position);
        body->SetRotation(start.rotation);
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    // The cart now faces along the first piece, so an earlier reversal no longer applies. The
    // piece is entered last, once pose and velocity are settled.
    c->cartReversed = false;
    c->SwitchCurrentSectionTo(first);
}

// Running after the frame's updates lets the camera follow the cart's final pose. The offset goes
// back along the cart's forward axis but up along the world's, so the camera does not roll with
// the cart.
void SpeedControl::LateUpdate() {
    engine::Camera* cam = engine::Camera::main();
    TrackCart* c = cart.Get();
    if (!cam || !c) return;
    const engine::Transform& t = c->transform();
    const Vec3 target = t.position();
    cam->transform().SetPosition(target - t.forward() * followDistance + Vec3(0, followHeight, 0));
    cam->transform().LookAt(target);
}

// ---------------------------------------------------------------- walking and riding

void FirstPersonWalker::Update() {
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = transform();
    // Mouse movement is already an amount per frame, so only the walking below is scaled by dt.
    const float turn = engine::Input::GetAxis("Mouse X") * turnSpeed;
    if (turn != 0.0f) t.Rotate(Vec3(0, turn, 0), true);
    Vec3 forward = t.forward();
    // Looking up or down must not slow the walk, so the direction is flattened and brought back to
    // unit length.
    forward.y = 0.0f;
    forward = math::SafeNormalize(forward);
    // A quarter turn in the ground plane: forward (0, 0, 1) gives right (1, 0, 0).
    const Vec3 right(forward.z, 0.0f, -forward.x);
    Vec3 p = t.position() +
             (forward * engine::Input::GetAxis("Vertical") + right * engine::Input::GetAxis("Horizontal")) *
                 walkSpeed * dt;
    // The height is an absolute world value, so the walker moves on one flat level and does not
    // follow terrain.
    p.y = eyeHeight;
    t.SetPosition(p);
}

void CharacterRidesCart::Start() {
    FirstPersonWalker* walker = character.Get();
    if (!walker) walker = GetComponentInChildren<FirstPersonWalker>();
    if (!walker) {
        engine::Log::Warning("Could not find character controller and none assigned, disabling");
        SetEnabled(false);
        return;
    }
    character = engine::Handle<FirstPersonWalker>(walker);
    engine::Camera* cam = characterCamera.Get();
    if (!cam) cam = walker->GetComponentInChildren<engine::Camera>();
    if (!cam) {
        engine::Log::Warning("Could not find camera in character, disabling");
        SetEnabled(false);
        return;
    }
    characterCamera = engine::Handle<engine::Camera>(cam);
}

TrackCart* CharacterRidesCart::NearestCart() const {
    FirstPersonWalker* walker = character.Get();
    if (!walker) return nullptr;
    const Vec3 p = walker->transform().position();
    TrackCart* best = nullptr;
    // Starting from boardDistance makes the same comparison serve as both range limit and search
    // for the minimum. With no cart in range the result is null, which Board ignores.
    float bestDistance = boardDistance;
    for (TrackCart* c : gameObject().engine().FindObjectsOfType<TrackCart>()) {
        const float d = glm::distance(c->transform().position(), p);
        if (d <= bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

void CharacterRidesCart::Board(TrackCart* cart) {
    FirstPersonWalker* walker = character.Get();
    if (!cart || !walker) return;
    // The walker is switched off before seating, because its Update would otherwise keep setting
    // its world height and pull the rider out of the seat.
    walker->SetEnabled(false);
    walker->transform().SetParent(&cart->transform(), false);
    walker->transform().SetLocalPosition(seatOffset);
    walker->transform().SetLocalRotation(math::Identity());
    ridingCart = engine::Handle<TrackCart>(cart);
}

void CharacterRidesCart::Leave() {
    FirstPersonWalker* walker = character.Get();
    TrackCart* cart = ridingCart.Get();
    ridingCart.Reset();
    if (!walker) return;
    engine::Transform& t = walker->transform();
    // The world pose is read while the walker is still attached to the cart. If the cart has been
    // destroyed, the rider steps off where it is; otherwise it lands 2 units to the cart's right.
    Vec3 p = t.position();
    Quat facing = t.rotation();
    if (cart) p = cart->transform().position() + cart->transform().right() * 2.0f;
    t.SetParent(nullptr);
    // Step off upright, facing where the rider looked.
    Vec3 f = facing * Vec3(0, 0, 1);
    f.y = 0.0f;
    t.SetPositionAndRotation(Vec3(p.x, walker->eyeHeight, p.z), math::LookRotation(math::SafeNormalize(f)));
    walker->SetEnabled(true);
}

void CharacterRidesCart::Update() {
    FirstPersonWalker* walker = character.Get();
    engine::Camera* cam = characterCamera.Get();
    if (!walker || !cam) return;
    const float dt = 1.0f;  // the mouse axes are already per frame
    // The pitch is accumulated in its own field and limited to 80 degrees either way, so the view
    // cannot tip over backwards. It applies both on foot and aboard.
    pitch_ = std::clamp(pitch_ - engine::Input::GetAxis("Mouse Y") * lookSpeed * dt, -80.0f, 80.0f);
    cam->transform().SetLocalRotation(math::AngleAxis(pitch_, Vec3(1, 0, 0)));

    if (ridingCart) {
        // On foot FirstPersonWalker does the turning; it is disabled during a ride, so the yaw is
        // handled here, relative to the cart.
        const float turn = engine::Input::GetAxis("Mouse X") * lookSpeed;
        if (turn != 0.0f)
            walker->transform().SetLocalRotation(math::AngleAxis(turn, Vec3(0, 1, 0)) *
                                                 walker->transform().localRotation());
        // Leaving and boarding are alternative branches, so one key bound to both toggles once per
        // press.
        if (engine::Input::GetKeyDown(engine::KeyFromName(leaveButton))) Leave();
    } else if (engine::Input::GetKeyDown(engine::KeyFromName(boardButton))) {
        Board(NearestCart());
    }
}

// Pushing runs in the physics step so that its strength does not depend on the frame rate. It acts
// along the cart's own forward axis, and backwards for a negative axis value.
void CharacterRidesCart::FixedUpdate() {
    TrackCart* cart = ridingCart.Get();
    if (!cart) return;
    const float push = engine::Input::GetAxis("Vertical");
    if (push == 0.0f) return;
    if (auto* body = cart->GetComponent<Rigidbody>()) {
        const Vec3 f = cart->transform().forward() * push * pushForce;
        if (Finite(f)) body->AddForce(f);
    }
}

// ---------------------------------------------------------------- registration

void RegisterTrackComponentTypes() {
    // The strings below are the names by which scene files refer to types, fields and operations;
    // changing one breaks the scenes that use it, while renaming a C++ member alone does not.
    engine::RegisterGameSounds();

    // Switch is overloaded, so the casts pick which overload each operation calls: "Switch" takes
    // no argument, "SwitchTo" takes a position index.
    engine::TypeBuilder<TrackSwitcher>("TrackSwitcher")
        .Field("positions", &TrackSwitcher::positions)
        .Field("switchSpeed", &TrackSwitcher::switchSpeed)
        .Field("switchSide", &TrackSwitcher::switchSide)
        .Field("track", &TrackSwitcher::track)
        .Field("switching", &TrackSwitcher::switching)
        .Field("desiredPosition", &TrackSwitcher::desiredPosition)
        .Field("switchStartTime", &TrackSwitcher::switchStartTime)
        .Op("Switch", static_cast<void (TrackSwitcher::*)()>(&TrackSwitcher::Switch))
        .Op("SwitchTo", static_cast<void (TrackSwitcher::*)(int)>(&TrackSwitcher::Switch));

    engine::TypeBuilder<TriggerTrackSwitch>("TriggerTrackSwitch")
        .Field("triggerCart", &TriggerTrackSwitch::triggerCart)
        .Field("triggerTrack", &TriggerTrackSwitch::triggerTrack)
        .Field("switched", &TriggerTrackSwitch::switched)
        .Field("switchedTo", &TriggerTrackSwitch::switchedTo);

    engine::TypeBuilder<TouchSwitch>("TouchSwitch").Field("switcher", &TouchSwitch::switcher);

    engine::TypeBuilder<WheelSpin>("WheelSpin")
        .Field("wheelRadius", &WheelSpin::wheelRadius)
        .Field("cart", &WheelSpin::cart);

    // The curve and clip records are registered as types of their own because TrackCartSound's
    // clips contain them.
    engine::TypeBuilder<AnimationCurve>("AnimationCurve").Field("keys", &AnimationCurve::keys);
    engine::TypeBuilder<CartSoundClipInfo>("CartSoundClipInfo")
        .Field("clip", &CartSoundClipInfo::clip)
        .Field("referenceSpeedPercent", &CartSoundClipInfo::referenceSpeedPercent)
        .Field("speedScale", &CartSoundClipInfo::speedScale)
        .Field("volumeVsSpeed", &CartSoundClipInfo::volumeVsSpeed);
    engine::TypeBuilder<TrackCartSound>("TrackCartSound")
        .Field("maxSpeed", &TrackCartSound::maxSpeed)
        .Field("rotationAmplification", &TrackCartSound::rotationAmplification)
        .Field("accelerationAmplification", &TrackCartSound::accelerationAmplification)
        .Field("clips", &TrackCartSound::clips)
        .Field("primarySource", &TrackCartSound::primarySource)
        .Field("cart", &TrackCartSound::cart)
        .Field("trackiness", &TrackCartSound::trackiness);

    engine::TypeBuilder<CartFreezer>("CartFreezer")
        .Field("cartsToFreeze", &CartFreezer::cartsToFreeze)
        .Field("unlockCar", &CartFreezer::unlockCar)
        .Field("unlockPoint", &CartFreezer::unlockPoint);

    engine::TypeBuilder<ReverseForce>("ReverseForce")
        .Field("thingToReverse", &ReverseForce::thingToReverse)
        .Field("triggerDistance", &ReverseForce::triggerDistance)
        .Field("force", &ReverseForce::force);

    engine::TypeBuilder<Station>("Station")
        .Field("waitTime", &Station::waitTime)
        .Field("cartsToStop", &Station::cartsToStop)
        .Field("startingForce", &Station::startingForce)
        .Field("stoppingForce", &Station::stoppingForce)
        .Field("speedTolerance", &Station::speedTolerance)
        .Field("onCartArriving", &Station::onCartArriving)
        .Field("onCartArrived", &Station::onCartArrived)
        .Field("onCartLeaving", &Station::onCartLeaving)
        .Field("onCartLeft", &Station::onCartLeft)
        .Field("track", &Station::track)
        .Field("holdCart", &Station::holdCart);

    // Only settings and atTop are exposed. The passenger, the saved brakes, the event flags and
    // the listener ids belong to a running cycle and are rebuilt by Start and Run.
    engine::TypeBuilder<LiftControl>("LiftControl")
        .Field("liftedTrack", &LiftControl::liftedTrack)
        .Field("feedIn", &LiftControl::feedIn)
        .Field("feedOut", &LiftControl::feedOut)
        .Field("lifterCart", &LiftControl::lifterCart)
        .Field("lifterTracks", &LiftControl::lifterTracks)
        .Field("liftSpeed", &LiftControl::liftSpeed)
        .Field("liftForce", &LiftControl::liftForce)
        .Field("atTop", &LiftControl::atTop);

    engine::TypeBuilder<SpeedControl>("SpeedControl")
        .Field("sliders", &SpeedControl::sliders)
        .Field("courses", &SpeedControl::courses)
        .Field("cart", &SpeedControl::cart)
        .Field("followDistance", &SpeedControl::followDistance)
        .Field("followHeight", &SpeedControl::followHeight);

    engine::TypeBuilder<FirstPersonWalker>("FirstPersonWalker")
        .Field("walkSpeed", &FirstPersonWalker::walkSpeed)
        .Field("turnSpeed", &FirstPersonWalker::turnSpeed)
        .Field("eyeHeight", &FirstPersonWalker::eyeHeight);

    engine::TypeBuilder<CharacterRidesCart>("CharacterRidesCart")
        .Field("character", &CharacterRidesCart::character)
        .Field("characterCamera", &CharacterRidesCart::characterCamera)
        .Field("boardButton", &CharacterRidesCart::boardButton)
        .Field("leaveButton", &CharacterRidesCart::leaveButton)
        .Field("boardDistance", &CharacterRidesCart::boardDistance)
        .Field("lookSpeed", &CharacterRidesCart::lookSpeed)
        .Field("pushForce", &CharacterRidesCart::pushForce)
        .Field("seatOffset", &CharacterRidesCart::seatOffset)
        .Op("Leave", &CharacterRidesCart::Leave);
}

}  // namespace Korvane::Track
