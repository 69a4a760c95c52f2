// Moving between scenes behind progress bars: the splash closer, the loading scene that loads a
// level in the background behind a 2 s bar, and the timed loading overlay with its ad slot. None of
// the bars measures real work.
#pragma once

#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/core/mesh.h"
#include "game/ads/ad_wrapper.h"

namespace engine {
class AsyncOperation;
class Image;
}  // namespace engine

// In the splash scene: loads the scene after the splash (build index 1) after a fixed wait.
class XMLMenu : public engine::Component {
public:
    engine::Handle<engine::GameObject> splashimage;
    engine::Handle<engine::GameObject> loadingimage;

    void Start() override;
    engine::Routine CloseSplashscreen();
    engine::Routine CallClosebutton();
};

// In the scene "Loading": loads LevelToLoad in the background, holds it until the bar is full, then
// hands over.
class Loading : public engine::Component {
public:
    static constexpr float kFillPerSecond = 0.5f;

    float DummyStatus = 0.0f;
    engine::Handle<engine::Image> FillImage;
    bool loading = false;
    // The scene to load next; survives scene changes. "Game" until a level is chosen.
    static inline std::string LevelToLoad = "Game";
    std::shared_ptr<engine::AsyncOperation> AsyncLoader;
    engine::Handle<engine::GameObject> LoadingSet;
    bool Loaded = false;
    // Where the player goes when LevelToLoad cannot be loaded, rather than a screen with nothing on it.
    std::string FallbackScene = "Menu";

    void Start() override;
    void Update() override;
    void ActivateScene();
    void StartLoading();
    engine::Routine Load();
    // Steps 2 to 4 of Load(): the bar and the log line for a load progress read once.
    void ShowProgress(float progress);
};

// The timed overlay bar the ad facade switches on to cover scene changes. Shows a medium-rectangle
// ad while it is up; at completion it switches itself off, may ask for an interstitial and fires
// Action.
class FakeLoading : public engine::Component {
public:
    engine::Handle<engine::Image> fillSlider;
    float targetFillValue = 1.0f;
    float fillingTime = 5.0f;
    float initialFillValue = 0.0f;
    float fillSpeed = 0.0f;
    float fillStartTime = 0.0f;
    bool isFilling = false;
    AdPosition RectBannerPosition = AdPosition::Center;
    bool ShowInterOnDisable = false;
    engine::Event Action;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};

// Registers XMLMenu, Loading and FakeLoading (idempotent).
void RegisterLoadingTypes();
