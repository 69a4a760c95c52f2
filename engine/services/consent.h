// The consent service: whether the user must be asked before ads are requested, the consent form,
// and the user's choice, kept in the service's own file (consent.json in the data directory).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class MainThreadDispatcher;
struct ServiceSettings;

enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };
enum class ConsentStatus { Unknown = 0, NotRequired, Required, Obtained };
// What the user chose on the form.
enum class ConsentChoice { None = 0, Accepted, Declined };
const char* ConsentChoiceName(ConsentChoice c);

struct ConsentRequestParameters {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct FormError {
    int code = 0;
    std::string message;
};

using ConsentDone = std::function<void(std::optional<FormError>)>;

class ConsentService {
public:
    virtual ~ConsentService() = default;
    virtual void Update(const ConsentRequestParameters& request, ConsentDone done) = 0;
    // Shows the form when the last update found it required; `done` when the user has answered (or
    // at once when no form is needed).
    virtual void LoadAndShowConsentFormIfRequired(ConsentDone done) = 0;
    virtual ConsentStatus status() const = 0;
    virtual ConsentChoice choice() const = 0;
    // Ads may carry personalisation only after an explicit acceptance.
    bool personalisedAdsAllowed() const { return choice() == ConsentChoice::Accepted; }
};

// Ours: the form is a dialog the player answers (accept, decline, or manage: a page with a
// personalised-ads toggle and a save button).
class HouseConsent : public ConsentService {
public:
    static constexpr const char* kFileName = "consent.json";

    HouseConsent(const std::string& dataDir, const ServiceSettings& settings, MainThreadDispatcher& dispatcher);

    void Update(const ConsentRequestParameters& request, ConsentDone done) override;
    void LoadAndShowConsentFormIfRequired(ConsentDone done) override;
    ConsentStatus status() const override { return status_; }
    ConsentChoice choice() const override { return choice_; }

    // The dialog, while it is up.
    enum class FormPage { Closed = 0, Main, Manage };
    FormPage formPage() const { return page_; }
    void Accept();
    void Decline();
    void Manage();
    // On the manage page.
    void SetPersonalised(bool on) { managePersonalised_ = on; }
    bool managePersonalised() const { return managePersonalised_; }
    void Save();
    // Forgets the stored choice (a privacy-settings button).
    void Reset();

private:
    void Choose(ConsentChoice c);
    void Store();

    std::string path_;
    bool updateFails_;
    bool formFails_;
    bool eeaBySettings_;
    MainThreadDispatcher& dispatcher_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    ConsentChoice choice_ = ConsentChoice::None;
    FormPage page_ = FormPage::Closed;
    bool managePersonalised_ = false;
    ConsentDone formDone_;
};

}  // namespace engine
