// Passenger walks: the figure's walk cycle through its animator, the path through the tween layer.
#include "game/stations/passenger.h"

#include "engine/anim/anim.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

std::vector<Handle<Transform>> ChildrenOf(const Handle<Transform>& group) {
    std::vector<Handle<Transform>> out;
    if (Transform* g = group.Get())
        for (Transform* ch : g->children()) out.emplace_back(ch);
    return out;
}

void Show(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

}  // namespace

void Passenger::Awake() {
    initPosition = transform().localPosition();
    initRotaion = transform().localEulerAngles();
    Path = ChildrenOf(PathGroup);
    stepOutPath = ChildrenOf(outPathGroup);
    if (GameObject* c = Child.Get()) Anim = Handle<Animator>(c->GetComponent<Animator>());
    if (!Child) Log::Warning("Passenger " + gameObject().name() + ": no Child figure to show or hide");
    if (stepOutPath.empty())
        Log::Warning("Passenger " + gameObject().name() + ": outPathGroup has no waypoints; it cannot alight");
}

void Passenger::SetWalking(int curAnim) {
    if (Animator* a = Anim.Get()) {
        a->SetInteger("CurAnim", curAnim);
        a->SetTrigger("Transit");
    }
}

void Passenger::Walk(const std::vector<Handle<Transform>>& path, float seconds, float delay) {
    walking_ = true;
    // A walk still under way from an earlier call would pull the figure off its new course.
    Tween::StopAll(&gameObject());
    Tween::MovePath(&gameObject(), path, seconds)
        .SetDelay(delay)
        .SetEase(Ease::Linear)
        .SetOrientToPath()
        .OnComplete(&gameObject(), "HideChild");
}

void Passenger::StepIn() {
    SetWalking(1);
    Walk(Path, kStepInSeconds, StepInDelay);
}

void Passenger::StepOut() {
    if (stepOutPath.empty() || !stepOutPath[0]) {
        // Nowhere to put the figure: it stays aboard, out of sight.
        Log::Warning("Passenger " + gameObject().name() + ": no alighting waypoints; it stays aboard");
        return;
    }
    Show(Child, true);
    SetWalking(1);
    Tween::StopAll(&gameObject());  // before the jump, so no earlier walk moves it on from there
    transform().SetPosition(stepOutPath[0]->position());
    Walk(stepOutPath, kStepOutSeconds, StepoutDelay);
}

void Passenger::HideChild() {
    Show(Child, false);
    walking_ = false;
}

void Passenger::Reposition() {
    SetWalking(0);
    Tween::StopAll(&gameObject());
    walking_ = false;
    transform().SetLocalPosition(initPosition);
    transform().SetLocalEulerAngles(initRotaion);
    Show(Child, true);
}
