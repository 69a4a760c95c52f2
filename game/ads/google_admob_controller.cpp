// The ad network controller. Work that creates, loads, hides or destroys ads runs as posted work on
// the main thread; a request's log line is written at once, before its work runs.
#include "game/ads/google_admob_controller.h"

#include <cmath>

#include "engine/services/services.h"

using namespace engine;

namespace {

std::string AmountText(double amount) {
    if (std::floor(amount) == amount && std::fabs(amount) < 1e15) return std::to_string(static_cast<long long>(amount));
    std::string s = std::to_string(amount);
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

// The cast relies on both enums numbering their positions alike; reordering one alone would put
// ads in the wrong corner.
AdViewPosition ViewPosition(AdPosition p) { return static_cast<AdViewPosition>(static_cast<int>(p)); }

// The network may answer on its own thread (until main-thread delivery is asked for, and for work
// it queued before). The controller's state lives on the main thread, so an answer that comes
// elsewhere is handed over through the dispatcher, in order.
template <class... A>
std::function<void(A...)> OnMain(std::function<void(A...)> f) {
    // An empty handler stays empty. Wrapped, it would look set to anyone testing it and throw when
    // called.
    if (!f) return f;
    return [f](A... a) {
        Services* s = Services::Current();
        // The arguments are copied into the posted work, because the references the network passed
        // may be gone by the time it runs.
        if (s && !s->onMainThread()) s->dispatcher().Post([f, a...] { f(a...); });
        else f(a...);
    };
}

// Wraps whatever handlers are set at this moment, so it has to come after they are assigned; one
// assigned later would run on the network's thread.
void HandOver(AdEvents& e) {
    e.opened = OnMain(std::move(e.opened));
    e.closed = OnMain(std::move(e.closed));
    e.impression = OnMain(std::move(e.impression));
    e.clicked = OnMain(std::move(e.clicked));
    e.failedToShow = OnMain(std::move(e.failedToShow));
    e.paid = OnMain(std::move(e.paid));
}

using LoadAnswer = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

}  // namespace

// A component can be marked destroyed while its handle still finds it, so both are tested.
GoogleAdMobController_Single* GoogleAdMobController_Single::Live() {
    GoogleAdMobController_Single* c = instance.Get();
    return c && !c->destroyed() ? c : nullptr;
}

// Wraps work that will run later. It holds a handle, not `this`, and passes the controller in only
// if it is still alive; work queued by a controller that has since gone does nothing.
template <class F>
std::function<void()> GoogleAdMobController_Single::Guarded(F f) {
    Handle<GoogleAdMobController_Single> self(this);
    return [self, f = std::move(f)]() mutable {
        GoogleAdMobController_Single* c = self.Get();
        if (c && !c->destroyed()) f(*c);
    };
}

void GoogleAdMobController_Single::Awake() {
    // The newest controller wins; the old one goes (its object and the rest on it stay).
    if (GoogleAdMobController_Single* old = Live(); old && old != this) gameObject().engine().Destroy(old);
    // From here on Live() gives this controller. Work and answers belonging to the old one hold
    // its own handle, so they do not land on the new one.
    instance = Handle<GoogleAdMobController_Single>(this);
}

void GoogleAdMobController_Single::OnDestroy() {
    // The views belong to the screen: a controller that goes takes its banners with it.
    if (bannerView) bannerView->Destroy();
    if (mrecView) mrecView->Destroy();
}

// Null when the run has no services, which each caller must test.
AdsService* GoogleAdMobController_Single::Sdk() const {
    Services* s = Services::Current();
    return s ? &s->ads() : nullptr;
}

void GoogleAdMobController_Single::PrintStatus(const std::string& message) { Log::Info(message); }

// Posts even when already on the main thread, so the work has not run when this returns. Because
// posted work runs in order, a hide called right after a request finds the view the request made.
// Without services the action is dropped and logged.
void GoogleAdMobController_Single::ExecuteOnMainThread(std::function<void()> action) {
    Services* s = Services::Current();
    if (!s) {
        Log::Error("No ads service in this run: the ad request is dropped");
        return;
    }
    s->dispatcher().Post(std::move(action));
}

std::string GoogleAdMobController_Single::PaidLine(const std::string& prefix, const AdValue& value) {
    return prefix + " received a paid event. (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.value);
}

// ---------------------------------------------------------------- start

void GoogleAdMobController_Single::InitializeAds(std::function<void()> onInit) {
    // Requests read these plain ids at the moment they are called, so this has to run before the
    // first request.
    appId = appId_Android;
    interstitialAd_ID = interstitialAd_ID_Android;
    _rewarded_interstitialAd_ID = _rewarded_interstitialAd_ID_Android;
    _rewarded_VideoAd_ID = _rewarded_VideoAd_ID_Android;
    bannerAd_ID = bannerAd_ID_Android;
    mrecAd_ID = mrecAd_ID_Android;
    appOpenAd_ID = appOpenAd_ID_Android;
    ExecuteOnMainThread(Guarded([onInit](GoogleAdMobController_Single& c) {
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        // `onInit` runs on the main thread once the network answers. It may be empty, and it does
        // not run at all when there is no ads service.
        sdk->Initialize(OnMain(std::function<void()>([onInit] {
            if (onInit) onInit();
        })));
    }));
}

// ---------------------------------------------------------------- full-screen formats

void GoogleAdMobController_Single::AttachFullScreen(FullScreenAd& ad, const std::string& prefix,
                                                    std::function<void()> onClosed) {
    // The ad may outlive the controller, so each handler goes through `live` and does nothing once
    // the controller is gone.
    Handle<GoogleAdMobController_Single> self(this);
    auto live = [self]() -> GoogleAdMobController_Single* {
        GoogleAdMobController_Single* c = self.Get();
        return c && !c->destroyed() ? c : nullptr;
    };
    // The prefix is more than log text: the exact words "App open ad" select " opened." here, and
    // every other format logs " opening.".
    std::string opened = prefix == "App open ad" ? " opened." : " opening.";
    ad.events.opened = [live, prefix, opened] {
        if (auto* c = live()) {
            // Set before the event is raised, so a listener that checks the flag already sees the
            // ad as up.
            c->fullScreenOnScreen_ = true;
            c->PrintStatus(prefix + opened);
            c->OnAdOpeningEvent.Invoke();
        }
    };
    // The order matters: the flag is cleared and listeners are told first, and only then does
    // `onClosed` run, which for interstitial and rewarded ads asks for the next one.
    ad.events.closed = [live, prefix, onClosed] {
        if (auto* c = live()) {
            c->fullScreenOnScreen_ = false;
            c->PrintStatus(prefix + " closed.");
            c->OnAdClosedEvent.Invoke();
            if (onClosed) onClosed();
        }
    };
    ad.events.impression = [live, prefix] {
        if (auto* c = live()) c->PrintStatus(prefix + " recorded an impression.");
    };
    ad.events.clicked = [live, prefix] {
        if (auto* c = live()) c->PrintStatus(prefix + " recorded a click.");
    };
    ad.events.failedToShow = [live, prefix](const AdError& e) {
        if (auto* c = live()) {
            // A failed show clears the flag just as a close does, so the controller does not go on
            // reporting an ad on screen. `onClosed` is not run, so no new load starts from here.
            c->fullScreenOnScreen_ = false;
            c->PrintStatus(prefix + " failed to show with error: " + e.message);
        }
    };
    ad.events.paid = [live, prefix](const AdValue& v) {
        if (auto* c = live()) c->PrintStatus(PaidLine(prefix, v));
    };
    // Comes last, since it replaces each handler set above with one that runs on the main thread.
    HandOver(ad.events);
}

void GoogleAdMobController_Single::RequestAndLoadInterstitialAd() {
    PrintStatus("Requesting Interstitial ad.");
    // The id is read now and carried along, so the posted work loads the unit that was current at
    // the call.
    std::string unit = interstitialAd_ID;
    ExecuteOnMainThread(Guarded([unit](GoogleAdMobController_Single& c) {
        // The old ad is let go before the new load starts. Until the answer arrives there is no
        // interstitial, and ShowInterstitial takes its request branch.
        if (c.interstitialAd) {
            c.interstitialAd->Destroy();
            c.interstitialAd.reset();
        }
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        Handle<GoogleAdMobController_Single> self(&c);
        sdk->Load(AdFormat::Interstitial, unit,
                  OnMain(LoadAnswer([self](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> err) {
                      // The load can take a while, so the controller is looked up again when the
                      // answer comes.
                      GoogleAdMobController_Single* k = self.Get();
                      if (!k || k->destroyed()) return;
                      // A failed load leaves the slot empty and is not retried here; the next
                      // Request_Interstitials or ShowInterstitial tries again.
                      if (err) return k->PrintStatus("Interstitial ad failed to load with error: " + err->message);
                      if (!ad) return k->PrintStatus("Interstitial ad failed to load.");
                      k->PrintStatus("Interstitial ad loaded.");
                      k->interstitialAd = ad;
                      // Closing the ad leads back to Request_Interstitials, which loads the next
                      // one unless the current ad can still be shown. That keeps one ready without
                      // the game asking.
                      k->AttachFullScreen(*ad, "Interstitial ad", [self] {
                          if (auto* m = self.Get(); m && !m->destroyed()) m->Request_Interstitials();
                      });
                  })));
    }));
}

// Differs from the interstitial in that the present ad is kept while the new one loads. It is
// replaced only when a load succeeds, so after a failure `rewardedAd` is what it was before.
void GoogleAdMobController_Single::RequestAndLoadRewardedAd() {
    PrintStatus("Requesting Rewarded ad.");
    std::string unit = _rewarded_VideoAd_ID;
    ExecuteOnMainThread(Guarded([unit](GoogleAdMobController_Single& c) {
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        Handle<GoogleAdMobController_Single> self(&c);
        sdk->Load(AdFormat::Rewarded, unit,
                  OnMain(LoadAnswer([self](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> err) {
                      GoogleAdMobController_Single* k = self.Get();
                      if (!k || k->destroyed()) return;
                      if (err) return k->PrintStatus("Rewarded ad failed to load with error: " + err->message);
                      if (!ad) return k->PrintStatus("Rewarded ad failed to load.");
                      k->PrintStatus("Rewarded ad loaded.");
                      k->rewardedAd = ad;
                      // As with the interstitial, closing the ad asks for the next one.
                      k->AttachFullScreen(*ad, "Rewarded ad", [self] {
                          if (auto* m = self.Get(); m && !m->destroyed()) m->Request_RewardedAds();
                      });
                  })));
    }));
}

void GoogleAdMobController_Single::RequestAndLoadRewardedInterstitialAd() {
    PrintStatus("Requesting Rewarded Interstitial ad.");
    std::string unit = _rewarded_interstitialAd_ID;
    ExecuteOnMainThread(Guarded([unit](GoogleAdMobController_Single& c) {
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        Handle<GoogleAdMobController_Single> self(&c);
        sdk->Load(AdFormat::RewardedInterstitial, unit,
                  OnMain(LoadAnswer([self](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> err) {
                      GoogleAdMobController_Single* k = self.Get();
                      if (!k || k->destroyed()) return;
                      if (err)
                          return k->PrintStatus("Rewarded interstitial ad failed to load with error: " + err->message);
                      if (!ad) return k->PrintStatus("Rewarded interstitial ad failed to load.");
                      k->PrintStatus("Rewarded interstitial ad loaded.");
                      k->rewardedInterstitialAd = ad;
                      // No close handler is needed, because ShowRewardedInterstitial asks for the
                      // next ad as soon as it has shown this one.
                      k->AttachFullScreen(*ad, "Rewarded interstitial ad", nullptr);
                  })));
    }));
}

// `onAdClosed` comes from the caller and runs when this ad closes. The controller does not load
// another app open ad by itself, so a caller who wants one can ask for it there.
void GoogleAdMobController_Single::RequestAndLoadAppOpen(std::function<void()> onAdClosed) {
    PrintStatus("Requesting App Open ad.");
    std::string unit = appOpenAd_ID;
    ExecuteOnMainThread(Guarded([unit, onAdClosed](GoogleAdMobController_Single& c) {
        if (c.appOpenAd) {
            c.appOpenAd->Destroy();
            c.appOpenAd.reset();
        }
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        Handle<GoogleAdMobController_Single> self(&c);
        sdk->Load(AdFormat::AppOpen, unit,
                  OnMain(LoadAnswer([self, onAdClosed](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> err) {
                      GoogleAdMobController_Single* k = self.Get();
                      if (!k || k->destroyed()) return;
                      if (err) return k->PrintStatus("App open ad failed to load with error: " + err->message);
                      if (!ad) return k->PrintStatus("App open ad failed to load.");
                      k->PrintStatus("App Open ad loaded. Please background the app and return.");
                      k->appOpenAd = ad;
                      // The lifetime counts from the moment the ad arrives, not from the request.
                      // `Now`, when set, replaces the real clock here and in IsAppOpenAdAvailable,
                      // so both sides of the comparison use the same time.
                      k->appOpenExpireTime = (Now ? Now() : Clock::now()) + k->APPOPEN_TIMEOUT;
                      k->AttachFullScreen(*ad, "App open ad", onAdClosed);
                  })));
    }));
}

// Does nothing while a showable ad is held, so it can be called often without throwing a ready ad
// away. RequestAndLoadInterstitialAd has no such test and always replaces the ad.
void GoogleAdMobController_Single::Request_Interstitials() {
    if (interstitialAd && interstitialAd->CanShowAd()) return;
    Log::Info("Request Interstitial");
    RequestAndLoadInterstitialAd();
}

// The same guard for rewarded ads: an ad that is held but can no longer be shown counts as missing
// and leads to a new load.
void GoogleAdMobController_Single::Request_RewardedAds() {
    if (rewardedAd && rewardedAd->CanShowAd()) return;
    Log::Info("Request_rewardedAd");
    RequestAndLoadRewardedAd();
}

// When nothing is ready this call shows no ad; it only starts a load, so that a later call can
// succeed.
void GoogleAdMobController_Single::ShowInterstitial() {
    if (interstitialAd && interstitialAd->CanShowAd()) {
        interstitialAd->Show();
        return;
    }
    Log::Info("Load Interstitial");
    Request_Interstitials();
}

// With no ad loaded, the callback is dropped, not kept for later: the ad requested here waits for
// another call, which brings its own callback.
void GoogleAdMobController_Single::ShowRewarded(std::function<void()> rewardCallback) {
    if (rewardedAd) {
        // The ad runs this when the reward is earned, and OnMain brings it to the main thread, so
        // the callback may touch game objects.
        rewardedAd->Show(OnMain(std::function<void(const Reward&)>([rewardCallback](const Reward&) {
            if (rewardCallback) rewardCallback();
        })));
        return;
    }
    Log::Error("Rewarded ad is not ready yet.");
    Request_RewardedAds();
}

// Without an ad this only logs, and the callback is dropped.
void GoogleAdMobController_Single::ShowRewardedInterstitial(std::function<void()> rewardCallback) {
    if (!rewardedInterstitialAd) {
        Log::Info("Rewarded interstitial ad is not ready yet.");
        return;
    }
    rewardedInterstitialAd->Show(OnMain(std::function<void(const Reward&)>([rewardCallback](const Reward& r) {
        Log::Info("Rewarded interstitial granted a reward: " + AmountText(r.amount));
        if (rewardCallback) rewardCallback();
    })));
    // Asks for the next ad at once instead of waiting for the close. The load is posted work, so
    // it runs after this method has returned.
    RequestAndLoadRewardedInterstitialAd();
}

// Needs an ad that is loaded, still showable and not yet expired. The comparison is strict, so at
// the exact expiry time the ad no longer counts.
bool GoogleAdMobController_Single::IsAppOpenAdAvailable() const {
    return appOpenAd && appOpenAd->CanShowAd() && (Now ? Now() : Clock::now()) < appOpenExpireTime;
}

// Silently does nothing when no ad is available, and starts no load either.
void GoogleAdMobController_Single::ShowAppOpen() {
    if (IsAppOpenAdAvailable()) appOpenAd->Show();
}

// Runs at once, not as posted work like the banner's removal, so it has to be called on the main
// thread. Calling it with no ad is harmless.
void GoogleAdMobController_Single::DestroyAppOpenAd() {
    if (!appOpenAd) return;
    appOpenAd->Destroy();
    appOpenAd.reset();
}

// Stricter than testing the pointer, since an ad can be held and yet no longer be showable.
bool GoogleAdMobController_Single::IsRewardedAdAvailable() const { return rewardedAd && rewardedAd->CanShowAd(); }

bool GoogleAdMobController_Single::IsRewardedInterstitialAdAvailable() const {
    return rewardedInterstitialAd && rewardedInterstitialAd->CanShowAd();
}

// ---------------------------------------------------------------- views

void GoogleAdMobController_Single::AttachView(BannerView& view, const std::string& prefix, bool mrec) {
    Handle<GoogleAdMobController_Single> self(this);
    // Used to tell whether an answer belongs to the view the controller holds now. It is read
    // through only after that comparison succeeds, so a late answer from a replaced view neither
    // follows a dead pointer nor changes the flags.
    BannerView* raw = &view;
    auto live = [self]() -> GoogleAdMobController_Single* {
        GoogleAdMobController_Single* c = self.Get();
        return c && !c->destroyed() ? c : nullptr;
    };
    view.loadedEvent = [live, prefix, mrec, raw] {
        if (auto* c = live()) {
            c->PrintStatus(prefix + " loaded.");
            c->OnAdLoadedEvent.Invoke();
            // Takes the view's real state instead of assuming true: if HideBanner came while the
            // ad was loading, the view is not visible and the flag stays false.
            if (mrec ? c->mrecView.get() == raw : c->bannerView.get() == raw)
                (mrec ? c->isMRECShown : c->isBannerShown) = raw->visible();
        }
    };
    // A failed load is logged and passed to listeners; the view stays and no retry is started
    // here.
    view.loadFailed = [live, prefix](const AdError& e) {
        if (auto* c = live()) {
            c->PrintStatus(prefix + " failed to load with error: " + e.message);
            c->OnAdFailedToLoadEvent.Invoke();
        }
    };
    view.events.impression = [live, prefix] {
        if (auto* c = live()) c->PrintStatus(prefix + " recorded an impression.");
    };
    view.events.clicked = [live, prefix] {
        if (auto* c = live()) c->PrintStatus(prefix + " recorded a click.");
    };
    // Raises the same opening event as full-screen ads but leaves `fullScreenOnScreen_` alone, so
    // that flag speaks only for full-screen formats.
    view.events.opened = [live, prefix] {
        if (auto* c = live()) {
            c->PrintStatus(prefix + " opening.");
            c->OnAdOpeningEvent.Invoke();
        }
    };
    view.events.closed = [live, prefix] {
        if (auto* c = live()) {
            c->PrintStatus(prefix + " closed.");
            c->OnAdClosedEvent.Invoke();
        }
    };
    view.events.paid = [live, prefix](const AdValue& v) {
        if (auto* c = live()) c->PrintStatus(PaidLine(prefix, v));
    };
    HandOver(view.events);
    // The two load handlers are not part of `events`, so HandOver misses them and they are wrapped
    // separately.
    view.loadedEvent = OnMain(std::move(view.loadedEvent));
    view.loadFailed = OnMain(std::move(view.loadFailed));
}

void GoogleAdMobController_Single::RequestAndShowBannerAd(AdPosition position, AdSize size) {
    // The last requested size and position are remembered at once, while the posted work uses its
    // own copies. Two quick requests therefore each build with their own values.
    sizeVarBanner = size;
    posVarBanner = position;
    PrintStatus("Requesting Banner ad.");
    std::string unit = bannerAd_ID;
    ExecuteOnMainThread(Guarded([unit, position, size](GoogleAdMobController_Single& c) {
        // The old view is destroyed first, so the controller has at most one banner, and the shown
        // flag is cleared with it.
        if (c.bannerView) {
            c.bannerView->Destroy();
            c.bannerView.reset();
            c.isBannerShown = false;
        }
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        c.bannerView = sdk->CreateBannerView(AdFormat::Banner, unit, size, ViewPosition(position));
        // The order is needed: the view is stored before its load so that the loaded handler
        // recognises it as current, and the handlers are attached before LoadAd so that an early
        // answer is not missed.
        c.AttachView(*c.bannerView, "Banner ad", false);
        c.bannerView->LoadAd();
    }));
}

// Keeps the view, unlike DestroyBannerAd. The test runs inside the posted work, so it sees the
// state after requests made earlier in the same frame.
void GoogleAdMobController_Single::HideBanner() {
    ExecuteOnMainThread(Guarded([](GoogleAdMobController_Single& c) {
        // A view still loading is hidden too, or it would show itself once its ad arrives.
        if (c.bannerView && (c.isBannerShown || !c.bannerView->loaded())) {
            c.bannerView->Hide();
            c.isBannerShown = false;
        }
    }));
}

// Also ends a load still under way, since the view goes whether or not its ad has arrived. Without
// a view it does nothing.
void GoogleAdMobController_Single::DestroyBannerAd() {
    ExecuteOnMainThread(Guarded([](GoogleAdMobController_Single& c) {
        if (!c.bannerView) return;
        c.bannerView->Destroy();
        c.bannerView.reset();
        c.isBannerShown = false;
    }));
}

// Follows the banner's steps with a fixed size. It has its own view and flag, so a banner and a
// medium rectangle can be up together.
void GoogleAdMobController_Single::RequestAndShowMRECAd(AdPosition position) {
    posVarMrec = position;
    PrintStatus("Requesting MREC ad.");
    std::string unit = mrecAd_ID;
    ExecuteOnMainThread(Guarded([unit, position](GoogleAdMobController_Single& c) {
        if (c.mrecView) {
            c.mrecView->Destroy();
            c.mrecView.reset();
            c.isMRECShown = false;
        }
        AdsService* sdk = c.Sdk();
        if (!sdk) return;
        c.mrecView =
            sdk->CreateBannerView(AdFormat::MediumRectangle, unit, AdSize::MediumRectangle(), ViewPosition(position));
        // The final `true` makes the loaded handler compare with and update the medium-rectangle
        // view and flag, not the banner's.
        c.AttachView(*c.mrecView, "MREC ad", true);
        c.mrecView->LoadAd();
    }));
}

void GoogleAdMobController_Single::HideMREC() {
    ExecuteOnMainThread(Guarded([](GoogleAdMobController_Single& c) {
        // A view still loading is hidden too: the loading overlay that asked for it may be gone
        // before its ad arrives.
        if (c.mrecView && (c.isMRECShown || !c.mrecView->loaded())) {
            // The view stays in place and only its flag changes; DestroyMRECAd is what removes it.
            c.mrecView->Hide();
            c.isMRECShown = false;
        }
    }));
}

// Clears the flag along with the view, so a later HideMREC finds nothing to hide.
void GoogleAdMobController_Single::DestroyMRECAd() {
    ExecuteOnMainThread(Guarded([](GoogleAdMobController_Single& c) {
        if (!c.mrecView) return;
        c.mrecView->Destroy();
        c.mrecView.reset();
        c.isMRECShown = false;
    }));
}

// ---------------------------------------------------------------- the rest

void GoogleAdMobController_Single::OpenAdInspector() {
    PrintStatus("Opening Ad inspector.");
    AdsService* sdk = Sdk();
    // A run without services is reported in the same form as an error from the network, so the log
    // reads alike in both cases.
    if (!sdk) {
        PrintStatus("Ad inspector failed to open with error: no ads service in this run");
        return;
    }
    Handle<GoogleAdMobController_Single> self(this);
    sdk->OpenAdInspector([self](std::optional<AdError> err) {
        GoogleAdMobController_Single* c = self.Get();
        if (!c || c->destroyed()) return;
        if (err) c->PrintStatus("Ad inspector failed to open with error: " + err->message);
        else c->PrintStatus("Ad inspector opened successfully.");
    });
}

// Only logs the change; coming to the foreground does not show an app open ad from here.
void GoogleAdMobController_Single::OnAppStateChanged(AppState state) {
    PrintStatus(std::string("App State is ") + (state == AppState::Foreground ? "Foreground" : "Background"));
}
