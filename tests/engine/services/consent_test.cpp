// The consent service: when the form is required, what each answer stores in the service's own
// file, and which ads may then be personalised.
#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

// Plays the user's side of the consent form and checks how the answer reaches the ads service. The
// path is Update, which sets the status, then the form, then an answer that is stored and read
// when the next ad loads. The two helpers wrap the steps that repeat: an update with the debug
// geography set to the EEA, and an interstitial load that reports whether the ad is personalised.
// Consent callbacks wait in the dispatcher until RunPending, so results are read only after it.
class ConsentTest : public ServicesTest {
protected:
    // The result starts as an error with code -1 and becomes empty only if the callback runs and
    // brings no error. An empty return therefore proves both that Update answered and that it
    // succeeded.
    std::optional<FormError> UpdateEea() {
        std::optional<FormError> result = FormError{-1, "not called"};
        ConsentRequestParameters p;
        p.debugGeography = DebugGeography::EEA;
        services->consent().Update(p, [&](std::optional<FormError> e) { result = e; });
        services->dispatcher().RunPending();
        return result;
    }
    // Starts the ads service first and lets that settle, because a load before the start fails. A
    // missing ad also returns false, so the expectation on the pointer keeps that apart from a
    // non-personalised ad.
    bool personalisedLoad() {
        std::shared_ptr<FullScreenAd> got;
        services->ads().Initialize({});
        SettleAds();
        services->ads().Load(AdFormat::Interstitial, "u", [&](std::shared_ptr<FullScreenAd> a, auto) { got = a; });
        SettleAds();
        EXPECT_TRUE(got);
        return got && got->personalised();
    }
};

TEST_F(ConsentTest, EachAnswerIsKeptByTheServiceAndDecidesPersonalisation) {
    struct Case {
        const char* name;
        // Acts on the open form as the user would, using the service's own calls.
        std::function<void(HouseConsent&)> answer;
        ConsentChoice choice;
    };
    const Case cases[] = {
        {"accept", [](HouseConsent& c) { c.Accept(); }, ConsentChoice::Accepted},
        {"decline", [](HouseConsent& c) { c.Decline(); }, ConsentChoice::Declined},
        {"manage, personalised on",
         [](HouseConsent& c) {
             c.Manage();
             c.SetPersonalised(true);
             c.Save();
         },
         ConsentChoice::Accepted},
        {"manage, left off",
         [](HouseConsent& c) {
             // Saving without touching the switch must count as declined, so personalisation is
             // off until the user turns it on.
             c.Manage();
             c.Save();
         },
         ConsentChoice::Declined},
    };
    for (const Case& c : cases) {
        // The previous case left its answer in this file. It has to go before Make, or the service
        // would start with that choice and not require the form.
        std::filesystem::remove(dir.File(HouseConsent::kFileName));
        Make();
        EXPECT_FALSE(UpdateEea()) << c.name;
        EXPECT_EQ(services->consent().status(), ConsentStatus::Required) << c.name;
        EXPECT_FALSE(personalisedLoad()) << c.name << ": nothing personalised before an answer";
        bool done = false;
        services->consent().LoadAndShowConsentFormIfRequired([&](std::optional<FormError> e) {
            EXPECT_FALSE(e);
            done = true;
        });
        // This run brings the form up but must not finish the request. The callback comes only
        // with the run after the answer.
        services->dispatcher().RunPending();
        EXPECT_FALSE(done) << c.name << ": the form waits for the user";
        EXPECT_EQ(services->consent().formPage(), HouseConsent::FormPage::Main);
        c.answer(services->consent());
        services->dispatcher().RunPending();
        EXPECT_TRUE(done) << c.name;
        EXPECT_EQ(services->consent().formPage(), HouseConsent::FormPage::Closed);
        EXPECT_EQ(services->consent().choice(), c.choice) << c.name;
        // Uses the same service instance as the load before the answer, so the choice must take
        // effect without a new launch.
        EXPECT_EQ(personalisedLoad(), c.choice == ConsentChoice::Accepted) << c.name;

        // A later launch reads the answer back and asks no more.
        Make();
        // The choice is checked before Update, which shows that it comes from the file and not
        // from the update.
        EXPECT_EQ(services->consent().choice(), c.choice) << c.name;
        EXPECT_FALSE(UpdateEea());
        EXPECT_EQ(services->consent().status(), ConsentStatus::Obtained) << c.name;
    }
}

TEST_F(ConsentTest, OutsideTheEeaNoFormIsNeededAndFailuresAreReported) {
    Make();
    // No debug geography is set here, unlike in the helper, and the status is then NotRequired.
    ConsentRequestParameters p;
    std::optional<FormError> result = FormError{-1, ""};
    services->consent().Update(p, [&](std::optional<FormError> e) { result = e; });
    services->dispatcher().RunPending();
    EXPECT_FALSE(result);
    EXPECT_EQ(services->consent().status(), ConsentStatus::NotRequired);
    bool done = false;
    // Becomes true only for a callback without an error, so one flag covers both conditions.
    services->consent().LoadAndShowConsentFormIfRequired([&](std::optional<FormError> e) { done = !e; });
    services->dispatcher().RunPending();
    EXPECT_TRUE(done);
    EXPECT_EQ(services->consent().formPage(), HouseConsent::FormPage::Closed);

    ServiceSettings s = Quick();
    s.consentUpdateFails = true;
    Make(s);
    auto e = UpdateEea();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "Consent information update failed (consentUpdateFails is set).");
}

TEST_F(ConsentTest, ADamagedChoiceFileAsksAgain) {
    // Well-formed JSON with the right key but a number where a word is expected, so parsing
    // succeeds and the check of the value has to refuse it.
    WriteFile(HouseConsent::kFileName, "{\"choice\": 7}");
    Make();
    EXPECT_EQ(services->consent().choice(), ConsentChoice::None);
    EXPECT_TRUE(log.Contains(LogLevel::Error, dir.File(HouseConsent::kFileName) +
                                                  ": no consent choice in it (\"choice\": \"accepted\" or "
                                                  "\"declined\"); the user is asked again"));
}

}  // namespace
}  // namespace services_test
