// The ad facade: the one object through which the game asks for ads. It lets a request through only
// when the device is online and the format's remote switch is on, then forwards it to the ad network
// controller. It also starts the ad network once consent is settled, starts analytics with the
// first-install event, counts interstitial requests and opens the timed loading overlay. Callers
// treat a missing facade (`AD_Wrapper::instance` empty) as no ads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "engine/services/ads.h"

namespace engine {
class Text;
}

// Where the ad network places an ad on the screen.
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const std::vector<std::string>& AdPositionNames();

class AD_Wrapper : public engine::Component {
public:
    // The registered facade (the first one created). Empty when none exists; read it through Live().
    static inline engine::Handle<AD_Wrapper> instance;
    // The registered facade while it lives, else null.
    static AD_Wrapper* Live();

    bool adsInitialized = false;
    bool showAppOpen = true;
    bool setSamsungLowEnd = false;
    int interstitialCallCount = 0;
    bool isTestMode = false;
    engine::Handle<engine::Text> statusText;
    engine::Handle<engine::GameObject> FakeLoading;

    void Awake() override;

    void InitializeADS();
    void OnAdsInitialized();
    void LoadFirebase();
    void SetDeviceSettings() {}
    virtual void ShowInterstitial();
    void Interstitial_LowEnd();
    void ShowBanner(AdPosition position, engine::AdSize size);
    // The level's banner: the top of the screen, the standard banner size.
    void ShowTopBanner() { ShowBanner(AdPosition::Top, engine::AdSize::Banner()); }
    void HideBanner();
    void ShowAppOpen();
    // A rewarded ad; `actionOnCompleted` runs once the player has earned the reward, and never when
    // the ad was not shown or not watched to the end.
    virtual void ShowRewarded(std::function<void()> actionOnCompleted);
    void ShowRewardedInterstitial(std::function<void()> actionOnCompleted);
    // A full-screen ad covers the game (as it takes over the phone's screen): the game waits for it.
    virtual bool FullScreenAdOnScreen() const;
    // A medium-rectangle ad at `position` (the loading overlay while it is up), and its removal.
    virtual void ShowMREC(AdPosition position);
    virtual void HideMREC();
    void DestryMREC();
    void ShowStatus(const std::string& status);
    // Switches the timed loading overlay on; `InterShow` asks for an interstitial when it completes.
    virtual void ShowFakeLoading(bool InterShow);

    // Online: reachable through a carrier data network or a local area network.
    static bool Online();

protected:
    // At creation: registers this facade when none is registered yet. False when another one is.
    bool RegisterInstance();
};

// Scene files name positions: "Bottom", "Center", ... (or their number).
template <>
struct engine::FieldCodec<AdPosition> {
    static std::string Name();
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, AdPosition& v, const ReadContext&);
    static Json Write(const AdPosition& v);
};
