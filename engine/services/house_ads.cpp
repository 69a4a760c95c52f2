// The house-ads network. Loads and show-time events go through the worker thread (or, once asked,
// the main-thread dispatcher); the presentation of a full-screen ad lives on the main thread.
#include "engine/services/house_ads.h"

#include "engine/core/core.h"
#include "engine/device/device.h"
#include "engine/services/consent.h"
#include "engine/services/dispatcher.h"

namespace engine {

// The switch has no default, so a compiler can warn when a new format has no case here.
// InspectorLines reaches these names by casting 0 to 5 to AdFormat.
const char* AdFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "Banner";
        case AdFormat::MediumRectangle: return "Medium rectangle";
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded";
        case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
        case AdFormat::AppOpen: return "App open";
    }
    return "?";
}

namespace {

// The amount reported in the paid event, in millionths of the currency: an interstitial's 12000 is
// 0.012 US dollars.
std::int64_t PaidMicros(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return 1500;
        case AdFormat::MediumRectangle: return 4000;
        case AdFormat::Interstitial: return 12000;
        case AdFormat::Rewarded: return 20000;
        case AdFormat::RewardedInterstitial: return 16000;
        case AdFormat::AppOpen: return 9000;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- the ads

class HouseFullScreenAd : public FullScreenAd, public std::enable_shared_from_this<HouseFullScreenAd> {
public:
    // The ad keeps a plain reference to the network and a weak hold on its alive token. An ad can
    // outlive the network, so net_ is used only after alive_ has been locked.
    HouseFullScreenAd(HouseAds& net, AdFormat format, std::string unitId, Creative creative, bool personalised)
        : net_(net),
          alive_(net.alive()),
          format_(format),
          unitId_(std::move(unitId)),
          creative_(std::move(creative)),
          personalised_(personalised) {}

    AdFormat format() const override { return format_; }
    const std::string& unitId() const override { return unitId_; }
    // Looks at this ad's own flags alone. Show can still refuse when failShows is set or another
    // ad is on the screen.
    bool CanShowAd() const override { return !shown_ && !destroyed_; }
    bool personalised() const override { return personalised_; }
    const Creative& creative() const override { return creative_; }

    // Either refuses with one failedToShow event or hands the ad to HouseAds::Present. The checks
    // run from the permanent reasons to the passing ones, and the first that applies gives the
    // message. A refusal drops onReward without calling it.
    void Show(std::function<void(const Reward&)> onReward) override {
        if (!alive_.lock()) return;
        auto self = shared_from_this();
        std::string why;
        if (destroyed_) why = "The ad was destroyed.";
        else if (shown_) why = "The ad has already been shown.";
        else if (net_.settings().failShows) why = "The house network failed to show the ad (failShows is set).";
        else if (net_.presenting()) why = "Another ad is on the screen.";
        if (!why.empty()) {
            // Holding self keeps the ad alive until the event has run, even if the caller lets go
            // of it meanwhile.
            net_.Deliver([self, why] {
                if (self->events.failedToShow) self->events.failedToShow(AdError{why});
            });
            return;
        }
        // Set only once every check has passed, so an ad refused because another was on the screen
        // can be tried again, while one that was presented can't be shown twice.
        shown_ = true;
        net_.Present(*this, std::move(onReward));
    }
    void Destroy() override {
        destroyed_ = true;
        if (alive_.lock()) net_.NoteState(format_, "destroyed");
    }

private:
    HouseAds& net_;
    std::weak_ptr<bool> alive_;
    AdFormat format_;
    std::string unitId_;
    Creative creative_;
    bool personalised_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> destroyed_{false};
};

class HouseBannerView : public BannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    HouseBannerView(HouseAds& net, AdFormat format, std::string unitId, AdSize size, AdViewPosition position)
        : net_(net),
          alive_(net.alive()),
          format_(format),
          unitId_(std::move(unitId)),
          size_(size),
          position_(position) {}

    const std::string& unitId() const override { return unitId_; }
    AdSize size() const override { return size_; }
    AdViewPosition position() const override { return position_; }
    void LoadAd() override {
        if (destroyed_ || !alive_.lock()) return;
        net_.LoadView(*this);
    }
    // Before the ad arrives this only withdraws an earlier Hide, and the load's completion then
    // makes the view visible. After it, the view appears at once.
    void Show() override {
        hideRequested_ = false;
        if (loaded_ && !destroyed_) visible_ = true;
    }
    // A view hidden before its ad arrives stays hidden when it does.
    void Hide() override {
        hideRequested_ = true;
        visible_ = false;
    }
    void Destroy() override {
        destroyed_ = true;
        visible_ = false;
        if (alive_.lock()) net_.NoteState(format_, "destroyed");
    }
    bool loaded() const override { return loaded_; }
    bool visible() const override { return visible_; }
    bool destroyed() const override { return destroyed_; }
    bool personalised() const override { return personalised_; }

    AdFormat format() const override { return format_; }
    // Returns a copy under the lock, because the load event may call SetCreative on the worker
    // thread while the main thread is drawing or handling a click.
    Creative creative() const override {
        std::lock_guard<std::mutex> lock(creativeMutex_);
        return creative_;
    }
    void SetCreative(Creative c) {
        std::lock_guard<std::mutex> lock(creativeMutex_);
        creative_ = std::move(c);
    }
    // These flags are atomic because the delivered load event writes them, possibly on the worker
    // thread, while other threads read them.
    std::atomic<bool> loaded_{false};
    std::atomic<bool> visible_{false};
    std::atomic<bool> destroyed_{false};
    std::atomic<bool> personalised_{false};
    std::atomic<bool> hideRequested_{false};

private:
    HouseAds& net_;
    std::weak_ptr<bool> alive_;
    AdFormat format_;
    std::string unitId_;
    AdSize size_;
    AdViewPosition position_;
    mutable std::mutex creativeMutex_;
    Creative creative_;
};

// ---------------------------------------------------------------- the network

HouseAds::HouseAds(const ServiceSettings& settings, MainThreadDispatcher& dispatcher, const ConsentService* consent)
    : settings_(settings), dispatcher_(dispatcher), consent_(consent), rng_(settings.seed) {
    // Starting creatives, so that PickCreative has something to serve before the game calls
    // SetCreatives. The two with an empty url raise a click event but open nothing.
    creatives_ = {
        {"Rate Korvane Rail", "Enjoying the ride? Tell other drivers.", "market://details?id=com.korvane.rail"},
        {"New routes await", "Every line has a level you have not driven yet.", ""},
        {"More trains", "Earn coins and unlock the next locomotive.", ""},
    };
    for (auto& s : states_) s = "not requested";
}

HouseAds::~HouseAds() {
    *alive_ = false;
    // Dropping the only lasting owner makes every weak copy fail to lock, so work still queued
    // here or on the dispatcher returns without touching this object. It has to come before the
    // worker is stopped, and both before the members go away.
    alive_.reset();
    worker_.Stop();
}

void HouseAds::SetCreatives(std::vector<Creative> creatives) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty list is ignored and the old one kept. PickCreative divides by the list's size, so
    // creatives_ must never become empty.
    if (!creatives.empty()) creatives_ = std::move(creatives);
}

