// The frame loop, scenes, object lifetime, named operations and delayed calls.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/core.h"

namespace engine {

namespace {
thread_local Engine* g_current = nullptr;
}  // namespace

Engine::Engine() {
    // Engines nest on a thread: the newest becomes current and the destructor puts back the one
    // before it. They must therefore be destroyed in reverse order of construction, on the thread
    // that built them.
    previous_ = g_current;
    g_current = this;
    RegisterCoreTypes();
}

Engine::~Engine() {
    // Tear down scenes first so components still see a live engine in OnDestroy.
    for (auto& r : routines_)
        if (r->h) {
            // The handle is destroyed by hand and then cleared, since a coroutine frame must be
            // destroyed exactly once and later code tests the handle to see whether a frame is
            // left.
            r->h.destroy();
            r->h = {};
        }
    routines_.clear();
    // CloseScene erases from scenes_, so the loop walks a separate list of raw pointers.
    std::vector<Scene*> all;
    for (auto& s : scenes_) all.push_back(s.get());
    for (Scene* s : all) CloseScene(s);
    // OnDestroy callbacks run by CloseScene can start new routines; this second pass frees their
    // frames.
    for (auto& r : routines_)
        if (r->h) r->h.destroy();
    routines_.clear();
    objects_.clear();
    g_current = previous_;
}

Engine& Engine::Get() {
    KR_ASSERT(g_current, "no engine exists on this thread");
    return *g_current;
}
Engine* Engine::TryGet() { return g_current; }

// ---------------------------------------------------------------- scenes and objects

Scene* Engine::CreateScene(const std::string& name, int buildIndex) {
    auto s = std::make_unique<Scene>(this, name, buildIndex);
    s->id_ = NextSceneId();
    Scene* raw = s.get();
    scenes_.push_back(std::move(s));
    // The first scene created becomes active. persistent_ is still null while persistentScene
    // makes its scene, so this test alone does not keep that scene out; persistentScene restores
    // the active scene itself.
    if (!activeScene_ && raw != persistent_) activeScene_ = raw;
    return raw;
}

Scene* Engine::persistentScene() {
    if (!persistent_) {
        // Without the save and restore, a persistent scene created before any other would stay
        // active and receive every object created without a scene.
        Scene* prev = activeScene_;
        persistent_ = CreateScene("DontDestroyOnLoad", -1);
        activeScene_ = prev;
    }
    return persistent_;
}

void Engine::SetActiveScene(Scene* s) {
    // Null and the persistent scene are ignored, which leaves the previous active scene in place.
    if (s && s != persistent_) activeScene_ = s;
}

Scene* Engine::FindScene(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

void Engine::CloseScene(Scene* s) {
    if (!s) return;
    // The roots leave the scene's list first: unlinking each from a full list would be quadratic.
    std::vector<GameObject*> roots = std::move(s->roots_);
    s->roots_.clear();
    DestroyTrees(roots);
    s->loaded_ = false;
    if (s == persistent_) persistent_ = nullptr;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == s; });
    if (activeScene_ == s) {
        activeScene_ = nullptr;
        for (auto& o : scenes_)
            if (o.get() != s && o.get() != persistent_) {
                activeScene_ = o.get();
                break;
            }
    }
    if (it != scenes_.end()) scenes_.erase(it);
    Compact();
}

void Engine::AddRoot(Scene* s, GameObject* obj) {
    if (!s) return;
    s->roots_.push_back(obj);
    Transform::SetSceneOf(*obj, s);
}

void Engine::RemoveRoot(Scene* s, GameObject* obj) {
    if (s) std::erase(s->roots_, obj);
}

GameObject* Engine::CreateObject(const std::string& name, Scene* scene) {
    if (!scene) {
        if (!activeScene_) CreateScene("Untitled", -1);
        scene = activeScene_;
    }
    GameObject* raw = NewObject(name);
    AddRoot(scene, raw);
    return raw;
}

GameObject* Engine::NewObject(const std::string& name) {
    auto g = std::make_shared<GameObject>(this, name);
    GameObject* raw = g.get();
    raw->slot_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(g));
    return raw;
}

