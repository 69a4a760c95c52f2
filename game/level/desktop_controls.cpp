/*
 * Turns key state into calls on the live level controller once per frame; without a controller no
 * key does anything. The throttle keys move the slider that the controller itself reads, so
 * keyboard and on-screen lever share one value, while brake, horn and turn also react to the
 * release.
 */
#include "game/level/desktop_controls.h"

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/level/game_manager.h"
#include "game/level/turn_slider.h"

using namespace engine;

namespace {

bool Held(Key a, Key b = Key::None) { return Input::GetKey(a) || (b != Key::None && Input::GetKey(b)); }
bool Down(Key a, Key b = Key::None) { return Input::GetKeyDown(a) || (b != Key::None && Input::GetKeyDown(b)); }
bool Up(Key a, Key b = Key::None) { return Input::GetKeyUp(a) || (b != Key::None && Input::GetKeyUp(b)); }

}  // namespace

void DesktopControls::Update() {
    GameManager* gm = GameManager::Live();
    if (!gm) return;
    if (Down(Key::P, Key::Escape)) {
        // The panel's own visibility is the pause state, so the key also resumes a pause started
        // by another control.
        bool paused = gm->PausePanel && gm->PausePanel->activeSelf();
        gm->PauseGame(!paused);
    }
    if (Slider* lever = gm->AccelSlider.Get()) {
        // Real time, so the lever answers in every phase the buttons do.
        float step = throttleRate * Time::unscaledDeltaTime();
        if (Held(Key::W, Key::UpArrow)) lever->SetValue(lever->value() + step);
        if (Held(Key::S, Key::DownArrow)) lever->SetValue(lever->value() - step);
    }
    if (Down(Key::Space)) {
        gm->Brake(true);
        gm->BrakeSound(true);
    }
    if (Up(Key::Space)) {
        gm->Brake(false);
        gm->BrakeSound(false);
    }
    if (Down(Key::H)) gm->HornButton(true);
    if (Up(Key::H)) gm->HornButton(false);
    if (Down(Key::R)) gm->ToggeleReverse();
    if (Down(Key::C)) gm->ChangeCamera();
    // A held turn key stands for a knob held to that side.
    bool left = Held(Key::A, Key::LeftArrow), right = Held(Key::D, Key::RightArrow);
    if (left || right) {
        gm->TakeTurn(left);
        TurnSlider::Dragging = true;
        turnHeld_ = true;
    } else if (turnHeld_) {
        // Dragging is shared with TurnSlider, so it is cleared just once, after a key set it;
        // clearing it every frame would cut off a drag of the knob.
        TurnSlider::Dragging = false;
        turnHeld_ = false;
    }
}
