// The start-up scenes as the game has them (the committed Splash and Loading files) over a scratch
// assets folder with small stand-ins for the scenes they lead to, a fresh store, and a recording
// ad facade that behaves towards the overlay as a facade does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_wrapper.h"
#include "game/loading/loading.h"
#include "tests/support/test_support.h"

namespace loading_test {

using namespace engine;

class RecordingFacade : public AD_Wrapper {
public:
    std::vector<std::string>* calls = nullptr;
    Handle<GameObject> FakeLoadingObject;

    // Stands in for the facade the Splash scene carries, so it takes the registration over.
    void Awake() override { instance = Handle<AD_Wrapper>(this); }
    void ShowMREC(AdPosition p) override { Note("ShowMREC " + AdPositionNames()[static_cast<size_t>(p)]); }
    void HideMREC() override { Note("HideMREC"); }
    void ShowInterstitial() override { Note("ShowInterstitial"); }
    // What the facade does: switch the overlay on (its enable step runs at once), then pass the flag.
    void ShowFakeLoading(bool InterShow) override {
        Note(std::string("ShowFakeLoading ") + (InterShow ? "true" : "false"));
        GameObject* g = FakeLoadingObject.Get();
        if (!g) return;
        g->SetActive(true);
        if (auto* f = g->GetComponent<::FakeLoading>()) f->ShowInterOnDisable = InterShow;
    }
    void ShowRewarded(std::function<void()>) override { Note("ShowRewarded"); }

private:
    void Note(const std::string& s) {
        if (calls) calls->push_back(s);
    }
};

class LoadingTest : public ::testing::Test {
protected:
    static constexpr const char* kOverlay = "LoadingOverlay/OverlayCanvas/FakeLoading";

    LoadingTest() {
        RegisterCoreTypes();
        RegisterSceneTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        RegisterAdsTypes();
        RegisterLoadingTypes();
        const char* src = std::getenv("KORVANE_SOURCE_DIR");
        std::filesystem::path real = std::filesystem::path(src ? src : ".") / "assets" / "scenes";
        std::filesystem::create_directories(assets_.path() + "/scenes");
        for (const char* name : {"Splash", "Loading"})
            std::filesystem::copy_file(real / (std::string(name) + ".json"), Path(name));
        Write("build_list", R"({"scenes": ["Splash", "Menu", "Loading", "Game", "Level7"]})");
        for (const char* name : {"Menu", "Game", "Level7"})
            Write(name, std::string(R"({"objects": [{"name": ")") + name + R"(Root"}]})");
        Assets::SetRoot(assets_.path());
        ctx.FreshPrefs();
        scenes_ = std::make_unique<SceneManager>(ctx.engine());
        savedLevel_ = Loading::LevelToLoad;
        Log::SetStderr(false);
    }
    ~LoadingTest() override {
        scenes_.reset();
        Loading::LevelToLoad = savedLevel_;
        Assets::SetRoot("");
        Log::SetStderr(true);
    }

    std::string Path(const std::string& scene) const { return assets_.path() + "/scenes/" + scene + ".json"; }
    void Write(const std::string& scene, const std::string& text) { std::ofstream(Path(scene)) << text; }
    SceneManager& Scenes() { return *scenes_; }
    std::string Active() {
        Scene* s = ctx.engine().activeScene();
        return s ? s->name() : "";
    }
    float Now() { return ctx.engine().time(); }
    // Frames of dt until game time reaches t.
    void RunTo(float t, float dt = test::TestContext::kDt) {
        while (ctx.engine().timeExact() + 1e-6 < t) ctx.Frame(dt);
    }
    template <class T>
    T* Find(const std::string& path) {
        GameObject* g = FindObjectByPath(path);
        return g ? g->GetComponent<T>() : nullptr;
    }
    // The facade of a run that has one, pointed at the overlay of the splash scene.
    RecordingFacade& MakeFacade() {
        GameObject& g = ctx.Make("AdsFacade");
        GameObject::DontDestroyOnLoad(&g);
        auto& f = ctx.Add<RecordingFacade>(g);
        f.calls = &calls;
        f.FakeLoadingObject = Handle<GameObject>(FindObjectByPath(kOverlay));
        return f;
    }

    // Before the engine, which outlives it otherwise: the overlay still reports while it is torn down.
    std::vector<std::string> calls;
    test::TestContext ctx;

private:
    test::TempDir assets_;
    std::unique_ptr<SceneManager> scenes_;
    std::string savedLevel_;
};

}  // namespace loading_test