GameObject* Engine::CreateChild(const std::string& name, Transform& parent, size_t components) {
    GameObject* raw = NewObject(name);
    raw->components_.reserve(components);
    raw->transform_.parent_ = &parent;
    parent.children_.push_back(&raw->transform_);
    raw->scene_ = parent.owner_->scene_;
    raw->transform_.Touch();
    // No component yet: an inactive parent only makes the object inactive in the hierarchy.
    raw->activeInHierarchy_ = parent.owner_->activeInHierarchy_;
    return raw;
}

GameObject* Engine::FindObject(std::string_view name) const {
    // Linear scan in creation order: the first match wins. Empty slots and inactive objects are
    // skipped, so an inactive object can't be found by name.
    for (const auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

void Engine::Destroy(GameObject* obj, float delay) {
    // Queuing the same object twice is harmless: ProcessDestroys checks the weak reference and
    // destroyed_ again before acting.
    if (!obj || obj->destroyed_) return;
    // The due time is on the scaled clock: a delay of 1.5 requested at time_ 2.0 falls due at 3.5,
    // and never while timeScale_ is 0. A zero or negative delay goes to the queue emptied at the
    // end of the frame.
    if (delay > 0.0f) delayedDestroys_.push_back({obj->weak_from_this(), time_ + delay});
    else destroyQueue_.push_back(obj->weak_from_this());
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyed_) return;
    componentDestroyQueue_.push_back(c->weak_from_this());
}

void Engine::DestroyImmediate(GameObject* obj) {
    if (obj && !obj->destroyed_) DestroyNow(obj);
    // Inside a frame this does nothing but leave the empty slots for the end of Tick; outside one
    // the lists are packed at once.
    Compact();
}

void Engine::DestroyNow(GameObject* obj) { DestroyTrees({obj}); }

void Engine::DestroyTrees(const std::vector<GameObject*>& roots) {
    // Disable and destroy the whole subtrees first, children before parents are freed.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->destroyed_) continue;
        order.push_back(g);
        for (auto it = g->transform_.children_.rbegin(); it != g->transform_.children_.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* g : order) {
        for (auto& c : g->components_) {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* g : order) {
        g->destroyed_ = true;
        for (auto& c : g->components_) {
            StopRoutinesOf(c.get());
            CancelInvokes(c.get(), nullptr);
            if (c->awoken_ && !c->destroyed_) c->OnDestroy();
            c->destroyed_ = true;
        }
        for (System* s : systems_) s->OnObjectDestroyed(*g);
    }
    // Unlink from the hierarchy.
    for (GameObject* obj : roots) {
        if (Transform* p = obj->transform_.parent_) std::erase(p->children_, &obj->transform_);
        else if (obj->scene_) RemoveRoot(obj->scene_, obj);
    }
    for (GameObject* g : order) {
        for (auto& c : g->components_) Unlist(c.get());
    }
    // One pass over the waiting lists for all the trees (their owners are all marked destroyed).
    std::erase_if(pendingStart_, [](Component* c) { return c->owner_->destroyed_; });
    std::erase_if(pendingWake_, [](Component* c) { return c->owner_->destroyed_; });
    std::erase_if(joining_, [](Component* c) { return c->owner_->destroyed_; });
    // Free children before parents so no transform points at a freed parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        g->transform_.children_.clear();
        g->transform_.parent_ = nullptr;
        g->transform_.Touch();
        g->components_.clear();
        // Resetting the slot frees the object: read what is needed first.
        int slot = g->slot_;
        g->slot_ = -1;
        if (slot >= 0) objects_[slot].reset();
    }
    holesInLists_ = true;
}

void Engine::ProcessDestroys() {
    if (!delayedDestroys_.empty()) {
        for (auto& [w, due] : delayedDestroys_)
            if (due <= time_ + kTimeEps)
                if (auto g = w.lock()) destroyQueue_.push_back(w);
        std::erase_if(delayedDestroys_, [&](auto& p) { return p.second <= time_ + kTimeEps || p.first.expired(); });
    }
    while (!componentDestroyQueue_.empty()) {
        auto queue = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& w : queue) {
            auto c = w.lock();
            if (!c || c->destroyed_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            StopRoutinesOf(c.get());
            CancelInvokes(c.get(), nullptr);
            if (c->awoken_) c->OnDestroy();
            c->destroyed_ = true;
            Unlist(c.get());
            std::erase(pendingStart_, c.get());
            std::erase(pendingWake_, c.get());
            std::erase(joining_, c.get());
            std::erase_if(c->owner_->components_, [&](auto& p) { return p == c; });
            holesInLists_ = true;
        }
    }
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& w : queue)
            if (auto g = w.lock())
                if (!g->destroyed_) DestroyNow(g.get());
    }
}

