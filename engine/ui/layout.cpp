// Canvases and rect transforms: placing every element's Transform inside its parent's rectangle,
// and the projection between element rectangles and the screen.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>

#include "ui_layout.h"

namespace engine {

namespace {
// Places each canvas and the rects below it by writing to their Transforms, then lists their
// graphics back to front for drawing and hit-testing. Run picks the enabled root canvases and
// sorts them; LayoutCanvas sizes one to the screen or its own sizeDelta, then LayoutChildren walks
// down, parent before child, because a child's rect and matrix derive from its parent's. Results
// stay cached in each RectTransform, so rect() and the corner methods report the last layout.
// CanvasRay and LocalHit go the other way, from a screen point to an element's local space.
constexpr float kOverlayRayStart = -1.0e6f;

Vec2 XY(const Vec3& v) { return Vec2(v.x, v.y); }
}  // namespace

// Built on first use, so it exists before the first canvas registers. Its order matters: Run keeps
// it between canvases that otherwise sort equal.
std::vector<Canvas*>& ActiveCanvases() {
    static std::vector<Canvas*> list;
    return list;
}

// ---------------------------------------------------------------- rect transform

Rect RectTransform::rect() const { return rect_; }

// Runs bottom-left, top-left, top-right, bottom-right with y up, relative to the pivot, which is
// the local origin.
void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    const Rect r = rect_;
    out[0] = Vec3(r.x, r.y, 0.0f);
    out[1] = Vec3(r.x, r.y + r.height, 0.0f);
    out[2] = Vec3(r.x + r.width, r.y + r.height, 0.0f);
    out[3] = Vec3(r.x + r.width, r.y, 0.0f);
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    GetLocalCorners(out);
    Mat4 m = transform().localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(out[i], 1.0f));
}

// Looks at the immediate parent only; a plain Transform in between gives null.
RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const { return GetComponentInParent<Canvas>(true); }

void RectTransform::Stretch() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    anchoredPosition = Vec2(0.0f);
    sizeDelta = Vec2(0.0f);
}

void RectTransform::ForceUpdate() {
    // The root canvas decides every rect below it.
    Canvas* root = nullptr;
    // Climbs to the very top without stopping at the first canvas, so the last one found is the
    // outermost.
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    // The null list means rects and matrices are refreshed but no elements are gathered. Without a
    // canvas above, nothing happens.
    if (root) UiLayout::LayoutCanvas(*root, nullptr);
}

// ---------------------------------------------------------------- canvas

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() { ActiveCanvases().push_back(this); }
void Canvas::OnDisable() { std::erase(ActiveCanvases(), this); }
// Covers a canvas destroyed while still listed; erasing one that is already gone does nothing.
Canvas::~Canvas() { std::erase(ActiveCanvases(), this); }

float Canvas::effectiveScale() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // Guards the divisions and logarithms below, which need a positive reference size.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    float logW = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    float logH = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    // The smaller ratio leaves the canvas at least as large as the reference on both axes; Shrink
    // takes the larger one, so it is at most that large.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(logW, logH));
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::exp2(std::max(logW, logH));
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes doubling and halving cancel out. For a 1920x1080 reference on a
    // 3840x1080 screen, logW is 1 and logH is 0, so a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

Camera* Canvas::eventCamera() const {
    switch (renderMode) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: {
            Camera* c = worldCamera.Get();
            // Null here makes LayoutCanvas and CanvasRay treat the canvas as an overlay in screen
            // pixels.
            return c && c->isActive() ? c : nullptr;
        }
        case RenderMode::WorldSpace: {
            Camera* c = worldCamera.Get();
            return c && c->isActive() ? c : Camera::main();
        }
    }
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

// ---------------------------------------------------------------- layout

void UiLayout::LayoutRect(RectTransform& rt, const Rect& parentRect) {
    Vec2 aMin = parentRect.min() + rt.anchorMin * parentRect.size();
    Vec2 aMax = parentRect.min() + rt.anchorMax * parentRect.size();
    // With both anchors at one point sizeDelta is the size itself; with spread anchors it is added
    // to the span. In a 200x100 parent stretched from 0 to 1, a sizeDelta of (-20, -10) gives
    // 180x90.
    Vec2 size = (aMax - aMin) + rt.sizeDelta;
    Vec2 ref = aMin + (aMax - aMin) * rt.pivot;
    Transform& t = rt.transform();
    // Only x and y are compared with the last written position, so a change of z is kept but never
    // alters anchoredPosition. A parent resize moves ref alone and is not mistaken for a move. On
    // the first layout anchoredPosition wins over whatever position the object had.
    Vec3 lp = t.localPosition();
    // Someone moved the object since the last layout (a tween, game code): keep where it went.
    if (rt.written_ && (lp.x != rt.writtenLocal_.x || lp.y != rt.writtenLocal_.y)) rt.anchoredPosition = XY(lp) - ref;
    Vec2 pos = ref + rt.anchoredPosition;
    if (pos.x != lp.x || pos.y != lp.y) t.SetLocalPosition(Vec3(pos, lp.z));
    rt.writtenLocal_ = pos;
    rt.written_ = true;
    // Stored with the pivot at the origin: a 180x90 element with a centred pivot gets x -90 and y
    // -45.
    rt.rect_ = Rect{-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
}

// Used for the canvas's own object, whose matrix is kept in canvasWorld_ and not in world_.
void UiLayout::Collect(GameObject& g, const Mat4& world, UiCanvasLayout* out) {
    if (!out) return;
    for (const auto& c : g.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* gr = ComponentCast<Graphic>(c.get())) {
            UiElement e;
            e.graphic = gr;
            e.world = world;
            e.worldInverse = glm::affineInverse(world);
            out->elements.push_back(e);
        }
    }
}

