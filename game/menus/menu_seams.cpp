// The menus' calls into the loading, device and ads modules, through the hooks the app sets.
#include "game/menus/menu_seams.h"

#include "engine/core/core.h"
#include "engine/input/input.h"

namespace MenuSeams {

void Reset() {
    SetLevelToLoad = nullptr;
    OpenUrl = nullptr;
    Quit = nullptr;
    SetSleepTimeout = nullptr;
    AdFacadeLive = nullptr;
    ShowInterstitial = nullptr;
    ShowFakeLoading = nullptr;
    ShowRewarded = nullptr;
    SetAntiAliasing = nullptr;
    AntiAliasingInUse = nullptr;
    SetRenderScale = nullptr;
    RenderScaleInUse = nullptr;
    SetShadows = nullptr;
    ShadowsInUse = nullptr;
}

void LevelToLoad(const std::string& scene) {
    if (SetLevelToLoad) SetLevelToLoad(scene);
    else engine::Log::Warning("No loading module in this build to take the level " + scene);
}

void Open(const std::string& address) {
    if (OpenUrl) OpenUrl(address);
    else engine::Log::Warning("No device module in this build to open " + address);
}

void QuitGame() {
    // Without the device module the app's own quit request ends the run just the same.
    if (Quit) Quit();
    else engine::Input::InjectQuit();
}

void KeepScreenAwake() {
    if (SetSleepTimeout) SetSleepTimeout(-1);
}

bool HasAdFacade() { return AdFacadeLive && AdFacadeLive(); }

void AskInterstitial() {
    if (HasAdFacade() && ShowInterstitial) ShowInterstitial();
}

void AskFakeLoading(bool interstitialAtEnd) {
    if (HasAdFacade() && ShowFakeLoading) ShowFakeLoading(interstitialAtEnd);
}

bool RewardedAdsOffered() { return HasAdFacade() && ShowRewarded; }

}  // namespace MenuSeams
