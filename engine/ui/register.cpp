// Scene-file names of the interface types, their fields and operations.
#include "engine/input/input.h"
#include "ui_layout.h"

namespace engine {

// Gives the scene loader its view of the interface types: the spelling of each enumeration value,
// and the fields and operations of each component. The EnumNames overloads are picked by argument
// type alone, and NamedEnumCodec in ui.h uses them to check, read and write values. A name's
// position in its list is the enumerator's value, so the lists must keep the order of the enums:
// "WorldSpace" is found at index 2 and becomes RenderMode::WorldSpace. RegisterUiTypes must run
// before these types can be looked up by name.
const std::vector<std::string>& EnumNames(RenderMode) {
    static const std::vector<std::string> n{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
    return n;
}
// When a value matches neither a name nor a number in range, the codec builds its message from
// this list: "ConstantPixelSize | ScaleWithScreenSize", with the numbers 0..1.
const std::vector<std::string>& EnumNames(ScaleMode) {
    static const std::vector<std::string> n{"ConstantPixelSize", "ScaleWithScreenSize"};
    return n;
}
const std::vector<std::string>& EnumNames(ScreenMatchMode) {
    static const std::vector<std::string> n{"MatchWidthOrHeight", "Expand", "Shrink"};
    return n;
}
const std::vector<std::string>& EnumNames(FillMethod) {
    static const std::vector<std::string> n{"None", "Horizontal", "Vertical", "Radial360"};
    return n;
}
// Three rows of three, top row first, so the index is row * 3 + column: "LowerCenter" is 2 * 3 + 1
// = 7.
const std::vector<std::string>& EnumNames(TextAnchor) {
    static const std::vector<std::string> n{"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                            "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    return n;
}
const std::vector<std::string>& EnumNames(SliderDirection) {
    static const std::vector<std::string> n{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
    return n;
}

// The flag is set before any registering starts, so a repeated or nested call returns at once and
// no type is registered twice.
void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterInputTypes();

    // Only the five placement values are exposed. The rect and the cached matrices are private
    // results of the layout, not settings.
    TypeBuilder<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Op("Stretch", &RectTransform::Stretch);

    // The three mode fields go through NamedEnumCodec, so "Expand" and 1 both read as
    // ScreenMatchMode::Expand.
    TypeBuilder<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("screenMatchMode", &Canvas::screenMatchMode);

    // color and raycastTarget are declared in Graphic, so &Image::color is a pointer to a Graphic
    // member; the field type is therefore spelled out. fillOrigin is a plain int whose meaning
    // follows fillMethod: 1 is Right for Horizontal but Top for Vertical.
    TypeBuilder<Image>("Image")
        .Field<Vec4>("color", &Image::color)
        .Field<bool>("raycastTarget", &Image::raycastTarget)
        .Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .OpFn("SetFillAmount", ArgKind::Float, [](Image& i, const Value& v) { i.fillAmount = std::get<float>(v); })
        .OpFn("SetRaycastTarget", ArgKind::Bool, [](Image& i, const Value& v) { i.raycastTarget = std::get<bool>(v); });

    // SetText wraps a plain field write in a lambda, since there is no setter method to point to.
    // The declared ArgKind has to agree with the type in std::get, which throws when the value
    // holds another type.
    TypeBuilder<Text>("Text")
        .Field<Vec4>("color", &Text::color)
        .Field<bool>("raycastTarget", &Text::raycastTarget)
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing)
        .OpFn("SetText", ArgKind::String, [](Text& t, const Value& v) { t.text = std::get<std::string>(v); });

    TypeBuilder<Button>("Button")
        .Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("pressedTint", &Button::pressedTint)
        .Op("Press", &Button::Press)
        .OpFn("SetInteractable", ArgKind::Bool, [](Button& b, const Value& v) { b.interactable = std::get<bool>(v); });

    // "value" binds the private value_, which works because Slider names this function as a
    // friend. A member pointer bypasses SetValue, so its clamping, rounding and onValueChanged
    // call belong to the two operations, not to the field.
    TypeBuilder<Slider>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value_)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("interactable", &Slider::interactable)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Op("SetValue", &Slider::SetValue)
        .Op("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);

    // There is no drag event to bind: EventTrigger leaves kPointerDrag out of pointerEvents(), so
    // drags go on to objects further up.
    TypeBuilder<EventTrigger>("EventTrigger")
        .Field("onPointerDown", &EventTrigger::onPointerDown)
        .Field("onPointerUp", &EventTrigger::onPointerUp)
        .Field("onPointerClick", &EventTrigger::onPointerClick);

    TypeBuilder<NavigationScope>("NavigationScope")
        .Field("onCancel", &NavigationScope::onCancel)
        .Field("onLeft", &NavigationScope::onLeft)
        .Field("onRight", &NavigationScope::onRight)
        .Field("onUp", &NavigationScope::onUp)
        .Field("onDown", &NavigationScope::onDown)
        .Field("firstSelected", &NavigationScope::firstSelected)
        .Field("pointerOnly", &NavigationScope::pointerOnly);
}

}  // namespace engine
