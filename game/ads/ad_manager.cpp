// AdManager: one per run, marked to survive scene loads; copies made by reloading its scene remove
// themselves, so the launch is counted once.
#include "game/ads/ad_manager.h"

#include <cstdio>

#include "engine/device/device.h"
#include "game/menus/progress_store.h"

using namespace engine;

namespace {

AdManager* LiveManager() {
    AdManager* m = AdManager::_instance.Get();
    // A handle can still lead to an object already marked destroyed, so that mark is tested too.
    return m && !m->destroyed() ? m : nullptr;
}

}  // namespace

AdManager* AdManager::Instance() {
    if (AdManager* m = LiveManager()) return m;
    Engine* e = Engine::TryGet();
    AdManager* found = e ? e->FindObjectOfType<AdManager>() : nullptr;
    // A failed search stores an empty handle, so the next call simply searches again.
    _instance = Handle<AdManager>(found);
    return found;
}

void AdManager::Awake() {
    // Instance() may have registered this very object before its Awake ran, so finding itself must
    // not count as finding a rival. Only a different live manager makes this one leave, before it
    // touches the launch count.
    if (AdManager* m = LiveManager(); m && m != this) {
        GameObject::Destroy(&gameObject());
        return;
    }
    _instance = Handle<AdManager>(this);
    GameObject::DontDestroyOnLoad(&gameObject());
    ProgressStore().CountLaunch();
    fromadmanager = true;
    fromlcpage = false;
}

// Cancels the call of the same name that ShowInterstitial schedules two seconds ahead; the two
// strings must stay equal.
void AdManager::RequestInterstitial() { CancelInvoke("RequestInterstitial"); }

void AdManager::ShowInterstitial() {
    Invoke("RequestInterstitial", 2.0f);
    Log::Error("Show Ad");
}

void AdManager::OnRewardedEarned() {
    if (rewardType == 1) rewardType = 0;
}

void AdManager::RateUS() {
    // The mark means the page was opened: a refused or failed open leaves it as it was.
    if (Device::OpenURL(RateAddress + EncodeQueryValue(PackageName))) ProgressStore().SetRateClick(1);
}

void AdManager::ShowMoregames() { Device::OpenURL(MoreGamesAddress); }

std::string AdManager::EncodeQueryValue(const std::string& value) {
    std::string out;
    // The bytes are taken as unsigned because a negative char would be widened and print as more
    // than two hex digits. Text beyond ASCII is encoded byte by byte.
    for (unsigned char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminator. For example, "a b&c"
            // becomes "a%20b%26c".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void RegisterAdNetworkTypes();

void RegisterAdsTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a nested call would return at once.
    done = true;
    RegisterAdNetworkTypes();
    // The quoted names are separate from the C++ ones: renaming a member does not rename it for
    // whoever looks it up by string.
    TypeBuilder<AdManager>("AdManager")
        .Field("PackageName", &AdManager::PackageName)
        .Field("rewardType", &AdManager::rewardType)
        .Field("fromadmanager", &AdManager::fromadmanager)
        .Field("fromlcpage", &AdManager::fromlcpage)
        .Field("RateAddress", &AdManager::RateAddress)
        .Field("MoreGamesAddress", &AdManager::MoreGamesAddress)
        .Op("RequestInterstitial", &AdManager::RequestInterstitial)
        .Op("ShowInterstitial", &AdManager::ShowInterstitial)
        .Op("RequestRewarded", &AdManager::RequestRewarded)
        .Op("ShowRewarded", &AdManager::ShowRewarded)
        .Op("RequestBanner", &AdManager::RequestBanner)
        .Op("ShowBanner", &AdManager::ShowBanner)
        .Op("HideBanner", &AdManager::HideBanner)
        .Op("OnRewardedEarned", &AdManager::OnRewardedEarned)
        .Op("RateUS", &AdManager::RateUS)
        .Op("ShowMoregames", &AdManager::ShowMoregames);
}
