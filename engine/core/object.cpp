// GameObject, Transform, Component and Scene: the hierarchy, activation and lookups.
#include <algorithm>
#include <atomic>

#include "engine/core/core.h"

namespace engine {

namespace {
// Keeps the tree of game objects and passes lifecycle work, timers and routines on to the Engine.
// A change to a transform takes the next number from this shared counter and marks its subtree
// stale; world values are worked out again only when read. Activation runs down the same tree: an
// object is active when its own flag and its parent's state both are, and callbacks run where that
// result changes. Components are woken at once, or queued while the engine is in a batch. Lists
// are copied before callbacks run over them, since a callback may change the tree.
std::uint64_t g_transformVersion = 1;
}

// ---------------------------------------------------------------- component

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }

// A destroyed component reports false even while its object still lists it.
bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_->activeInHierarchy(); }

std::string Component::typeName() const { return typeInfo_ ? typeInfo_->name : std::string("(unregistered)"); }

// The flag is stored in every case, but callbacks follow only for a live component on an active
// object.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (destroyed_ || !owner_->activeInHierarchy()) return;
    Engine& e = owner_->engine();
    if (on) {
        // In a batch the wake is queued, so the component does not start among objects that are
        // still being set up.
        if (e.inBatch()) e.pendingWake_.push_back(this);
        else e.Wake(this);
    } else if (enabledCalled_) {
        // OnDisable runs only if the enable callback ran before it. The mark is cleared first, so
        // a callback that switches this component again does not get a second OnDisable for the
        // same enable.
        enabledCalled_ = false;
        OnDisable();
    }
}

void Component::Invoke(const std::string& operation, float delay) {
    // The same scheduling as InvokeRepeating, with a rate of 0.
    owner_->engine().ScheduleInvoke(this, operation, delay, 0.0f);
}
void Component::InvokeRepeating(const std::string& operation, float delay, float rate) {
    owner_->engine().ScheduleInvoke(this, operation, delay, rate);
}
// Null in place of a name covers every operation of this component; the overload below passes the
// address of its one name.
void Component::CancelInvoke() { owner_->engine().CancelInvokes(this, nullptr); }
void Component::CancelInvoke(const std::string& operation) { owner_->engine().CancelInvokes(this, &operation); }
bool Component::IsInvoking(const std::string& operation) const { return owner_->engine().HasInvoke(this, &operation); }
bool Component::IsInvoking() const { return owner_->engine().HasInvoke(this, nullptr); }

RoutineId Component::StartRoutine(Routine routine) { return owner_->engine().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { owner_->engine().StopRoutine(id); }
void Component::StopAllRoutines() { owner_->engine().StopRoutinesOf(this); }
bool Component::IsRoutineRunning(RoutineId id) const { return owner_->engine().IsRoutineRunning(id); }

// Goes to the whole object, so the sending component can be a receiver too.
void Component::SendMessage(const std::string& operation, const Value& arg) const {
    owner_->SendMessage(operation, arg);
}
void Component::BroadcastMessage(const std::string& operation, const Value& arg) const {
    owner_->BroadcastMessage(operation, arg);
}

// ---------------------------------------------------------------- transform

void Transform::Touch() {
    // Setters come here even when the new value equals the old one, so each call counts as a
    // change.
    version_ = ++g_transformVersion;
    Invalidate();
}

void Transform::Invalidate() {
    // A stale transform has only stale descendants, so the walk can stop here. This also limits
    // the listener to one call per change from fresh to stale: ten moves in a row notify it once,
    // and it hears of the next one only after version() has run again.
    if (stale_) return;
    stale_ = true;
    if (listener_) listener_->TransformMoved(*this);
    for (Transform* c : children_) c->Invalidate();
}

// The newest change on the path to the root. The counter is shared and only rises, so the maximum
// is enough: with 5 here and 9 on the parent the result is 9, and touching this transform next
// gives at least 10.
std::uint64_t Transform::version() const {
    if (stale_) {
        // The parent is read first, so a transform that is not stale never has a stale ancestor.
        worldVersion_ = parent_ ? std::max(version_, parent_->version()) : version_;
        stale_ = false;
    }
    return worldVersion_;
}

// The bits say which world values are filled in for the version in cachedAt_. A newer version
// drops them all at once, and each getter then refills only its own value and sets its bit.
std::uint8_t& Transform::Cached() const {
    if (const std::uint64_t v = version(); v != cachedAt_) {
        cachedAt_ = v;
        cached_ = 0;
    }
    return cached_;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Kept at unit length because the inverse methods use the conjugate as the inverse, which
    // holds only for unit quaternions.
    localRotation_ = math::Normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Touch();
}

// Scales, rotates, then moves, and repeats that in each parent up to the root. With scale 2 and
// position (1, 0, 0), the point (1, 0, 0) becomes (3, 0, 0).
Vec3 Transform::TransformPoint(const Vec3& p) const {
    Vec3 local = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint from the root downwards, so the parent's step comes first: (3, 0, 0) less
// the position is 2, divided by scale 2 is 1.
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 d = glm::conjugate(localRotation_) * (inParent - localPosition_);
    // An axis scaled to zero has lost its coordinate, so 0 is returned in place of an infinity or
    // NaN.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return Vec3(safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z));
}

// Like TransformPoint without the positions: a vector is scaled and turned but not moved.
Vec3 Transform::TransformVector(const Vec3& v) const {
    Vec3 local = localRotation_ * (localScale_ * v);
    return parent_ ? parent_->TransformVector(local) : local;
}

Vec3 Transform::InverseTransformVector(const Vec3& v) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformVector(v) : v;
    Vec3 d = glm::conjugate(localRotation_) * inParent;
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return Vec3(safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z));
}

