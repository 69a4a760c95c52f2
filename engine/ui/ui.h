// The interface toolkit: canvases, rect transforms, text, images with fills, sliders, buttons and
// pointer events. Every element is a component on an ordinary object; a RectTransform places the
// object's Transform inside its parent's rectangle. The UiSystem lays canvases out, routes pointers
// (touches, the mouse as one finger) to elements front to back, and draws through the renderer's
// 2D lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/render/render.h"

namespace engine {

class Canvas;
class Graphic;
class UiSystem;

// An axis-aligned rectangle: x, y is the lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------- rect transform

// Places its object inside the parent's rectangle. The anchors are fractions of the parent rect; the
// pivot is the point of this rect that the object's Transform sits on. Moving the Transform from code
// (a tween) moves anchoredPosition with it at the next layout.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // This rect in its own local space (the pivot at the origin), as of the last layout.
    Rect rect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 out[4]) const;
    void GetLocalCorners(Vec3 out[4]) const;
    // Lays out this rect and everything below it now (the UiSystem does this every frame).
    void ForceUpdate();
    // The parent's RectTransform, or null at a canvas root.
    RectTransform* parentRect() const;
    // The canvas this element belongs to (the nearest Canvas at or above it).
    Canvas* canvas() const;
    // Sets the anchors to the corners of the parent and the size to fill it.
    void Stretch();

private:
    friend class UiLayout;
    Rect rect_;
    Vec2 writtenLocal_{0.0f};
    bool written_ = false;
    // The world matrix of the last layout and what it was made from; reused while they hold.
    Mat4 parentWorld_{1.0f};
    Mat4 world_{1.0f};
    Mat4 worldInverse_{1.0f};
    Vec3 worldFromPosition_{0.0f};
    Quat worldFromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 worldFromScale_{1.0f};
    bool worldValid_ = false;
    bool inverseValid_ = false;
    // A canvas root's world matrix and the transform version it was made at: world canvases hang
    // under moving trains, and the walk up their hierarchy is only needed once something moved.
    Mat4 canvasWorld_{1.0f};
    std::uint64_t canvasWorldVersion_ = 0;
};

// ---------------------------------------------------------------- canvas

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
// How ScaleWithScreenSize scales: between the width's and the height's ratio by matchWidthOrHeight, or
// by the smaller ratio (Expand: the whole reference area stays on screen, whatever its shape), or the
// larger (Shrink: the reference area covers the screen).
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

// The root of an interface. Overlay canvases cover the screen in pixels (so a world x of an element is
// its screen x); camera canvases stand planeDistance in front of their camera and cover its view;
// world canvases are placed by their own Transform and RectTransform.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> worldCamera;  // camera and world modes; world mode falls back to Camera::main()
    float planeDistance = 100.0f;
    int sortingOrder = 0;  // higher draws on top and is hit first
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;  // ConstantPixelSize
    Vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.0f;  // 0 = scale with width, 1 = with height, logarithmic between
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

    ~Canvas() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // The scale in use, from the mode and the current screen size.
    float effectiveScale() const;
    // The camera that projects this canvas, or null for overlay canvases (and camera canvases with none).
    Camera* eventCamera() const;
    bool isRootCanvas() const;
};

// ---------------------------------------------------------------- pointer events

struct PointerEventData {
    int pointerId = 0;    // the finger id (the mouse as a finger has one too)
    Vec2 position{0.0f};  // screen pixels, origin bottom-left
    Vec2 delta{0.0f};
    Vec2 pressPosition{0.0f};
    Handle<GameObject> hit;      // the graphic under the pointer (may be empty)
    Handle<GameObject> pressed;  // the object that took the press
    Camera* camera = nullptr;    // the camera of the canvas hit (null for overlays)
};

// Anything that wants pointer events: engine widgets and game components alike. Events go to the
// nearest object at or above the graphic under the pointer that has a handler, to every handler on it.
enum PointerEvents : unsigned {
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerClick = 4,
    kPointerDrag = 8,
    kAllPointerEvents = 15
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // The events this handler takes; the others pass on to objects further up.
    virtual unsigned pointerEvents() const { return kAllPointerEvents; }
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    // Released over the same object that took the press.
    virtual void OnPointerClick(const PointerEventData&) {}
    // Every frame the pressing pointer moves while held.
    virtual void OnDrag(const PointerEventData&) {}
};

