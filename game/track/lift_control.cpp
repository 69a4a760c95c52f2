// The lift: unlink, drive the lifter to the other height, relink, wait for the passenger.
#include "game/track/lift_control.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/physics/physics.h"

namespace Korvane::Track {

using engine::Rigidbody;

namespace {

std::string VecText(const Vec3& v) {
    char buf[96];
    // A coordinate that prints as zero prints without a sign.
    auto c = [](float x) { return std::fabs(x) < 0.005f ? 0.0f : x; };
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", c(v.x), c(v.y), c(v.z));
    return buf;
}

}  // namespace

void LiftControl::Start() {
    Track* lifted = liftedTrack.Get();
    if (!lifted || !feedIn || !feedOut || !lifterCart || lifterTracks.empty()) {
        engine::Log::Error("LiftControl on " + gameObject().name() +
                           " needs liftedTrack, feedIn, feedOut, lifterCart and lifterTracks; disabling");
        SetEnabled(false);
        return;
    }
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
    enterListener_ = leaveListener_ = 0;
}

float LiftControl::TargetHeight(bool top) {
    const float lifter = lifterCart->transform().position().y;
    if (top) return lifter + (feedOut->TrackAbsoluteStart().position.y - liftedTrack->TrackAbsoluteEnd().position.y);
    return lifter + (feedIn->TrackAbsoluteEnd().position.y - liftedTrack->TrackAbsoluteStart().position.y);
}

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
        const bool forwardIsUp = t->TrackAbsoluteEnd().position.y >= t->TrackAbsoluteStart().position.y;
        const bool along = (speed > 0.0f) == forwardIsUp;
        t->acceleration = std::make_shared<SpeedAndForce>(
            SpeedAndForce{std::fabs(speed), liftForce, along ? ActDirection::Forward : ActDirection::Backward});
        // Caps the speed both ways, so gravity cannot run the lifter away on the way down.
        t->brakes = std::make_shared<SpeedAndForce>(SpeedAndForce{std::fabs(speed), liftForce, ActDirection::Both});
    }
}

engine::Routine LiftControl::TravelTo(bool top) {
    Unlink();
    const float target = TargetHeight(top);
    Vec3 goal = lifterCart->transform().position();
    goal.y = target;
    engine::Log::Info("Travelling to " + VecText(goal));
    const float current = lifterCart->transform().position().y;
    DriveLifter(target > current ? liftSpeed : -liftSpeed);
    co_await engine::WaitUntil{[this, target] {
        TrackCart* c = lifterCart.Get();
        return !c || std::fabs(c->transform().position().y - target) < 0.1f;
    }};
    DriveLifter(0.0f);
    engine::Log::Info("Tracks aligned");
    atTop = top;
}

engine::Routine LiftControl::Run() {
    while (lifterCart && liftedTrack && feedIn && feedOut) {
        co_await TravelTo(false);
        feedIn->ConnectTo(liftedTrack.Get());
        entered_ = false;
        co_await engine::WaitUntil{[this] { return entered_; }};
        // Brake the passenger to rest on the lifted piece (the brake lock then carries it) and lift
        // only once it stands.
        if (Track* lifted = liftedTrack.Get()) {
            ownBrakes_ = lifted->brakes;
            lifted->brakes = std::make_shared<SpeedAndForce>(SpeedAndForce{0.0f, liftForce, ActDirection::Both});
        }
        co_await engine::WaitUntil{[this] {
            TrackCart* p = passenger.Get();
            auto* body = p ? p->GetComponent<Rigidbody>() : nullptr;
            return !body || glm::length(body->velocity() - lifterCart->GetComponent<Rigidbody>()->velocity()) < 0.1f;
        }};
        co_await TravelTo(true);
        liftedTrack->SnapTogether(feedOut.Get(), false, true);
        liftedTrack->brakes = ownBrakes_ ? ownBrakes_ : std::make_shared<SpeedAndForce>();
        left_ = false;
        co_await engine::WaitUntil{[this] { return left_ || !passenger; }};
        passenger.Reset();
    }
}

}  // namespace Korvane::Track
