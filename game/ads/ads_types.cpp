// Registration of the ads subsystem's component types.
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_wrapper.h"
#include "game/ads/ads_overlay.h"
#include "game/ads/gdpr_and_att.h"
#include "game/ads/google_admob_controller.h"
#include "game/ads/remote_config_handler.h"

using namespace engine;

// One call registers the whole subsystem. `Field` ties a quoted name to a data member and `Op`
// ties one to a method. Data such as scene files knows only the quoted names, so a C++ member may
// be renamed freely, while changing its string cuts off whatever still uses the old one.
void RegisterAdNetworkTypes() {
    // The overlay's registration sits beside its class; calling it from here keeps this function
    // the single entry point.
    RegisterAdsOverlayTypes();
    using C = GoogleAdMobController_Single;
    // Only the ids ending in _Android or _IOS are fields. The plain ones, such as
    // `interstitialAd_ID`, are working copies that InitializeAds fills, so a value meant to last
    // belongs in the suffixed field. Methods that need a callback or a position, such as
    // ShowRewarded and RequestAndShowBannerAd, are not offered as operations and are reached from
    // C++ only.
    TypeBuilder<C>("GoogleAdMobController_Single")
        .Field("OnAdLoadedEvent", &C::OnAdLoadedEvent)
        .Field("OnAdFailedToLoadEvent", &C::OnAdFailedToLoadEvent)
        .Field("OnAdOpeningEvent", &C::OnAdOpeningEvent)
        .Field("OnAdFailedToShowEvent", &C::OnAdFailedToShowEvent)
        .Field("OnUserEarnedRewardEvent", &C::OnUserEarnedRewardEvent)
        .Field("OnAdClosedEvent", &C::OnAdClosedEvent)
        .Field("appId_Android", &C::appId_Android)
        .Field("interstitialAd_ID_Android", &C::interstitialAd_ID_Android)
        .Field("_rewarded_interstitialAd_ID_Android", &C::_rewarded_interstitialAd_ID_Android)
        .Field("_rewarded_VideoAd_ID_Android", &C::_rewarded_VideoAd_ID_Android)
        .Field("bannerAd_ID_Android", &C::bannerAd_ID_Android)
        .Field("mrecAd_ID_Android", &C::mrecAd_ID_Android)
        .Field("appOpenAd_ID_Android", &C::appOpenAd_ID_Android)
        .Field("appId_IOS", &C::appId_IOS)
        .Field("interstitialAd_ID_IOS", &C::interstitialAd_ID_IOS)
        .Field("_rewarded_interstitialAd_ID_IOS", &C::_rewarded_interstitialAd_ID_IOS)
        .Field("_rewarded_VideoAd_ID_IOS", &C::_rewarded_VideoAd_ID_IOS)
        .Field("bannerAd_ID_IOS", &C::bannerAd_ID_IOS)
        .Field("mrecAd_ID_IOS", &C::mrecAd_ID_IOS)
        .Field("appOpenAd_ID_IOS", &C::appOpenAd_ID_IOS)
        .Field("isBannerShown", &C::isBannerShown)
        .Field("isMRECShown", &C::isMRECShown)
        .Op("Request_Interstitials", &C::Request_Interstitials)
        .Op("Request_RewardedAds", &C::Request_RewardedAds)
        .Op("ShowInterstitial", &C::ShowInterstitial)
        .Op("ShowAppOpen", &C::ShowAppOpen)
        .Op("DestroyBannerAd", &C::DestroyBannerAd)
        .Op("HideBanner", &C::HideBanner)
        .Op("HideMREC", &C::HideMREC)
        .Op("DestroyMRECAd", &C::DestroyMRECAd)
        .Op("DestroyAppOpenAd", &C::DestroyAppOpenAd)
        .Op("OpenAdInspector", &C::OpenAdInspector)
        .Op("LoadUmpScene", &C::LoadUmpScene)
        .Op("RequestAndLoadInterstitialAd", &C::RequestAndLoadInterstitialAd)
        .Op("RequestAndLoadRewardedAd", &C::RequestAndLoadRewardedAd)
        .Op("RequestAndLoadRewardedInterstitialAd", &C::RequestAndLoadRewardedInterstitialAd);

    // ShowBanner needs a position and a size, so ShowTopBanner stands in for it here with both
    // fixed. ShowStatus and ShowFakeLoading take one simple argument. ShowInterstitial, HideMREC
    // and ShowFakeLoading are virtual, so a call through these pointers reaches a derived facade's
    // override. SetDeviceSettings has an empty body, yet its name still resolves for data that
    // calls it.
    TypeBuilder<AD_Wrapper>("AD_Wrapper")
        .Field("adsInitialized", &AD_Wrapper::adsInitialized)
        .Field("showAppOpen", &AD_Wrapper::showAppOpen)
        .Field("setSamsungLowEnd", &AD_Wrapper::setSamsungLowEnd)
        .Field("interstitialCallCount", &AD_Wrapper::interstitialCallCount)
        .Field("isTestMode", &AD_Wrapper::isTestMode)
        .Field("statusText", &AD_Wrapper::statusText)
        .Field("FakeLoading", &AD_Wrapper::FakeLoading)
        .Op("InitializeADS", &AD_Wrapper::InitializeADS)
        .Op("LoadFirebase", &AD_Wrapper::LoadFirebase)
        .Op("SetDeviceSettings", &AD_Wrapper::SetDeviceSettings)
        .Op("ShowInterstitial", &AD_Wrapper::ShowInterstitial)
        .Op("Interstitial_LowEnd", &AD_Wrapper::Interstitial_LowEnd)
        .Op("ShowTopBanner", &AD_Wrapper::ShowTopBanner)
        .Op("HideBanner", &AD_Wrapper::HideBanner)
        .Op("ShowAppOpen", &AD_Wrapper::ShowAppOpen)
        .Op("HideMREC", &AD_Wrapper::HideMREC)
        .Op("DestryMREC", &AD_Wrapper::DestryMREC)
        .Op("ShowStatus", &AD_Wrapper::ShowStatus)
        .Op("ShowFakeLoading", &AD_Wrapper::ShowFakeLoading);

    // `isInitializationDone` is a field as well as run-time state: loaded as true, it makes
    // DelayCall skip the start of the ads. The operations differ in reach: SetGDPRConsent stores
    // the answer and goes on, OnGDPRConsentGiven goes on without storing, and InitializeAdvertiser
    // starts the ads at once without looking at the flag.
    TypeBuilder<GDPRAndATT>("GDPRAndATT")
        .Field("use_AdsFlowControl", &GDPRAndATT::use_AdsFlowControl)
        .Field("firstLoadOption", &GDPRAndATT::firstLoadOption)
        .Field("isInitializationDone", &GDPRAndATT::isInitializationDone)
        .Op("ShowGDPRConsentPopup", &GDPRAndATT::ShowGDPRConsentPopup)
        .Op("SetGDPRConsent", &GDPRAndATT::SetGDPRConsent)
        .Op("OnGDPRConsentGiven", &GDPRAndATT::OnGDPRConsentGiven)
        .Op("InitializeAdvertiser", &GDPRAndATT::InitializeAdvertiser);

    using R = RemoteConfigHandler;
    // The switches are separate per format, so one format can be turned off and the others left
    // on. `isTestMode` here is a different field from the facade's of the same name; setting one
    // does not set the other.
    TypeBuilder<R>("RemoteConfigHandler")
        .Field("BannerAd", &R::BannerAd)
        .Field("InterstitialAd", &R::InterstitialAd)
        .Field("RewardedAd", &R::RewardedAd)
        .Field("RewardedInterstitialAd", &R::RewardedInterstitialAd)
        .Field("AppOpenAd", &R::AppOpenAd)
        .Field("MRECAd", &R::MRECAd)
        .Field("isTestMode", &R::isTestMode)
        .Field("isInitialized", &R::isInitialized)
        .Op("ApplyRemoteConfig", &R::ApplyRemoteConfig);
}
