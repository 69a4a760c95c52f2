// Internal to engine/ui: the per-frame layout result shared by hit-testing and drawing.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_UI
#error "engine/ui/internal/ is private to engine_ui; include engine/ui/ui.h"
#endif

#include <vector>

#include "engine/ui/ui.h"

namespace engine {

// One element as laid out this frame. Raw pointers live only until the next layout.
struct UiElement {
    Graphic* graphic = nullptr;
    Mat4 world{1.0f};
    Mat4 worldInverse{1.0f};
};

struct UiCanvasLayout {
    Canvas* canvas = nullptr;
    Camera* camera = nullptr;         // null for overlays
    std::vector<UiElement> elements;  // back to front
};

class UiLayout {
public:
    // Every enabled root canvas, laid out, back to front (world, then camera, then overlay canvases;
    // by sorting order within each).
    static void Run(std::vector<UiCanvasLayout>& out);
    static void LayoutCanvas(Canvas& c, UiCanvasLayout* out);
    static void LayoutChildren(RectTransform& parent, const Mat4& parentWorld, UiCanvasLayout* out);
    static void LayoutRect(RectTransform& rt, const Rect& parentRect);
    static void Collect(GameObject& g, const Mat4& world, UiCanvasLayout* out);
    // The same with the element's cached inverse (made at most once per change of its matrix).
    static void Collect(GameObject& g, RectTransform& rt, UiCanvasLayout* out);
};

// Canvases enabled right now, in the order they were enabled.
std::vector<Canvas*>& ActiveCanvases();

// The ray a screen point casts into a canvas: through the camera, or straight along +Z for overlays.
Ray CanvasRay(const Camera* camera, Vec2 screen);
// Where the ray meets the plane of an element, in its local space.
bool LocalHit(const Mat4& world, const Mat4& worldInverse, const Ray& ray, Vec2& local);

}  // namespace engine
