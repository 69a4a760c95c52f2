// A headless engine with a scene manager over a scratch assets folder, and two small component types.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "engine/scene/scene.h"

namespace scenetest {

using namespace engine;

// Gives engine tests a headless world of their own: an engine on a scratch assets folder and two
// component types whose fields, operations and log lines show what the engine did to them. SetUp
// registers the types, empties the folder and points Assets at it before the engine is made; a
// test then writes scene and prefab files, loads them through Manager() and moves time on with
// Frames. TearDown takes the manager, the engine and the folder away in that order.
struct Mover : Component {
    float speed = 1.0f;
    int hits = 0;
    std::string label;
    Handle<GameObject> target;
    Handle<Mover> other;
    Event onHit;
    // Starts at -1, unlike speed's 1, so a test can tell whether Awake ran and which speed it saw.
    float speedAtAwake = -1.0f;
    Vec3 positionAtAwake{-1.0f};
    void Awake() override {
        speedAtAwake = speed;
        positionAtAwake = transform().position();
        Log::Info("Mover awake " + gameObject().name());
    }
    void OnDestroy() override { Log::Info("Mover destroyed " + gameObject().name()); }
    void SetSpeed(float s) { speed = s; }
    void Hit() { ++hits; }
    void Say(std::string s) { Log::Info(s); }
};

struct Marker : Component {
    int value = 0;
};

inline void RegisterTestTypes() {
    TypeBuilder<Mover>("Mover")
        .Field("speed", &Mover::speed)
        .Field("hits", &Mover::hits)
        .Field("label", &Mover::label)
        .Field("target", &Mover::target)
        .Field("other", &Mover::other)
        .Field("onHit", &Mover::onHit)
        .Op("SetSpeed", &Mover::SetSpeed)
        .Op("Hit", &Mover::Hit)
        .Op("Say", &Mover::Say);
    TypeBuilder<Marker>("Marker").Field("value", &Marker::value);
    RegisterSceneTypes();
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test processes running side by side apart. A
        // parameterized test's name contains slashes, so this can be several folders deep.
        root_ = std::filesystem::temp_directory_path() /
                ("korvane-scene-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "prefabs");
        Assets::SetRoot(root_.string());
        engine_ = std::make_unique<Engine>();
        Log::SetStderr(false);
    }
    void TearDown() override {
        // The manager was built on *engine_ and has to go first.
        scenes_.reset();
        engine_.reset();
        Assets::SetRoot("");
        Log::SetStderr(true);
        std::filesystem::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
    void Scene(const std::string& name, const std::string& text) { Write("scenes/" + name + ".json", text); }
    void Prefab(const std::string& name, const std::string& text) { Write("prefabs/" + name + ".json", text); }
    SceneManager& Manager() {
        // Made on first use, so that a test can write build_list.json before the manager exists.
        if (!scenes_) scenes_ = std::make_unique<SceneManager>(*engine_);
        return *scenes_;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Tick(1.0f / 60.0f);
    }
    int ObjectCount() const {
        int n = 0;
        engine_->ForEachObject([&](GameObject&) { ++n; }, true);
        return n;
    }
    std::string ScenePath(const std::string& name) const { return (root_ / "scenes" / (name + ".json")).string(); }

    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SceneManager> scenes_;
};

}  // namespace scenetest