// Rotation only, so unlike InverseTransformVector it keeps the length.
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::conjugate(rotation()) * d; }

// The world values are worked out as they always were (the parent's point, rotation and scale applied
// to the local ones), so a cached value is the very one a fresh walk up the hierarchy would give.
Vec3 Transform::position() const {
    // Without a parent the local value is the world value, so the cache is left alone.
    if (!parent_) return localPosition_;
    std::uint8_t& cached = Cached();
    if (!(cached & kHasPosition)) {
        position_ = parent_->TransformPoint(localPosition_);
        cached |= kHasPosition;
    }
    return position_;
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    std::uint8_t& cached = Cached();
    if (!(cached & kHasRotation)) {
        // The parent's rotation stands on the left, so the local one is applied first.
        rotation_ = parent_->rotation() * localRotation_;
        cached |= kHasRotation;
    }
    return rotation_;
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    std::uint8_t& cached = Cached();
    if (!(cached & kHasScale)) {
        // A plain product per axis. When a child is rotated under an unevenly scaled parent the
        // true result is skewed, which three numbers cannot hold; localToWorldMatrix() does hold
        // it.
        lossyScale_ = parent_->lossyScale() * localScale_;
        cached |= kHasScale;
    }
    return lossyScale_;
}

void Transform::SetPosition(const Vec3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

// Solves parent * local = q for the local rotation.
void Transform::SetRotation(const Quat& q) { SetLocalRotation(parent_ ? glm::conjugate(parent_->rotation()) * q : q); }

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetRotation(q);
    SetPosition(p);
}

// Not cached: each call multiplies its way up to the root.
Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = math::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Needs a non-zero scale on every axis up to the root, as a flattened matrix has no inverse.
// InverseTransformPoint gives 0 for such an axis instead.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// A local move follows this object's world axes but ignores scale: a step of 1 is one world unit
// even under a parent scaled by 2.
void Transform::Translate(const Vec3& d, bool worldSpace) {
    SetPosition(position() + (worldSpace ? d : rotation() * d));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool worldSpace) {
    Quat r = math::FromEuler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own,
    // where the parent plays no part.
    if (worldSpace) SetRotation(r * rotation());
    else SetLocalRotation(localRotation_ * r);
}

// Swings the position round the point and turns the object by the same rotation, so it keeps the
// same side towards the point. Half a turn about Y through the origin takes (1, 0, 0) to (-1, 0,
// 0).
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat r = math::AngleAxis(degrees, axis);
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(d) < 1e-9f) return;
    SetRotation(math::LookRotation(d, up));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Counts every child in the list, including destroyed ones, which Find() skips.
Transform* Transform::GetChild(int i) const {
    KR_ASSERT(i >= 0 && i < childCount(), "child index out of range");
    return children_[static_cast<size_t>(i)];
}

