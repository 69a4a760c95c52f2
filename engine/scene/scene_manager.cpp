// SceneManager: the build list, load and unload requests carried out at the end of the frame,
// background reads on a worker thread with activation that may be held, and run-time prefabs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/reflect/json_text.h"
#include "scene_doc.h"

namespace engine {

// Turns calls to load or unload scenes into Request objects on queue_, which EndFrame works
// through from the front. A load becomes a parsed SceneDoc, read in place or on a worker; Activate
// then makes the scene and its objects, and Dispose gets rid of the document. LoadSceneNow takes
// the same steps at once, without the queue. An AsyncOperation shared by the caller and its
// request carries progress, the hold flag, the error and the id of the finished scene. Prefabs
// skip the queue too: their documents are cached and instantiated directly.
const char* LoadSceneModeName(LoadSceneMode m) { return m == LoadSceneMode::Single ? "single" : "additive"; }

// Looks the scene up by id on every call instead of keeping a pointer, so a scene closed since
// then gives nullptr. An id of 0 means no scene came of the operation so far.
Scene* AsyncOperation::scene() const {
    if (!engine_ || !sceneId_) return nullptr;
    for (const auto& s : engine_->scenes())
        if (s->id() == sceneId_) return s.get();
    return nullptr;
}

struct SceneManager::Request {
    enum class Kind { Load, Unload } kind = Kind::Load;
    std::string name;
    std::string path;
    int buildIndex = -1;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool async = false;
    // Frame number at the time of queuing; EndFrame passes over an async load until frameCount()
    // has moved beyond it.
    int frame = 0;
    std::uint64_t seq = 0;
    std::shared_ptr<AsyncOperation> op;
    std::future<SceneBuild> future;
    // Outlives one EndFrame when activation is held: a future can be read only once, so its result
    // is parked here for later frames.
    std::optional<SceneBuild> built;
    // 0 means the scene is picked by name, for an unload queued before its scene exists.
    std::uint64_t unloadId = 0;
};

namespace {
// Incremented before use, so the first request gets 1. Shared by all managers in the process;
// numbers in one queue still only rise.
std::uint64_t g_requestSeq = 0;
}

// The result of ReloadBuildList is not checked: with no list, scenes still load by name and get
// build index -1.
SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    engine_.AddSystem(this);
    ReloadBuildList();
}

SceneManager::~SceneManager() {
    // Background reads and frees finish before the manager goes (their futures wait).
    queue_.clear();
    if (disposal_.valid()) disposal_.wait();
    engine_.RemoveSystem(this);
}

// Takes the pointer by value so that callers can move their reference in. If another owner
// remains, only this reference is dropped and no worker is started.
void SceneManager::Dispose(std::shared_ptr<const SceneDoc> doc) {
    // Freeing a level's parsed files (a few hundred thousand JSON values) is a sixth of its load: once
    // the objects exist nothing reads them, so a worker frees them. Kept until after the first frame
    // instead, the first frame's Starts ran sooner (no allocator shared with the free), but the drawn
    // first frame's allocations could not reuse the freed memory: 7 MB more peak RSS for Level17.
    if (!doc || doc.use_count() > 1) return;
    // One free at a time: the previous one is finished before disposal_ is replaced.
    if (disposal_.valid()) disposal_.wait();
    try {
        // The lambda must be mutable, because its captured pointer would otherwise be const and
        // could not be reset. The reset comes before the trim so that the pages are already free
        // by then.
        disposal_ = std::async(std::launch::async, [d = std::move(doc)]() mutable {
            d.reset();
#ifdef __GLIBC__
            // Large files are read on several threads, so the document lay in several threads'
            // heaps, whose freed pages the main thread's next allocations cannot use: give them back.
            malloc_trim(0);
#endif
        });
    } catch (const std::system_error&) {
        // No thread to be had: the document went here, with the task that held it.
    }
}

SceneManager& SceneManager::Get() {
    SceneManager* m = TryGet();
    KR_ASSERT(m, "no SceneManager exists for this engine");
    return *m;
}

SceneManager* SceneManager::TryGet() {
    Engine* e = Engine::TryGet();
    return e ? e->FindSystem<SceneManager>() : nullptr;
}

// ---------------------------------------------------------------- build list

