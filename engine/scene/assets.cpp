// Where scenes, prefabs and the build list are found: the assets folder and the paths in it.
#include <cstdlib>
#include <filesystem>

#include "engine/scene/scene.h"

namespace engine {

namespace Assets {
namespace {
std::string g_root;
}

std::string Root() {
    if (!g_root.empty()) return g_root;
    if (const char* e = std::getenv("KORVANE_ASSETS"); e && *e) return e;
    std::error_code ec;
    if (const char* s = std::getenv("KORVANE_SOURCE_DIR"); s && *s)
        if (std::filesystem::is_directory(std::string(s) + "/assets", ec)) return std::string(s) + "/assets";
#ifdef KORVANE_SOURCE_DIR
    if (std::filesystem::is_directory(KORVANE_SOURCE_DIR "/assets", ec)) return KORVANE_SOURCE_DIR "/assets";
#endif
    return "assets";
}

void SetRoot(const std::string& dir) { g_root = dir; }
std::string ScenePath(const std::string& sceneName) { return Root() + "/scenes/" + sceneName + ".json"; }
std::string PrefabPath(const std::string& prefabName) { return Root() + "/prefabs/" + prefabName + ".json"; }
std::string BuildListPath() { return Root() + "/scenes/build_list.json"; }
}  // namespace Assets

}  // namespace engine
