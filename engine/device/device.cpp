// Addresses (the rules, the market-to-web mapping and the opener), quitting and the screen sleep
// timeout. Addresses come from scene data and settings, so each is checked before anything sees it.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/core/core.h"
#include "network_interfaces.h"

namespace engine {

const char* NetworkReachabilityName(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "?";
}

namespace Device {

namespace {

constexpr size_t kMaxAddressLength = 2048;
// Characters a shell (or a helper script such as xdg-open) would read as syntax. '&' is among them,
// so an address carries at most one query parameter unless it is percent-encoded.
constexpr std::string_view kShellMetacharacters = ";|&$`\\\"'<>(){}[]*!^";

struct State {
    std::mutex mutex;
    Opener opener;  // empty: the system's
    int sleepTimeout = kSystemSetting;
};
State& S() {
    static State s;
    return s;
}
std::atomic<bool> g_quit{false};
std::atomic<bool> g_offline{false};
std::atomic<int> g_reachabilityOverride{-1};

// The address as it may be written to the log: anything unprintable shown as \xNN.
std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) {
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.size() > 200) out += "...";
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Address Refuse(std::string why) {
    Address a;
    a.why = std::move(why);
    return a;
}

// "market://details?id=X" and its kin on the web store. Which store pages exist is fixed; others are refused.
Address MarketToWeb(std::string_view rest) {
    std::string_view page = rest, query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        page = rest.substr(0, q);
        query = rest.substr(q + 1);
    }
    std::string web;
    if (page == "details") web = "apps/details";
    else if (page == "dev") web = "apps/dev";
    else if (page == "developer") web = "apps/developer";
    else if (page == "search") web = "search";
    else return Refuse("no store page \"" + std::string(page) + "\" (details, dev, developer or search)");
    Address a;
    a.ok = true;
    a.target = "https://play.google.com/store/" + web + (query.empty() ? "" : "?" + std::string(query));
    return a;
}

bool SystemOpener(const std::string& target) {
    if (SDL_OpenURL(target.c_str()) == 0) return true;
    Log::Error("Open " + target + " failed: " + SDL_GetError());
    return false;
}

void ApplySleepLocked(int timeout) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (timeout == kNeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace

Address ResolveAddress(std::string_view address) {
    if (address.empty()) return Refuse("the address is empty");
    if (address.size() > kMaxAddressLength)
        return Refuse("the address is longer than " + std::to_string(kMaxAddressLength) + " characters");
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7f) return Refuse("the address holds a control character");
        if (c >= 0x80) return Refuse("the address holds a non-ASCII byte (percent-encode it)");
        if (c == ' ') return Refuse("the address holds a space");
        if (kShellMetacharacters.find(static_cast<char>(c)) != std::string_view::npos)
            return Refuse(std::string("the address holds the shell metacharacter '") + static_cast<char>(c) + "'");
    }
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return Refuse("the address has no scheme");
    std::string scheme = Lower(address.substr(0, colon));
    std::string_view rest = address.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.substr(0, 2) != "//") return Refuse("a web address starts " + scheme + "://");
        std::string_view host = rest.substr(2);
        host = host.substr(0, host.find_first_of("/?#"));
        if (host.empty()) return Refuse("the web address names no host");
        Address a;
        a.ok = true;
        a.target = std::string(address);
        return a;
    }
    if (scheme == "market") {
        if (rest.substr(0, 2) != "//") return Refuse("a store address starts market://");
#ifdef __ANDROID__
        Address a;
        a.ok = true;
        a.target = std::string(address);
        return a;
#else
        return MarketToWeb(rest.substr(2));
#endif
    }
    return Refuse("only http, https and market addresses are opened, not " + scheme + ":");
}

void SetOpener(Opener opener) {
    std::lock_guard lock(S().mutex);
    S().opener = std::move(opener);
}

Opener NullOpener() {
    return [](const std::string&) { return true; };
}

bool OpenURL(std::string_view address) {
    Address a = ResolveAddress(address);
    if (!a.ok) {
        Log::Error("Open refused: \"" + Printable(address) + "\": " + a.why);
        return false;
    }
    Opener opener;
    {
        std::lock_guard lock(S().mutex);
        opener = S().opener;
    }
    Log::Info("Open " + a.target);
    return opener ? opener(a.target) : SystemOpener(a.target);
}

void Quit() {
    Log::Info("Quit requested");
    g_quit = true;
}
bool quitRequested() { return g_quit; }
void ClearQuit() { g_quit = false; }

NetworkReachability internetReachability() {
    if (g_offline) return NetworkReachability::NotReachable;
    if (int o = g_reachabilityOverride.load(); o >= 0) return static_cast<NetworkReachability>(o);
    return device_detail::Classify(device_detail::ReadInterfaces());
}
void SetForcedOffline(bool offline) { g_offline = offline; }
bool forcedOffline() { return g_offline; }
void SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
    g_reachabilityOverride = reachability ? static_cast<int>(*reachability) : -1;
}

int sleepTimeout() {
    std::lock_guard lock(S().mutex);
    return S().sleepTimeout;
}

void SetSleepTimeout(int timeout) {
    std::lock_guard lock(S().mutex);
    S().sleepTimeout = timeout;
    ApplySleepLocked(timeout);
}

void ApplySleepTimeout() {
    std::lock_guard lock(S().mutex);
    ApplySleepLocked(S().sleepTimeout);
}

void Reset() {
    {
        std::lock_guard lock(S().mutex);
        S().opener = nullptr;
        S().sleepTimeout = kSystemSetting;
    }
    g_quit = false;
    g_offline = false;
    g_reachabilityOverride = -1;
}

}  // namespace Device
}  // namespace engine