bool SceneManager::ReloadBuildList() {
    // Cleared before anything is read, so each failure below leaves an empty list, not the old
    // one. Names are gathered aside and moved in only when the whole file has passed.
    buildList_.clear();
    std::string path = Assets::BuildListPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("Build list " + path + " not found: no scene has a build index");
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json j;
    JsonTextError err;
    if (!ParseJsonText(text, j, err)) {
        Log::Error("Build list " + path + " refused " + err.Where());
        return false;
    }
    // ptr is the place inside the JSON: "/scenes/2" is the third entry of the array.
    auto fail = [&](const std::string& ptr, const std::string& what) {
        Log::Error("Build list " + path + " refused at " + ptr + ": expected " + what);
        return false;
    };
    if (!j.is_object() || !j.contains("scenes")) return fail("/", "an object {\"scenes\": [names]}");
    const Json& list = j["scenes"];
    if (!list.is_array()) return fail("/scenes", "an array of scene names");
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string() || list[i].get<std::string>().empty())
            return fail("/scenes/" + std::to_string(i), "a scene name");
        std::string n = list[i].get<std::string>();
        // A repeated name would break the round trip between index and name: with "A" at 0 and 3,
        // BuildIndexOf would answer 0 for both.
        if (std::find(names.begin(), names.end(), n) != names.end())
            return fail("/scenes/" + std::to_string(i), "each scene once (\"" + n + "\" is listed twice)");
        // A missing file only warns and the name stays, so later indexes do not shift: in A, B, C
        // with B missing, C is still 2. The error_code overload reports file system errors without
        // throwing.
        std::error_code ec;
        if (!std::filesystem::exists(Assets::ScenePath(n), ec))
            Log::Warning("Build list " + path + ": scene \"" + n + "\" has no file " + Assets::ScenePath(n));
        names.push_back(n);
    }
    buildList_ = std::move(names);
    return true;
}

// The empty string stands for "no such index". It cannot be mistaken for an entry, since
// ReloadBuildList refuses empty names.
std::string SceneManager::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) return "";
    return buildList_[static_cast<size_t>(buildIndex)];
}

int SceneManager::BuildIndexOf(const std::string& sceneName) const {
    auto it = std::find(buildList_.begin(), buildList_.end(), sceneName);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

// ---------------------------------------------------------------- requests

bool SceneManager::ResolvePath(const std::string& name, std::string& path, std::string& error) const {
    // The empty test must come first, as front() on an empty string is undefined. Slashes inside a
    // name are accepted, so "world/cave" passes while "/cave" and "a..b" do not.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/' ||
        name.find('\\') != std::string::npos) {
        error = "LoadScene: \"" + name + "\" is not a scene name";
        return false;
    }
    path = Assets::ScenePath(name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "LoadScene: no scene \"" + name + "\" (no file " + path + ")";
        return false;
    }
    return true;
}

// Since seq rises with each push to the back, the queue is sorted by it; EndFrame relies on that
// when it stops at the first number above its limit.
void SceneManager::Enqueue(std::unique_ptr<Request> r) {
    r->frame = engine_.frameCount();
    r->seq = ++g_requestSeq;
    queue_.push_back(std::move(r));
}

// The name is checked here, so a wrong one is reported at the call. The file itself is read in
// EndFrame, and errors in its content surface only there, through lastError_.
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto r = std::make_unique<Request>();
    std::string err;
    if (!ResolvePath(name, r->path, err)) {
        lastError_ = err;
        Log::Error(err);
        return;
    }
    r->name = name;
    r->mode = mode;
    r->buildIndex = BuildIndexOf(name);
    Enqueue(std::move(r));
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        lastError_ = "LoadScene: no scene at build index " + std::to_string(buildIndex) + " (the build list has " +
                     std::to_string(sceneCountInBuildSettings()) + ")";
        Log::Error(lastError_);
        return;
    }
    LoadScene(name, mode);
}