void Engine::Compact() {
    // Mid-frame (DestroyImmediate or CloseScene from a callback) the dispatch loops still walk these
    // lists by index: leave the holes until the end of the frame.
    if (inFrameLoops_) return;
    if (deadRoutines_) {
        deadRoutines_ = false;
        std::erase_if(routines_, [](auto& r) { return r->dead && !r->h; });
    }
    if (holesInPasses_) {
        holesInPasses_ = false;
        for (int pass = 0; pass < Component::kPasses; ++pass) {
            auto& list = passes_[pass];
            std::erase(list, nullptr);
            for (size_t i = 0; i < list.size(); ++i) list[i]->passSlot_[pass] = static_cast<int>(i);
        }
    }
    if (!holesInLists_) return;
    holesInLists_ = false;
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = static_cast<int>(i);
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = static_cast<int>(i);
}

// ---------------------------------------------------------------- lifecycle

void Engine::Register(Component* c) {
    c->slot_ = static_cast<int>(components_.size());
    components_.push_back(c);
    for (int& at : c->passSlot_) at = -1;
}

// The components started since the last join take their places in the pass lists, which stay in
// creation order (the order of components_, whose slots only ever close up). Not while a pass is
// being walked by index (a nested Tick from a callback): they join at the outer frame's next start.
void Engine::JoinPasses() {
    if (joining_.empty() || passDepth_ > 0) return;
    std::erase_if(joining_, [](Component* c) { return c->destroyed_ || c->slot_ < 0; });
    auto bySlot = [](Component* a, Component* b) { return a->slot_ < b->slot_; };
    std::sort(joining_.begin(), joining_.end(), bySlot);
    std::vector<Component*> merged;
    for (int pass = 0; pass < Component::kPasses; ++pass) {
        auto& list = passes_[pass];
        merged.clear();
        merged.reserve(list.size() + joining_.size());
        auto in = joining_.begin();
        for (Component* c : list) {
            if (!c) continue;
            for (; in != joining_.end() && (*in)->slot_ < c->slot_; ++in) merged.push_back(*in);
            merged.push_back(c);
        }
        merged.insert(merged.end(), in, joining_.end());
        list.swap(merged);
        for (size_t i = 0; i < list.size(); ++i) list[i]->passSlot_[pass] = static_cast<int>(i);
    }
    joining_.clear();
}

// Takes a component off every list the frame loops walk (the holes close in Compact).
void Engine::Unlist(Component* c) {
    if (c->slot_ >= 0 && c->slot_ < static_cast<int>(components_.size())) components_[c->slot_] = nullptr;
    c->slot_ = -1;
    for (int pass = 0; pass < Component::kPasses; ++pass) {
        int& at = c->passSlot_[pass];
        if (at >= 0 && at < static_cast<int>(passes_[pass].size())) passes_[pass][at] = nullptr;
        at = -1;
    }
    holesInPasses_ = true;
    holesInLists_ = true;
}

// One of FixedUpdate, Update, LateUpdate over the components that have it, in creation order.
// Components added during the pass wait for the next one.
void Engine::RunPass(int pass) {
    auto& list = passes_[pass];
    const size_t n = list.size();
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(passDepth_);
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
        switch (pass) {
            case Component::kFixedPass: c->FixedUpdate(); break;
            case Component::kUpdatePass: c->Update(); break;
            default: c->LateUpdate(); break;
        }
        // The callback may have destroyed the component at once: only the list is safe to look at.
        if (list[i] == c && c->idle_[pass]) {
            list[i] = nullptr;
            c->passSlot_[pass] = -1;
            holesInPasses_ = true;
        }
    }
}