std::vector<Creative> HouseAds::creatives() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return creatives_;
}

Creative HouseAds::PickCreative(AdFormat format) {
    std::lock_guard<std::mutex> lock(mutex_);
    (void)format;
    // Takes turns through the list: with three creatives, counts 0, 1, 2, 3 give entries 0, 1, 2,
    // 0. The remainder is taken at each pick, so a list that SetCreatives has made shorter still
    // gives a valid index.
    Creative c = creatives_[nextCreative_ % creatives_.size()];
    ++nextCreative_;
    return c;
}

std::string HouseAds::DrawOutcome() {
    if (settings_.failLoads) return "The house network failed to load an ad (failLoads is set).";
    std::lock_guard<std::mutex> lock(mutex_);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    // The draw lies in [0, 1), so a fill rate of 1 always fills and 0 never does; at 0.8 about
    // eight loads in ten get an ad. The lock guards rng_, whose state changes with each draw.
    return d(rng_) < settings_.fillRate ? "" : "nofill";
}

// Picks the thread for an ad event: the dispatcher once main-thread delivery is on, otherwise the
// worker. Already on the worker, the event runs inside this call, so don't call it with mutex_
// held: a handler that came back into the network would then deadlock.
void HouseAds::Deliver(std::function<void()> event) {
    if (mainThread_) dispatcher_.Post(std::move(event));
    else if (worker_.onWorkerThread()) event();
    else worker_.Post(std::move(event));
}

// Takes mutex_, which is not recursive, so the caller must not hold it. The format's value is the
// index into the six states.
void HouseAds::NoteState(AdFormat format, const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_[static_cast<int>(format)] = state;
}