// Never returns null: a bad name gives an operation that is already done and carries the error, so
// callers can poll it like any other.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    op->engine_ = &engine_;
    op->sceneName_ = name;
    auto r = std::make_unique<Request>();
    std::string err;
    if (!ResolvePath(name, r->path, err)) {
        lastError_ = err;
        Log::Error(err);
        op->error_ = err;
        op->done_ = true;
        op->progress_ = 1.0f;
        return op;
    }
    r->name = name;
    r->mode = mode;
    r->async = true;
    r->op = op;
    r->buildIndex = BuildIndexOf(name);
    // The worker gets its own copy of the path and so never touches the Request, which the queue
    // owns.
    std::string path = r->path;
    // std::launch::async starts the read now instead of at get(). Destroying such a future waits
    // for its task, which is why clearing the queue in the destructor blocks until the reads end.
    r->future = std::async(std::launch::async, [path] { return BuildSceneFile(path); });
    Enqueue(std::move(r));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        auto op = std::make_shared<AsyncOperation>();
        op->engine_ = &engine_;
        lastError_ = "LoadSceneAsync: no scene at build index " + std::to_string(buildIndex) + " (the build list has " +
                     std::to_string(sceneCountInBuildSettings()) + ")";
        Log::Error(lastError_);
        op->error_ = lastError_;
        op->done_ = true;
        op->progress_ = 1.0f;
        return op;
    }
    return LoadSceneAsync(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
    auto op = std::make_shared<AsyncOperation>();
    op->engine_ = &engine_;
    if (!scene) {
        op->error_ = "UnloadScene: no such scene";
        Log::Warning(op->error_);
        op->done_ = true;
        return op;
    }
    op->sceneName_ = scene->name();
    if (scene == engine_.persistentScene()) {
        op->error_ = "UnloadScene: the persistent scene stays for the whole run";
        Log::Error(op->error_);
        op->done_ = true;
        return op;
    }
    auto r = std::make_unique<Request>();
    r->kind = Request::Kind::Unload;
    r->name = scene->name();
    // The id is kept, not the pointer, because the scene may be closed by an earlier request
    // before this one runs.
    r->unloadId = scene->id();
    r->op = op;
    Enqueue(std::move(r));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    // A loaded scene comes before a queued load of the same name, the reverse of SetActiveScene.
    if (Scene* s = GetSceneByName(name)) return UnloadSceneAsync(s);
    for (const auto& r : queue_)
        if (r->kind == Request::Kind::Load && r->name == name) {
            // Being loaded: unload it once it exists.
            auto op = std::make_shared<AsyncOperation>();
            op->engine_ = &engine_;
            op->sceneName_ = name;
            // unloadId stays 0 because the scene has no id yet. Queued behind the load, this
            // request finds the scene by name: load 5 runs, then unload 6.
            auto u = std::make_unique<Request>();
            u->kind = Request::Kind::Unload;
            u->name = name;
            u->op = op;
            Enqueue(std::move(u));
            return op;
        }
    auto op = std::make_shared<AsyncOperation>();
    op->engine_ = &engine_;
    op->sceneName_ = name;
    op->error_ = "UnloadScene: no loaded scene \"" + name + "\"";
    Log::Warning(op->error_);
    op->done_ = true;
    return op;
}

// Blocks the caller for the read and the creation of objects. A null result means a bad name, a
// failed build, or a scene that was closed again during its own Awake; the last leaves lastError_
// untouched.
Scene* SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    std::string path, err;
    if (!ResolvePath(name, path, err)) {
        lastError_ = err;
        Log::Error(err);
        return nullptr;
    }
    SceneBuild b = BuildSceneFile(path);
    if (b.error) {
        lastError_ = b.error->message;
        Log::Error(lastError_);
        return nullptr;
    }
    Scene* s = Activate(name, *b.doc, mode);
    // Must follow Activate, which reads the document through a reference.
    Dispose(std::move(b.doc));
    return s;
}

// ---------------------------------------------------------------- carrying out

