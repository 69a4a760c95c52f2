// The house consent service. Its answers come on the main thread (through the dispatcher); the
// user's choice is kept in consent.json beside the game's other files, never in the game's store.
#include "engine/services/consent.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/core.h"
#include "engine/reflect/reflect.h"
#include "engine/services/dispatcher.h"
#include "engine/services/settings.h"

namespace engine {

// Decides whether the user must be asked for consent, drives the form through its pages and
// remembers the answer. Update turns the stored choice and the geography into a status, and only a
// status of Required lets the form open. The form's buttons act on the page they belong to and end
// in one common step that sets the choice, closes the form, writes the file and queues the waiting
// callback. The names returned here are also the words written to that file, so changing one makes
// existing files unreadable to the constructor.
const char* ConsentChoiceName(ConsentChoice c) {
    switch (c) {
        case ConsentChoice::None: return "none";
        case ConsentChoice::Accepted: return "accepted";
        case ConsentChoice::Declined: return "declined";
    }
    return "none";
}

HouseConsent::HouseConsent(const std::string& dataDir, const ServiceSettings& settings,
                           MainThreadDispatcher& dispatcher)
    : path_(dataDir.empty() ? "" : dataDir + "/" + kFileName),
      updateFails_(settings.consentUpdateFails),
      formFails_(settings.consentFormFails),
      eeaBySettings_(settings.geography == "EEA"),
      dispatcher_(dispatcher) {
    // A missing file is the normal first start and is passed over silently; only a file without a
    // usable choice is logged. The status stays Unknown even when a choice was read, until Update
    // has run.
    if (path_.empty()) return;
    std::ifstream in(path_);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns off exceptions: broken text gives a discarded value, which fails the
    // is_object test below.
    Json j = Json::parse(ss.str(), nullptr, false);
    std::string c =
        j.is_object() && j.contains("choice") && j["choice"].is_string() ? j["choice"].get<std::string>() : "";
    if (c == "accepted") choice_ = ConsentChoice::Accepted;
    else if (c == "declined") choice_ = ConsentChoice::Declined;
    else
        Log::Error(path_ +
                   ": no consent choice in it (\"choice\": \"accepted\" or \"declined\"); the user is asked again");
}

void HouseConsent::Update(const ConsentRequestParameters& request, ConsentDone done) {
    // The setting wins over the request: with geography "EEA", a request for NotEEA still counts
    // as EEA.
    bool eea = eeaBySettings_ || request.debugGeography == DebugGeography::EEA;
    bool fails = updateFails_;
    dispatcher_.Post([this, eea, fails, done = std::move(done)] {
        if (fails) {
            if (done) done(FormError{1, "Consent information update failed (consentUpdateFails is set)."});
            return;
        }
        // A stored choice outranks geography, so a user who has answered gets Obtained and isn't
        // asked again. The status changes when the queue runs, not when Update returns, so the
        // form should be requested from the callback.
        if (choice_ != ConsentChoice::None) status_ = ConsentStatus::Obtained;
        else status_ = eea ? ConsentStatus::Required : ConsentStatus::NotRequired;
        if (done) done(std::nullopt);
    });
}

void HouseConsent::LoadAndShowConsentFormIfRequired(ConsentDone done) {
    if (formFails_) {
        dispatcher_.Post([done = std::move(done)] {
            if (done) done(FormError{2, "The consent form could not be loaded (consentFormFails is set)."});
        });
        return;
    }
    // Covers two cases: no form is needed, which counts as success, or one is already open, which
    // is an error. The first caller's callback stays in place in the second case.
    if (status_ != ConsentStatus::Required || page_ != FormPage::Closed) {
        // Captured now because the page may have changed by the time the queued action runs.
        bool busy = page_ != FormPage::Closed;
        dispatcher_.Post([done = std::move(done), busy] {
            if (!done) return;
            if (busy) done(FormError{3, "The consent form is already on the screen."});
            else done(std::nullopt);
        });
        return;
    }
    formDone_ = std::move(done);
    page_ = FormPage::Main;
    // The toggle starts off each time, so saving the manage page untouched records a refusal.
    managePersonalised_ = false;
}

void HouseConsent::Accept() {
    // The page test also swallows a second tap, since the first one has closed the form.
    if (page_ == FormPage::Main) Choose(ConsentChoice::Accepted);
}

void HouseConsent::Decline() {
    if (page_ == FormPage::Main) Choose(ConsentChoice::Declined);
}

void HouseConsent::Manage() {
    if (page_ == FormPage::Main) page_ = FormPage::Manage;
}

void HouseConsent::Save() {
    if (page_ == FormPage::Manage) Choose(managePersonalised_ ? ConsentChoice::Accepted : ConsentChoice::Declined);
}

void HouseConsent::Reset() {
    choice_ = ConsentChoice::None;
    // Unknown does not open the form; another Update must first find it required.
    status_ = ConsentStatus::Unknown;
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

void HouseConsent::Choose(ConsentChoice c) {
    choice_ = c;
    status_ = ConsentStatus::Obtained;
    page_ = FormPage::Closed;
    Store();
    // A moved-from std::function has an unspecified state, so the member is cleared explicitly.
    // The callback runs later from the queue, when the choice, status and page are already final.
    auto done = std::move(formDone_);
    formDone_ = nullptr;
    dispatcher_.Post([done] {
        if (done) done(std::nullopt);
    });
}

void HouseConsent::Store() {
    if (path_.empty()) return;
    // Written beside the target and renamed over it, so a failed write leaves the previous file
    // intact. The inner scope closes the stream before the rename. On failure the choice still
    // holds in memory for this run.
    std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << Json{{"choice", ConsentChoiceName(choice_)}}.dump() << "\n";
        if (!out) {
            Log::Error("Cannot write the consent choice to " + tmp);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path_, ec);
    if (ec) Log::Error("Cannot keep the consent choice in " + path_ + ": " + ec.message());
}

}  // namespace engine
