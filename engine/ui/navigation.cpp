// Keyboard focus over the interface: which element has it, moving it with the arrows, pressing it with
// Enter, Escape for the frontmost scope, and the highlight drawn around the focused element.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/input/input.h"
#include "ui_layout.h"

namespace engine {

namespace {

// Taps made with Enter carry this pointer id, apart from every finger and the mouse.
constexpr int kNavigationPointer = -100;
// Centres within this many pixels of height count as one row when reading top to bottom.
constexpr float kRowTolerance = 8.0f;
// Enter, the arrows and a slider: one press moves a slider by this share of its range.
constexpr float kSliderStep = 0.1f;

std::vector<NavigationScope*>& Scopes() {
    static std::vector<NavigationScope*> list;
    return list;
}

void Forget(NavigationScope* s) {
    auto& l = Scopes();
    l.erase(std::remove(l.begin(), l.end(), s), l.end());
}

// The element's rectangle on screen (the bounds of its projected corners).
Rect ScreenRect(const RectTransform& rt) {
    Canvas* c = rt.canvas();
    Canvas* root = c;
    for (Transform* t = c ? &c->transform() : nullptr; t; t = t->parent())
        if (Canvas* above = t->gameObject().GetComponent<Canvas>()) root = above;
    const Camera* cam = root ? root->eventCamera() : nullptr;
    Vec3 corners[4];
    rt.GetWorldCorners(corners);
    Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vec3& w : corners) {
        Vec2 p = RectTransformUtility::WorldToScreenPoint(cam, w);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 Centre(GameObject& g) {
    RectTransform* rt = g.GetComponent<RectTransform>();
    return rt ? ScreenRect(*rt).center() : Vec2(0.0f);
}

// Buttons, sliders and anything else that takes clicks, while they take input at all.
bool TakesInput(GameObject& g) {
    for (const auto& c : g.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* b = dynamic_cast<Button*>(c.get())) {
            if (b->interactable) return true;
            continue;
        }
        if (auto* s = dynamic_cast<Slider*>(c.get())) {
            if (s->interactable) return true;
            continue;
        }
        if (auto* t = dynamic_cast<EventTrigger*>(c.get())) {
            if (!t->onPointerClick.empty() || !t->onPointerDown.empty() || !t->onPointerUp.empty()) return true;
            continue;
        }
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
            if (h->pointerEvents() & kPointerClick) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- input

NavigationInput ReadNavigationInput() {
    NavigationInput in;
    in.up = Input::GetNavigationDown(NavAction::Up);
    in.down = Input::GetNavigationDown(NavAction::Down);
    in.left = Input::GetNavigationDown(NavAction::Left);
    in.right = Input::GetNavigationDown(NavAction::Right);
    in.submit = Input::GetNavigationDown(NavAction::Submit);
    in.cancel = Input::GetNavigationDown(NavAction::Cancel);
    return in;
}

// ---------------------------------------------------------------- scope

void NavigationScope::OnEnable() {
    Forget(this);
    Scopes().push_back(this);
}
void NavigationScope::OnDisable() { Forget(this); }
NavigationScope::~NavigationScope() { Forget(this); }
const std::vector<NavigationScope*>& NavigationScope::active() { return Scopes(); }

// ---------------------------------------------------------------- focus

namespace {
using DrawIndex = std::pair<const Graphic*, int>;
bool ByGraphic(const DrawIndex& a, const DrawIndex& b) { return std::less<const Graphic*>()(a.first, b.first); }
int IndexIn(const std::vector<DrawIndex>& index, const Graphic* g) {
    auto it = std::lower_bound(index.begin(), index.end(), DrawIndex{g, 0}, ByGraphic);
    return it != index.end() && it->first == g ? it->second : -1;
}
}  // namespace

NavigationScope* UiNavigation::FindFrontScope() {
    NavigationScope* front = nullptr;
    int frontIndex = -1;
    for (NavigationScope* s : NavigationScope::active()) {
        if (s->destroyed() || !s->isActiveAndEnabled()) continue;
        const Graphic* g = s->GetComponent<Graphic>();
        if (!g || !g->enabled()) g = s->GetComponentInChildren<Graphic>();
        int i = g ? IndexIn(drawIndex_, g) : -1;
        if (i > frontIndex) {
            front = s;
            frontIndex = i;
        }
    }
    return front;
}

bool UiNavigation::Selectable(GameObject& g, NavigationScope* scope) {
    if (g.destroyed() || !g.activeInHierarchy()) return false;
    if (scope && !g.transform().IsChildOf(&scope->transform())) return false;
    if (scope)
        for (const auto& skip : scope->pointerOnly)
            if (skip == &g) return false;
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (!rt || !TakesInput(g)) return false;
    int own = -1;
    for (Graphic* gr : g.GetComponentsInChildren<Graphic>()) own = std::max(own, IndexIn(drawIndex_, gr));
    if (own < 0) return false;  // nothing of it is drawn
    // Covered when what the pointer would hit at its centre is someone else's and drawn over it.
    Graphic* hit = ui_.Raycast(ScreenRect(*rt).center());
    if (hit && !hit->transform().IsChildOf(&g.transform()) && IndexIn(drawIndex_, hit) > own) return false;
    return true;
}

bool UiNavigation::IsSelectable(GameObject& g) { return Selectable(g, scope_.Get()); }

bool UiNavigation::SetFocus(GameObject* g) {
    if (!g || !Selectable(*g, scope_.Get())) return false;
    focus_ = Handle<GameObject>(g);
    lastCentre_ = Centre(*g);
    hasCentre_ = true;
    return true;
}

void UiNavigation::Collect(GameObject& g, NavigationScope* scope, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy()) return;
    if (Selectable(g, scope)) out.push_back(&g);
    for (Transform* ch : g.transform().children()) Collect(ch->gameObject(), scope, out);
}

GameObject* UiNavigation::FirstInReadingOrder(NavigationScope* scope) {
    std::vector<GameObject*> all;
    // The scope's first choice, or the first choice inside it (a group whose buttons come and go).
    if (GameObject* first = scope->firstSelected.Get()) Collect(*first, scope, all);
    if (all.empty()) Collect(scope->gameObject(), scope, all);
    GameObject* best = nullptr;
    Vec2 bestAt(0.0f);
    for (GameObject* g : all) {
        Vec2 c = Centre(*g);
        bool higher = c.y > bestAt.y + kRowTolerance;
        bool sameRowLeft = std::abs(c.y - bestAt.y) <= kRowTolerance && c.x < bestAt.x;
        if (!best || higher || sameRowLeft) {
            best = g;
            bestAt = c;
        }
    }
    return best;
}

GameObject* UiNavigation::Nearest(Vec2 from, NavigationScope* scope) {
    std::vector<GameObject*> all;
    Collect(scope->gameObject(), scope, all);
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (GameObject* g : all) {
        float d = glm::length(Centre(*g) - from);
        if (d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

void UiNavigation::EnterScope(NavigationScope* scope) {
    // The scope left keeps its focus for when it comes back to the front (a dialog closing).
    remembered_.erase(std::remove_if(remembered_.begin(), remembered_.end(),
                                     [&](const Remembered& r) { return !r.scope || r.scope == scope_; }),
                      remembered_.end());
    if (scope_ && focus_) remembered_.push_back({scope_, focus_});
    scope_ = Handle<NavigationScope>(scope);
    focus_.Reset();
    for (const Remembered& r : remembered_)
        if (r.scope == scope && r.focus && Selectable(*r.focus, scope)) focus_ = r.focus;
    if (!focus_) focus_ = Handle<GameObject>(FirstInReadingOrder(scope));
    hasCentre_ = static_cast<bool>(focus_);
    if (focus_) lastCentre_ = Centre(*focus_);
}

void UiNavigation::Move(Vec2 direction) {
    NavigationScope* scope = scope_.Get();
    GameObject* from = focus_.Get();
    if (!scope || !from) return;
    const Rect r0 = ScreenRect(*from->GetComponent<RectTransform>());
    const Vec2 c0 = r0.center();
    const int across = direction.x != 0.0f ? 1 : 0;  // the axis perpendicular to the move
    std::vector<GameObject*> all;
    Collect(scope->gameObject(), scope, all);
    GameObject* best = nullptr;
    bool bestInLine = false;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* g : all) {
        if (g == from) continue;
        const Rect r = ScreenRect(*g->GetComponent<RectTransform>());
        const Vec2 d = r.center() - c0;
        const float along = glm::dot(d, direction);
        if (along < 1.0f) continue;
        // Elements in the same row (or column) come first; among them and among the rest, straight
        // ahead beats a shorter step off to the side.
        const bool inLine = r.min()[across] < r0.max()[across] && r.max()[across] > r0.min()[across];
        const float score = along + 2.0f * std::abs(d[across]);
        if ((inLine && !bestInLine) || (inLine == bestInLine && score < bestScore)) {
            best = g;
            bestInLine = inLine;
            bestScore = score;
        }
    }
    if (best) SetFocus(best);
}

bool UiNavigation::StepSlider(GameObject& g, Vec2 direction) {
    Slider* s = g.GetComponent<Slider>();
    if (!s || !s->enabled() || !s->interactable) return false;
    Vec2 increase(1.0f, 0.0f);
    switch (s->direction) {
        case SliderDirection::LeftToRight: increase = Vec2(1.0f, 0.0f); break;
        case SliderDirection::RightToLeft: increase = Vec2(-1.0f, 0.0f); break;
        case SliderDirection::BottomToTop: increase = Vec2(0.0f, 1.0f); break;
        case SliderDirection::TopToBottom: increase = Vec2(0.0f, -1.0f); break;
    }
    float along = glm::dot(direction, increase);
    if (along == 0.0f) return false;  // across the slider: the focus moves on
    float step = (s->maxValue - s->minValue) * kSliderStep;
    if (s->wholeNumbers) step = std::max(1.0f, std::round(std::abs(step))) * (step < 0 ? -1.0f : 1.0f);
    s->SetValue(s->value() + (along > 0 ? step : -step));
    return true;
}

void UiNavigation::Activate(GameObject& g) {
    if (Button* b = g.GetComponent<Button>(); b && b->enabled() && b->interactable) {
        b->Press();
        return;
    }
    if (g.GetComponent<Slider>()) return;
    // Anything else is tapped at its centre, and only when a tap there would reach it (an element that
    // has stopped taking touches ignores Enter as well).
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (!rt) return;
    Vec2 c = ScreenRect(*rt).center();
    Graphic* hit = ui_.Raycast(c);
    if (!hit || !hit->transform().IsChildOf(&g.transform())) return;
    PointerEventData ev;
    ev.pointerId = kNavigationPointer;
    ev.position = c;
    ev.pressPosition = c;
    ev.hit = Handle<GameObject>(&hit->gameObject());
    ev.pressed = Handle<GameObject>(&g);
    std::vector<std::pair<Handle<Component>, PointerHandler*>> handlers;
    for (const auto& comp : g.components())
        if (!comp->destroyed() && comp->enabled())
            if (auto* h = dynamic_cast<PointerHandler*>(comp.get())) handlers.emplace_back(comp->handle(), h);
    const unsigned kinds[] = {kPointerDown, kPointerUp, kPointerClick};
    for (unsigned kind : kinds)
        for (auto& [alive, h] : handlers) {
            if (!alive || !(h->pointerEvents() & kind)) continue;
            if (kind == kPointerDown) h->OnPointerDown(ev);
            else if (kind == kPointerUp) h->OnPointerUp(ev);
            else h->OnPointerClick(ev);
        }
}

void UiNavigation::Frame(const NavigationInput& in) {
    bool anyScope = false;
    for (NavigationScope* s : NavigationScope::active()) anyScope = anyScope || s->isActiveAndEnabled();
    if (!anyScope) {
        scope_.Reset();
        focus_.Reset();
        return;
    }
    // The pointers may just have switched pages: look at the interface as it stands now.
    ui_.Layout();
    drawIndex_.clear();
    std::vector<Graphic*> order = ui_.DrawOrder();
    for (size_t i = 0; i < order.size(); ++i) drawIndex_.emplace_back(order[i], static_cast<int>(i));
    std::sort(drawIndex_.begin(), drawIndex_.end(), ByGraphic);

    NavigationScope* scope = FindFrontScope();
    if (!scope) {
        scope_.Reset();
        focus_.Reset();
        return;
    }
    if (scope != scope_.Get()) EnterScope(scope);
    if (GameObject* f = focus_.Get(); !f || !Selectable(*f, scope)) {
        // The focused element went away (a carousel swapped its card): take the one nearest to where it was.
        GameObject* next = hasCentre_ ? Nearest(lastCentre_, scope) : nullptr;
        if (!next) next = FirstInReadingOrder(scope);
        focus_ = Handle<GameObject>(next);
    }

    if (Input::pointerPressed()) {
        keyboard_ = false;
        Graphic* hit = ui_.Raycast(Input::pointerPosition());
        for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
            if (Selectable(t->gameObject(), scope)) {
                focus_ = Handle<GameObject>(&t->gameObject());
                break;
            }
    }
    if (GameObject* f = focus_.Get()) {
        lastCentre_ = Centre(*f);
        hasCentre_ = true;
    }
    if (!in.any()) return;

    keyboard_ = true;
    // One press per frame, in this order; what it calls may switch pages, which the next frame sees.
    if (in.cancel) {
        scope->onCancel.Invoke();
        return;
    }
    if (in.submit) {
        if (GameObject* f = focus_.Get()) Activate(*f);
        return;
    }
    Vec2 dir(1.0f, 0.0f);
    Event* browse = &scope->onRight;
    if (in.up) {
        dir = Vec2(0.0f, 1.0f);
        browse = &scope->onUp;
    } else if (in.down) {
        dir = Vec2(0.0f, -1.0f);
        browse = &scope->onDown;
    } else if (in.left) {
        dir = Vec2(-1.0f, 0.0f);
        browse = &scope->onLeft;
    }
    if (GameObject* f = focus_.Get(); f && StepSlider(*f, dir)) return;
    if (!browse->empty()) {
        browse->Invoke();
        return;
    }
    if (!focus_) {
        focus_ = Handle<GameObject>(FirstInReadingOrder(scope));
        return;
    }
    Move(dir);
}

// ---------------------------------------------------------------- highlight

bool UiNavigation::HighlightRect(Rect& out) const {
    GameObject* f = focus_.Get();
    if (!keyboard_ || !f || !f->activeInHierarchy()) return false;
    RectTransform* rt = f->GetComponent<RectTransform>();
    if (!rt) return false;
    Canvas* c = rt->canvas();
    float pad = 4.0f * (c ? c->effectiveScale() : 1.0f);
    Rect r = ScreenRect(*rt);
    out = Rect{r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad};
    return true;
}

void UiNavigation::Draw() {
    Rect r;
    if (!HighlightRect(r)) return;
    Canvas* c = focus_->GetComponent<RectTransform>()->canvas();
    const float scale = c ? c->effectiveScale() : 1.0f;
    std::vector<UiVertex> verts;
    auto ring = [&](Rect inner, float width, Vec4 colour) {
        const Vec2 lo = inner.min(), hi = inner.max();
        auto quad = [&](Vec2 a, Vec2 b) {
            UiVertex v00{{a.x, a.y, 0}, {0, 0}, colour}, v10{{b.x, a.y, 0}, {1, 0}, colour};
            UiVertex v11{{b.x, b.y, 0}, {1, 1}, colour}, v01{{a.x, b.y, 0}, {0, 1}, colour};
            verts.insert(verts.end(), {v00, v01, v11, v00, v11, v10});
        };
        quad({lo.x - width, hi.y}, {hi.x + width, hi.y + width});  // top
        quad({lo.x - width, lo.y - width}, {hi.x + width, lo.y});  // bottom
        quad({lo.x - width, lo.y}, {lo.x, hi.y});                  // left
        quad({hi.x, lo.y}, {hi.x + width, hi.y});                  // right
    };
    const float w = highlightWidth * scale;
    // A dark edge on both sides keeps the ring visible on light and dark backgrounds alike.
    const Vec4 edge(0.0f, 0.0f, 0.0f, 0.55f * highlightColor.a);
    const float e = 1.5f * scale;
    ring(Rect{r.x + e, r.y + e, r.width - 2 * e, r.height - 2 * e}, e, edge);
    ring(r, w, highlightColor);
    ring(Rect{r.x - w, r.y - w, r.width + 2 * w, r.height + 2 * w}, e, edge);
    UiDraw::SubmitScreen(verts.data(), verts.size(), 0);
}

}  // namespace engine
