#include "game/level/turn_trigger.h"

#include "engine/physics/physics.h"
#include "game/track/track.h"

using Korvane::Track::Track;

namespace {

void SetCollisionMesh(Track* t, bool on) {
    if (!t) return;
    if (auto* c = t->GetComponent<engine::MeshCollider>()) c->SetEnabled(on);
}

}  // namespace

void TurnTrigger::Start() {
    if (DefaultLeft) EnableLeft();
    else EnableRight();
}

void TurnTrigger::EnableLeft() {
    engine::Log::Info("EnableLeft");
    Connect(LeftTrack.Get(), RightTrack.Get());
}

void TurnTrigger::EnableRight() {
    engine::Log::Info("EnableRight");
    Connect(RightTrack.Get(), LeftTrack.Get());
}

// The branch not taken keeps its PrevTrack link: a cart already on it can still roll back.
void TurnTrigger::Connect(Track* on, Track* off) {
    SetCollisionMesh(on, true);
    SetCollisionMesh(off, false);
    Track* entry = EntryTrack.Get();
    if (entry) entry->SetNextTrack(on);
    if (on) on->SetPrevTrack(entry);
}
