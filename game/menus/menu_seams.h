// What the menus reach outside their own module: the loading scene's scene name, the device (addresses,
// quitting, the screen's sleep timeout) and the ad facade. The app fills in the hooks of the modules it
// is built with; an empty hook means that module is absent, and the menus go on without it.
//
// The app wires, for example:
//   MenuSeams::SetLevelToLoad = [](const std::string& s) { Loading::LevelToLoad = s; };
//   MenuSeams::OpenUrl = [](const std::string& a) { engine::device::OpenUrl(a); };
//   MenuSeams::ShowRewarded = [](std::function<void()> done) { ... AD_Wrapper::instance->ShowRewarded(done) ... };
#pragma once

#include <functional>
#include <string>

#include "engine/core/core.h"

namespace MenuSeams {

// Loading.LevelToLoad: the scene that the scene "Loading" loads next.
inline std::function<void(const std::string& scene)> SetLevelToLoad;
// Opens an address in the browser or the store.
inline std::function<void(const std::string& address)> OpenUrl;
inline std::function<void()> Quit;
// The screen's sleep timeout in seconds; -1 never lets it dim.
inline std::function<void(int seconds)> SetSleepTimeout;
// AD_Wrapper.instance.ShowRewarded(done): false when no facade is registered. `done` runs only when
// the player earned the reward.
inline std::function<bool(std::function<void()> done)> ShowRewarded;

// Clears every hook (tests).
void Reset();

// The calls the menus make. Each skips quietly when its module is absent, except where the player
// would otherwise wait for nothing: an address that cannot be opened is logged.
void LevelToLoad(const std::string& scene);
void Open(const std::string& address);
void QuitGame();
void KeepScreenAwake();

// The ad facade, a component registered as "AD_Wrapper" when the ads module is built in: found by
// its type name so the menus build without it.
engine::Component* AdFacade();
// A named operation of the facade, when there is one.
void CallAdFacade(const std::string& operation, const engine::Value& argument = {});
// True when a rewarded ad can be asked for at all (a facade and the hook that reaches it).
bool RewardedAdsOffered();

}  // namespace MenuSeams
