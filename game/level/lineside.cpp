// Signals, speed boards, horn-zone gates, stopping-spot markings and the target follower.
#include "game/level/lineside.h"

#include "engine/anim/anim.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/level/game_manager.h"

using namespace engine;

namespace {

// Runs the trackside objects a train meets: signals, speed boards, horn-zone gates, stopping-spot
// markings and a body that follows a target. Signals change when told to, gates close when the
// engine's collider enters a trigger, and boards and markings are set up once at start, the
// markings from the live controller's selected train. Scene references are handles checked before
// use, so a part left unset is skipped.
void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

// A signal with no gate still switches its lights, as the trigger is simply not sent.
void Fire(const Handle<Animator>& gate, const std::string& trigger) {
    if (Animator* a = gate.Get()) a->SetTrigger(trigger);
}

}  // namespace

void Signal::RedSignal() {
    // SignalOn is true while the signal is red, not while it lets trains through.
    SignalOn = true;
    SetShown(RedLight, true);
    SetShown(GreenLight, false);
    Fire(SignalGate, "Close");
}

void Signal::GreeenSignal() {
    SignalOn = false;
    SetShown(RedLight, false);
    SetShown(GreenLight, true);
    Fire(SignalGate, "Open");
}

void SpeedZone::Start() {
    GameObject* board = SpeedText.Get();
    if (!board) return;
    // The board's text may sit on the board itself or on a face below it.
    Text* text = board->GetComponentInChildren<Text>(true);
    if (!text) {
        Log::Warning("SpeedZone " + gameObject().name() + ": its board " + board->name() + " carries no text");
        return;
    }
    // Written once at start, so a Limit changed later does not reach the board.
    text->text = std::to_string(Limit);
}

void HornZone::CloseGates() {
    for (const Handle<GameObject>* gate : {&Gate1, &Gate2})
        if (GameObject* g = gate->Get()) Tween::RotateTo(g, Axis::Z, 0.0f, kGateSeconds);
}

void HornZoneEnebler::OnTriggerEnter(Collider& other) {
    // The exact object name decides, so renaming that collider stops the gates closing. The
    // message goes to the parent, where CloseGates is registered as an op of HornZone.
    if (other.gameObject().name() != "EngineCollider") return;
    if (Transform* parent = transform().parent()) parent->gameObject().SendMessage("CloseGates");
}

void ParkingSpot::Start() {
    TrainShapes.clear();
    if (Transform* parent = ShapesParent.Get())
        for (Transform* child : parent->children()) {
            TrainShapes.emplace_back(&child->gameObject());
            // Every marking is hidden first, so at most one ends up shown, and none without a live
            // controller.
            child->gameObject().SetActive(false);
        }
    GameManager* gm = GameManager::Live();
    if (!gm || TrainShapes.empty()) return;
    // SelTrain counts from 1: with five markings, 3 gives index 2, while 0 gives -1 and 6 gives 5,
    // both out of range.
    const int shown = gm->SelTrain - 1;
    if (shown < 0 || shown >= static_cast<int>(TrainShapes.size())) {
        // The controller drives train 1 when no valid choice was stored; its marking goes with it.
        SetShown(TrainShapes.front(), true);
        return;
    }
    SetShown(TrainShapes[static_cast<size_t>(shown)], true);
}

void DummyPosition::Update() {
    Transform* target = Target.Get();
    if (!target) return;
    Rigidbody* body = GetComponent<Rigidbody>();
    transform().SetPosition(target->position());
    if (!body || test || Dummy) return;
    // Latches the hand-over to physics, so the steps below run once and the missing-joint warning
    // is not repeated each frame.
    test = true;
    // The body is put on the target before the joint takes hold of it, so they are joined in line
    // and not at an old offset.
    body->SetPosition(target->position());
    body->isKinematic = false;
    if (auto* weld = target->gameObject().GetComponent<FixedJoint>()) weld->SetConnectedBody(body);
    else
        Log::Warning("DummyPosition " + gameObject().name() + ": its target " + target->gameObject().name() +
                     " has no fixed joint to hold it");
}

void RegisterLinesideTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Signal refers to an Animator and DummyPosition works on a Rigidbody, so those engine types
    // are registered first.
    RegisterAnimTypes();
    RegisterPhysicsTypes();
    TypeBuilder<Signal>("Signal")
        .Field("RedLight", &Signal::RedLight)
        .Field("GreenLight", &Signal::GreenLight)
        .Field("SignalGate", &Signal::SignalGate)
        .Field("SignalOn", &Signal::SignalOn)
        .Op("RedSignal", &Signal::RedSignal)
        .Op("GreeenSignal", &Signal::GreeenSignal);
    TypeBuilder<SignalXPTrigger>("SignalXPTrigger").Field("MySignal", &SignalXPTrigger::MySignal);
    TypeBuilder<SpeedZone>("SpeedZone").Field("Limit", &SpeedZone::Limit).Field("SpeedText", &SpeedZone::SpeedText);
    TypeBuilder<HornZone>("HornZone")
        .Field("Gate1", &HornZone::Gate1)
        .Field("Gate2", &HornZone::Gate2)
        .Op("CloseGates", &HornZone::CloseGates);
    TypeBuilder<HornZoneEnebler>("HornZoneEnebler");
    TypeBuilder<HornZoneMainTrigger>("HornZoneMainTrigger");
    TypeBuilder<ParkingSpot>("ParkingSpot").Field("ShapesParent", &ParkingSpot::ShapesParent);
    TypeBuilder<DummyPosition>("DummyPosition")
        .Field("Target", &DummyPosition::Target)
        .Field("Dummy", &DummyPosition::Dummy);
}