// Follows a path such as "body/wheel" one level at a time through direct children; inactive ones
// count. The first match at each level is final: if two children are named "body" and only the
// second has a "wheel", the result is null. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part && !c->gameObject().destroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (parent_) {
        list = &parent_->children_;
    } else {
        // Roots have no parent list, so their place is looked up in the scene's; without a scene
        // the answer is 0.
        Scene* s = owner_->scene();
        if (!s) return 0;
        for (size_t i = 0; i < s->roots_.size(); ++i)
            if (s->roots_[i] == owner_) return static_cast<int>(i);
        return 0;
    }
    auto it = std::find(list->begin(), list->end(), this);
    return static_cast<int>(it - list->begin());
}

// Does nothing for a root. The index is clamped after this child is taken out: among 4 children,
// 99 becomes 3, the last place. World values do not depend on sibling order, so nothing is
// touched.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// Counts a transform as its own child, which lets SetParent() refuse the object itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: " + owner_->name() + " cannot become a child of its own descendant");
        return;
    }
    // Read before any link changes, since these values still come from the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Engine& e = owner_->engine();
    if (parent_) std::erase(parent_->children_, this);
    else if (owner_->scene_) e.RemoveRoot(owner_->scene_, owner_);
    parent_ = parent;
    // Must follow the new link at once: cached values belong to the old parent, and the new one
    // may be stale, which a fresh child beneath it would contradict.
    Touch();
    if (parent_) {
        parent_->children_.push_back(this);
        // The whole subtree moves to the parent's scene. An object that becomes a root stays in
        // the scene it had.
        SetSceneOf(*owner_, parent_->owner_->scene_);
    } else {
        e.AddRoot(owner_->scene_, owner_);
    }
    if (worldPositionStays) {
        // Picks the local scale that gives the old world scale again: a world scale of 2 under a
        // parent of 4 becomes 0.5. It is written directly, and the setters that follow do the
        // touching.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        localScale_ = Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
        SetRotation(wr);
        SetPosition(wp);
    }
    Touch();
    // Comes last because it can run enable and disable callbacks, which should find the links,
    // scene and placement finished. A root counts as having an active parent.
    owner_->UpdateActiveInHierarchy(parent_ ? parent_->owner_->activeInHierarchy() : true);
}

// Changes only the pointers; the scenes' root lists are the caller's business.
void Transform::SetSceneOf(GameObject& g, Scene* s) {
    g.scene_ = s;
    for (Transform* c : g.transform_.children_) SetSceneOf(*c->owner_, s);
}

// ---------------------------------------------------------------- game object

GameObject::GameObject(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Scene* scene) {
    return Engine::Get().CreateObject(name, scene);
}
GameObject* GameObject::Find(std::string_view name) { return Engine::Get().FindObject(name); }

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    Engine::Get().ForEachObject([&](GameObject& g) {
        // The callback cannot stop the walk, so every object is visited and later matches are
        // ignored.
        if (!found && g.CompareTag(tag)) found = &g;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Engine::Get().ForEachObject([&](GameObject& g) {
        if (g.CompareTag(tag)) out.push_back(&g);
    });
    return out;
}

// Null is accepted and ignored, here and in the component overload.
void GameObject::Destroy(GameObject* obj, float delay) {
    if (obj) obj->engine().Destroy(obj, delay);
}
void GameObject::Destroy(Component* c) {
    if (c) c->gameObject().engine().Destroy(c);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // The whole tree is moved, not just this object, because scenes list their roots.
    Transform* root = obj->transform().root();
    GameObject* r = &root->gameObject();
    Engine& e = obj->engine();
    Scene* p = e.persistentScene();
    // Already persistent: adding it again would list the root twice.
    if (r->scene_ == p) return;
    if (r->scene_) e.RemoveRoot(r->scene_, r);
    e.AddRoot(p, r);
}

Scene* GameObject::scene() const { return scene_; }

Handle<Transform> GameObject::transformHandle() {
    auto self = shared_from_this();
    // Shares ownership with the game object but points at the transform inside it, so the handle
    // expires together with the object. The object must be owned by a shared_ptr, or
    // shared_from_this() throws.
    return Handle<Transform>(std::weak_ptr<Transform>(std::shared_ptr<Transform>(self, &transform_)));
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on || destroyed_) return;
    activeSelf_ = on;
    // Under an inactive parent only activeSelf_ changes; callbacks wait until the parent becomes
    // active.
    UpdateActiveInHierarchy(transform_.parent_ ? transform_.parent_->owner_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    // Children depend on this object only through this result, so when it stays the same the
    // subtree needs no visit.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) engine_->RunEnable(*this);
    else engine_->RunDisable(*this);
    // A callback may have re-parented or deactivated something; walk a copy.
    std::vector<Transform*> kids = transform_.children_;
    // Passes the member, not the local value, as a callback may have switched this object
    // meanwhile. Parents are handled before their children, both when enabling and when disabling.
    for (Transform* c : kids) c->owner_->UpdateActiveInHierarchy(activeInHierarchy_);
}

// Takes a component that already exists and finds its type information by C++ type. The owner is
// set before the engine sees it, because the component's own methods reach everything through it.
void GameObject::Attach(std::shared_ptr<Component> c, std::type_index type) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->typeInfo_ = Registry::Get().Find(type);
    components_.push_back(std::move(c));
    engine_->Register(raw);
    if (!activeInHierarchy_) return;
    if (engine_->inBatch()) engine_->pendingWake_.push_back(raw);
    else engine_->Wake(raw);
}

