// The few widget and tween calls the level's display makes, kept in one place.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace hud {

float SliderValue(const engine::Handle<engine::Slider>& s);
// Listeners are told, as when the player moves the lever.
void SetSliderValue(const engine::Handle<engine::Slider>& s, float value);
void SetText(const engine::Handle<engine::Text>& t, const std::string& text);
void SetTextColor(const engine::Handle<engine::Text>& t, const engine::Vec4& color);
void ShowLabel(const engine::Handle<engine::Text>& t, bool on);
// The pop-up slide: stop the label's tweens, put it at anchored (0, 0), show it, then tween it to
// world height `y` over `seconds` with an ease-out-back curve.
void SlideLabelUp(const engine::Handle<engine::Text>& t, float y, float seconds);

}  // namespace hud