Scene* SceneManager::Activate(const std::string& name, const SceneDoc& doc, LoadSceneMode mode) {
    Scene* persistent = engine_.persistentScene();
    if (mode == LoadSceneMode::Single) {
        // Gathered first, since Unload closes scenes and calls listeners, and the engine's list
        // must not change while it is being walked.
        std::vector<Scene*> close;
        for (const auto& s : engine_.scenes())
            if (s.get() != persistent) close.push_back(s.get());
        for (Scene* s : close) Unload(s);
    }
    Scene* s = engine_.CreateScene(name, BuildIndexOf(name));
    s->SetPath(doc.files.empty() ? std::string() : doc.files.front());
    // Taken before any object exists: after CreateObjects the pointer may be stale, and only the
    // id can tell whether the scene is still there.
    std::uint64_t id = s->id();
    // Done before the objects are created, so that code in Awake already sees the new scene as the
    // active one.
    if (mode == LoadSceneMode::Single) engine_.SetActiveScene(s);
    {
        // The checked document stays as it is while its fields are read.
        KeptReadings kept;
        CreateObjects(doc, s);
    }
    // Awake may have closed it again.
    s = nullptr;
    for (const auto& sc : engine_.scenes())
        if (sc->id() == id) s = sc.get();
    if (!s) return nullptr;
    // Carries out a SetActiveScene made by name while the load was queued. It matters for additive
    // loads, which do not become active by themselves.
    if (!pendingActive_.empty() && pendingActive_ == name) {
        engine_.SetActiveScene(s);
        pendingActive_.clear();
    }
    // Iterates over a copy so that a listener may add or remove listeners. One removed during the
    // round is still called this time.
    auto listeners = loadedListeners_;
    for (auto& [lid, fn] : listeners) fn(*s, mode);
    return s;
}

void SceneManager::Unload(Scene* s) {
    // Copied before CloseScene, after which s must not be used; listeners therefore get a name and
    // not a scene.
    std::string name = s->name();
    engine_.CloseScene(s);
    auto listeners = unloadedListeners_;
    for (auto& [id, fn] : listeners) fn(name);
}

void SceneManager::EndFrame() {
    int frame = engine_.frameCount();
    // Requests made while these run (by Awake, by listeners) wait for the next frame's end.
    std::uint64_t limit = g_requestSeq;
    while (!queue_.empty() && queue_.front()->seq <= limit) {
        // The reference stays valid if Activate causes new requests to be pushed: the queue may
        // move its unique_ptrs, but the Request they point to does not move.
        Request& r = *queue_.front();
        if (r.kind == Request::Kind::Load) {
            if (!r.built) {
                if (r.async) {
                    // Ready at the end of the frame after the request, whatever the worker's speed.
                    if (frame <= r.frame) break;
                    // A load requested in frame 10 is skipped while the count is 10 and taken at
                    // 11. If the worker is still reading by then, get() waits for it and the frame
                    // takes longer.
                    r.built = r.future.get();
                } else {
                    r.built = BuildSceneFile(r.path);
                }
                if (r.built->error) {
                    lastError_ = r.built->error->message;
                    Log::Error(lastError_);
                    if (r.op) {
                        r.op->error_ = lastError_;
                        r.op->done_ = true;
                        r.op->progress_ = 1.0f;
                    }
                    if (pendingActive_ == r.name) pendingActive_.clear();
                    // A failed load is dropped and the loop goes on, so it does not hold up the
                    // requests behind it.
                    queue_.erase(queue_.begin());
                    continue;
                }
                // Read but not yet activated: a held operation stays at 0.9 until
                // allowSceneActivation is set.
                if (r.op) r.op->progress_ = 0.9f;
            }
            // A held load blocks the requests behind it, as their order must stay.
            if (r.op && !r.op->allowSceneActivation) break;
            Scene* s = Activate(r.name, *r.built->doc, r.mode);
            Dispose(std::move(r.built->doc));
            if (r.op) {
                // 0 when Awake closed the scene again: the operation is then done without an
                // error, and scene() gives nullptr.
                r.op->sceneId_ = s ? s->id() : 0;
                r.op->done_ = true;
                r.op->progress_ = 1.0f;
            }
        } else {
            // No early exit from the search: if several scenes share the name, the last one in the
            // engine's list is taken.
            Scene* target = nullptr;
            for (const auto& s : engine_.scenes())
                if (r.unloadId ? s->id() == r.unloadId : s->name() == r.name) target = s.get();
            // Gone already (a single load replaced it): nothing left to do.
            if (target && target != engine_.persistentScene()) Unload(target);
            if (r.op) {
                r.op->done_ = true;
                r.op->progress_ = 1.0f;
            }
        }
        // Removed only after the work, so during Awake the load still counts as queued:
        // SetActiveScene by name then fills pendingActive_, which Activate reads once the objects
        // exist.
        queue_.erase(queue_.begin());
    }
}

// ---------------------------------------------------------------- scenes

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || scene == engine_.persistentScene()) {
        Log::Error("SetActiveScene: not a loaded scene");
        return false;
    }
    engine_.SetActiveScene(scene);
    return true;
}