// An unknown name, a type that is not a component and one without a create function all log an
// error and return null.
Component* GameObject::AddComponent(const std::string& typeName) {
    const TypeInfo* t = Registry::Get().Find(typeName);
    if (!t || !t->isComponent || !t->create) {
        Log::Error("AddComponent: unknown component type \"" + typeName + "\" on " + name_);
        return nullptr;
    }
    return AddComponent(*t);
}

// Does not look for an existing component of the type, so an object can hold several.
Component* GameObject::AddComponent(const TypeInfo& type) {
    const TypeInfo* t = &type;
    if (!t->isComponent || !t->create) {
        Log::Error("AddComponent: \"" + t->name + "\" is not a component type that can be created, on " + name_);
        return nullptr;
    }
    auto c = t->create();
    Component* raw = c.get();
    raw->owner_ = this;
    raw->typeInfo_ = t;
    components_.push_back(std::move(c));
    engine_->Register(raw);
    if (activeInHierarchy_) {
        if (engine_->inBatch()) engine_->pendingWake_.push_back(raw);
        else engine_->Wake(raw);
    }
    // The raw pointer stays good after the move, since components_ now owns the component. In a
    // batch or on an inactive object it comes back not yet woken.
    return raw;
}

Component* GameObject::GetComponent(const std::string& typeName) const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        // Follows the base types as well, so asking for a base name finds a derived component. The
        // first match in the order they were added wins.
        for (const TypeInfo* t = c->typeInfo_; t; t = t->base)
            if (t->name == typeName) return c.get();
    }
    return nullptr;
}

void GameObject::SendMessage(const std::string& operation, const Value& arg, bool requireReceiver) {
    if (destroyed_) return;
    bool taken = false;
    // Copy: a receiver may add components.
    auto comps = components_;
    // Tests destroyed_ on each turn because an earlier receiver may have destroyed a later one;
    // the copied pointers keep it in memory until the loop ends. Disabled components receive
    // messages too.
    for (auto& c : comps) {
        if (c->destroyed_ || !c->typeInfo_) continue;
        if (!c->typeInfo_->FindOperation(operation)) continue;
        taken = true;
        Engine::CallOperation(*c, operation, arg);
    }
    if (requireReceiver && !taken) Log::Error("SendMessage " + operation + " has no receiver on " + name_);
}

// Skips an inactive object with everything below it, while SendMessage() does reach inactive
// objects. The child list is copied after this object's own receivers ran, so children they added
// are included.
void GameObject::BroadcastMessage(const std::string& operation, const Value& arg) {
    if (destroyed_ || !activeInHierarchy_) return;
    SendMessage(operation, arg);
    std::vector<Transform*> kids = transform_.children_;
    for (Transform* c : kids) c->owner_->BroadcastMessage(operation, arg);
}

// ---------------------------------------------------------------- scene

Scene::Scene(Engine* engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    // Destroyed roots can still be in the list, so they are left out here.
    for (GameObject* g : roots_)
        if (!g->destroyed()) out.push_back(g);
    return out;
}

// Keeps the whole tree this component sits in, even when it is attached to a child.
void DontDestroyOnLoad::Awake() { GameObject::DontDestroyOnLoad(&gameObject()); }

// Declared here because only core.h is included, not mesh.h.
void RegisterMeshTypes();
void RegisterCoreTypes() {
    // Later calls do nothing, so each type is registered once however often this is called.
    static bool done = false;
    if (done) return;
    done = true;
    TypeBuilder<DontDestroyOnLoad>("DontDestroyOnLoad");
    RegisterMeshTypes();
}

}  // namespace engine
