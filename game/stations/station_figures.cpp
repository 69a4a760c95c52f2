// Doors, the station figures' switch and standing figures.
#include "game/stations/station_figures.h"

#include "engine/anim/anim.h"

using namespace engine;

// Small handlers that pass a call on to an animator or switch a group of figures. Each checks its
// handle first, so an unset one is skipped.
void Door::OpenDoor() {
    if (Animator* a = Anim.Get()) a->SetTrigger("Open");
}

void Door::CloseDoor() {
    if (Animator* a = Anim.Get()) a->SetTrigger("Close");
}

void CharEnabler::EnableCharSet() {
    if (GameObject* g = CharSet.Get()) g->SetActive(enabler);
    else Log::Warning("CharEnabler " + gameObject().name() + ": no CharSet to switch");
    // Only switching on is announced. The callback is tested because calling an empty
    // std::function throws.
    if (enabler && ShowtextPop) ShowtextPop("STATION APPROACING", true);
}

void Civilian::Start() {
    Anim = Handle<Animator>(GetComponent<Animator>());
    if (Animator* a = Anim.Get()) a->SetInteger("CurAnim", initAnim);
    else Log::Warning("Civilian " + gameObject().name() + ": no Animator on its object");
}
