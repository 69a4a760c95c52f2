// The house-ads network: serves the game's own creatives in every format. Loads run on a worker
// thread with the latency, fill rate and failures of the services settings; events arrive on that
// thread until main-thread delivery is asked for. Full-screen ads are presented one at a time: the
// player closes them (after the close countdown) and a rewarded ad pays only when watched to the end.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/services/ads.h"
#include "engine/services/settings.h"
#include "engine/services/worker.h"

namespace engine {

class MainThreadDispatcher;
class ConsentService;

class HouseAds : public AdsService {
public:
    HouseAds(const ServiceSettings& settings, MainThreadDispatcher& dispatcher, const ConsentService* consent);
    ~HouseAds() override;

    void Initialize(std::function<void()> onInit) override;
    bool initialized() const override { return initialized_; }
    void SetRaiseAdEventsOnMainThread(bool on) override { mainThread_ = on; }
    bool raiseAdEventsOnMainThread() const override { return mainThread_; }
    void Load(AdFormat format, const std::string& unitId, FullScreenLoaded done) override;
    std::shared_ptr<BannerView> CreateBannerView(AdFormat format, const std::string& unitId, AdSize size,
                                                 AdViewPosition position) override;
    void OpenAdInspector(std::function<void(std::optional<AdError>)> done) override;

    // What the network advertises (the game fills it in: unowned trains, levels not yet played, ...).
    void SetCreatives(std::vector<Creative> creatives);
    std::vector<Creative> creatives() const;

    // ---- the full-screen ad on the screen (main thread)
    struct Presentation {
        AdFormat format = AdFormat::Interstitial;
        Creative creative;
        double elapsed = 0;     // seconds on screen
        double length = 0;      // a rewarded ad's length (0: none)
        double closeAfter = 0;  // when the close button shows
        bool rewardEarned = false;
    };
    bool presenting() const { return presented_ != nullptr; }
    Presentation presentation() const;
    bool closeAvailable() const;
    // The close button: true when the ad closed (the button shows only after its countdown).
    bool Close();
    // A tap on the ad: the click event, and the creative's address to open.
    void Click();
    // Time passes for the ad on screen (real seconds, the frame's unscaled time).
    void Advance(double seconds);

    // ---- views on the screen
    std::vector<std::shared_ptr<BannerView>> VisibleViews() const;
    void ClickView(BannerView& view);

    // ---- the ad inspector
    bool inspectorOpen() const { return inspectorOpen_; }
    void CloseInspector() { inspectorOpen_ = false; }
    // One line per format: its last request and its state.
    std::vector<std::string> InspectorLines() const;

    // Where a tap on an ad leads (the device's opener by default is the app's business).
    std::function<void(const std::string& url)> openUrl;

    Worker& worker() { return worker_; }

    // ---- used by the ads themselves
    void Deliver(std::function<void()> event);
    void NoteState(AdFormat format, const std::string& state);
    void Present(class HouseFullScreenAd& ad, std::function<void(const Reward&)> onReward);
    void LoadView(class HouseBannerView& view);
    const ServiceSettings& settings() const { return settings_; }
    std::shared_ptr<bool> alive() const { return alive_; }

private:
    Creative PickCreative(AdFormat format);
    // Decides a load on the worker thread: the error, or "" for a fill, or "nofill".
    std::string DrawOutcome();
    void Finish(bool rewardPaid);

    ServiceSettings settings_;
    MainThreadDispatcher& dispatcher_;
    const ConsentService* consent_;
    std::atomic<bool> mainThread_{false};
    std::atomic<bool> initialized_{false};
    mutable std::mutex mutex_;
    std::mt19937 rng_;
    std::vector<Creative> creatives_;
    size_t nextCreative_ = 0;
    std::string states_[6];
    std::shared_ptr<FullScreenAd> presented_;
    Presentation presentation_;
    std::function<void(const Reward&)> onReward_;
    std::vector<std::weak_ptr<BannerView>> views_;
    bool inspectorOpen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Worker worker_{"house-ads"};
};

}  // namespace engine
