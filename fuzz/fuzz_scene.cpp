// Fuzzes the scene and prefab loader with object creation: the input is a scene file and up to four
// prefab files (P0 .. P3) that it and each other may use, separated by NUL bytes. A file the loader
// accepts is created in a scene of its own, with every type the game registers, and closed again. The
// scene is also expanded in runs on several threads, which must give what one thread gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/all_types.h"
#include "engine/core/core.h"
#include "engine/reflect/json_text.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

constexpr int kPrefabs = 4;

std::filesystem::path& Root() {
    static std::filesystem::path root = [] {
        auto p = std::filesystem::temp_directory_path() / ("korvane-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p / "scenes");
        std::filesystem::create_directories(p / "prefabs");
        return p;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterAllTypes();
    Assets::SetRoot(Root().string());
    Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[kPrefabs + 1];
    size_t at = 0;
    for (int i = 0; i <= kPrefabs && at <= input.size(); ++i) {
        size_t end = i < kPrefabs ? input.find('\0', at) : std::string::npos;
        parts[i] = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    for (int i = 0; i < kPrefabs; ++i) {
        auto path = Root() / "prefabs" / ("P" + std::to_string(i) + ".json");
        if (parts[i + 1].empty()) std::filesystem::remove(path);
        else std::ofstream(path, std::ios::binary | std::ios::trunc) << parts[i + 1];
    }

    // Well-formed text is read by a reader of our own: whatever the text, it must come out as nlohmann's
    // parser reads it (the same value, numbers of the same kinds), or be refused as nlohmann refuses it.
    {
        Json ours, theirs;
        JsonTextError err;
        const bool taken = ParseJsonText(parts[0], ours, err);
        bool theyTake = true;
        try {
            theirs = Json::parse(parts[0]);
        } catch (const Json::exception&) {
            theyTake = false;
        }
        if (taken && (!theyTake || ours != theirs || ours.dump() != theirs.dump())) __builtin_trap();
        if (!taken && theyTake && err.detail.find("nested deeper") == std::string::npos) __builtin_trap();
        // Read again with its arrays cut between threads: the same value, or the same refusal to the letter.
        Json cut;
        JsonTextError cutErr;
        const bool cutTaken = ParseJsonText(parts[0], cut, cutErr, kJsonMaxDepth, JsonSplit{0, 8, nullptr});
        if (cutTaken != taken || (taken && cut.dump() != ours.dump()) || (!taken && cutErr.Where() != err.Where()))
            __builtin_trap();
    }

    SceneBuild b = BuildSceneText(parts[0], "fuzz.json");
    // Expanded again in runs, as a level's scene is: the same document, or the same refusal to the letter.
    for (size_t run : {1, 4}) {
        SceneBuild cut = BuildSceneText(parts[0], "fuzz.json", SceneSplit{0, run, nullptr});
        if (!cut.doc != !b.doc) __builtin_trap();
        if (b.doc && DescribeSceneDoc(*cut.doc) != DescribeSceneDoc(*b.doc)) __builtin_trap();
        if (!b.doc && (!cut.error || !b.error || !(*cut.error == *b.error))) __builtin_trap();
    }
    if (!b.doc) return 0;
    Engine engine;
    engine::Scene* scene = engine.CreateScene("Fuzz", -1);
    CreateObjects(*b.doc, scene, nullptr);
    engine.CloseScene(scene);
    return 0;
}