void Engine::Wake(Component* c) {
    // Calling this again on a component that is already awake and enabled does nothing, so
    // repeated entries in pendingWake_ are harmless.
    if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        // Awake runs once in a component's life, on an active object, even if the component itself
        // is disabled; only OnEnable depends on enabled_.
        c->Awake();
        // Awake itself may have destroyed the component or deactivated its object, in which case
        // OnEnable must not follow.
        if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        // A component disabled and enabled again before its Start is queued twice; the started_
        // test in Tick skips the second entry.
        if (!c->started_) pendingStart_.push_back(c);
    }
}

void Engine::RunEnable(GameObject& obj) {
    // Works on a copy because Awake and OnEnable may add or remove components of this object.
    auto comps = obj.components_;
    for (auto& c : comps) {
        if (inBatch()) pendingWake_.push_back(c.get());
        else Wake(c.get());
    }
}

void Engine::RunDisable(GameObject& obj) {
    auto comps = obj.components_;
    for (auto& c : comps) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        // Routines stop for disabled components too. Scheduled invokes are left alone here, and
        // RunInvokes checks only for destruction, so they still fire while the object is inactive.
        StopRoutinesOf(c.get());
    }
}

void Engine::BeginBatch() { ++batchDepth_; }

void Engine::EndBatch() {
    KR_ASSERT(batchDepth_ > 0, "EndBatch without BeginBatch");
    if (--batchDepth_ > 0) return;
    // The fields are all read: what wakes now may read values that do not last.
    KeptReadings::Close();
    // Awake and OnEnable per component, in creation order; both may create more components.
    for (size_t i = 0; i < pendingWake_.size(); ++i) Wake(pendingWake_[i]);
    pendingWake_.clear();
}

void Engine::AddSystem(System* s) {
    systems_.push_back(s);
    // The stable sort keeps systems of equal order() in the order they were added.
    std::stable_sort(systems_.begin(), systems_.end(), [](System* a, System* b) { return a->order() < b->order(); });
}

void Engine::RemoveSystem(System* s) { std::erase(systems_, s); }

// Inside a fixed step callers get the fixed step length, so the same code works in FixedUpdate and
// Update.
float Engine::deltaTime() const { return inFixed_ ? fixedDelta_ : delta_; }

void Engine::Tick(float dt) {
    if (!(dt >= 0.0f)) dt = 0.0f;
    dt = std::min(dt, 1.0f / 3.0f);
    ++frameCount_;
    inFrameLoops_ = true;
    unscaledDelta_ = dt;
    unscaledTime_ += dt;
    delta_ = dt * timeScale_;
    // However large the scale, one frame never asks for more fixed steps than the cap.
    delta_ = std::min(delta_, fixedDelta_ * static_cast<float>(kMaxFixedStepsPerFrame));
    time_ += delta_;

    // Systems added or removed during the frame take part from the next one. A nested Tick (a
    // callback driving the engine) works on its own copy.
    std::vector<System*> nestedSystems;
    const bool nested = !frameSystems_.empty();
    std::vector<System*>& systems = nested ? nestedSystems : frameSystems_;
    systems.assign(systems_.begin(), systems_.end());
    for (System* s : systems) s->BeginFrame();

    // Start runs before a component's first FixedUpdate as well as before its first Update.
    auto runStarts = [this] {
        for (size_t i = 0; i < pendingStart_.size(); ++i) {
            Component* c = pendingStart_[i];
            if (!c || c->started_ || c->destroyed_) continue;
            if (!c->isActiveAndEnabled()) continue;
            c->started_ = true;
            // Listed before Start runs: should Start destroy it, the destroy takes it off again.
            joining_.push_back(c);
            c->Start();
        }
        // One switched off before its Start (an inactive object's, a disabled one) leaves the list: the
        // OnDisable that came with it means switching it on again runs OnEnable and lists it anew.
        std::erase_if(pendingStart_,
                      [](Component* c) { return c->started_ || c->destroyed_ || !c->isActiveAndEnabled(); });
        JoinPasses();
    };
    runStarts();

    // 2. Fixed steps: FixedUpdate, physics and its contact events.
    lastFixedSteps_ = 0;
    if (timeScale_ > 0.0f) {
        while (fixedTime_ + fixedDelta_ <= time_ + 1e-9 && lastFixedSteps_ < kMaxFixedStepsPerFrame) {
            fixedTime_ += fixedDelta_;
            inFixed_ = true;
            RunPass(Component::kFixedPass);
            for (System* s : systems) s->FixedStep();
            RunRoutines(true);
            inFixed_ = false;
            ++lastFixedSteps_;
        }
    }

    // 3. Start for newcomers, then Update.
    runStarts();
    RunPass(Component::kUpdatePass);

    // 4. Delayed calls and routines.
    RunInvokes();
    RunRoutines(false);

    // 5.
    RunPass(Component::kLatePass);

    // 6.
    for (System* s : systems) s->Render();
    systems.clear();

    // 7.
    inFrameLoops_ = false;
    ProcessDestroys();
    Compact();
    for (System* s : systems_) s->EndFrame();
    ProcessDestroys();
    Compact();
}

