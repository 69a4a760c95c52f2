// The ad facade: the gate of reachability and remote switches in front of the ad network
// controller, the ads' start once consent is settled, analytics' start with the first-install event,
// and the scene-file names of ad positions.
#include "game/ads/ad_wrapper.h"

#include "engine/device/device.h"
#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "game/ads/google_admob_controller.h"
#include "game/ads/remote_config_handler.h"

using namespace engine;

namespace {

// For requests that need a controller: the caller gets null and the log says why nothing happened.
// The hide and destroy calls ask Live() directly instead, since having nothing to hide deserves no
// warning.
GoogleAdMobController_Single* Controller() {
    GoogleAdMobController_Single* c = GoogleAdMobController_Single::Live();
    if (!c) Log::Warning("AD_Wrapper: no ad network controller in this run; the ad request is dropped");
    return c;
}

// The switch of one format, off when no handler is registered.
bool Switch(bool RemoteConfigHandler::*field) {
    // The member pointer lets one function read the switch of whichever format is asked for. The
    // handler is looked up on each call, so a changed switch counts from the next request.
    RemoteConfigHandler* h = RemoteConfigHandler::Live();
    return h && h->*field;
}

// ShowFakeLoading needs a context to write a field through the registry. The value is a plain
// bool, so there is no object reference to resolve.
class NoObjects : public ReadContext {
public:
    GameObject* ResolveObject(const std::string&) const override { return nullptr; }
};

}  // namespace

const std::vector<std::string>& AdPositionNames() {
    // The order matters: the codec below casts an index in this list to AdPosition and back, so
    // the names must follow the enum's numbering from 0.
    static const std::vector<std::string> names{"Top",        "Bottom",      "TopLeft", "TopRight",
                                                "BottomLeft", "BottomRight", "Center"};
    return names;
}

AD_Wrapper* AD_Wrapper::Live() {
    AD_Wrapper* w = instance.Get();
    return w && !w->destroyed() ? w : nullptr;
}

// Returns false only when another live wrapper holds the place; registering the same one twice is
// fine. A destroyed holder is replaced.
bool AD_Wrapper::RegisterInstance() {
    AD_Wrapper* current = Live();
    if (current && current != this) return false;
    instance = Handle<AD_Wrapper>(this);
    return true;
}

void AD_Wrapper::Awake() { RegisterInstance(); }

bool AD_Wrapper::Online() {
    // Either kind of connection will do; whatever else the device reports counts as offline.
    NetworkReachability r = Device::internetReachability();
    return r == NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == NetworkReachability::ReachableViaLocalAreaNetwork;
}

// ---------------------------------------------------------------- start

void AD_Wrapper::InitializeADS() {
    GoogleAdMobController_Single* c = Controller();
    if (!c) return;
    // The callback may run after this wrapper is gone, so it keeps a handle and checks it rather
    // than capturing the bare pointer.
    Handle<AD_Wrapper> self(this);
    c->InitializeAds([self] {
        if (AD_Wrapper* w = self.Get(); w && !w->destroyed()) w->OnAdsInitialized();
    });
}

void AD_Wrapper::OnAdsInitialized() {
    adsInitialized = true;
    if (Services* s = Services::Current()) s->ads().SetRaiseAdEventsOnMainThread(true);
    // Looked up afresh rather than carried over from InitializeADS, as the controller may have
    // gone while the start was under way.
    GoogleAdMobController_Single* c = Controller();
    if (!c) return;
    if (showAppOpen) {
        Handle<AD_Wrapper> self(this);
        // LoadFirebase runs from the callback given to this request, not straight after it; the
        // interstitial and rewarded requests below do not wait for it.
        c->RequestAndLoadAppOpen([self] {
            if (AD_Wrapper* w = self.Get(); w && !w->destroyed()) w->LoadFirebase();
        });
    }
    c->Request_Interstitials();
    c->Request_RewardedAds();
}

void AD_Wrapper::LoadFirebase() {
    Services* s = Services::Current();
    if (s) s->analytics().CheckAndFixDependenciesAsync([](DependencyStatus) { Log::Info("Firebase Initialized"); });
    else Log::Warning("No analytics service in this run");
    Prefs& store = Prefs::Get();
    // A missing key reads as 0, which marks a first run. The 1 stored below keeps later runs from
    // logging the install again. The event is logged before UploadAsync is called, so it is
    // already recorded when the upload is asked for.
    if (store.GetInt("FirstTimeUser", 0) == 0) {
        if (s) s->analytics().LogEvent("App_First_Install");
        store.SetInt("FirstTimeUser", 1);
    }
    // Only where the services settings name an endpoint does anything leave the device.
    if (s) s->analytics().UploadAsync(nullptr);
}

// ---------------------------------------------------------------- requests

void AD_Wrapper::ShowInterstitial() {
    if (!Online() || !Switch(&RemoteConfigHandler::InterstitialAd)) return;
    // Counts the requests that pass the gate, not the ads shown: it rises before the controller is
    // even looked up.
    ++interstitialCallCount;
    Log::Info("Interstitial Call Count: " + std::to_string(interstitialCallCount));
    if (GoogleAdMobController_Single* c = Controller()) c->ShowInterstitial();
}

void AD_Wrapper::Interstitial_LowEnd() {
    // Lets the call through when the count is a multiple of three: 0, 3 and 6 pass, while 1, 2, 4
    // and 5 are skipped. The count is only read here; ShowInterstitial raises it, so repeated
    // calls in between get the same answer.
    if (interstitialCallCount % 3 != 0) {
        Log::Info("Skipped Interstitial");
        return;
    }
    if (GoogleAdMobController_Single* c = Controller()) c->ShowInterstitial();
}

