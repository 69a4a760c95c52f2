// Device services: opening an address in the browser or the app store, asking the game to quit,
// network reachability and the screen sleep timeout. Process-wide, like the device itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};
const char* NetworkReachabilityName(NetworkReachability r);

namespace Device {

// ---- addresses

// What an address turns into before it is opened. Only http, https and market addresses pass;
// anything carrying a space, a control character, a non-ASCII byte or a shell metacharacter is
// refused, whatever its scheme. On desktop a market address becomes its web store page
// ("market://details?id=X" -> "https://play.google.com/store/apps/details?id=X").
struct Address {
    bool ok = false;
    std::string target;  // what the opener gets
    std::string why;     // the refusal, when !ok
};
Address ResolveAddress(std::string_view address);

// Receives every address that passed the rules; returns false when it could not open it.
using Opener = std::function<bool(const std::string& target)>;
// The opener in use: by default the system's (SDL_OpenURL: no shell). Tests and headless runs
// install their own, so nothing starts a browser. An empty function restores the default.
void SetOpener(Opener opener);
// An opener that opens nothing and reports success (headless runs).
Opener NullOpener();

// Logs "Open <target>" and hands the resolved address to the opener; a refused address is logged at
// error level and never reaches it. True when the opener took it.
bool OpenURL(std::string_view address);

// ---- quitting

// Asks the run to end cleanly after the current frame (the app's frame loop reads it).
void Quit();
bool quitRequested();
void ClearQuit();

// ---- network

// Whether the machine has a network: an interface that is up and running, not a loopback, with a
// routable address (link-local ones do not count). Forced offline, always NotReachable.
NetworkReachability internetReachability();
void SetForcedOffline(bool offline);
bool forcedOffline();
// A fixed answer in place of the machine's interfaces (tests of code that needs to be online on a
// machine that may have no network); forced offline still wins. Reset clears it.
void SetReachabilityOverride(std::optional<NetworkReachability> reachability);

// ---- screen sleep

inline constexpr int kNeverSleep = -1;
inline constexpr int kSystemSetting = -2;
// kNeverSleep keeps the screen on (the screensaver is held off); kSystemSetting, or any number of
// seconds (which desktops cannot honour), leaves it to the system. Applied at once when a window
// exists, and again by ApplySleepTimeout once one is made.
int sleepTimeout();
void SetSleepTimeout(int timeout);
void ApplySleepTimeout();

// Back to the defaults: the system opener, online by the machine's interfaces, no quit pending, the
// system's sleep setting.
void Reset();

}  // namespace Device
}  // namespace engine
