// The per-frame work of the interface: layout, pointer routing and drawing.
#include <algorithm>

#include "engine/input/input.h"
#include "ui_layout.h"

namespace engine {

namespace {
// Runs the interface once per frame: BeginFrame lays out the canvases, sends touches and the mouse
// to the elements under them and then handles navigation keys, and Render lays out again and
// submits triangles. Both work on the one list behind Frame(), ordered back to front, so drawing
// walks it forwards and hit testing backwards. That list holds raw pointers; a destroyed object
// marks it stale, and the queries lay out again before they use it. Event handlers may destroy
// objects, so presses are remembered as handles and rechecked at each delivery.
UiSystem* g_current = nullptr;

// Handlers for one event kind on the nearest object at or above `from` that has any.
std::vector<PointerHandler*> HandlersAbove(GameObject* from, unsigned kind, GameObject** owner) {
    // Each event kind is searched for separately, so one press can have several owners. With a
    // label on a Button inside a draggable panel, down and click stop at the Button (its mask is 1
    // + 2 + 4 = 7), while drag (8) climbs on to the panel.
    std::vector<PointerHandler*> out;
    *owner = nullptr;
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        GameObject& g = t->gameObject();
        for (const auto& c : g.components()) {
            if (c->destroyed() || !c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
                if (h->pointerEvents() & kind) out.push_back(h);
        }
        // Tested only after all components of the object were looked at, so every matching handler
        // on it is returned, not just the first.
        if (!out.empty()) {
            *owner = &g;
            return out;
        }
    }
    return out;
}

// Handlers for `kind` on exactly this object (the press target keeps its events).
std::vector<PointerHandler*> HandlersOn(GameObject* g, unsigned kind) {
    std::vector<PointerHandler*> out;
    if (!g || g->destroyed()) return out;
    for (const auto& c : g->components()) {
        // Asks for enabled() only, unlike HandlersAbove, so an inactive object does not by that
        // alone lose the up event for a press it holds.
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
            if (h->pointerEvents() & kind) out.push_back(h);
    }
    return out;
}

// Handlers can destroy or deactivate things; a handle tells whether the component still exists.
template <class F>
void Deliver(const std::vector<PointerHandler*>& hs, F&& f) {
    // All handles are made before the first call. If the first handler destroys the second one's
    // component, the second handle tests false and its stale pointer is not used.
    std::vector<Handle<Component>> alive;
    for (PointerHandler* h : hs) alive.emplace_back(dynamic_cast<Component*>(h));
    for (size_t i = 0; i < hs.size(); ++i)
        if (alive[i]) f(*hs[i]);
}
}  // namespace

// One held finger or mouse button, kept from its Began until it ends or vanishes. The targets are
// chosen at the press and stay the same wherever the pointer moves.
struct UiSystem::Pointer {
    int id = 0;
    Handle<GameObject> pressTarget;  // gets up (and holds the press)
    Handle<GameObject> clickTarget;
    Handle<GameObject> dragTarget;
    Vec2 pressPosition{0.0f};
    Camera* camera = nullptr;  // refreshed every frame
    // Cleared at the start of HandlePointers and set by a matching touch; a pointer still unset at
    // the end has vanished.
    bool seen = false;
};

namespace {
std::vector<UiCanvasLayout>& Frame();
}

// The newest system becomes the current one. stale_ starts out true, so a Raycast before the first
// BeginFrame lays out by itself.
UiSystem::UiSystem(Engine& engine) : engine_(engine), navigation_(std::make_unique<UiNavigation>(*this)) {
    engine_.AddSystem(this);
    g_current = this;
    Frame().clear();
}

UiSystem::~UiSystem() {
    engine_.RemoveSystem(this);
    // An older system destroyed after a newer one was made must not clear the newer one's
    // registration.
    if (g_current == this) g_current = nullptr;
    Frame().clear();
}

// Only sets the flag, because this can be called in the middle of a handler; the next query or
// frame does the layout.
void UiSystem::OnObjectDestroyed(GameObject&) { stale_ = true; }

UiSystem* UiSystem::Current() { return g_current; }

namespace {
std::vector<UiCanvasLayout>& Frame() {
    static std::vector<UiCanvasLayout> f;
    return f;
}
}  // namespace

void UiSystem::Layout() {
    UiLayout::Run(Frame());
    stale_ = false;
}

namespace {
// Walks the raycast targets under a screen point front to back; `hit` returns false to stop.
template <class F>
void ForEachHit(std::vector<UiCanvasLayout>& canvases, Vec2 screen, F&& hit) {
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (it->canvas->renderMode == RenderMode::WorldSpace && !it->camera) continue;  // nobody looks at it
        // One ray serves the whole canvas, since its elements share a camera.
        Ray ray = CanvasRay(it->camera, screen);
        for (auto e = it->elements.rbegin(); e != it->elements.rend(); ++e) {
            Graphic* g = e->graphic;
            // Checked here as well as at layout, because a handler may have switched the element
            // off since then.
            if (g->destroyed() || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
            RectTransform* rt = g->rectTransform();
            if (!rt) continue;
            Vec2 local;
            // The whole rect counts, not the drawn shape, so the empty part of a half-filled image
            // is still hit. Contains includes the borders: where two rects share an edge both
            // match, and the front one comes first.
            if (LocalHit(e->world, e->worldInverse, ray, local) && rt->rect().Contains(local))
                if (!hit(g, it->camera)) return;
        }
    }
}
}  // namespace

std::vector<Graphic*> UiSystem::RaycastAll(Vec2 screen) {
    if (stale_) Layout();
    std::vector<Graphic*> out;
    ForEachHit(Frame(), screen, [&](Graphic* g, Camera*) {
        out.push_back(g);
        return true;
    });
    return out;
}

// A null camera does not mean a miss, as overlay canvases have none; only the returned graphic
// tells.
Graphic* UiSystem::Raycast(Vec2 screen, Camera** cameraOut) {
    if (stale_) Layout();
    Graphic* found = nullptr;
    Camera* camera = nullptr;
    ForEachHit(Frame(), screen, [&](Graphic* g, Camera* c) {
        found = g;
        camera = c;
        return false;
    });
    if (cameraOut) *cameraOut = camera;
    return found;
}

std::vector<Graphic*> UiSystem::DrawOrder() {
    if (stale_) Layout();
    std::vector<Graphic*> out;
    for (auto& c : Frame())
        for (auto& e : c.elements) out.push_back(e.graphic);
    return out;
}

int UiSystem::activePointers() const { return static_cast<int>(pointers_.size()); }

// The layout comes first so that pointers are tested against this frame's rects. Navigation comes
// last because a press can move the focus.
void UiSystem::BeginFrame() {
    Layout();
    HandlePointers();
    navigation_->Frame(ReadNavigationInput());
}

void UiSystem::HandlePointers() {
    std::vector<Touch> touches = Input::touches();
    if (!Input::mouseAsTouch()) {
        // The mouse is then a pointer of its own.
        Touch m;
        m.fingerId = -1;
        m.position = Input::mousePosition();
        m.fromMouse = true;
        bool any = true;
        if (Input::GetMouseButtonDown(MouseButton::Left)) m.phase = TouchPhase::Began;
        else if (Input::GetMouseButtonUp(MouseButton::Left)) m.phase = TouchPhase::Ended;
        else if (Input::GetMouseButton(MouseButton::Left)) m.phase = TouchPhase::Moved;
        else any = false;
        if (any) touches.push_back(m);
    }
    for (auto& p : pointers_) p->seen = false;

    for (const Touch& t : touches) {
        if (t.gestureOnly) continue;  // the mouse's made-up pinch fingers press nothing
        auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](auto& p) { return p->id == t.fingerId; });
        PointerEventData ev;
        ev.pointerId = t.fingerId;
        ev.position = t.position;
        ev.delta = t.deltaPosition;
        if (t.phase == TouchPhase::Began || it == pointers_.end()) {
            if (t.phase != TouchPhase::Began) continue;  // a finger that went down before the UI looked
            // A new Began for a known id replaces the old record, so an id has at most one.
            if (it != pointers_.end()) pointers_.erase(it);
            auto p = std::make_unique<Pointer>();
            p->id = t.fingerId;
            p->pressPosition = t.position;
            p->seen = true;
            Camera* cam = nullptr;
            Graphic* g = Raycast(t.position, &cam);
            p->camera = cam;
            ev.camera = cam;
            ev.pressPosition = t.position;
            GameObject* hit = g ? &g->gameObject() : nullptr;
            ev.hit = Handle<GameObject>(hit);
            GameObject *down = nullptr, *click = nullptr, *drag = nullptr;
            auto downHs = HandlersAbove(hit, kPointerDown, &down);
            HandlersAbove(hit, kPointerClick, &click);
            HandlersAbove(hit, kPointerDrag, &drag);
            // An object that takes clicks but not downs still becomes the press target, so
            // ev.pressed names it. A press on nothing is stored too, with empty targets; sliding
            // onto a button and releasing there then clicks nothing.
            p->pressTarget = Handle<GameObject>(down ? down : click);
            p->clickTarget = Handle<GameObject>(click);
            p->dragTarget = Handle<GameObject>(drag);
            ev.pressed = p->pressTarget;
            pointers_.push_back(std::move(p));
            Deliver(downHs, [&](PointerHandler& h) { h.OnPointerDown(ev); });
            continue;
        }
        Pointer& p = **it;
        p.seen = true;
        ev.pressPosition = p.pressPosition;
        ev.pressed = p.pressTarget;
        ev.camera = p.camera;
        // Drags go to the target chosen at the press even when the pointer has left its rect. They
        // come before the release below, so the last movement arrives ahead of the up event.
        if (t.deltaPosition != Vec2(0.0f))
            Deliver(HandlersOn(p.dragTarget.Get(), kPointerDrag), [&](PointerHandler& h) { h.OnDrag(ev); });
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Camera* cam = nullptr;
            Graphic* g = Raycast(t.position, &cam);
            GameObject* hit = g ? &g->gameObject() : nullptr;
            ev.hit = Handle<GameObject>(hit);
            // The handles are copied because p refers to the record that erase destroys. Erasing
            // before the delivery means the handlers no longer find this pointer among the active
            // ones.
            Handle<GameObject> clickTarget = p.clickTarget;
            Handle<GameObject> pressTarget = p.pressTarget;
            pointers_.erase(it);
            Deliver(HandlersOn(pressTarget.Get(), kPointerUp), [&](PointerHandler& h) { h.OnPointerUp(ev); });
            // A cancelled touch gets its up event but no click. The handle is tested after the up
            // handlers ran, as they may have destroyed the target.
            if (t.phase == TouchPhase::Ended && clickTarget) {
                GameObject* releasedOn = nullptr;
                HandlersAbove(hit, kPointerClick, &releasedOn);
                // Compares the objects that handle the click, not the graphics: pressing a
                // button's label and releasing on its background still clicks.
                if (releasedOn && releasedOn == clickTarget.Get())
                    Deliver(HandlersOn(releasedOn, kPointerClick), [&](PointerHandler& h) { h.OnPointerClick(ev); });
            }
        }
    }
    // Fingers that vanished without an end (input reset): let go of what they held.
    for (size_t i = 0; i < pointers_.size();) {
        if (pointers_[i]->seen) {
            ++i;
            continue;
        }
        PointerEventData ev;
        ev.pointerId = pointers_[i]->id;
        ev.pressed = pointers_[i]->pressTarget;
        Handle<GameObject> target = pointers_[i]->pressTarget;
        // The next pointer moves into slot i, so i stays: with pointer 1 of 0, 1, 2 removed, the
        // former 2 is looked at next.
        pointers_.erase(pointers_.begin() + static_cast<long>(i));
        Deliver(HandlersOn(target.Get(), kPointerUp), [&](PointerHandler& h) { h.OnPointerUp(ev); });
    }
}

