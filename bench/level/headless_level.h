// The app's headless set-up (input, interface, null audio, physics; no renderer) with a level open,
// shared by the level benchmarks, and a scratch assets folder that adds the stress level's scene to
// the game's own scenes and prefabs.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace bench_level {

constexpr float kFrame = 1.0f / 60.0f;

struct Level {
    engine::Engine eng;
    engine::SceneManager scenes{eng};
    std::unique_ptr<engine::InputSystem> input;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::PhysicsSystem> physics;

    // Level1 unless named; an empty name opens none.
    explicit Level(const std::string& scene = "Level1") {
        engine::Log::SetMinLevel(engine::LogLevel::Error);
        RegisterAllTypes();
        input = std::make_unique<engine::InputSystem>(eng);
        ui = std::make_unique<engine::UiSystem>(eng);
        engine::AudioSettings s;
        s.device = engine::AudioSettings::Device::Null;
        audio = std::make_unique<engine::AudioSystem>(eng, s);
        physics = std::make_unique<engine::PhysicsSystem>(eng);
        if (!scene.empty() && !scenes.LoadSceneNow(scene)) std::abort();
    }
    ~Level() {
        physics.reset();
        audio.reset();
        ui.reset();
        input.reset();
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) eng.Tick(kFrame);
    }
};

#ifdef KORVANE_STRESS_SCENE
// An assets folder in the temporary directory: the game's scenes, build list and prefabs linked in,
// and "Stress" (bench/level/Stress.json) beside them, so the stress level loads by name like a level
// and its results scene is found. Made once per run; the game's own assets folder stays as it was.
inline const std::string& StressAssets() {
    static const std::string root = [] {
        namespace fs = std::filesystem;
        const fs::path game = engine::Assets::Root();
        const fs::path dir = fs::temp_directory_path() / ("korvane-stress-assets-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir / "scenes");
        fs::create_directory_symlink(fs::absolute(game / "prefabs"), dir / "prefabs");
        for (const auto& e : fs::directory_iterator(game / "scenes"))
            fs::create_symlink(fs::absolute(e.path()), dir / "scenes" / e.path().filename());
        fs::create_symlink(fs::absolute(KORVANE_STRESS_SCENE), dir / "scenes" / "Stress.json");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("korvane-stress-assets-" + std::to_string(::getpid())),
                ignored);
        });
        return dir.string();
    }();
    return root;
}

inline void UseStressAssets() { engine::Assets::SetRoot(StressAssets()); }
#endif

}  // namespace bench_level
