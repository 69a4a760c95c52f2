// The engine: its scenes, the systems that hook into the frame, object creation and destruction,
// the fixed frame order of Tick, time, delayed calls and routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

// A loaded scene: its name, build index and root objects. The engine owns it; engine/scene fills it.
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

// Subsystems (physics, input, rendering, audio, scene loading) hook into the frame at fixed points.
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}  // 1. poll input
    virtual void FixedStep() {}   // 2. after every component's FixedUpdate: physics and contact events
    virtual void Render() {}      // 6.
    virtual void EndFrame() {}    // 7. after deferred destroys: pending scene loads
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
    // A new object made straight under `parent` (as CreateObject then SetParent(parent, false), without
    // passing through the scene's root list), with room for `components` components.
    GameObject* CreateChild(const std::string& name, Transform& parent, size_t components = 0);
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
                if (auto* p = ComponentCast<T>(c)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroyed_ && (includeInactive || c->owner_->activeInHierarchy_))
                if (auto* p = ComponentCast<T>(c)) out.push_back(p);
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
    // Ignored unless a positive, finite step of at most a second.
    void SetFixedDeltaTime(float dt) {
        if (dt > 0.0f && dt <= 1.0f) fixedDelta_ = dt;
    }
    float fixedTime() const { return static_cast<float>(fixedTime_); }
    float timeScale() const { return timeScale_; }
    // Clamped to 0 .. kMaxTimeScale (not a number counts as 0).
    void SetTimeScale(float s) { timeScale_ = s > 0.0f ? (s < kMaxTimeScale ? s : kMaxTimeScale) : 0.0f; }
    static constexpr float kMaxTimeScale = 100.0f;
    // A frame runs at most this many fixed steps; game time skips what a slow frame leaves over.
    static constexpr int kMaxFixedStepsPerFrame = 1000;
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

    // A new object in the engine's list, in no scene and under no parent yet.
    GameObject* NewObject(const std::string& name);

    // Delays are floats added to a double clock of float frame steps: 200 frames of 0.02f fall short of
    // 4.0f by about 1e-7 s. Compare with a margin far below a frame so a delay ends on its frame.
    static constexpr double kTimeEps = 1e-5;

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
    void Unlist(Component* c);
    void RunPass(int pass);
    void JoinPasses();
    void Wake(Component* c);
    void RunEnable(GameObject& obj);
    void RunDisable(GameObject& obj);
    void ProcessDestroys();
    void DestroyNow(GameObject* obj);
    // Destroys whole trees in one pass, so closing a scene costs time linear in its objects.
    void DestroyTrees(const std::vector<GameObject*>& roots);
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
    // Per pass (FixedUpdate, Update, LateUpdate) the started components that may override it, in
    // creation order; one joins once its Start has run (so a scene's inactive objects cost the passes
    // nothing) and leaves the first time the pass reaches the empty default.
    std::vector<Component*> passes_[3];
    std::vector<Component*> joining_;    // started since the last join, in start order
    int passDepth_ = 0;                  // passes being walked now (a nested Tick runs inside one)
    std::vector<System*> frameSystems_;  // the systems of the running frame (reused buffer)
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
    // What needs closing up at the end of the frame, each list apart: a component leaving a pass or
    // a routine ending need not walk the object and component lists (thousands of entries in a level).
    bool holesInPasses_ = false;
    bool deadRoutines_ = false;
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

}  // namespace engine
