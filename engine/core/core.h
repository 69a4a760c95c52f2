// The engine's object model: GameObject, Transform, Component and its lifecycle, weak handles, Time,
// delayed calls and messages by operation name, coroutine routines, the log and the frame loop.
// This is the one header game code includes for the core.
#pragma once

#include "engine/math/math.h"
#include "engine/reflect/reflect.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class GameObject;
class Component;
class Transform;
class Scene;
class Engine;
class Collider;  // engine/physics
struct Collision;  // engine/physics

// ---------------------------------------------------------------- log

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };
const char* LogLevelName(LogLevel l);
// Parses "info" / "warning" / "error" (also "warn"); false when unknown.
bool ParseLogLevel(std::string_view s, LogLevel& out);

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void Write(LogLevel level, std::string_view text);
inline void Info(std::string_view t) { Write(LogLevel::Info, t); }
inline void Warning(std::string_view t) { Write(LogLevel::Warning, t); }
inline void Error(std::string_view t) { Write(LogLevel::Error, t); }
// Lines below this level are dropped from stderr and the file (captures still see everything).
void SetMinLevel(LogLevel level);
// Also append every line to this file (empty path: stop).
void SetFile(const std::string& path);
void SetStderr(bool on);
// Every line written since the capture was made, for tests and the scenario runner.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    friend void Write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};
}  // namespace Log

[[noreturn]] void AssertFailed(const char* expr, const char* msg, const char* file, int line);
#define KR_ASSERT(cond, msg)                                                     \
    do {                                                                         \
        if (!(cond)) ::engine::AssertFailed(#cond, (msg), __FILE__, __LINE__);  \
    } while (0)

// ---------------------------------------------------------------- handles

// A weak reference to a GameObject, a Component or a Transform. Reads as empty once the target is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p);  // defined below, needs the full types
    explicit Handle(std::weak_ptr<T> w) : ref_(std::move(w)) {}

    T* Get() const {
        auto s = ref_.lock();
        return s.get();
    }
    T* operator->() const {
        T* p = Get();
        KR_ASSERT(p, "dereferencing an empty handle");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return !ref_.expired(); }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return ref_.expired(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { ref_.reset(); }

private:
    std::weak_ptr<T> ref_;
};

// ---------------------------------------------------------------- time

namespace Time {
float time();               // scaled seconds since the engine started (during FixedUpdate: the fixed time)
float deltaTime();          // scaled frame time; fixedDeltaTime inside FixedUpdate; 0 while timeScale is 0
float unscaledTime();
float unscaledDeltaTime();
float fixedDeltaTime();     // 0.02
float fixedTime();
float timeScale();
void SetTimeScale(float s);
int frameCount();
float realtimeSinceStartup();
}  // namespace Time

// ---------------------------------------------------------------- routines

// A routine is a C++20 coroutine started on a component:
//   Routine Blink() { while (true) { co_await WaitForSeconds{0.5f}; ... } }
//   StartRoutine(Blink());
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { NextFrame, Scaled, Realtime, Until, Child, FixedStep };
    struct promise_type {
        WaitKind wait = WaitKind::NextFrame;
        double until = 0;  // scaled or unscaled time to wake at
        int frame = 0;     // frame of the suspension: a routine resumes in a later frame
        std::function<bool()> predicate;
        std::shared_ptr<bool> childDone;
        std::shared_ptr<bool> done = std::make_shared<bool>(false);
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            *done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

    // `co_await OtherRoutine()` runs the other routine on the same owner and waits for it to finish.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

using RoutineId = std::uint64_t;

// ---------------------------------------------------------------- component

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Lifecycle, called by the engine in its fixed order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contacts (engine/physics delivers these after each step).
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& c) { (void)c; }
    virtual void OnCollisionExit(const Collision& c) { (void)c; }
    virtual void OnJointBreak(float breakForce) { (void)breakForce; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    // The registered type of this component (null for types that never registered).
    const TypeInfo* typeInfo() const { return typeInfo_; }
    std::string typeName() const;

    // Delayed call of a registered operation of this component, in scaled time.
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& operation);
    bool IsInvoking(const std::string& operation) const;
    bool IsInvoking() const;

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Messages to the own object (all its components) or to the object and every descendant.
    void SendMessage(const std::string& operation, const Value& arg = {}) const;
    void BroadcastMessage(const std::string& operation, const Value& arg = {}) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    Handle<Component> handle() { return Handle<Component>(weak_from_this()); }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    int slot_ = -1;  // index in the engine's dispatch list
};

