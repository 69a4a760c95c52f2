#include "game/level/desktop_controls.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/level/game_manager.h"
#include "game/level/turn_slider.h"

using namespace engine;

namespace {

// A trigger or stick counts as pressed past half way and as let go under a third, so a hand resting
// near the middle does not flicker the brake on and off.
constexpr float kPressPoint = 0.5f;
constexpr float kReleasePoint = 1.0f / 3.0f;

bool Held(Key a, Key b = Key::None) { return Input::GetKey(a) || (b != Key::None && Input::GetKey(b)); }
bool Down(Key a, Key b = Key::None) { return Input::GetKeyDown(a) || (b != Key::None && Input::GetKeyDown(b)); }
bool Pad(GamepadButton b) { return Input::GetGamepadButton(b); }
bool PadDown(GamepadButton b) { return Input::GetGamepadButtonDown(b); }

bool PastPoint(float v, bool wasPast) { return v > (wasPast ? kReleasePoint : kPressPoint); }

// A held input as a finger on a hold button: it starts the action when pressed on a usable control
// and ends it when let go, wherever the control has gone meanwhile (so nothing is left stuck on).
// Returns +1 to start, -1 to end, 0 for no change.
int Hold(bool now, bool& was, bool& active, GameObject* control) {
    bool pressed = now && !was;
    was = now;
    if (pressed && !active && DesktopControls::Usable(control)) {
        active = true;
        return 1;
    }
    if (!now && active) {
        active = false;
        return -1;
    }
    return 0;
}

}  // namespace

bool DesktopControls::Usable(GameObject* control) {
    if (!control || control->destroyed() || !control->activeInHierarchy()) return false;
    if (Button* b = control->GetComponent<Button>(); b && !b->interactable) return false;
    if (Slider* s = control->GetComponent<Slider>(); s && !s->interactable) return false;
    RectTransform* rt = control->GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    UiSystem* ui = UiSystem::Current();
    if (!rt || !canvas || !ui) return true;  // nothing routes pointers, so nothing can lie on top
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    Canvas* root = canvas;
    for (Transform* t = &canvas->transform(); t; t = t->parent())
        if (Canvas* above = t->gameObject().GetComponent<Canvas>()) root = above;
    Vec2 at = RectTransformUtility::WorldToScreenPoint(root->eventCamera(), (corners[0] + corners[2]) * 0.5f);
    Graphic* hit = ui->Raycast(at);
    return hit && (&hit->gameObject() == control || hit->transform().IsChildOf(&control->transform()));
}

GameObject* DesktopControls::FrontHelp(const GameManager& gm, const std::vector<Handle<GameObject>>& more) {
    auto front = [](const Handle<GameObject>& h) -> GameObject* {
        GameObject* g = h.Get();
        return g && g->GetComponent("HelpObject") && Usable(g) ? g : nullptr;
    };
    for (const Handle<GameObject>* h :
         {&gm.DoorOpenHelp, &gm.DoorCloseHelp, &gm.AccelHelp, &gm.CamHelp, &gm.SignalHelp, &gm.LeftTurnHelp,
          &gm.BrakeHelpEnd, &gm.HornZoneHelp, &gm.CamRotateHelp, &gm.PinchHelp})
        if (GameObject* g = front(*h)) return g;
    for (const auto& h : more)
        if (GameObject* g = front(h)) return g;
    return nullptr;
}

bool DesktopControls::DismissHelp(GameObject& panel) {
    Component* help = panel.GetComponent("HelpObject");
    return help && Engine::CallOperation(*help, "Dismiss", {});
}

void DesktopControls::Update() {
    GameManager* gm = GameManager::Live();
    if (!gm) return;

    // Only a panel that holds the game takes these keys: beside a hint shown while driving, Space still
    // brakes and A still sounds the horn.
    GameObject* help = Time::timeScale() == 0.0f ? FrontHelp(*gm, helpPanels) : nullptr;
    if (help) {
        if (Down(Key::Return, Key::Space) || PadDown(GamepadButton::A)) {
            DismissHelp(*help);
            // The press was spent on the panel: it starts no brake or horn once the game runs on.
            brakeHeld_ = Held(Key::Space) || brakeTrigger_;
            hornHeld_ = Held(Key::H) || Pad(GamepadButton::A);
            return;
        }
    }

    bool paused = gm->PausePanel && gm->PausePanel->activeSelf();
    bool pauseKey = Down(Key::P, Key::Escape) || PadDown(GamepadButton::Start);
    if (paused && (pauseKey || PadDown(GamepadButton::B))) {
        if (Usable(resumeButton.Get())) gm->PauseGame(false);
    } else if (!paused && pauseKey && Usable(pauseButton.Get())) {
        gm->PauseGame(true);
    }

    if (Slider* lever = gm->AccelSlider.Get()) {
        float up = Held(Key::W, Key::UpArrow) || Pad(GamepadButton::DpadUp)
                       ? 1.0f
                       : Input::GetGamepadAxis(GamepadAxis::RightTrigger);
        float down = Held(Key::S, Key::DownArrow) || Pad(GamepadButton::DpadDown) ? 1.0f : 0.0f;
        if ((up > 0.0f || down > 0.0f) && Usable(&lever->gameObject())) {
            // Real time, so the lever answers in every phase the buttons do.
            float step = throttleRate * Time::unscaledDeltaTime();
            lever->SetValue(lever->value() + (up - down) * step);
        }
    }

    brakeTrigger_ = PastPoint(Input::GetGamepadAxis(GamepadAxis::LeftTrigger), brakeTrigger_);
    switch (Hold(Held(Key::Space) || brakeTrigger_, brakeHeld_, braking_, brakeButton.Get())) {
        case 1:
            gm->Brake(true);
            gm->BrakeSound(true);
            break;
        case -1:
            gm->Brake(false);
            gm->BrakeSound(false);
            break;
        default: break;
    }
    switch (Hold(Held(Key::H) || Pad(GamepadButton::A), hornHeld_, horning_, hornButton.Get())) {
        case 1: gm->HornButton(true); break;
        case -1: gm->HornButton(false); break;
        default: break;
    }

    if ((Down(Key::R) || PadDown(GamepadButton::X)) && Usable(reverseButton.Get())) gm->ToggeleReverse();
    if ((Down(Key::C) || PadDown(GamepadButton::Y)) && Usable(cameraButton.Get())) gm->ChangeCamera();

    // A held turn input stands for a knob held to that side.
    float stick = Input::GetGamepadAxis(GamepadAxis::LeftX);
    stickLeft_ = PastPoint(-stick, stickLeft_);
    stickRight_ = PastPoint(stick, stickRight_);
    bool left = Held(Key::A, Key::LeftArrow) || Pad(GamepadButton::DpadLeft) || stickLeft_;
    bool right = Held(Key::D, Key::RightArrow) || Pad(GamepadButton::DpadRight) || stickRight_;
    int turn = Hold(left || right, turnHeld_, turning_, turnSlider.Get());
    if (turning_) {
        gm->TakeTurn(left);
        TurnSlider::Dragging = true;
    } else if (turn == -1) {
        TurnSlider::Dragging = false;
    }
}
