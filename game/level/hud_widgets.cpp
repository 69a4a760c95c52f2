/*
 * Small helpers that let the level code use widget handles without testing them first: a handle
 * with no widget behind it reads as 0 or makes the setter do nothing.
 */
#include "game/level/hud_widgets.h"

#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace hud {

float SliderValue(const Handle<Slider>& s) { return s ? s->value() : 0.0f; }

void SetSliderValue(const Handle<Slider>& s, float value) {
    if (Slider* p = s.Get()) p->SetValue(value);
}

void SetText(const Handle<Text>& t, const std::string& text) {
    if (Text* p = t.Get()) p->text = text;
}

void SetTextColor(const Handle<Text>& t, const Vec4& color) {
    if (Text* p = t.Get()) p->color = color;
}

void ShowLabel(const Handle<Text>& t, bool on) {
    if (Text* p = t.Get()) p->gameObject().SetActive(on);
}

void SlideLabelUp(const Handle<Text>& t, float y, float seconds) {
    Text* p = t.Get();
    if (!p) return;
    GameObject& g = p->gameObject();
    // A slide still running from an earlier note would keep moving the label, so it is stopped
    // before the position is reset.
    Tween::StopAll(&g);
    if (auto* rt = g.GetComponent<RectTransform>()) {
        rt->anchoredPosition = Vec2(0.0f);
        rt->ForceUpdate();
    }
    g.SetActive(true);
    Tween::MoveY(&g, y, seconds).SetEase(Ease::OutBack);
}

}  // namespace hud
