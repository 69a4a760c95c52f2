// The remote switches and their start-up chain. Each step's completion comes back on the main
// thread; a step that fails logs why and the chain stops there.
#include "game/ads/remote_config_handler.h"

#include "engine/services/services.h"

using namespace engine;

// A handler already marked destroyed counts as absent even while its handle still resolves, so a
// handler that wakes after it can register in its place.
RemoteConfigHandler* RemoteConfigHandler::Live() {
    RemoteConfigHandler* h = Instance.Get();
    return h && !h->destroyed() ? h : nullptr;
}

void RemoteConfigHandler::Awake() {
    if (RemoteConfigHandler* h = Live(); h && h != this) {
        // A duplicate goes; its chain still runs, and its fetch refreshes the registered handler.
        duplicate_ = true;
        GameObject::Destroy(&gameObject());
    } else {
        Instance = Handle<RemoteConfigHandler>(this);
    }
    InitializeServices();
}

void RemoteConfigHandler::OnDestroy() {
    // Zero means Subscribe never stored an id, as when the chain stopped at an earlier step.
    if (subscription_ == 0) return;
    if (Services* s = Services::Current()) s->gameServices().UnsubscribeFetchCompleted(subscription_);
    subscription_ = 0;
}

// Only logs: the chain ends because the calling step returns without starting the next one, and
// the switches are not touched.
void RemoteConfigHandler::ChainFailed(const std::string& step, const std::string& error) {
    Log::Error("RemoteConfigHandler: " + step + " failed: " + error + "; the ad switches keep their scene values");
}

void RemoteConfigHandler::InitializeServices() {
    Services* s = Services::Current();
    if (!s) return ChainFailed("InitializeServices", "no game services in this run");
    GameServices& g = s->gameServices();
    // Services that have left Uninitialized, for example through an earlier handler, are not
    // initialised again; the chain goes straight to sign-in.
    if (g.state() != ServicesState::Uninitialized) return SignInAnonymously();
    // The callback may outlive this component, so it captures a handle and checks it instead of
    // holding a raw this.
    Handle<RemoteConfigHandler> self(this);
    g.InitializeAsync([self](ServiceError err) {
        RemoteConfigHandler* h = self.Get();
        if (!h) return;
        if (err) return h->ChainFailed("InitializeServices", *err);
        h->SignInAnonymously();
    });
}

void RemoteConfigHandler::SignInAnonymously() {
    Services* s = Services::Current();
    if (!s) return ChainFailed("SignInAnonymously", "no game services in this run");
    GameServices& g = s->gameServices();
    if (g.isSignedIn()) return Subscribe();
    Handle<RemoteConfigHandler> self(this);
    g.SignInAnonymouslyAsync([self](ServiceError err) {
        RemoteConfigHandler* h = self.Get();
        if (!h) return;
        if (err) return h->ChainFailed("SignInAnonymously", *err);
        h->Subscribe();
    });
}

void RemoteConfigHandler::Subscribe() {
    Services* s = Services::Current();
    if (!s) return;
    Handle<RemoteConfigHandler> self(this);
    // A removed duplicate's completion must not run: only the registered handler is read.
    subscription_ = s->gameServices().SubscribeFetchCompleted([self](ConfigOrigin) {
        RemoteConfigHandler* h = self.Get();
        if (h && !h->destroyed()) h->ApplyRemoteConfig();
    });
    // Fetching comes after subscribing, so a fetch that completes at once still reaches
    // ApplyRemoteConfig.
    FetchConfigsAsync();
}

void RemoteConfigHandler::FetchConfigsAsync() {
    Services* s = Services::Current();
    if (!s) return;
    Handle<RemoteConfigHandler> self(this);
    s->gameServices().FetchConfigsAsync([self](ServiceError err) {
        // Success needs nothing here, since the subscription applies the values; an error is
        // logged even when the handler has gone.
        if (!err) return;
        if (RemoteConfigHandler* h = self.Get()) h->ChainFailed("FetchConfigsAsync", *err);
        else Log::Error("RemoteConfigHandler: FetchConfigsAsync failed: " + *err);
    });
}

bool RemoteConfigHandler::LoadKeyValue(bool defaultVal, const std::string& keyName) const {
    Services* s = Services::Current();
    // An absent key, or a run without services, gives back the caller's value, so the false passed
    // below is not the default for a missing key.
    if (!s || !s->gameServices().HasKey(keyName)) return defaultVal;
    return s->gameServices().GetBool(keyName, false);
}

// Each switch passes its current value as the default. If one fetch turns BannerAd from true to
// false and the next lacks that key, it stays false rather than returning to its scene value.
void RemoteConfigHandler::ApplyRemoteConfig() {
    if (!isTestMode) {
        BannerAd = LoadKeyValue(BannerAd, "BannerAd");
        InterstitialAd = LoadKeyValue(InterstitialAd, "InterstitialAd");
        RewardedAd = LoadKeyValue(RewardedAd, "RewardedAd");
        RewardedInterstitialAd = LoadKeyValue(RewardedInterstitialAd, "RewardedInterstitialAd");
        AppOpenAd = LoadKeyValue(AppOpenAd, "AppOpenAd");
        // The key is spelled "MrecAd", unlike the field.
        MRECAd = LoadKeyValue(MRECAd, "MrecAd");
    }
    // Also set in test mode, where the switches were left alone, so true does not mean that remote
    // values were read.
    isInitialized = true;
}