// ---------------------------------------------------------------- drawing

namespace {

// Joins neighbouring triangles with the same texture and space into one submission. Drawing order
// is kept, so textures 1, 1, 2, 1 make three submissions, not two.
struct Batcher {
    std::vector<UiVertex> verts;
    TextureId tex = 0;
    bool world = false;
    int triangles = 0;
    void Flush() {
        if (verts.empty()) return;
        if (world) UiDraw::SubmitWorld(verts.data(), verts.size(), tex);
        else UiDraw::SubmitScreen(verts.data(), verts.size(), tex);
        triangles += static_cast<int>(verts.size() / 3);
        verts.clear();
    }
    void Use(TextureId t, bool w) {
        if (t != tex || w != world) {
            // Must come before the assignments, since the waiting vertices belong to the old
            // texture and space.
            Flush();
            tex = t;
            world = w;
        }
    }
};

}  // namespace

// Lays out again because objects may have moved since BeginFrame. Without a renderer it returns
// early, with the triangle count at 0.
void UiSystem::Render() {
    lastTriangles_ = 0;
    Renderer* r = Renderer::Current();
    if (!r || r->isNull()) return;  // nobody would draw the lists
    Layout();
    // The vertex buffers keep their room from frame to frame.
    thread_local Batcher b;
    thread_local std::vector<UiLocalVertex> local;
    // The batcher outlives the call, so its state is reset by hand; otherwise the triangle count
    // would grow from frame to frame.
    b.verts.clear();
    b.tex = 0;
    b.world = false;
    b.triangles = 0;
    for (UiCanvasLayout& c : Frame()) {
        const bool world = c.canvas->renderMode == RenderMode::WorldSpace;
        if (world && !c.camera) continue;
        for (UiElement& e : c.elements) {
            Graphic* g = e.graphic;
            RectTransform* rt = g->rectTransform();
            // A fully transparent graphic is skipped here, but the hit test does not look at
            // alpha, so it can still catch the pointer.
            if (!rt || g->color.a <= 0.0f) continue;
            local.clear();
            TextureId tex = 0;
            if (auto* img = dynamic_cast<Image*>(g)) {
                UiGeometry::ImageTriangles(*img, rt->rect(), local);
                tex = img->sprite.empty() ? 0 : SpriteLibrary::Texture(img->sprite);
            } else if (auto* txt = dynamic_cast<Text*>(g)) {
                UiGeometry::TextTriangles(*txt, rt->rect(), local, tex);
            }
            // Leaving before Use keeps an element with nothing to draw from splitting a batch. A
            // Graphic that is neither Image nor Text ends here.
            if (local.empty()) continue;
            b.Use(tex, world);
            for (size_t i = 0; i + 2 < local.size(); i += 3) {
                UiVertex v[3];
                bool behind = false;
                for (int k = 0; k < 3; ++k) {
                    const UiLocalVertex& lv = local[i + k];
                    Vec3 wp = Vec3(e.world * Vec4(lv.pos, 0.0f, 1.0f));
                    if (world) {
                        v[k].pos = wp;
                    } else if (c.camera) {
                        Vec3 sp = c.camera->WorldToScreenPoint(wp);
                        // One corner at or behind the camera drops the whole triangle, as its
                        // projected position would be meaningless; nothing is clipped.
                        if (sp.z <= 0.0f) behind = true;
                        v[k].pos = Vec3(sp.x, sp.y, 0.0f);
                    } else {
                        v[k].pos = Vec3(wp.x, wp.y, 0.0f);
                    }
                    v[k].uv = lv.uv;
                    v[k].color = g->color;
                }
                if (!behind) b.verts.insert(b.verts.end(), v, v + 3);
            }
        }
    }
    // Submits the last batch, which no later Use would flush, and must come before the count is
    // read. The focus highlight is drawn afterwards and is not part of that count.
    b.Flush();
    lastTriangles_ = b.triangles;
    navigation_->Draw();
}

}  // namespace engine