void UiLayout::Collect(GameObject& g, RectTransform& rt, UiCanvasLayout* out) {
    if (!out) return;
    for (const auto& c : g.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* gr = ComponentCast<Graphic>(c.get())) {
            // The inverse waits until an enabled graphic needs it, so plain grouping objects never
            // pay for one, and several graphics on one object share it.
            if (!rt.inverseValid_) {
                rt.worldInverse_ = glm::affineInverse(rt.world_);
                rt.inverseValid_ = true;
            }
            UiElement e;
            e.graphic = gr;
            e.world = rt.world_;
            e.worldInverse = rt.worldInverse_;
            out->elements.push_back(e);
        }
    }
}

void UiLayout::LayoutChildren(RectTransform& parent, const Mat4& parentWorld, UiCanvasLayout* out) {
    const Rect pr = parent.rect_;
    for (Transform* ch : parent.transform().children()) {
        GameObject& g = ch->gameObject();
        // The whole subtree is skipped, so its rects and matrices keep their values from the last
        // layout that reached them.
        if (!g.activeInHierarchy()) continue;
        RectTransform* rt = g.GetComponent<RectTransform>();
        if (!rt) continue;  // not part of the interface
        // Comes before this rect and its children are laid out, so whatever it changes there
        // counts in the same pass.
        if (Slider* s = g.GetComponent<Slider>()) s->UpdateVisuals();
        // Must come before the local pose is read below, since it may move the Transform.
        LayoutRect(*rt, pr);
        // Most elements hold still from frame to frame: their matrices stand until a parent or their
        // own local pose moves.
        const Vec3 lp = ch->localPosition(), ls = ch->localScale();
        const Quat lr = ch->localRotation();
        // Comparing parentWorld is what carries a change downwards: a moved parent gets a new
        // matrix, which then differs from the copy each child holds.
        if (!rt->worldValid_ || lp != rt->worldFromPosition_ || lr != rt->worldFromRotation_ ||
            ls != rt->worldFromScale_ || parentWorld != rt->parentWorld_) {
            rt->world_ = parentWorld * math::TRS(lp, lr, ls);
            rt->parentWorld_ = parentWorld;
            rt->worldFromPosition_ = lp;
            rt->worldFromRotation_ = lr;
            rt->worldFromScale_ = ls;
            rt->worldValid_ = true;
            rt->inverseValid_ = false;
        }
        // An element is added before its children and siblings in child order, which makes the
        // list back to front.
        Collect(g, *rt, out);
        LayoutChildren(*rt, rt->world_, out);
    }
}