// Pointer down / up / click bindings on any element, wired in scene files.
class EventTrigger : public Component, public PointerHandler {
public:
    Event onPointerDown;
    Event onPointerUp;
    Event onPointerClick;

    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
};

// ---------------------------------------------------------------- graphics

// Something drawn in a rect: a colour and whether the pointer can hit it.
class Graphic : public Component {
public:
    Vec4 color{1.0f};
    bool raycastTarget = true;

    // Elements live in rects: one is added when the object has none.
    void Awake() override;
    RectTransform* rectTransform() const;
};

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
// Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom, Right, Top, Left.
enum class FillOrigin { Origin0 = 0, Origin1 = 1, Origin2 = 2, Origin3 = 3 };

// A coloured rectangle, optionally showing an icon from the sprite library, optionally filled
// partly (a progress bar, a circular gauge).
class Image : public Graphic {
public:
    std::string sprite;  // name in SpriteLibrary; "" draws plain colour
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    int fillOrigin = 0;
    bool fillClockwise = true;
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A label in DejaVu Sans. "\n" breaks a line; lines are not wrapped.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 24.0f;  // pixels (canvas units) from one line to the next, roughly
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;

    Text() { color = Vec4(0.1f, 0.1f, 0.1f, 1.0f); }
    // Width and height the text takes in canvas units.
    Vec2 preferredSize() const;
};

// ---------------------------------------------------------------- widgets

// Clicks when pressed and released on it.
class Button : public Component, public PointerHandler {
public:
    Event onClick;
    bool interactable = true;
    Handle<GameObject> targetGraphic;  // its graphic is tinted while pressed (default: this object's)
    Vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};

    // Clicks as if tapped (the scenario runner and keyboard shortcuts use this).
    void Press();
    bool isPressed() const { return pressedBy_ >= 0; }

    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    void OnDisable() override;

private:
    void Tint(bool pressed);
    int pressedBy_ = -1;
    Vec4 restColor_{1.0f};
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

// A value between minValue and maxValue set by dragging. The fill rect stretches from the start to the
// value and the handle rect sits at the value; both are laid out in their parents' rects.
class Slider : public Component, public PointerHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    bool interactable = true;
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    Event onValueChanged;  // called with the value (a float) whenever it changes

    float value() const { return value_; }
    // Clamps (and rounds with wholeNumbers); listeners hear of it when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    bool dragging() const { return dragPointer_ >= 0; }

    void Awake() override;
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnDrag(const PointerEventData&) override;
    void OnDisable() override;
    // Moves the fill and handle anchors to the value.
    void UpdateVisuals();

private:
    friend void RegisterUiTypes();
    float Clean(float v) const;
    void SetFromPointer(const PointerEventData& e);
    float value_ = 0.0f;
    int dragPointer_ = -1;
};

// ---------------------------------------------------------------- projection

namespace RectTransformUtility {
// A world point to screen pixels: through `camera`, or as it stands when there is none (overlay
// canvases live in pixel coordinates).
Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world);
// The screen point on the rect's plane, in the rect's local space; false when the ray misses the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera);
}  // namespace RectTransformUtility

// ---------------------------------------------------------------- sprites and fonts

// Small images drawn in code: "white", "circle", "ring", "rounded", "arrow", "triangle", plus any the
// game registers. RGBA, straight alpha.
namespace SpriteLibrary {
void Register(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba);
bool Has(const std::string& name);
// The texture for drawing (made on first use); 0 (plain white) for an unknown name.
TextureId Texture(const std::string& name);
}  // namespace SpriteLibrary

// ---------------------------------------------------------------- geometry (shared with tests)