// ---------------------------------------------------------------- transform

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::FromEuler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(math::FromEuler(e)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const;
    Vec3 TransformVector(const Vec3& v) const;
    Vec3 InverseTransformVector(const Vec3& v) const;

    void Translate(const Vec3& d, bool worldSpace = false);
    void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, as editors do when an object is dragged onto another.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by a "/"-separated path of names ("Cab/Door").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* other) const;

    // Bumped whenever this transform or an ancestor moves; lets caches (bodies, meshes) see changes.
    std::uint64_t version() const;

private:
    friend class GameObject;
    friend class Engine;
    void Touch();
    static void SetSceneOf(GameObject& g, Scene* s);
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_ = math::Identity();
    Vec3 localScale_{1.0f};
    std::uint64_t version_ = 1;
};

// ---------------------------------------------------------------- game object

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    // Objects are created through Engine::CreateObject (or GameObject::Create), never directly.
    GameObject(Engine* engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an object in the active scene (or `scene`), active, at the origin.
    static GameObject* Create(const std::string& name, Scene* scene = nullptr);
    static GameObject* Find(std::string_view name);  // active objects only, as editors' Find does
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    static void Destroy(GameObject* obj, float delay = 0.0f);
    static void Destroy(Component* c);
    static void DontDestroyOnLoad(GameObject* obj);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }
    Scene* scene() const;
    Engine& engine() const { return *engine_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Handle<GameObject> handle() { return Handle<GameObject>(weak_from_this()); }
    // A weak handle to this object's transform.
    Handle<Transform> transformHandle();

    // Adds a component; Awake and OnEnable run at once when the object is active
    // (inside a scene load they run once every object of the file exists).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::static_pointer_cast<Component>(c), std::type_index(typeid(T)));
        return raw;
    }
    // Adds a component by its registered type name; null (with an error logged) when unknown.
    Component* AddComponent(const std::string& typeName);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    Component* GetComponent(const std::string& typeName) const;
    // Depth first, the object itself first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* p = GetComponent<T>()) return p;
        for (Transform* ch : transform_.children_)
            if (auto* p = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent_) {
            const GameObject& g = t->gameObject();
            if (!includeInactive && !g.activeInHierarchy_) continue;
            if (auto* p = g.GetComponent<T>()) return p;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Transform* t = &transform_; t; t = t->parent_) {
            const GameObject& g = t->gameObject();
            if (!includeInactive && !g.activeInHierarchy_) continue;
            for (T* p : g.GetComponents<T>()) out.push_back(p);
        }
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it. With `requireReceiver`
    // a message no component takes is logged as an error.
    void SendMessage(const std::string& operation, const Value& arg = {}, bool requireReceiver = false);
    // The same for this object and every active descendant, depth first in hierarchy order.
    void BroadcastMessage(const std::string& operation, const Value& arg = {});

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class Scene;
    void Attach(std::shared_ptr<Component> c, std::type_index type);
    void UpdateActiveInHierarchy(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* p : GetComponents<T>()) out.push_back(p);
        for (Transform* ch : transform_.children_) ch->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Scene* scene_ = nullptr;  // the scene of the root of this object's hierarchy
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
    int slot_ = -1;
};

template <class T>
T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
Handle<T>::Handle(T* p) {
    if (!p) return;
    if constexpr (std::is_same_v<T, GameObject>) {
        ref_ = p->weak_from_this();
    } else if constexpr (std::is_same_v<T, Transform>) {
        ref_ = p->gameObject().transformHandle().ref_;
    } else {
        auto s = p->weak_from_this().lock();
        ref_ = std::shared_ptr<T>(s, p);
    }
}

// ---------------------------------------------------------------- scene

