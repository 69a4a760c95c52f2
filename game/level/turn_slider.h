// The junction turn slider: a knob dragged sideways on the left half of the screen picks the branch
// at the next junction and springs back when released. It only records the choice; the junction
// switches while Dragging is set. On a desktop the mouse drags the knob as a finger would.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

class TurnSlider : public engine::Component, public engine::PointerHandler {
public:
    engine::Handle<engine::GameObject> Thumb;
    engine::Handle<engine::Canvas> canvas;
    // True from pointer down to pointer up on the slider; shared by the whole game.
    static inline bool Dragging = false;

    // The element's screen rectangle, y counted down from the top edge of the screen.
    static engine::Rect GetScreenRect(const engine::RectTransform& rect, const engine::Canvas* canvas);

    void Start() override;
    void Update() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;

    const engine::Rect& screenRect() const { return MyRect; }

private:
    engine::Vec3 initPos{0.0f};
    engine::Rect MyRect;
    engine::Vec3 pos{0.0f};
};
