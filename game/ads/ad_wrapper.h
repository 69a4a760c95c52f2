// The seam between the game and its ads: what callers need of the ad facade. The facade itself (the
// gate of reachability and remote switches in front of the ad network) implements this; until one
// exists `AD_Wrapper::instance` stays empty and every caller skips its ad calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"

// Where the ad network places an ad on the screen.
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const std::vector<std::string>& AdPositionNames();

class AD_Wrapper : public engine::Component {
public:
    // The registered facade (the first one created). Empty when none exists; read it through Live().
    static inline engine::Handle<AD_Wrapper> instance;
    // The registered facade while it lives, else null.
    static AD_Wrapper* Live();

    // A medium-rectangle ad at `position` (the loading overlay while it is up), and its removal.
    virtual void ShowMREC(AdPosition position) = 0;
    virtual void HideMREC() = 0;
    virtual void ShowInterstitial() = 0;
    // Switches the timed loading overlay on; `InterShow` asks for an interstitial when it completes.
    virtual void ShowFakeLoading(bool InterShow) = 0;
    // A rewarded ad; `actionOnCompleted` runs once the player has earned the reward, and never when
    // the ad was not shown or not watched to the end.
    virtual void ShowRewarded(std::function<void()> actionOnCompleted) = 0;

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
