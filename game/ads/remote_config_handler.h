// The six remote ad switches: scene values until the remote configuration has been fetched, then
// the fetched values for the keys the configuration holds. The start-up chain (services, anonymous
// sign-in, subscription, fetch) runs once per handler; a failing step ends it, and the switches keep
// their scene values.
#pragma once

#include <string>

#include "engine/core/core.h"

class RemoteConfigHandler : public engine::Component {
public:
    static inline engine::Handle<RemoteConfigHandler> Instance;
    static RemoteConfigHandler* Live();

    bool BannerAd = true;
    bool InterstitialAd = true;
    bool RewardedAd = true;
    bool RewardedInterstitialAd = true;
    bool AppOpenAd = true;
    bool MRECAd = true;
    bool isTestMode = false;
    bool isInitialized = false;

    struct userAttributes {};
    struct appAttributes {};

    void Awake() override;
    void OnDestroy() override;

    bool CanShowBannerAd() const { return BannerAd; }
    bool CanShowInterstitialAd() const { return InterstitialAd; }
    bool CanShowRewardedAd() const { return RewardedAd; }
    bool CanShowRewardedInterstitialAd() const { return RewardedInterstitialAd; }
    bool CanShowMRECAd() const { return MRECAd; }
    bool CanShowAppOpenAd() const { return AppOpenAd; }

    void ApplyRemoteConfig();
    bool LoadKeyValue(bool defaultVal, const std::string& keyName) const;

    // The chain's steps; each goes on to the next when its service call completes.
    void InitializeServices();
    void SignInAnonymously();
    void FetchConfigsAsync();

private:
    void Subscribe();
    void ChainFailed(const std::string& step, const std::string& error);
    bool duplicate_ = false;
    int subscription_ = 0;
};