// ---------------------------------------------------------------- named operations

bool Engine::CallOperation(Component& c, const std::string& op, const Value& arg, bool logErrors) {
    const TypeInfo* t = c.typeInfo_;
    const OperationInfo* o = t ? t->FindOperation(op) : nullptr;
    if (!o) {
        if (logErrors) Log::Error("No operation \"" + op + "\" on " + c.typeName() + " of " + c.gameObject().name());
        return false;
    }
    Value converted;
    if (!ConvertValue(arg, o->arg, converted)) {
        if (logErrors)
            Log::Error("Operation \"" + op + "\" of " + t->name + " takes " + ArgKindName(o->arg) + ", not " +
                       ValueToString(arg));
        return false;
    }
    o->call(&c, converted);
    return true;
}

// ---------------------------------------------------------------- invoke

void Engine::ScheduleInvoke(Component* c, const std::string& op, float delay, float repeat) {
    if (!c || c->destroyed_) return;
    // A negative delay counts as 0. seq records the order of scheduling and breaks ties between
    // calls due at the same time.
    invokes_.push_back({c->weak_from_this(), c, op, time_ + std::max(0.0f, delay), repeat, ++invokeSeq_});
}

void Engine::CancelInvokes(Component* c, const std::string* op) {
    // A null op cancels every invoke of the component.
    std::erase_if(invokes_, [&](const InvokeEntry& e) { return e.raw == c && (!op || e.op == *op); });
}

bool Engine::HasInvoke(const Component* c, const std::string* op) const {
    // Entries match by raw address, so the expired test keeps a leftover entry of a freed
    // component from answering for a new one at the same address.
    for (const auto& e : invokes_)
        if (e.raw == c && (!op || e.op == *op) && !e.target.expired()) return true;
    return false;
}

void Engine::RunInvokes() {
    if (invokes_.empty()) return;
    // Due entries are copied out first because the operations may schedule or cancel invokes and
    // so change invokes_. A call scheduled from here with no delay runs next frame.
    std::vector<InvokeEntry> due;
    for (auto& e : invokes_)
        if (e.due <= time_ + kTimeEps) due.push_back(e);
    if (due.empty()) return;
    std::erase_if(invokes_, [&](const InvokeEntry& e) { return e.due <= time_ + kTimeEps; });
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& e : due) {
        auto c = e.target.lock();
        if (!c || c->destroyed_) continue;
        if (e.repeat > 0.0f) {
            InvokeEntry next = e;
            // Counts from the planned time, not the actual one, so frame timing adds no drift: due
            // at 1.0 with a repeat of 0.5 and run at 1.016, the next is due at 1.5. A repeat
            // shorter than a frame still runs once per frame.
            next.due += e.repeat;
            next.seq = ++invokeSeq_;
            // Queued before the call so that an operation can cancel its own repetition.
            invokes_.push_back(next);
        }
        CallOperation(*c, e.op, Value{});
    }
}

}  // namespace engine