class Scene {
public:
    Scene(Engine* engine, std::string name, int buildIndex);
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& path() const { return path_; }
    void SetPath(std::string p) { path_ = std::move(p); }
    bool isLoaded() const { return loaded_; }
    // Root objects in their order.
    std::vector<GameObject*> GetRootGameObjects() const;
    std::uint64_t id() const { return id_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    Engine* engine_;
    std::string name_;
    std::string path_;
    int buildIndex_;
    bool loaded_ = true;
    std::uint64_t id_ = 0;
    std::vector<GameObject*> roots_;
};

// ---------------------------------------------------------------- engine

// Subsystems (physics, input, rendering, audio, scene loading) hook into the frame at fixed points.
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}   // 1. poll input
    virtual void FixedStep() {}    // 2. after every component's FixedUpdate: physics and contact events
    virtual void Render() {}       // 6.
    virtual void EndFrame() {}     // 7. after deferred destroys: pending scene loads
    virtual void OnObjectDestroyed(GameObject& obj) { (void)obj; }
    virtual int order() const { return 0; }  // lower runs first within a phase
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this thread (one at a time; tests make a fresh one per case).
    static Engine& Get();
    static Engine* TryGet();

    // Runs one frame of `dt` unscaled seconds (clamped to 1/3 s) through the fixed order.
    void Tick(float dt);

    Scene* activeScene() const { return activeScene_; }
    void SetActiveScene(Scene* s);
    Scene* CreateScene(const std::string& name, int buildIndex = -1);
    // Destroys every object of the scene now (with OnDisable / OnDestroy) and forgets the scene.
    void CloseScene(Scene* s);
    Scene* persistentScene();
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene* FindScene(const std::string& name) const;

    GameObject* CreateObject(const std::string& name, Scene* scene = nullptr);
    void Destroy(GameObject* obj, float delay = 0.0f);
    void Destroy(Component* c);
    // Destroys at once (tests and scene unloading).
    void DestroyImmediate(GameObject* obj);

    // Objects of every loaded scene, in creation order (including inactive ones when asked).
    template <class F>
    void ForEachObject(F&& f, bool includeInactive = false) const {
        for (const auto& o : objects_)
            if (o && !o->destroyed_ && (includeInactive || o->activeInHierarchy_)) f(*o);
    }
    GameObject* FindObject(std::string_view name) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->destroyed_ && (includeInactive || c->owner_->activeInHierarchy_))
                if (auto* p = dynamic_cast<T*>(c)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroyed_ && (includeInactive || c->owner_->activeInHierarchy_))
                if (auto* p = dynamic_cast<T*>(c)) out.push_back(p);
        return out;
    }

    // Scene files create many objects before any of them may wake: Awake/OnEnable wait until EndBatch.
    void BeginBatch();
    void EndBatch();
    bool inBatch() const { return batchDepth_ > 0; }

    void AddSystem(System* s);
    void RemoveSystem(System* s);
    template <class T>
    T* FindSystem() const {
        for (System* s : systems_)
            if (auto* p = dynamic_cast<T*>(s)) return p;
        return nullptr;
    }

    // Time
    float time() const { return static_cast<float>(inFixed_ ? fixedTime_ : time_); }
    double timeExact() const { return inFixed_ ? fixedTime_ : time_; }
    float deltaTime() const;
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float fixedDeltaTime() const { return fixedDelta_; }
    void SetFixedDeltaTime(float dt) { fixedDelta_ = dt; }
    float fixedTime() const { return static_cast<float>(fixedTime_); }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
    int frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixed_; }
    // Steps run by the last Tick (for physics-driven tests).
    int lastFixedSteps() const { return lastFixedSteps_; }

    // Invoke / routines (normally reached through Component).
    void ScheduleInvoke(Component* c, const std::string& op, float delay, float repeat);
    void CancelInvokes(Component* c, const std::string* op);
    bool HasInvoke(const Component* c, const std::string* op) const;
    RoutineId StartRoutine(Component* c, Routine r);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* c);
    bool IsRoutineRunning(RoutineId id) const;

    // Calls operation `op` on a component by its registered name; false (and an error logged when
    // `logErrors`) if the component's type has no such operation or the argument does not fit.
    static bool CallOperation(Component& c, const std::string& op, const Value& arg, bool logErrors = true);

    // Lets the scene module tell the core how to mark an object as persistent etc.
    std::uint64_t NextSceneId() { return ++sceneIds_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend struct WaitForSeconds;
    friend struct WaitForSecondsRealtime;
    friend struct NextFrame;
    friend struct WaitUntil;
    friend struct WaitForFixedUpdate;
    friend class Routine;

    struct InvokeEntry {
        std::weak_ptr<Component> target;
        Component* raw;
        std::string op;
        double due;
        float repeat;  // <= 0: once
        std::uint64_t seq;
    };
    struct RoutineEntry {
        RoutineId id;
        std::weak_ptr<Component> owner;
        Component* raw;
        Routine::Handle h;
        bool dead = false;
        bool resuming = false;  // on the resume stack now: must not be freed under itself
        RoutineId child = 0;    // the nested routine this one waits on
    };

    void Register(Component* c);
    void Wake(Component* c);
    void RunEnable(GameObject& obj);
    void RunDisable(GameObject& obj);
    void ProcessDestroys();
    void DestroyNow(GameObject* obj);
    void RunInvokes();
    void RunRoutines(bool fixedPhase);
    void ResumeRoutine(RoutineEntry& e);
    void Compact();
    void RemoveRoot(Scene* s, GameObject* obj);
    void AddRoot(Scene* s, GameObject* obj);

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* persistent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingWake_;
    std::vector<std::pair<std::weak_ptr<GameObject>, double>> delayedDestroys_;
    std::vector<std::weak_ptr<GameObject>> destroyQueue_;
    std::vector<std::weak_ptr<Component>> componentDestroyQueue_;
    std::vector<InvokeEntry> invokes_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    RoutineEntry* running_ = nullptr;  // the routine being resumed, for nested starts
    std::vector<System*> systems_;
    int batchDepth_ = 0;
    bool holesInLists_ = false;
    RoutineId nextRoutine_ = 1;
    std::uint64_t invokeSeq_ = 0;
    std::uint64_t sceneIds_ = 0;

    double time_ = 0, fixedTime_ = 0, unscaledTime_ = 0, accumulator_ = 0;
    float delta_ = 0, unscaledDelta_ = 0, fixedDelta_ = 0.02f, timeScale_ = 1.0f;
    int frameCount_ = 0;
    int lastFixedSteps_ = 0;
    bool inFixed_ = false;
    bool inFrameLoops_ = false;  // steps 1-6 of Tick: Compact waits
    Engine* previous_ = nullptr;
};

