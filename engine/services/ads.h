// The ads service as the game sees it: initialisation, full-screen ads (interstitial, rewarded,
// rewarded interstitial, app open) and banner views (banner, medium rectangle), with their events.
// A real network's binding could implement these interfaces; HouseAds (house_ads.h) is ours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

enum class AdFormat { Banner = 0, MediumRectangle, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* AdFormatName(AdFormat f);

// Where a view sits on the screen.
enum class AdViewPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

struct AdError {
    std::string message;
};
// What an impression earned: micros of the currency.
struct AdValue {
    std::string currencyCode;
    std::int64_t value = 0;
};
struct Reward {
    std::string type;
    double amount = 0;
};

// The event slots every ad has. Set them before the events can come; they run on the thread the
// service delivers on (a worker thread until main-thread delivery is asked for).
struct AdEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(const AdError&)> failedToShow;
    std::function<void(const AdValue&)> paid;
};

// The content of a house ad: what it advertises and where a tap leads.
struct Creative {
    std::string title;
    std::string text;
    std::string url;
};

class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual AdFormat format() const = 0;
    virtual const std::string& unitId() const = 0;
    // False once shown (each ad shows once) or destroyed.
    virtual bool CanShowAd() const = 0;
    // Shows the ad; `onReward` (rewarded formats) runs when the player has earned the reward.
    virtual void Show(std::function<void(const Reward&)> onReward = {}) = 0;
    virtual void Destroy() = 0;
    virtual bool personalised() const = 0;
    virtual const Creative& creative() const = 0;
    AdEvents events;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual AdFormat format() const = 0;
    virtual const std::string& unitId() const = 0;
    virtual AdSize size() const = 0;
    virtual AdViewPosition position() const = 0;
    // Loads an ad into the view; the view shows itself when the ad has loaded.
    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual bool loaded() const = 0;
    virtual bool visible() const = 0;
    virtual bool destroyed() const = 0;
    virtual bool personalised() const = 0;
    // What the loaded ad advertises (empty before it loaded).
    virtual Creative creative() const = 0;
    AdEvents events;
    std::function<void()> loadedEvent;
    std::function<void(const AdError&)> loadFailed;
};

using FullScreenLoaded = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

class AdsService {
public:
    virtual ~AdsService() = default;
    // Starts the network; `onInit` runs on the main thread once it is ready (whatever the outcome).
    virtual void Initialize(std::function<void()> onInit) = 0;
    virtual bool initialized() const = 0;
    // From now on every ad event runs on the main thread (through the dispatcher).
    virtual void SetRaiseAdEventsOnMainThread(bool on) = 0;
    virtual bool raiseAdEventsOnMainThread() const = 0;
    // Loads a full-screen ad of `format` for `unitId`; `done` gets the ad, or an error, or neither.
    virtual void Load(AdFormat format, const std::string& unitId, FullScreenLoaded done) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(AdFormat format, const std::string& unitId, AdSize size,
                                                         AdViewPosition position) = 0;
    // The debug overlay that lists each format's state; `done` gets an error when it cannot open.
    virtual void OpenAdInspector(std::function<void(std::optional<AdError>)> done) = 0;
};

}  // namespace engine
