// The consent step. The consent service keeps the user's own answer; "GDPRConsent" only records
// that the step has been completed on this install.
#include "game/ads/gdpr_and_att.h"

#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "game/ads/ad_wrapper.h"

using namespace engine;

void GDPRAndATT::Start() {
    if (firstLoadOption == FirstLoadOption::ATT) {
        Log::Error("Select GDPR option as you are on android (ATT is for IOS only)");
        InitializeATT([this] { OnATTConsentGiven(); });
    } else {
        InitializeGDPR([this] { OnGDPRConsentGiven(); });
    }
    // This timer runs beside the consent step, and whichever delay ends first starts the ads.
    if (!use_AdsFlowControl) StartRoutine(DelayCall(3));
}

void GDPRAndATT::InitializeGDPR(std::function<void()> completeMethod) {
    StartRoutine(WaitForGDPRConsent(std::move(completeMethod)));
}

Routine GDPRAndATT::WaitForGDPRConsent(std::function<void()> Complete) {
    // Waiting a frame keeps the callback and the consent form out of Start itself.
    co_await NextFrame{};
    if (CheckGDPRConsent()) {
        if (Complete) Complete();
    } else {
        // `Complete` is not called on this path; the form's answer reaches OnGDPRConsentGiven
        // through SetGDPRConsent instead.
        ShowGDPRConsentPopup();
    }
}

// A missing entry reads as 0, so a new install counts as not yet asked.
bool GDPRAndATT::CheckGDPRConsent() const { return Prefs::Get().GetInt("GDPRConsent", 0) == 1; }

void GDPRAndATT::ShowGDPRConsentPopup() {
    Services* s = Services::Current();
    if (!s) {
        Log::Error("No consent service in this run: the consent step cannot run");
        return;
    }
    ConsentRequestParameters request;
    request.debugGeography = DebugGeography::EEA;
    request.testDeviceHashedIds = {"TEST-DEVICE-HASHED-ID"};
    // The answer may come after this component is gone, so the callback holds a handle and tests
    // it instead of using `this`.
    Handle<GDPRAndATT> self(this);
    s->consent().Update(request, [self](std::optional<FormError> err) {
        GDPRAndATT* g = self.Get();
        if (!g || g->destroyed()) return;
        g->OnGDPRConsentInfoUpdated(err ? std::optional<std::string>(err->message) : std::nullopt);
    });
}

// An error ends the step with nothing stored, so the next start asks again. In this run the ads
// then depend on the fallback timer.
void GDPRAndATT::OnGDPRConsentInfoUpdated(std::optional<std::string> consentError) {
    if (consentError) {
        Log::Error(*consentError);
        return;
    }
    Services* s = Services::Current();
    if (!s) return;
    Handle<GDPRAndATT> self(this);
    s->consent().LoadAndShowConsentFormIfRequired([self](std::optional<FormError> err) {
        GDPRAndATT* g = self.Get();
        if (!g || g->destroyed()) return;
        if (err) {
            Log::Error(err->message);
            return;
        }
        g->SetGDPRConsent(true);
    });
}

// Storing 0 makes the step run again at the next start.
void GDPRAndATT::SetGDPRConsent(bool accept) {
    Prefs::Get().SetInt("GDPRConsent", accept ? 1 : 0);
    OnGDPRConsentGiven();
}

void GDPRAndATT::OnGDPRConsentGiven() {
    Log::Info("GDPR Consent Provided");
    if (firstLoadOption == FirstLoadOption::GDPR) {
        // The tracking-permission step would follow on iOS; this build has none.
    } else {
        Log::Info("Done Consent");
    }
    StartRoutine(DelayCall(1));
}

void GDPRAndATT::OnATTConsentGiven() {
    Log::Info("ATT Consent Provided");
    if (firstLoadOption == FirstLoadOption::ATT) StartRoutine(WaitForGDPRConsent([this] { OnGDPRConsentGiven(); }));
    else Log::Info("Done Consent");
    StartRoutine(DelayCall(1));
}

Routine GDPRAndATT::DelayCall(float timeToDelay) {
    co_await WaitForSeconds{timeToDelay};
    // Several delays may be running. If the consent delay of 1 s ends first, it sets the flag, and
    // the 3 s fallback then finds it set and does nothing.
    if (!isInitializationDone) {
        isInitializationDone = true;
        InitializeAdvertiser();
    }
}

// Without a live facade nothing is started.
void GDPRAndATT::InitializeAdvertiser() {
    Log::Info("Initializing Advertiser...");
    if (AD_Wrapper* w = AD_Wrapper::Live()) w->InitializeADS();
}