bool SceneManager::SetActiveScene(const std::string& name) {
    // A pending load of the name wins over a loaded scene of the same name that it will replace.
    for (const auto& r : queue_)
        if (r->kind == Request::Kind::Load && r->name == name) {
            // True here means noted, not yet active. There is one slot, so a later call replaces
            // the name; a failed load of that name clears it.
            pendingActive_ = name;
            return true;
        }
    if (Scene* s = GetSceneByName(name)) return SetActiveScene(s);
    Log::Error("SetActiveScene: no scene \"" + name + "\" is loaded or being loaded");
    return false;
}

// First match in the engine's order. The persistent scene is left out, so unloading or activating
// by name cannot reach it.
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (const auto& s : engine_.scenes())
        if (s->name() == name && s.get() != engine_.persistentScene()) return s.get();
    return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
    // Scenes outside the build list carry -1, so without this test a lookup of -1 would return one
    // of them.
    if (buildIndex < 0) return nullptr;
    for (const auto& s : engine_.scenes())
        if (s->buildIndex() == buildIndex) return s.get();
    return nullptr;
}

// Moves the persistent scene to the end: DontDestroyOnLoad, A, B becomes A, B, DontDestroyOnLoad.
// The other scenes keep their order.
std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    Scene* p = nullptr;
    for (const auto& s : engine_.scenes()) {
        if (s->name() == "DontDestroyOnLoad" && s->buildIndex() < 0 && s.get() == engine_.persistentScene())
            p = s.get();
        else out.push_back(s.get());
    }
    if (p) out.push_back(p);
    return out;
}

int SceneManager::AddSceneLoadedListener(LoadedListener fn) {
    // Both kinds of listener draw from the same counter, so an id passed to the wrong Remove
    // method matches nothing there.
    int id = nextListener_++;
    loadedListeners_[id] = std::move(fn);
    return id;
}
void SceneManager::RemoveSceneLoadedListener(int id) { loadedListeners_.erase(id); }
int SceneManager::AddSceneUnloadedListener(UnloadedListener fn) {
    int id = nextListener_++;
    unloadedListeners_[id] = std::move(fn);
    return id;
}
void SceneManager::RemoveSceneUnloadedListener(int id) { unloadedListeners_.erase(id); }

// ---------------------------------------------------------------- prefabs

std::shared_ptr<const SceneDoc> SceneManager::PrefabDoc(const std::string& prefab) {
    // Looked up before the name is checked, as only documents that passed every check get stored.
    // Failures are not remembered, so a prefab file added later is found on the next call.
    if (auto it = prefabCache_.find(prefab); it != prefabCache_.end()) return it->second;
    if (prefab.empty() || prefab.find("..") != std::string::npos || prefab.front() == '/') {
        Log::Error("Instantiate: \"" + prefab + "\" is not a prefab name");
        return nullptr;
    }
    std::string path = Assets::PrefabPath(prefab);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Log::Error("Instantiate: no prefab \"" + prefab + "\" (no file " + path + ")");
        return nullptr;
    }
    SceneBuild b = BuildPrefabFile(path);
    if (b.error) {
        Log::Error(b.error->message);
        return nullptr;
    }
    prefabCache_[prefab] = b.doc;
    return b.doc;
}

GameObject* SceneManager::Instantiate(const std::string& prefab, Transform* parent) {
    auto doc = PrefabDoc(prefab);
    if (!doc) return nullptr;
    // With a parent no scene is passed; without one the objects go to the active scene. All roots
    // are created but only the first is returned, or nullptr if the prefab has none.
    auto roots = CreateObjects(*doc, parent ? nullptr : engine_.activeScene(), parent);
    return roots.empty() ? nullptr : roots.front();
}

GameObject* SceneManager::Instantiate(const std::string& prefab, const Vec3& position, const Quat& rotation,
                                      Transform* parent) {
    auto doc = PrefabDoc(prefab);
    if (!doc) return nullptr;
    // The pose is set before Awake so that components wake where they belong.
    auto roots = CreateObjectsPosed(*doc, parent ? nullptr : engine_.activeScene(), parent, &position, &rotation);
    return roots.empty() ? nullptr : roots.front();
}

void RegisterSceneTypes() {}

}  // namespace engine
