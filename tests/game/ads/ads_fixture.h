// A run of the game in miniature for the ads tests: a scratch assets folder, a store in a scratch
// data folder, and one engine with its scene manager per launch. Opened addresses are recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/device/device.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"
#include "game/ads/ad_manager.h"
#include "tests/support/test_support.h"

namespace ads_test {

using namespace engine;

class AdsTest : public ::testing::Test {
protected:
    AdsTest() {
        RegisterCoreTypes();
        RegisterSceneTypes();
        RegisterAdsTypes();
        std::filesystem::create_directories(assets_.path() + "/scenes");
        Assets::SetRoot(assets_.path());
        Prefs::Open(data_.path());
        Device::Reset();
        Device::SetOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        Log::SetStderr(false);
    }
    ~AdsTest() override {
        EndLaunch();
        Device::Reset();
        Prefs::Close();
        Assets::SetRoot("");
        Log::SetStderr(true);
    }

    void WriteScene(const std::string& name, const std::string& text) {
        std::ofstream(assets_.path() + "/scenes/" + name + ".json") << text;
    }
    // A new process of the game: a fresh engine (statics of the last one are gone with its objects).
    void Launch() {
        EndLaunch();
        engine_ = std::make_unique<Engine>();
        scenes_ = std::make_unique<SceneManager>(*engine_);
    }
    void EndLaunch() {
        scenes_.reset();
        engine_.reset();
    }
    SceneManager& Scenes() { return *scenes_; }
    Engine& Eng() { return *engine_; }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine_->Tick(dt);
    }
    int Managers() const { return static_cast<int>(engine_->FindObjectsOfType<AdManager>(true).size()); }

    std::vector<std::string> opened;
    Log::Capture log;

private:
    test::TempDir assets_;
    test::TempDir data_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SceneManager> scenes_;
};

}  // namespace ads_test
