// Buttons, sliders and pointer-event bindings.
#include <algorithm>
#include <cmath>

#include "ui_layout.h"

namespace engine {

// ---------------------------------------------------------------- event trigger

void EventTrigger::OnPointerDown(const PointerEventData&) { onPointerDown.Invoke(); }
void EventTrigger::OnPointerUp(const PointerEventData&) { onPointerUp.Invoke(); }
void EventTrigger::OnPointerClick(const PointerEventData&) { onPointerClick.Invoke(); }

// ---------------------------------------------------------------- button

void Button::Press() {
    // The interactable flag is tested again here because it may have changed between the press and
    // the click.
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

// Calls come in pairs: true saves the resting colour and false puts it back. Two true calls in a
// row would save the tinted colour as the resting one, which the pressedBy_ test in OnPointerDown
// prevents.
void Button::Tint(bool pressed) {
    GameObject* target = targetGraphic.Get();
    Graphic* g = target ? target->GetComponent<Graphic>() : GetComponent<Graphic>();
    if (!g) return;
    if (pressed) {
        restColor_ = g->color;
        g->color = restColor_ * pressedTint;
    } else {
        g->color = restColor_;
    }
}

void Button::OnPointerDown(const PointerEventData& e) {
    // pressedBy_ holds the id of the pressing pointer, or -1 when free, so a second finger is
    // ignored until the first lifts.
    if (!interactable || pressedBy_ >= 0) return;
    pressedBy_ = e.pointerId;
    Tint(true);
}

void Button::OnPointerUp(const PointerEventData& e) {
    // Interactable is not asked here, so a button switched off while held still gets its colour
    // back.
    if (pressedBy_ != e.pointerId) return;
    pressedBy_ = -1;
    Tint(false);
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::OnDisable() {
    // A button disabled while held is released here; otherwise it would stay tinted and refuse
    // later presses.
    if (pressedBy_ >= 0) {
        pressedBy_ = -1;
        Tint(false);
    }
}

// ---------------------------------------------------------------- slider

void Slider::Awake() { value_ = Clean(value_); }

float Slider::Clean(float v) const {
    // The limits may be set in either order; std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;  // a NaN from a bad division must not stick to the lever
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    float c = Clean(v);
    // An unchanged value notifies nobody, so dragging within one whole-number step is silent. As
    // value_ is stored before the event, a listener that sets the same value again stops here.
    if (c == value_) return;
    value_ = c;
    UpdateVisuals();
    onValueChanged.Invoke(Value(value_));
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clean(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // This also works with swapped limits: minValue 10, maxValue 0 and value 7.5 give -2.5 / -10 =
    // 0.25.
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    if (RectTransform* f = fillRect.Get()) {
        Vec2 lo(0.0f), hi(1.0f);
        // The fill stretches from its starting edge: at t = 0.3, RightToLeft anchors it from 0.7
        // to 1, LeftToRight from 0 to 0.3.
        if (reversed) lo[axis] = 1.0f - t;
        else hi[axis] = t;
        f->anchorMin = lo;
        f->anchorMax = hi;
    }
    if (RectTransform* h = handleRect.Get()) {
        Vec2 lo(0.0f), hi(1.0f);
        // Both anchors meet at one point along the axis, while the handle keeps the full span
        // across it.
        lo[axis] = hi[axis] = reversed ? 1.0f - t : t;
        h->anchorMin = lo;
        h->anchorMax = hi;
    }
}

void Slider::SetFromPointer(const PointerEventData& e) {
    // The handle travels across its parent's rect, so that is the track the pointer maps onto.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.Get()) track = h->parentRect();
    if (!track)
        if (RectTransform* f = fillRect.Get()) track = f->parentRect();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, e.position, e.camera, local)) return;
    Rect r = track->rect();
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    float len = axis == 0 ? r.width : r.height;
    if (len <= 0.0f) return;
    // The rect's own origin is taken off first: with r.x = -100, width 200 and local.x = -50, t is
    // 0.25, or 0.75 once reversed.
    float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / len;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    if (!interactable || dragPointer_ >= 0) return;
    dragPointer_ = e.pointerId;
    SetFromPointer(e);
}

void Slider::OnDrag(const PointerEventData& e) {
    // Switching the slider off in mid-drag freezes its value, yet OnPointerUp still frees the
    // pointer.
    if (e.pointerId != dragPointer_ || !interactable) return;
    SetFromPointer(e);
}

void Slider::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId == dragPointer_) dragPointer_ = -1;
}

void Slider::OnDisable() { dragPointer_ = -1; }

}  // namespace engine