// One vertex in the element's local rect space.
struct UiLocalVertex {
    Vec2 pos;
    Vec2 uv;
};
namespace UiGeometry {
// Triangles (3 vertices each) an image covers inside rect `r` with its fill settings.
void ImageTriangles(const Image& image, const Rect& r, std::vector<UiLocalVertex>& out);
// Glyph triangles of a label inside rect `r`, and the atlas texture they sample (0 without a font).
void TextTriangles(const Text& text, const Rect& r, std::vector<UiLocalVertex>& out, TextureId& texture);
// True when point p (local space) lies in one of the triangles.
bool Covers(const std::vector<UiLocalVertex>& tris, Vec2 p);
}  // namespace UiGeometry

// ---------------------------------------------------------------- keyboard navigation

// The navigation presses of one frame.
struct NavigationInput {
    bool up = false, down = false, left = false, right = false;
    bool submit = false, cancel = false;
    bool any() const { return up || down || left || right || submit || cancel; }
};
// This frame's navigation presses, from the input's navigation actions: the arrow keys, Enter and
// Escape (or the phone's back key), a controller's d-pad or left stick, A and B.
NavigationInput ReadNavigationInput();

// A part of the interface that takes the navigation keys while it is the frontmost one shown: a menu
// page, a dialog, or a cover that swallows the keys while it is up. Its own object (or the first object
// below it) needs a graphic: the scope drawn frontmost is the one in charge. The focus moves only between
// the selectable elements inside that scope.
class NavigationScope : public Component {
public:
    Event onCancel;  // Escape / back
    // An arrow whose event is bound browses (a carousel) instead of moving the focus.
    Event onLeft, onRight, onUp, onDown;
    // Focused when the scope first comes to the front: this element, or the first one inside it (a group
    // whose buttons come and go); without one, the first element in reading order.
    Handle<GameObject> firstSelected;
    // Elements the keys never focus, only the pointer: the previous / next buttons of a carousel that
    // the arrow keys already browse.
    std::vector<Handle<GameObject>> pointerOnly;

    ~NavigationScope() override;
    void OnEnable() override;
    void OnDisable() override;
    // Scopes enabled right now, in the order they were enabled.
    static const std::vector<NavigationScope*>& active();
};

// The keyboard focus, kept by the UiSystem. While a NavigationScope is shown: the arrows move the focus
// to the nearest selectable element in that direction (or browse, see NavigationScope), Enter presses the
// focused element as a tap on it would, Escape calls the scope's onCancel. A pointer press moves the
// focus to what it pressed. Selectable: an active button or slider that is interactable, or any element
// taking clicks, whose centre nothing drawn over it covers. With no scope shown, keys are left alone.
class UiNavigation {
public:
    explicit UiNavigation(UiSystem& ui) : ui_(ui) {}

    GameObject* focused() const { return focus_.Get(); }
    // Moves the focus to `g`; false (focus unchanged) when `g` is not selectable in the current scope.
    bool SetFocus(GameObject* g);
    // The frontmost scope shown, as of the last frame.
    NavigationScope* currentScope() const { return scope_.Get(); }
    bool IsSelectable(GameObject& g);

    // The highlight is drawn around the focus once a navigation key was used, until the pointer is.
    bool highlightShown() const { return keyboard_ && focus_; }
    // Where the highlight goes, in screen pixels; false when it is not shown.
    bool HighlightRect(Rect& out) const;
    Vec4 highlightColor{1.0f, 0.78f, 0.18f, 1.0f};
    float highlightWidth = 5.0f;  // canvas units

    // Called by the UiSystem after the pointers, and when drawing.
    void Frame(const NavigationInput& in);
    void Draw();

private:
    struct Remembered {
        Handle<NavigationScope> scope;
        Handle<GameObject> focus;
    };
    NavigationScope* FindFrontScope();
    void EnterScope(NavigationScope* scope);
    bool Selectable(GameObject& g, NavigationScope* scope);
    void Collect(GameObject& g, NavigationScope* scope, std::vector<GameObject*>& out);
    GameObject* FirstInReadingOrder(NavigationScope* scope);
    GameObject* Nearest(Vec2 from, NavigationScope* scope);
    void Move(Vec2 direction);
    void Activate(GameObject& g);
    bool StepSlider(GameObject& g, Vec2 direction);

