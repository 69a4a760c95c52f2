// AI trains: the controller that starts and stops them, their control points and their two colliders.
#include "game/level/ai_train.h"

#include "engine/physics/physics.h"
#include "game/track/track_cart.h"

using namespace engine;
using Korvane::Track::TrackCart;

// Runs AI trains from points along the track. Start gives each cart a handle back to its
// controller, which exposes Accel as the throttle and Active as the running state. A start request
// passes from AITrigger to the controller, which then holds the point's signal as it turns red.
// The hold ends when the last bogie enters a crossed point or the train is taken off the line.
// Stopping a train does not end it.
void AITrainController::Start() {
    AllCarts.clear();
    for (TrackCart* c : gameObject().GetComponentsInChildren<TrackCart>(true)) {
        AllCarts.emplace_back(c);
        c->AITrainCont = Handle<Korvane::Track::TrainDriver>(this);
    }
}

void AITrainController::StartTrain() {
    Active = true;
    Accel = 1.0f;
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->Stabilize();
}

// Signals held by this train stay held and red, since a halted train may still be standing across
// them.
void AITrainController::StopTrain() {
    Log::Info("StopAITrain");
    Active = false;
    Accel = 0.0f;
    for (auto& c : AllCarts)
        if (TrackCart* cart = c.Get()) cart->HardSTop();
}

void AITrainController::Hold(Signal& signal) {
    if (!Holds(signal)) heldSignals_.emplace_back(&signal);
}

// Also drops entries whose signal no longer exists, so the list does not gather dead handles.
void AITrainController::Release(const Signal& signal) {
    std::erase_if(heldSignals_, [&](const Handle<Signal>& h) { return !h || h.Get() == &signal; });
}

bool AITrainController::Holds(const Signal& signal) const {
    for (const auto& h : heldSignals_)
        if (h.Get() == &signal) return true;
    return false;
}

void AITrainController::RemoveFromLine() {
    // StartAITrain tests this active state, so a start point entered later leaves the removed
    // train alone.
    gameObject().SetActive(false);
    Active = false;
    Accel = 0.0f;
    // The list is emptied before the search, so this train no longer counts as a holder of any
    // signal.
    std::vector<Handle<Signal>> released = std::move(heldSignals_);
    heldSignals_.clear();
    for (const auto& h : released) {
        Signal* signal = h.Get();
        if (!signal) continue;
        bool stillHeld = false;
        gameObject().engine().ForEachObject([&](GameObject& g) {
            if (auto* other = g.GetComponent<AITrainController>(); other && other != this && other->Holds(*signal))
                stillHeld = true;
        });
        // With trains A and B both holding one signal, removing A leaves it red because B still
        // answers true; removing B afterwards turns it green.
        if (!stillHeld) signal->GreeenSignal();
    }
}

AITrainController* AITrigger::Controller() const {
    GameObject* train = AITrain.Get();
    AITrainController* c = train ? train->GetComponent<AITrainController>() : nullptr;
    if (!c)
        Log::Error("AITrigger " + gameObject().name() + ": " +
                   (train ? "its AITrain " + train->name() + " carries no AITrainController" : "no AITrain wired"));
    return c;
}

void AITrigger::StartAITrain() {
    // A train taken off the line (struck, then the player respawned) never comes: its signal stays
    // as it is rather than turning red for good.
    if (GameObject* train = AITrain.Get(); train && !train->activeInHierarchy()) {
        Log::Info("AITrigger " + gameObject().name() + ": " + train->name() +
                  " is off the line; its signal stays clear");
        return;
    }
    AITrainController* c = Controller();
    if (c) c->StartTrain();
    if (Signal* s = SignalObj.Get()) {
        // Recording the hold is what lets RemoveFromLine find this signal and clear it later.
        if (c) c->Hold(*s);
        s->RedSignal();
    }
}

void AITrigger::StopTrain() {
    if (AITrainController* c = Controller()) c->StopTrain();
}

// Changes the signal alone: no hold is added or released, so a train's list can differ from what
// the signal shows.
void AITrigger::EnableSignal(bool show) {
    Signal* s = SignalObj.Get();
    if (!s) return;
    if (show) s->RedSignal();
    else s->GreeenSignal();
}

void AIEngine::OnTriggerEnter(Collider& other) {
    AITrigger* point = other.gameObject().GetComponent<AITrigger>();
    if (!point || point->TriggerType != TriggerType::StopTrigger) return;
    Log::Info("StopAITrain22");
    point->StopTrain();
}

void AITrainEndBoggie::OnTriggerEnter(Collider& other) {
    AITrigger* point = other.gameObject().GetComponent<AITrigger>();
    if (!point || point->TriggerType != TriggerType::CrosedTrigger) return;
    Signal* s = point->SignalObj.Get();
    if (!s) return;
    // The hold is dropped from the train wired to the point, not looked up from the bogie, so a
    // crossed point needs the same AITrain and SignalObj as its start point.
    if (GameObject* train = point->AITrain.Get())
        if (auto* c = train->GetComponent<AITrainController>()) c->Release(*s);
    s->GreeenSignal();
}

void RegisterAITrainTypes() {
    // Repeat calls return here, so each type is registered once.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterLinesideTypes();
    TypeBuilder<AITrainController>("AITrainController")
        .Base("TrainDriver")
        .Field("Active", &AITrainController::Active)
        .Field("Accel", &AITrainController::Accel)
        .Field("AllCarts", &AITrainController::AllCarts)
        .Op("StartTrain", &AITrainController::StartTrain)
        .Op("StopTrain", &AITrainController::StopTrain);
    TypeBuilder<AITrigger>("AITrigger")
        .Field("AITrain", &AITrigger::AITrain)
        .Field("TriggerType", &AITrigger::TriggerType)
        .Field("SignalObj", &AITrigger::SignalObj)
        .Op("StartAITrain", &AITrigger::StartAITrain)
        .Op("StopTrain", &AITrigger::StopTrain)
        .Op("EnableSignal", &AITrigger::EnableSignal);
    TypeBuilder<AIEngine>("AIEngine");
    TypeBuilder<AITrainEndBoggie>("AITrainEndBoggie");
}
