// What the menus reach outside their own module: the loading scene's scene name, the device (addresses,
// quitting, the screen's sleep timeout) and the ad facade. Those modules may not be built with the menus
// (the ads module itself builds on the menus), so the app fills in these hooks for the modules it has;
// an empty hook means that module is absent, and the menus go on without it.
#pragma once

#include <functional>
#include <string>

namespace MenuSeams {

// Loading.LevelToLoad: the scene that the scene "Loading" loads next.
inline std::function<void(const std::string& scene)> SetLevelToLoad;
// engine::Device: open an address in the browser or the store; quit; the screen's sleep timeout in
// seconds (-1 never lets it dim).
inline std::function<void(const std::string& address)> OpenUrl;
inline std::function<void()> Quit;
inline std::function<void(int seconds)> SetSleepTimeout;
// AD_Wrapper.instance: whether a facade is registered, and its calls. ShowRewarded runs `done` only
// once the player has earned the reward; it returns false when there is no facade.
inline std::function<bool()> AdFacadeLive;
inline std::function<void()> ShowInterstitial;
inline std::function<void(bool interstitialAtEnd)> ShowFakeLoading;
inline std::function<bool(std::function<void()> done)> ShowRewarded;
// The renderer's anti-aliasing: set by name ("auto", "off", "fxaa", "msaa2", "msaa4"; false when it
// cannot be had), and the name of the one in use.
inline std::function<bool(const std::string& mode)> SetAntiAliasing;
inline std::function<std::string()> AntiAliasingInUse;
// The renderer's 3D resolution ("auto", "1", "0.75", "0.5"; the name of the one in use, e.g. "0.5") and
// its shadows ("auto", "off", "low", "high"; the one in use).
inline std::function<bool(const std::string& scale)> SetRenderScale;
inline std::function<std::string()> RenderScaleInUse;
inline std::function<bool(const std::string& quality)> SetShadows;
inline std::function<std::string()> ShadowsInUse;

// Clears every hook (tests).
void Reset();

// The calls the menus make. Each skips quietly when its module is absent, except where the player
// would otherwise wait for nothing: an address that cannot be opened, a level the loading scene
// would not know of.
void LevelToLoad(const std::string& scene);
void Open(const std::string& address);
void QuitGame();
void KeepScreenAwake();
bool HasAdFacade();
void AskInterstitial();
void AskFakeLoading(bool interstitialAtEnd);
// True when a rewarded ad can be asked for at all.
bool RewardedAdsOffered();

}  // namespace MenuSeams