void AD_Wrapper::ShowBanner(AdPosition position, AdSize size) {
    if (!Online() || !Switch(&RemoteConfigHandler::BannerAd)) return;
    if (GoogleAdMobController_Single* c = Controller()) c->RequestAndShowBannerAd(position, size);
}

void AD_Wrapper::HideBanner() {
    if (GoogleAdMobController_Single* c = GoogleAdMobController_Single::Live()) c->DestroyBannerAd();
}

void AD_Wrapper::ShowAppOpen() {
    if (!Online() || !Switch(&RemoteConfigHandler::AppOpenAd)) return;
    if (GoogleAdMobController_Single* c = Controller()) c->ShowAppOpen();
}

void AD_Wrapper::ShowRewarded(std::function<void()> actionOnCompleted) {
    // When the gate is closed or no controller lives, the function returns without calling
    // actionOnCompleted, so a caller must not wait for it.
    if (!Online() || !Switch(&RemoteConfigHandler::RewardedAd)) return;
    GoogleAdMobController_Single* c = Controller();
    if (!c) return;
    // The wrapper lambda allows an empty actionOnCompleted, since calling an empty std::function
    // throws.
    c->ShowRewarded([actionOnCompleted] {
        if (actionOnCompleted) actionOnCompleted();
    });
}

bool AD_Wrapper::FullScreenAdOnScreen() const {
    // Asked every frame of the crash panel: no network controller is simply no ad, said nowhere.
    const GoogleAdMobController_Single* c = GoogleAdMobController_Single::Live();
    return c && c->IsFullScreenAdOnScreen();
}

void AD_Wrapper::ShowRewardedInterstitial(std::function<void()> actionOnCompleted) {
    if (!Online() || !Switch(&RemoteConfigHandler::RewardedInterstitialAd)) return;
    GoogleAdMobController_Single* c = Controller();
    if (!c) return;
    // Follows the same contract as ShowRewarded, behind a switch of its own.
    c->ShowRewardedInterstitial([actionOnCompleted] {
        if (actionOnCompleted) actionOnCompleted();
    });
}

void AD_Wrapper::ShowMREC(AdPosition position) {
    if (!Online() || !Switch(&RemoteConfigHandler::MRECAd)) return;
    if (GoogleAdMobController_Single* c = Controller()) c->RequestAndShowMRECAd(position);
}

void AD_Wrapper::HideMREC() {
    if (GoogleAdMobController_Single* c = GoogleAdMobController_Single::Live()) c->HideMREC();
}

void AD_Wrapper::DestryMREC() {
    if (GoogleAdMobController_Single* c = GoogleAdMobController_Single::Live()) c->DestroyMRECAd();
}

void AD_Wrapper::ShowStatus(const std::string& status) {
    if (!isTestMode) return;
    if (Text* t = statusText.Get()) t->text = status;
}

void AD_Wrapper::ShowFakeLoading(bool InterShow) {
    GameObject* g = FakeLoading.Get();
    if (!g) {
        Log::Warning("AD_Wrapper: no loading overlay (FakeLoading) is wired");
        return;
    }
    g->SetActive(true);
    // The overlay's component lives beside the ads (the loading subsystem); its flag is set by name.
    Component* overlay = g->GetComponent("FakeLoading");
    const TypeInfo* t = Registry::Get().Find("FakeLoading");
    // The type or the field may be unregistered, and either case leaves f null. That ends in the
    // same warning as a missing component, so check the registered names as well when it appears.
    const FieldInfo* f = t ? t->FindField("ShowInterOnDisable") : nullptr;
    // A registered field is read from JSON, so the bool is wrapped in a Json value first.
    if (overlay && f) f->read(overlay, Json(InterShow), NoObjects());
    else Log::Warning("AD_Wrapper: the FakeLoading object has no FakeLoading component");
}

// ---------------------------------------------------------------- scene files

std::string FieldCodec<AdPosition>::Name() {
    std::string n;
    // Builds "Top | Bottom | TopLeft" and so on, with the separator put before every name but the
    // first.
    for (const auto& s : AdPositionNames()) n += (n.empty() ? "" : " | ") + s;
    return n;
}

// An empty result means the value is accepted; otherwise the text says what was expected.
std::string FieldCodec<AdPosition>::Check(const Json& j, const CheckContext&, const std::string&) {
    const auto& names = AdPositionNames();
    if (j.is_string())
        for (const auto& s : names)
            if (s == j.get<std::string>()) return "";
    // Compared as long long, so a large number is not cut down to int before the range test. With
    // seven names, 6 is Center and 7 is refused; 2.0 is refused too, being a float in JSON.
    if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() < static_cast<long long>(names.size()))
        return "";
    return "an ad position: one of " + Name() + " (or its number 0.." + std::to_string(names.size() - 1) + ")";
}

// Relies on Check having accepted the value: a number is cast with no range test, and an unknown
// name leaves v as it was.
void FieldCodec<AdPosition>::Read(const Json& j, AdPosition& v, const ReadContext&) {
    const auto& names = AdPositionNames();
    if (j.is_number_integer()) {
        v = static_cast<AdPosition>(j.get<int>());
        return;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get<std::string>()) v = static_cast<AdPosition>(i);
}

// Writes the name even if the position was read as a number, so 1 comes back as "Bottom". The
// value must lie within the list, as the index is not checked.
Json FieldCodec<AdPosition>::Write(const AdPosition& v) { return AdPositionNames()[static_cast<size_t>(v)]; }
