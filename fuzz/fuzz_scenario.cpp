// Fuzzes the scenario loader: the input is a script's text. A script that loads runs for a few
// frames on a small scene, so every step kind that passes the load-time check is carried out too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/core.h"
#include "engine/reflect/json_text.h"
#include "engine/scenario/scenario.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

struct Marker : Component {
    int value = 0;
    float speed = 1.0f;
    void Hit() { ++value; }
};

const char* kStage = R"({"objects": [{"id": "root", "name": "Root", "components": [
  {"type": "Marker", "fields": {"value": 1}}], "children": [{"name": "Leaf"}]}]})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TypeBuilder<Marker>("Marker").Field("value", &Marker::value).Field("speed", &Marker::speed).Op("Hit", &Marker::Hit);
    RegisterSceneTypes();
    RegisterScenarioTypes();
    auto root = std::filesystem::temp_directory_path() / ("korvane-fuzz-scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "scenes" / "Stage.json") << kStage;
    std::ofstream(root / "scenes" / "build_list.json") << R"({"scenes": ["Stage"]})";
    Assets::SetRoot(root.string());
    Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Json script;
    JsonTextError err;
    if (!ParseJsonText(text, script, err)) return 0;
    Engine engine;
    SceneManager scenes(engine);
    ScenarioRunner runner(engine);
    std::string why;
    if (!runner.Load(script, "fuzz.json", why)) return 0;
    if (!scenes.LoadSceneNow("Stage")) return 0;
    for (int i = 0; i < 8 && !runner.finished(); ++i) {
        engine.Tick(0.25f);
        runner.AfterFrame();
    }
    return 0;
}
