// The station cycle.
#include "game/stations/station.h"

namespace Korvane::Track {

// Repeats a stop on one piece of track by swapping that piece's acceleration and brakes. Awake
// finds the piece, OnEnable starts the coroutine, and Cycle brakes, waits and sends the cart on,
// raising an event at each change.
void Station::Awake() {
    if (!track) track = engine::Handle<Track>(GetComponent<Track>());
}

void Station::OnEnable() {
    if (!track) {
        engine::Log::Error("Station on " + gameObject().name() + " has no Track on its object");
        return;
    }
    StartRoutine(Cycle());
}

TrackCart* Station::CartOnPiece() const {
    for (const auto& h : cartsToStop)
        if (TrackCart* c = h.Get())
            if (c->CurrentTrack() == track.Get()) return c;
    return nullptr;
}

engine::Routine Station::Cycle() {
    while (true) {
        Track* t = track.Get();
        if (!t) co_return;
        // Replaces the startingForce left from the previous round, which would otherwise work
        // against the brakes.
        t->acceleration = std::make_shared<SpeedAndForce>();
        t->brakes = stoppingForce;
        holdCart = true;
        // Also wakes when the track is gone, so the check below can end the routine.
        co_await engine::WaitUntil{[this] { return CartOnPiece() != nullptr || !track; }};
        TrackCart* arriving = CartOnPiece();
        if (!arriving) co_return;
        currentCart = engine::Handle<TrackCart>(arriving);
        onCartArriving.Invoke(*arriving);

        co_await engine::WaitUntil{[this] {
            TrackCart* c = currentCart.Get();
            const float target = stoppingForce ? stoppingForce->targetSpeed : 0.0f;
            // A lost cart ends the wait too. With the defaults, 0.01 or slower counts as stopped.
            return !c || glm::length(c->GetVelocityOnTrack()) <= target + speedTolerance;
        }};
        if (TrackCart* c = currentCart.Get()) onCartArrived.Invoke(*c);

        waitStartTime = engine::Time::time();
        float waited = 0.0f;
        // Counted in physics steps: 5 s at a step of 0.02 is about 250 rounds.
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

        // Without this wait the next round would find the same cart still here and stop it again.
        co_await engine::WaitUntil{[this] {
            TrackCart* c = currentCart.Get();
            return !c || c->CurrentTrack() != track.Get();
        }};
        if (TrackCart* c = currentCart.Get()) onCartLeft.Invoke(*c);
        currentCart.Reset();
    }
}

}  // namespace Korvane::Track