// The flag is set on the worker after the configured latency, not when this call returns. Loads
// that reach their decision before that fail as not initialised.
void HouseAds::Initialize(std::function<void()> onInit) {
    std::weak_ptr<bool> alive = alive_;
    worker_.Post(
        [this, alive, onInit = std::move(onInit)] {
            if (!alive.lock()) return;
            initialized_ = true;
            // The start's completion always comes on the main thread.
            dispatcher_.Post([alive, onInit] {
                if (alive.lock() && onInit) onInit();
            });
        },
        settings_.latencyMs);
}

// Connectivity and consent are read now, on the caller's thread, and travel with the task as plain
// values. A change during the latency affects the next load, not this one. The outcome is decided
// on the worker and reported through Deliver.
void HouseAds::Load(AdFormat format, const std::string& unitId, FullScreenLoaded done) {
    bool offline = settings_.offline || Device::internetReachability() == NetworkReachability::NotReachable;
    bool personalised = consent_ && consent_->personalisedAdsAllowed();
    NoteState(format, "loading");
    std::weak_ptr<bool> alive = alive_;
    worker_.Post(
        [this, alive, format, unitId, offline, personalised, done = std::move(done)] {
            if (!alive.lock()) return;
            std::string outcome = offline ? "No network connection." : DrawOutcome();
            // Checked only when the load would otherwise fill, so being offline, a set failure or
            // no fill is reported first.
            if (!initialized_ && outcome.empty()) outcome = "The ads service is not initialised.";
            std::shared_ptr<FullScreenAd> ad;
            std::optional<AdError> error;
            if (outcome == "nofill") {
                error = AdError{"No fill."};
                NoteState(format, "no fill");
            } else if (!outcome.empty()) {
                error = AdError{outcome};
                NoteState(format, "failed: " + outcome);
            } else {
                ad = std::make_shared<HouseFullScreenAd>(*this, format, unitId, PickCreative(format), personalised);
                NoteState(format, personalised ? "loaded (personalised)" : "loaded (non-personalised)");
            }
            // The callback gets either an ad and no error, or a null ad and an error.
            Deliver([alive, done, ad, error] {
                if (alive.lock() && done) done(ad, error);
            });
        },
        settings_.latencyMs);
}

std::shared_ptr<BannerView> HouseAds::CreateBannerView(AdFormat format, const std::string& unitId, AdSize size,
                                                       AdViewPosition position) {
    auto v = std::make_shared<HouseBannerView>(*this, format, unitId, size, position);
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a weak reference is kept: the caller owns the view, and letting go of it also takes it
    // out of VisibleViews.
    views_.push_back(v);
    return v;
}

void HouseAds::LoadView(HouseBannerView& view) {
    bool offline = settings_.offline || Device::internetReachability() == NetworkReachability::NotReachable;
    bool personalised = consent_ && consent_->personalisedAdsAllowed();
    // The task must not keep the view alive. If its owner drops or destroys it during the latency,
    // the result is thrown away and no event is raised.
    std::weak_ptr<HouseBannerView> weak = view.shared_from_this();
    AdFormat format = view.format();
    NoteState(format, "loading");
    std::weak_ptr<bool> alive = alive_;
    worker_.Post(
        [this, alive, weak, format, offline, personalised] {
            if (!alive.lock()) return;
            std::string outcome = offline ? "No network connection." : DrawOutcome();
            if (outcome == "nofill") outcome = "No fill.";
            Creative c = PickCreative(format);
            NoteState(format, outcome.empty() ? "on screen" : "failed: " + outcome);
            Deliver([alive, weak, outcome, c, personalised, format] {
                auto v = weak.lock();
                if (!alive.lock() || !v || v->destroyed()) return;
                // A failed load returns before any flag changes, so a view that already had an ad
                // keeps showing it.
                if (!outcome.empty()) {
                    if (v->loadFailed) v->loadFailed(AdError{outcome});
                    return;
                }
                // The creative goes in before loaded_ and visible_ are set, so a thread that finds
                // the view newly visible doesn't read an empty creative.
                v->SetCreative(c);
                v->personalised_ = personalised;
                v->loaded_ = true;
                v->visible_ = !v->hideRequested_;
                if (v->loadedEvent) v->loadedEvent();
                if (v->events.impression) v->events.impression();
                if (v->events.paid) v->events.paid(AdValue{"USD", PaidMicros(format)});
            });
        },
        settings_.latencyMs);
}

