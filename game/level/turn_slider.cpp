/*
 * Turns a drag on the left half of the screen into the branch choice kept in GameManager's
 * LeftTurn, and eases the knob home afterwards. Start measures the knob's rest position and the
 * slider's rectangle; the pointer callbacks flip the shared Dragging flag; Update then either
 * follows the touches or springs back. Start has to run first, because both the clamp and the
 * offset from rest use what it measured.
 */
#include "game/level/turn_slider.h"

#include <algorithm>

#include "engine/input/input.h"
#include "game/level/game_manager.h"

using namespace engine;

Rect TurnSlider::GetScreenRect(const RectTransform& rect, const Canvas* canvas) {
    Vec3 corners[4];
    rect.GetWorldCorners(corners);
    const Camera* cam = nullptr;
    if (canvas && canvas->renderMode != RenderMode::ScreenSpaceOverlay) cam = canvas->eventCamera();
    Vec2 topLeft = RectTransformUtility::WorldToScreenPoint(cam, corners[1]);
    Vec2 bottomRight = RectTransformUtility::WorldToScreenPoint(cam, corners[3]);
    float h = static_cast<float>(Screen::height());
    topLeft.y = h - topLeft.y;
    bottomRight.y = h - bottomRight.y;
    return Rect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

void TurnSlider::Start() {
    if (GameObject* thumb = Thumb.Get()) initPos = thumb->transform().position();
    if (auto* rt = GetComponent<RectTransform>()) {
        rt->ForceUpdate();
        MyRect = GetScreenRect(*rt, canvas.Get());
    }
}

void TurnSlider::Update() {
    GameObject* thumb = Thumb.Get();
    if (!thumb) return;
    Transform& t = thumb->transform();
    if (Dragging) {
        const auto& touches = Input::touches();
        // The screen's dividing line: the width halved in whole pixels.
        float half = static_cast<float>(Screen::width() / 2);
        for (const Touch& touch : touches) {
            // The mouse is a finger like any other; the fingers it makes up for a pinch are not.
            if (touch.gestureOnly) continue;
            if (!(touch.position.x < half)) continue;
            pos = Vec3(std::clamp(touch.position.x, MyRect.x, MyRect.x + MyRect.width), t.position().y, 0.0f);
            t.SetPosition(pos);
            float d = pos.x - initPos.x;
            if (GameManager* gm = GameManager::Live()) {
                // Within 5 units of rest the earlier choice stands: with rest at x = 200, 204
                // changes nothing, 206 picks right and 194 picks left.
                if (d > 5.0f) gm->LeftTurn = false;
                else if (d < -5.0f) gm->LeftTurn = true;
            }
        }
        return;
    }
    Vec3 here = t.position();
    Vec3 gap = initPos - here;
    if (glm::dot(gap, gap) >= 9.9999994e-11f) {
        // The knob covers a share of the remaining gap, 20% in a 0.02 s frame, so it slows as it
        // nears rest. The clamp at 1 keeps a long frame from overshooting.
        float k = std::clamp(Time::deltaTime() * 10.0f, 0.0f, 1.0f);
        t.SetPosition(here + gap * k);
    }
}

void TurnSlider::OnPointerDown(const PointerEventData&) {
    Log::Info("Down");
    Dragging = true;
}

void TurnSlider::OnPointerUp(const PointerEventData&) {
    Log::Info("Up");
    Dragging = false;
}