// ---------------------------------------------------------------- field codecs for handles

// Scene files refer to objects by id: {"ref": "id"} or, for a component, {"ref": "id"} naming an object
// that carries it. A null value (or a missing field) leaves the handle empty.
template <class T>
struct FieldCodec<Handle<T>> {
    static std::string Name() {
        if constexpr (std::is_same_v<T, GameObject>) return "reference to an object";
        else if constexpr (std::is_same_v<T, Transform>) return "reference to an object (its transform)";
        else return "reference to an object with a component";
    }
    static std::string RequiredComponent();
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string&) {
        if (j.is_null()) return "";
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            return "a reference {\"ref\": \"object id\"}";
        std::string comp = RequiredComponent();
        if (!ctx.HasObject(j["ref"].get<std::string>(), comp))
            return comp.empty() ? "a reference to an object id declared in this file, not \"" +
                                      j["ref"].get<std::string>() + "\""
                                : "a reference to an object carrying " + comp + ", not \"" +
                                      j["ref"].get<std::string>() + "\"";
        return "";
    }
    static void Read(const Json& j, Handle<T>& v, const ReadContext& ctx) {
        v.Reset();
        if (j.is_null()) return;
        GameObject* g = ctx.ResolveObject(j["ref"].get<std::string>());
        if (!g) return;
        if constexpr (std::is_same_v<T, GameObject>) v = Handle<T>(g);
        else if constexpr (std::is_same_v<T, Transform>) v = Handle<T>(&g->transform());
        else v = Handle<T>(g->GetComponent<T>());
    }
    static Json Write(const Handle<T>& v) {
        T* p = v.Get();
        if (!p) return nullptr;
        GameObject* g;
        if constexpr (std::is_same_v<T, GameObject>) g = p;
        else g = &p->gameObject();
        if (const WriteContext* w = WriteContext::Current()) return Json{{"ref", w->ObjectId(*g)}};
        return Json{{"object", g->name()}};
    }
};

template <class T>
std::string FieldCodec<Handle<T>>::RequiredComponent() {
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
        return "";
    } else {
        const TypeInfo* t = Registry::Get().Find(std::type_index(typeid(T)));
        return t ? t->name : std::string("?");
    }
}

template <>
struct FieldCodec<Vec2> {
    static std::string Name() { return "[x, y]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec2& v, const ReadContext&);
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static std::string Name() { return "[x, y, z]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec3& v, const ReadContext&);
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours and other 4-vectors: [r, g, b, a] (a may be left out and reads as 1).
template <>
struct FieldCodec<Vec4> {
    static std::string Name() { return "[x, y, z, w]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec4& v, const ReadContext&);
    static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations in scene files: Euler degrees [x, y, z] or a quaternion {"x":..,"y":..,"z":..,"w":..}.
template <>
struct FieldCodec<Quat> {
    static std::string Name() { return "Euler degrees [x, y, z] or {x, y, z, w}"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Quat& v, const ReadContext&);
    static Json Write(const Quat& v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}}; }
};

// The component that marks its own object to survive scene loads.
class DontDestroyOnLoad : public Component {
public:
    void Awake() override;
};

// Registers the core's own component types (idempotent).
void RegisterCoreTypes();

}  // namespace engine