void UiLayout::LayoutCanvas(Canvas& c, UiCanvasLayout* out) {
    RectTransform* rt = c.GetComponent<RectTransform>();
    if (!rt) rt = c.gameObject().AddComponent<RectTransform>();
    Transform& t = c.transform();
    Camera* cam = c.eventCamera();
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    const float s = c.effectiveScale();
    // World canvases keep their own Transform and size; the other modes have pivot, sizeDelta and
    // pose overwritten at every layout.
    if (c.renderMode == RenderMode::WorldSpace) {
        rt->rect_ =
            Rect{-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x, rt->sizeDelta.y};
    } else {
        rt->pivot = Vec2(0.5f);
        rt->sizeDelta = Vec2(W / s, H / s);
        // Sizes are in canvas units: a 1920 pixel width at scale 2 gives 960 units, from -480 to
        // 480.
        rt->rect_ = Rect{-0.5f * W / s, -0.5f * H / s, W / s, H / s};
        Vec3 pos, scale;
        Quat rot = math::Identity();
        if (c.renderMode == RenderMode::ScreenSpaceCamera && cam) {
            float d = c.planeDistance;
            // Height of the camera's view at planeDistance: at distance 10 and a 60 degree field
            // of view, about 11.55.
            float viewH = 2.0f * d * std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad);
            pos = cam->transform().position() + cam->transform().forward() * d;
            rot = cam->transform().rotation();
            // The canvas is H / s units high, so this scale makes it exactly viewH high in the
            // world, and W / H of that wide.
            scale = Vec3(viewH * s / H);
        } else {
            // Overlays (and camera canvases without a camera) are in screen pixels.
            pos = Vec3(W * 0.5f, H * 0.5f, 0.0f);
            scale = Vec3(s);
        }
        // The local scale is multiplied by the parents' scale, so dividing by it first leaves the
        // intended world scale.
        if (Transform* p = t.parent()) {
            Vec3 ps = p->lossyScale();
            scale = Vec3(scale.x / ps.x, scale.y / ps.y, scale.z / ps.z);
        }
        // Written only on a difference, so a canvas at rest keeps its version and the cached
        // matrix below stays valid.
        if (t.position() != pos) t.SetPosition(pos);
        if (t.rotation() != rot) t.SetRotation(rot);
        if (t.localScale() != scale) t.SetLocalScale(scale);
    }
    // Versions start at 1, so the first layout always makes the matrix.
    if (const std::uint64_t v = t.version(); v != rt->canvasWorldVersion_) {
        rt->canvasWorld_ = t.localToWorldMatrix();
        rt->canvasWorldVersion_ = v;
    }
    const Mat4& world = rt->canvasWorld_;
    if (out) {
        out->canvas = &c;
        out->camera = cam;
        // Clearing keeps the vector's capacity, so a steady interface does not allocate again each
        // frame.
        out->elements.clear();
    }
    Collect(c.gameObject(), world, out);
    LayoutChildren(*rt, world, out);
}

void UiLayout::Run(std::vector<UiCanvasLayout>& out) {
    thread_local std::vector<Canvas*> roots;  // reused from frame to frame
    roots.clear();
    // Nested canvases are left out because their root lays them out as ordinary children; listing
    // them would draw their elements twice.
    for (Canvas* c : ActiveCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    auto group = [](const Canvas* c) {
        return c->renderMode == RenderMode::WorldSpace ? 0 : c->renderMode == RenderMode::ScreenSpaceCamera ? 1 : 2;
    };
    auto before = [&](Canvas* a, Canvas* b) {
        if (group(a) != group(b)) return group(a) < group(b);
        // Equal orders count as not before, so the canvas enabled later ends up in front.
        return a->sortingOrder < b->sortingOrder;
    };
    // A handful of canvases: a stable insertion sort, which (unlike std::stable_sort) needs no
    // scratch buffer every frame.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && before(roots[j], roots[j - 1]); --j) std::swap(roots[j], roots[j - 1]);
    out.resize(roots.size());
    for (size_t i = 0; i < roots.size(); ++i) LayoutCanvas(*roots[i], &out[i]);
}

// ---------------------------------------------------------------- projection

Ray CanvasRay(const Camera* camera, Vec2 screen) {
    if (camera) return camera->ScreenPointToRay(screen);
    Ray r;
    // Starts far behind the interface so that elements with negative z still lie ahead of the ray
    // and pass LocalHit's test on t.
    r.origin = Vec3(screen.x, screen.y, kOverlayRayStart);
    r.direction = Vec3(0.0f, 0.0f, 1.0f);
    return r;
}

bool LocalHit(const Mat4& world, const Mat4& worldInverse, const Ray& ray, Vec2& local) {
    Vec3 origin = Vec3(world[3]);
    // The zero w leaves translation out. The normal is not unit length, but t is a quotient of two
    // dot products with it, so its length cancels.
    Vec3 normal = Vec3(world * Vec4(0.0f, 0.0f, 1.0f, 0.0f));
    float denom = glm::dot(normal, ray.direction);
    if (std::abs(denom) < 1e-12f) return false;  // seen edge-on
    float t = glm::dot(origin - ray.origin, normal) / denom;
    if (t < 0.0f) return false;  // behind the camera
    Vec3 hit = ray.origin + ray.direction * t;
    // On the plane local z is about zero and is dropped. On a false return local is left
    // untouched.
    local = XY(Vec3(worldInverse * Vec4(hit, 1.0f)));
    return true;
}

namespace RectTransformUtility {

Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world) {
    // Without a camera, world units already are screen pixels.
    if (!camera) return XY(world);
    return XY(camera->WorldToScreenPoint(world));
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local) {
    // Takes the Transform's current matrix, not the cached one, so a move since the last layout
    // counts here.
    Mat4 m = rect.transform().localToWorldMatrix();
    return LocalHit(m, glm::affineInverse(m), CanvasRay(camera, screen), local);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera) {
    Vec2 local;
    // The order matters: local is only set once the ray has met the plane.
    return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.rect().Contains(local);
}

}  // namespace RectTransformUtility

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::Awake() {
    // LayoutChildren passes over objects without a RectTransform, so a graphic lacking one would
    // never be collected.
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

}  // namespace engine
