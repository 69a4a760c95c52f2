// Scene and prefab files, the build list, SceneManager (by name, by build index, single / additive,
// background loads with held activation, unload, the active scene, the scene-loaded notice),
// prefab instances, run-time clones and objects found by path.
// The file format is described in assets/README.md.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

// ---------------------------------------------------------------- assets

namespace Assets {
// The assets folder: $KORVANE_ASSETS, else the source tree's assets/ (when it exists), else ./assets.
std::string Root();
// Overrides the lookup (tests point it at a scratch folder); an empty string restores it.
void SetRoot(const std::string& dir);
std::string ScenePath(const std::string& sceneName);    // <root>/scenes/<name>.json
std::string PrefabPath(const std::string& prefabName);  // <root>/prefabs/<name>.json
std::string BuildListPath();                            // <root>/scenes/build_list.json
}  // namespace Assets

// ---------------------------------------------------------------- scene files

// Why a file was refused: the file, the JSON location and what was expected, as one line.
struct SceneError {
    std::string file;
    std::string pointer;  // JSON pointer of the offending value (of the value being read for malformed JSON)
    int line = 0;         // where the offending value starts in its file; 0 when it cannot be placed
    int column = 0;
    std::string message;  // the full text that is logged
    bool operator==(const SceneError&) const = default;
};

// A scene or prefab file read, expanded (prefab instances with their overrides) and checked.
// Building one touches no engine state, so it may run on a worker thread.
struct SceneDoc;
struct SceneBuild {
    std::shared_ptr<const SceneDoc> doc;
    std::optional<SceneError> error;
};
SceneBuild BuildSceneFile(const std::string& path);
SceneBuild BuildPrefabFile(const std::string& path);
// The same from text (tests, tools); `label` names the file in messages.
SceneBuild BuildSceneText(const std::string& text, const std::string& label);
int SceneDocObjectCount(const SceneDoc& doc);

// A large scene's objects are expanded on several threads (four cores or more): elements too large for
// one run open on the loading thread, runs of the others on workers, each written into its place.
// Whatever the split, the document (objects, ids, order) and any refusal are the ones one thread makes.
struct SceneSplit {
    size_t textBytes = size_t(1) << 20;  // scenes shorter than this expand on one thread
    size_t runObjects = 0;               // objects in a run (on any number of cores); 0: shared out over the cores
    size_t* runs = nullptr;              // when set: the runs the expansion was cut into (0: one thread)
};
SceneBuild BuildSceneText(const std::string& text, const std::string& label, const SceneSplit& split);
// Every object of a document with its settings, components and field values, one a line (tests and
// the fuzzer compare two ways of building the same file by it).
std::string DescribeSceneDoc(const SceneDoc& doc);

// ---------------------------------------------------------------- scene manager

enum class LoadSceneMode { Single, Additive };
const char* LoadSceneModeName(LoadSceneMode m);

// A background load or an unload. Progress is deterministic so that headless runs replay exactly:
// 0 until the file has been read and checked (the end of the frame after the request), 0.9 while
// activation is held, 1 once the scene exists.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // False holds a finished load back; objects are created at the end of the frame it turns true.
    bool allowSceneActivation = true;
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& sceneName() const { return sceneName_; }
    // The created scene once done (null for unloads and failures, or when it was closed since).
    Scene* scene() const;

private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    std::string error_;
    std::string sceneName_;
    std::uint64_t sceneId_ = 0;
    Engine* engine_ = nullptr;
};

// Scene loading for one engine. Construct it after the Engine; it hooks into the frame as a System.
class SceneManager : public System {
public:
    explicit SceneManager(Engine& engine = Engine::Get());
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The scene manager of the current engine.
    static SceneManager& Get();
    static SceneManager* TryGet();

    // Build list (assets/scenes/build_list.json), read when the manager is made; again on request.
    bool ReloadBuildList();
    int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
    // "" when out of range.
    std::string SceneNameAt(int buildIndex) const;
    // -1 when the scene is not in the build list.
    int BuildIndexOf(const std::string& sceneName) const;

    // Requests, carried out at the end of the frame (EndFrame). A bad name is logged at once.
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);

    // Loads at once, outside a frame (the app's first scene, tests). Null when refused; the reason
    // is logged and kept in lastError().
    Scene* LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    const std::string& lastError() const { return lastError_; }

    Scene* activeScene() const { return engine_.activeScene(); }
    // Makes a loaded scene active; a scene still being loaded becomes active once it exists.
    bool SetActiveScene(const std::string& name);
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(const std::string& name) const;
    Scene* GetSceneByBuildIndex(int buildIndex) const;
    // Loaded scenes, the persistent one last (when it exists).
    std::vector<Scene*> loadedScenes() const;
    bool busy() const { return !queue_.empty(); }

    // Told after a scene's objects are awake and enabled, before their Start.
    using LoadedListener = std::function<void(Scene&, LoadSceneMode)>;
    using UnloadedListener = std::function<void(const std::string& sceneName)>;
    int AddSceneLoadedListener(LoadedListener fn);
    void RemoveSceneLoadedListener(int id);
    int AddSceneUnloadedListener(UnloadedListener fn);
    void RemoveSceneUnloadedListener(int id);

    // Prefabs at run time: the prefab's objects under `parent` (or as a root of the active scene),
    // awake before this returns. Null (and an error logged) when the prefab is missing or refused.
    GameObject* Instantiate(const std::string& prefab, Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& prefab, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);

    void EndFrame() override;
    int order() const override { return 100; }

private:
    struct Request;
    void Enqueue(std::unique_ptr<Request> r);
    bool ResolvePath(const std::string& name, std::string& path, std::string& error) const;
    Scene* Activate(const std::string& name, const SceneDoc& doc, LoadSceneMode mode);
    void Unload(Scene* s);
    std::shared_ptr<const SceneDoc> PrefabDoc(const std::string& prefab);
    // Frees a document no one else holds on a worker thread (the previous one is waited for first).
    void Dispose(std::shared_ptr<const SceneDoc> doc);

    Engine& engine_;
    std::vector<std::string> buildList_;
    std::vector<std::unique_ptr<Request>> queue_;
    std::string pendingActive_;
    std::string lastError_;
    std::map<int, LoadedListener> loadedListeners_;
    std::map<int, UnloadedListener> unloadedListeners_;
    int nextListener_ = 1;
    std::map<std::string, std::shared_ptr<const SceneDoc>> prefabCache_;
    std::future<void> disposal_;
};

// Creates the objects of a checked scene or prefab: roots go under `parent`, or into `scene`.
// Awake runs once every field is set. Returns the roots in file order.
std::vector<GameObject*> CreateObjects(const SceneDoc& doc, Scene* scene, Transform* parent = nullptr);

// A copy of an object, its children and their components (fields copied through the registry);
// references into the copied hierarchy point at the copies, others stay. Under `parent` the copy
// keeps the original's local pose; without one it is a root of the original's scene at its world pose.
GameObject* Clone(GameObject& original, Transform* parent = nullptr);
GameObject* Clone(GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

// Finds an object by a path of names, "Root/Child/Leaf": the root in the loaded scenes (the active
// scene first), inactive objects included.
GameObject* FindObjectByPath(const std::string& path);

// The scene module has no component types of its own; this is its setup call like every module's
// (idempotent), and the place for types it may gain. Scenario step kinds live in engine/scenario.
void RegisterSceneTypes();

}  // namespace engine
