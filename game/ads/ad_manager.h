// The persistent manager beside the ad facade: counts launches, opens the store pages for rating the
// game and for the maker's other games, and keeps the legacy ad entry points (which reach no ad
// network: the interstitial request only schedules and cancels itself).
#pragma once

#include <string>

#include "engine/core/core.h"

class AdManager : public engine::Component {
public:
    // The registered manager (the first one created in this run).
    static inline engine::Handle<AdManager> _instance;
    // The registered manager; when none is, the first manager of the loaded scenes, which is then
    // registered. Null when there is none.
    static AdManager* Instance();

    std::string PackageName;  // the app's id on its store page
    int rewardType = 0;       // kind of pending reward; 1 is cleared by OnRewardedEarned
    bool fromadmanager = false;
    bool fromlcpage = false;
    // The store pages. The details page is addressed with PackageName appended as its id parameter.
    std::string RateAddress = "market://details?id=";
    std::string MoreGamesAddress = "market://search?q=pub:Korvane";

    void Awake() override;

    void RequestInterstitial();
    void ShowInterstitial();
    void RequestRewarded() {}
    void ShowRewarded() {}
    void RequestBanner() {}
    void ShowBanner() {}
    void HideBanner() {}
    void OnRewardedEarned();
    void RateUS();
    void ShowMoregames();

    // PackageName as it may stand in the query of an address: anything beyond letters, digits and
    // "._-~" percent-encoded, so a package name cannot add parameters or syntax of its own.
    static std::string EncodeQueryValue(const std::string& value);
};

// Registers the ads subsystem's component types (idempotent).
void RegisterAdsTypes();