    UiSystem& ui_;
    Handle<GameObject> focus_;
    Handle<NavigationScope> scope_;
    std::vector<Remembered> remembered_;
    std::vector<std::pair<const Graphic*, int>> drawIndex_;  // sorted by pointer, for lookups
    Vec2 lastCentre_{0.0f};                                  // of the focus, kept after it goes away
    bool hasCentre_ = false;
    bool keyboard_ = false;
};

// ---------------------------------------------------------------- system

// Lays out every canvas and routes pointers in BeginFrame (after input), draws in Render (before the
// renderer). One per engine; registers itself on construction.
class UiSystem : public System {
public:
    explicit UiSystem(Engine& engine = Engine::Get());
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();

    void BeginFrame() override;
    void Render() override;
    // The layout holds raw element pointers for the frame: a destroyed object makes it stale.
    void OnObjectDestroyed(GameObject& obj) override;
    int order() const override { return -80; }

    // Lays out every root canvas now.
    void Layout();
    // The graphic hit first at a screen point (front to back, raycast targets only), or null.
    Graphic* Raycast(Vec2 screen, Camera** cameraOut = nullptr);
    // Every graphic under the point, front first.
    std::vector<Graphic*> RaycastAll(Vec2 screen);
    // The elements in drawing order (back to front), as of the last layout.
    std::vector<Graphic*> DrawOrder();

    // Pointers that are pressing an element right now.
    int activePointers() const;
    // The keyboard focus.
    UiNavigation& navigation() { return *navigation_; }
    // Triangles submitted by the last Render (screen and world lists).
    int lastTriangles() const { return lastTriangles_; }

private:
    struct Pointer;
    void HandlePointers();
    Engine& engine_;
    std::vector<std::unique_ptr<Pointer>> pointers_;
    std::unique_ptr<UiNavigation> navigation_;
    int lastTriangles_ = 0;
    bool stale_ = true;
};

// ---------------------------------------------------------------- scene file codecs

// Enumerations in scene files: their name ("Radial360", "WorldSpace") or their number.
const std::vector<std::string>& EnumNames(RenderMode);
const std::vector<std::string>& EnumNames(ScaleMode);
const std::vector<std::string>& EnumNames(ScreenMatchMode);
const std::vector<std::string>& EnumNames(FillMethod);
const std::vector<std::string>& EnumNames(TextAnchor);
const std::vector<std::string>& EnumNames(SliderDirection);

template <class E>
struct NamedEnumCodec {
    static std::string Name() {
        std::string n;
        for (const auto& s : EnumNames(E{})) n += (n.empty() ? "" : " | ") + s;
        return n;
    }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        const auto& names = EnumNames(E{});
        if (j.is_string()) {
            for (const auto& s : names)
                if (s == j.get<std::string>()) return "";
        } else if (j.is_number_integer() && j.get<long long>() >= 0 &&
                   j.get<long long>() < static_cast<long long>(names.size())) {
            return "";
        }
        return "one of " + Name() + " (or its number 0.." + std::to_string(names.size() - 1) + ")";
    }
    static void Read(const Json& j, E& v, const ReadContext&) {
        const auto& names = EnumNames(E{});
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return;
        }
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == j.get<std::string>()) v = static_cast<E>(i);
    }
    static Json Write(const E& v) { return EnumNames(E{})[static_cast<size_t>(v)]; }
};
template <>
struct FieldCodec<RenderMode> : NamedEnumCodec<RenderMode> {};
template <>
struct FieldCodec<ScaleMode> : NamedEnumCodec<ScaleMode> {};
template <>
struct FieldCodec<ScreenMatchMode> : NamedEnumCodec<ScreenMatchMode> {};
template <>
struct FieldCodec<FillMethod> : NamedEnumCodec<FillMethod> {};
template <>
struct FieldCodec<TextAnchor> : NamedEnumCodec<TextAnchor> {};
template <>
struct FieldCodec<SliderDirection> : NamedEnumCodec<SliderDirection> {};

// Registers every UI component type and field (idempotent).
void RegisterUiTypes();

}  // namespace engine