// Puts the ad on the screen and resets the clock that Advance drives. The shared pointer in
// presented_ keeps the ad alive while it shows, even if the game has dropped its own.
void HouseAds::Present(HouseFullScreenAd& ad, std::function<void(const Reward&)> onReward) {
    auto self = ad.shared_from_this();
    presented_ = self;
    presentation_ = Presentation{};
    presentation_.format = ad.format();
    presentation_.creative = ad.creative();
    bool rewarded = ad.format() == AdFormat::Rewarded || ad.format() == AdFormat::RewardedInterstitial;
    // Zero for the formats without a reward, which keeps Advance from ever granting one.
    presentation_.length = rewarded ? settings_.rewardedSeconds : 0.0;
    presentation_.closeAfter = settings_.interstitialCloseSeconds;
    onReward_ = std::move(onReward);
    NoteState(ad.format(), "showing");
    AdFormat f = ad.format();
    Deliver([self, f] {
        if (self->events.opened) self->events.opened();
        if (self->events.impression) self->events.impression();
        if (self->events.paid) self->events.paid(AdValue{"USD", PaidMicros(f)});
    });
}

HouseAds::Presentation HouseAds::presentation() const { return presentation_; }

// Rewarded ads use the same countdown. With closeAfter at 5, the button is missing at 4.9 seconds
// and there at exactly 5.
bool HouseAds::closeAvailable() const { return presented_ && presentation_.elapsed >= presentation_.closeAfter; }

void HouseAds::Advance(double seconds) {
    if (!presented_ || seconds <= 0) return;
    presentation_.elapsed += seconds;
    // Pays once, on the first step that reaches the length: with a length of 10 and steps of 4
    // seconds, the elapsed times 4 and 8 pay nothing and 12 does. rewardEarned blocks later steps.
    if (presentation_.length > 0 && !presentation_.rewardEarned && presentation_.elapsed >= presentation_.length) {
        presentation_.rewardEarned = true;
        auto reward = std::move(onReward_);
        onReward_ = nullptr;
        if (reward) Deliver([reward] { reward(Reward{"coins", 1}); });
    }
}

bool HouseAds::Close() {
    if (!closeAvailable()) return false;
    auto ad = std::move(presented_);
    // The screen is freed before the closed event goes out, so a handler can show the next ad
    // straight away. Clearing the reward handler means a rewarded ad closed early pays nothing.
    presented_ = nullptr;
    onReward_ = nullptr;
    NoteState(ad->format(), "closed");
    Deliver([ad] {
        if (ad->events.closed) ad->events.closed();
    });
    return true;
}

// The click event follows the delivery setting, but openUrl is called directly on the caller's
// thread.
void HouseAds::Click() {
    if (!presented_) return;
    auto ad = presented_;
    Deliver([ad] {
        if (ad->events.clicked) ad->events.clicked();
    });
    if (openUrl && !presentation_.creative.url.empty()) openUrl(presentation_.creative.url);
}

std::vector<std::shared_ptr<BannerView>> HouseAds::VisibleViews() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<BannerView>> out;
    for (const auto& w : views_)
        if (auto v = w.lock(); v && v->visible() && !v->destroyed()) out.push_back(v);
    return out;
}

void HouseAds::ClickView(BannerView& view) {
    // A view of another BannerView class gives null here and the click is ignored.
    auto* v = dynamic_cast<HouseBannerView*>(&view);
    if (!v || !v->visible()) return;
    auto self = v->shared_from_this();
    Deliver([self] {
        if (self->events.clicked) self->events.clicked();
    });
    if (std::string url = v->creative().url; openUrl && !url.empty()) openUrl(url);
}

// The inspector doesn't open over a full-screen ad; done then gets an error. The answer goes
// through the dispatcher whatever the event setting, and never from inside this call.
void HouseAds::OpenAdInspector(std::function<void(std::optional<AdError>)> done) {
    std::optional<AdError> error;
    if (presented_) error = AdError{"An ad is on the screen."};
    else inspectorOpen_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatcher_.Post([alive, done, error] {
        if (alive.lock() && done) done(error);
    });
}

std::vector<std::string> HouseAds::InspectorLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    lines.push_back(std::string("Ads service: ") + (initialized_ ? "initialised" : "not initialised") +
                    (mainThread_ ? ", events on the main thread" : ", events on the worker thread"));
    // The bound must match both the size of states_ and the number of AdFormat values, so a new
    // format means changing all of them together.
    for (int i = 0; i < 6; ++i)
        lines.push_back(std::string(AdFormatName(static_cast<AdFormat>(i))) + ": " + states_[i]);
    return lines;
}

}  // namespace engine
