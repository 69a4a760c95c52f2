// The consent step at start-up: asks the consent service whether the user must be asked, lets it
// show its form, records that the step is done ("GDPRConsent" = 1) and starts the ads through the
// facade a second later. A fallback timer can start the ads 3 s after the first frame whatever the
// consent step does; a flag makes sure the ads start once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/core.h"

enum class FirstLoadOption { GDPR = 0, ATT = 1 };

class GDPRAndATT : public engine::Component {
public:
    bool use_AdsFlowControl = false;
    FirstLoadOption firstLoadOption = FirstLoadOption::GDPR;
    bool isInitializationDone = false;

    void Start() override;

    void InitializeGDPR(std::function<void()> completeMethod);
    engine::Routine WaitForGDPRConsent(std::function<void()> Complete);
    bool CheckGDPRConsent() const;
    void ShowGDPRConsentPopup();
    void OnGDPRConsentInfoUpdated(std::optional<std::string> consentError);
    void SetGDPRConsent(bool accept);
    void OnGDPRConsentGiven();
    void InitializeATT(std::function<void()>) {}
    void RequestATTTrackingAuthorization(std::function<void()>) {}
    void OnATTConsentGiven();
    engine::Routine DelayCall(float timeToDelay);
    void InitializeAdvertiser();
};
