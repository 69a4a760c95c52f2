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
    previous_ = g_current;
    g_current = this;
    RegisterCoreTypes();
}

Engine::~Engine() {
    // Tear down scenes first so components still see a live engine in OnDestroy.
    for (auto& r : routines_)
        if (r->h) {
            r->h.destroy();
            r->h = {};
        }
    routines_.clear();
    std::vector<Scene*> all;
    for (auto& s : scenes_) all.push_back(s.get());
    for (Scene* s : all) CloseScene(s);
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
    if (!activeScene_ && raw != persistent_) activeScene_ = raw;
    return raw;
}

Scene* Engine::persistentScene() {
    if (!persistent_) {
        Scene* prev = activeScene_;
        persistent_ = CreateScene("DontDestroyOnLoad", -1);
        activeScene_ = prev;
    }
    return persistent_;
}

void Engine::SetActiveScene(Scene* s) {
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
    auto g = std::make_shared<GameObject>(this, name);
    GameObject* raw = g.get();
    raw->slot_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(g));
    AddRoot(scene, raw);
    return raw;
}

GameObject* Engine::FindObject(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

void Engine::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->destroyed_) return;
    if (delay > 0.0f) delayedDestroys_.push_back({obj->weak_from_this(), time_ + delay});
    else destroyQueue_.push_back(obj->weak_from_this());
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyed_) return;
    componentDestroyQueue_.push_back(c->weak_from_this());
}

void Engine::DestroyImmediate(GameObject* obj) {
    if (obj && !obj->destroyed_) DestroyNow(obj);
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
        for (auto& c : g->components_) {
            if (c->slot_ >= 0 && c->slot_ < static_cast<int>(components_.size())) components_[c->slot_] = nullptr;
            c->slot_ = -1;
        }
    }
    // One pass over the waiting lists for all the trees (their owners are all marked destroyed).
    std::erase_if(pendingStart_, [](Component* c) { return c->owner_->destroyed_; });
    std::erase_if(pendingWake_, [](Component* c) { return c->owner_->destroyed_; });
    // Free children before parents so no transform points at a freed parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        g->transform_.children_.clear();
        g->transform_.parent_ = nullptr;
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
            if (c->slot_ >= 0) components_[c->slot_] = nullptr;
            c->slot_ = -1;
            std::erase(pendingStart_, c.get());
            std::erase(pendingWake_, c.get());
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
    if (!holesInLists_ || inFrameLoops_) return;
    holesInLists_ = false;
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = static_cast<int>(i);
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = static_cast<int>(i);
    std::erase_if(routines_, [](auto& r) { return r->dead && !r->h; });
}

// ---------------------------------------------------------------- lifecycle

void Engine::Register(Component* c) {
    c->slot_ = static_cast<int>(components_.size());
    components_.push_back(c);
}

void Engine::Wake(Component* c) {
    if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (c->destroyed_ || !c->owner_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->started_) pendingStart_.push_back(c);
    }
}

void Engine::RunEnable(GameObject& obj) {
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
        StopRoutinesOf(c.get());
    }
}

void Engine::BeginBatch() { ++batchDepth_; }

void Engine::EndBatch() {
    KR_ASSERT(batchDepth_ > 0, "EndBatch without BeginBatch");
    if (--batchDepth_ > 0) return;
    // Awake and OnEnable per component, in creation order; both may create more components.
    for (size_t i = 0; i < pendingWake_.size(); ++i) Wake(pendingWake_[i]);
    pendingWake_.clear();
}

void Engine::AddSystem(System* s) {
    systems_.push_back(s);
    std::stable_sort(systems_.begin(), systems_.end(), [](System* a, System* b) { return a->order() < b->order(); });
}

void Engine::RemoveSystem(System* s) { std::erase(systems_, s); }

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

    auto systems = systems_;
    for (System* s : systems) s->BeginFrame();

    // Start runs before a component's first FixedUpdate as well as before its first Update.
    auto runStarts = [this] {
        for (size_t i = 0; i < pendingStart_.size(); ++i) {
            Component* c = pendingStart_[i];
            if (!c || c->started_ || c->destroyed_) continue;
            if (!c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
        std::erase_if(pendingStart_, [](Component* c) { return c->started_ || c->destroyed_; });
    };
    runStarts();

    // 2. Fixed steps: FixedUpdate, physics and its contact events.
    lastFixedSteps_ = 0;
    if (timeScale_ > 0.0f) {
        while (fixedTime_ + fixedDelta_ <= time_ + 1e-9 && lastFixedSteps_ < kMaxFixedStepsPerFrame) {
            fixedTime_ += fixedDelta_;
            inFixed_ = true;
            size_t n = components_.size();
            for (size_t i = 0; i < n; ++i) {
                Component* c = components_[i];
                if (c && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
            }
            for (System* s : systems) s->FixedStep();
            RunRoutines(true);
            inFixed_ = false;
            ++lastFixedSteps_;
        }
    }

    // 3. Start for newcomers, then Update.
    runStarts();
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
        }
    }

    // 4. Delayed calls and routines.
    RunInvokes();
    RunRoutines(false);

    // 5.
    {
        size_t n = components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
        }
    }

    // 6.
    for (System* s : systems) s->Render();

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
    invokes_.push_back({c->weak_from_this(), c, op, time_ + std::max(0.0f, delay), repeat, ++invokeSeq_});
}

void Engine::CancelInvokes(Component* c, const std::string* op) {
    std::erase_if(invokes_, [&](const InvokeEntry& e) { return e.raw == c && (!op || e.op == *op); });
}

bool Engine::HasInvoke(const Component* c, const std::string* op) const {
    for (const auto& e : invokes_)
        if (e.raw == c && (!op || e.op == *op) && !e.target.expired()) return true;
    return false;
}

void Engine::RunInvokes() {
    if (invokes_.empty()) return;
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
            next.due += e.repeat;
            next.seq = ++invokeSeq_;
            invokes_.push_back(next);
        }
        CallOperation(*c, e.op, Value{});
    }
}

}  // namespace engine
