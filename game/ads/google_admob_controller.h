// The only code that talks to the ads service: initialises it, keeps at most one live ad per format,
// loads and shows them, writes a fixed log line for every ad event and reloads the full-screen
// formats after each close. Whether an ad may be shown at all is the facade's business (AD_Wrapper).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/services/ads.h"
#include "game/ads/ad_wrapper.h"

namespace engine {
class AdsService;
class MainThreadDispatcher;
}  // namespace engine

enum class AppState { Foreground = 0, Background };

class GoogleAdMobController_Single : public engine::Component {
public:
    using Clock = std::chrono::system_clock;

    static inline engine::Handle<GoogleAdMobController_Single> instance;
    static GoogleAdMobController_Single* Live();
    // The local clock the app-open expiry is measured against (tests set their own).
    static inline std::function<Clock::time_point()> Now;

    const std::chrono::hours APPOPEN_TIMEOUT{4};
    Clock::time_point appOpenExpireTime{};
    std::shared_ptr<engine::FullScreenAd> appOpenAd;
    std::shared_ptr<engine::BannerView> bannerView;
    std::shared_ptr<engine::BannerView> mrecView;
    std::shared_ptr<engine::FullScreenAd> interstitialAd;
    std::shared_ptr<engine::FullScreenAd> rewardedAd;
    std::shared_ptr<engine::FullScreenAd> rewardedInterstitialAd;

    engine::Event OnAdLoadedEvent;
    engine::Event OnAdFailedToLoadEvent;
    engine::Event OnAdOpeningEvent;
    engine::Event OnAdFailedToShowEvent;
    engine::Event OnUserEarnedRewardEvent;
    engine::Event OnAdClosedEvent;

    std::string appId_Android, interstitialAd_ID_Android, _rewarded_interstitialAd_ID_Android,
        _rewarded_VideoAd_ID_Android, bannerAd_ID_Android, mrecAd_ID_Android, appOpenAd_ID_Android;
    std::string appId_IOS, interstitialAd_ID_IOS, _rewarded_interstitialAd_ID_IOS, _rewarded_VideoAd_ID_IOS,
        bannerAd_ID_IOS, mrecAd_ID_IOS, appOpenAd_ID_IOS;
    std::string appId, interstitialAd_ID, _rewarded_interstitialAd_ID, _rewarded_VideoAd_ID, bannerAd_ID, mrecAd_ID,
        appOpenAd_ID;

    engine::AdSize sizeVarBanner = engine::AdSize::Banner();
    AdPosition posVarBanner = AdPosition::Bottom;
    bool isBannerShown = false;
    AdPosition posVarMrec = AdPosition::Bottom;
    bool isMRECShown = false;

    void Awake() override;
    void OnDestroy() override;

    void InitializeAds(std::function<void()> onInit);
    void RequestAndLoadAppOpen(std::function<void()> onAdClosed);
    void Request_Interstitials();
    void Request_RewardedAds();
    void ShowInterstitial();
    void ShowRewarded(std::function<void()> rewardCallback);
    void ShowRewardedInterstitial(std::function<void()> rewardCallback);
    void ShowAppOpen();
    void RequestAndShowBannerAd(AdPosition position, engine::AdSize size);
    void DestroyBannerAd();
    void RequestAndShowMRECAd(AdPosition position);
    void HideMREC();
    void DestroyMRECAd();

    void HideBanner();
    bool IsAppOpenAdAvailable() const;
    void DestroyAppOpenAd();
    bool IsRewardedAdAvailable() const;
    bool IsRewardedInterstitialAdAvailable() const;
    bool IsBannerOnScreen() const { return isBannerShown; }
    bool IsMrecOnScreen() const { return isMRECShown; }
    // From a full-screen ad's opening until it closes (or fails to show): it covers the game.
    bool IsFullScreenAdOnScreen() const { return fullScreenOnScreen_; }
    void OpenAdInspector();
    void OnAppStateChanged(AppState state);
    void LoadUmpScene() {}
    void PrintStatus(const std::string& message);
    void ExecuteOnMainThread(std::function<void()> action);

    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();

    // The paid line: "<prefix> received a paid event. (currency: <code>, value: <micros>" (no closing
    // parenthesis, as the network's own samples write it).
    static std::string PaidLine(const std::string& prefix, const engine::AdValue& value);

private:
    engine::AdsService* Sdk() const;
    // Handlers of a full-screen ad, attached after it loaded, in the order opened, closed,
    // impression, click, failed to show, paid.
    void AttachFullScreen(engine::FullScreenAd& ad, const std::string& prefix, std::function<void()> onClosed);
    void AttachView(engine::BannerView& view, const std::string& prefix, bool mrec);
    // Posted work and SDK callbacks reach the controller only while it lives.
    template <class F>
    std::function<void()> Guarded(F f);
    bool fullScreenOnScreen_ = false;
};

void RegisterAdNetworkTypes();
