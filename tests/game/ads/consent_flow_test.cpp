// The consent step's timelines: when the ads start for each setting and stored consent, with the
// user answering the form at a given time; errors that stop the consent path.
#include "tests/game/ads/facade_fixture.h"

namespace ads_test {
namespace {

// Plays the consent step frame by frame against the house services and checks when, and how often,
// the ads start. A stored consent value has to be set before the flow object is made, and the
// services and ads object are set up before it too. Play then advances the game clock, answers the
// form when its time comes and reads the start from the log. The rows of this table drive one
// parameterized test, while the remaining tests cover a stored consent, a decline, service errors
// and a direct call to the flow.
struct Timeline {
    const char* name;
    FirstLoadOption option;
    bool flowControl;
    int stored;                 // "GDPRConsent" before the launch
    double answerAt;            // when the user answers the form (-1: never)
    double startFrom, startTo;  // when the ads start (-1: never)
};

class ConsentFlowTest : public FacadeTest {
protected:
    struct Run {
        double started = -1;  // game time of "Initializing Advertiser...", -1 if never
        int starts = 0;
    };
    // Plays `seconds`; the user answers the form `answerAt` seconds in (never when < 0).
    Run Play(double seconds, double answerAt, bool accept = true) {
        Run r;
        bool answered = false;
        // The limit is compared with the engine's clock, so `seconds` is an end time and not a
        // length. Callers that begin later add the current time, as in Play(at + 2, -1).
        while (ctx.engine().time() < seconds) {
            // An answer that falls due before the form's main page is up waits for the page, and
            // `answered` keeps it to one answer in a run.
            if (!answered && answerAt >= 0 && ctx.engine().time() >= answerAt &&
                services_->consent().formPage() == HouseConsent::FormPage::Main) {
                if (accept) services_->consent().Accept();
                else services_->consent().Decline();
                answered = true;
            }
            // The services answer within the frame they were asked in (no latency in these tests).
            services_->ads().worker().WaitIdle();
            services_->netWorker().WaitIdle();
            ctx.Frame();
            // The log is read after the frame, so the time noted is the clock at the end of the
            // frame that wrote the line. Expected times are windows for that reason.
            if (r.started < 0 && Count("Initializing Advertiser...") > 0) r.started = ctx.engine().time();
        }
        r.starts = Count("Initializing Advertiser...");
        return r;
    }
    GDPRAndATT& MakeFlow(bool flowControl, FirstLoadOption option) {
        // The object is made inactive so that both settings are in place before SetActive(true)
        // lets the flow begin.
        GameObject& g = ctx.Make("Consent", nullptr, false);
        auto& f = ctx.Add<GDPRAndATT>(g);
        f.use_AdsFlowControl = flowControl;
        f.firstLoadOption = option;
        g.SetActive(true);
        return f;
    }
};

class ConsentTimelineTest : public ConsentFlowTest, public ::testing::WithParamInterface<Timeline> {};

TEST_P(ConsentTimelineTest, TheAdsStartOnceWhenTheSettingSays) {
    const Timeline& c = GetParam();
    Prefs::Get().SetInt("GDPRConsent", c.stored);
    StartServices();
    MakeAds();
    GDPRAndATT& flow = MakeFlow(c.flowControl, c.option);
    // Twelve seconds outlast the latest answer in the table, at 10 s, so a second start caused by
    // it would be seen.
    Run r = Play(12, c.answerAt);
    if (c.startFrom < 0) {
        EXPECT_EQ(r.starts, 0);
        EXPECT_FALSE(flow.isInitializationDone);
    } else {
        // One start matters most for the slow user: the fallback starts the ads at about 3 s, and
        // the answer at 10 s must not start them again.
        EXPECT_EQ(r.starts, 1);
        EXPECT_GE(r.started, c.startFrom);
        EXPECT_LE(r.started, c.startTo);
        EXPECT_TRUE(flow.isInitializationDone);
        EXPECT_TRUE(facade->adsInitialized) << "the facade started the ad network";
    }
    EXPECT_EQ(Count("Select GDPR option as you are on android (ATT is for IOS only)"),
              c.option == FirstLoadOption::ATT ? 1 : 0);
    // The answer is stored even when the ads were already running by then, as with the slow user.
    if (c.option == FirstLoadOption::GDPR && c.answerAt >= 0) {
        EXPECT_EQ(Prefs::Get().GetInt("GDPRConsent"), 1);
    }
}

// The windows follow two delays: about 1 s once consent is known, and about 3 s for the fallback
// when flow control is off. Stored consent gives 1 s, an answer at 0.5 s gives 1.5 s and one at 4
// s gives 5 s. With flow control on, neither a missing answer nor the ATT option leads to a start.
// Each window allows 0.05 s before and 0.1 s after.
INSTANTIATE_TEST_SUITE_P(
    Settings, ConsentTimelineTest,
    ::testing::Values(Timeline{"GdprFallbackStored", FirstLoadOption::GDPR, false, 1, -1, 0.95, 1.1},
                      Timeline{"GdprFallbackSlowUser", FirstLoadOption::GDPR, false, 0, 10, 2.95, 3.1},
                      Timeline{"GdprFallbackQuickUser", FirstLoadOption::GDPR, false, 0, 0.5, 1.45, 1.6},
                      Timeline{"GdprFlowControlStored", FirstLoadOption::GDPR, true, 1, -1, 0.95, 1.1},
                      Timeline{"GdprFlowControlUserAt4s", FirstLoadOption::GDPR, true, 0, 4, 4.95, 5.1},
                      Timeline{"GdprFlowControlNoAnswer", FirstLoadOption::GDPR, true, 0, -1, -1, -1},
                      Timeline{"AttFallback", FirstLoadOption::ATT, false, 0, -1, 2.95, 3.1},
                      Timeline{"AttFlowControl", FirstLoadOption::ATT, true, 1, -1, -1, -1}),
    [](const ::testing::TestParamInfo<Timeline>& i) { return std::string(i.param.name); });

TEST_F(ConsentFlowTest, StoredConsentAsksTheConsentServiceNothing) {
    Prefs::Get().SetInt("GDPRConsent", 1);
    StartServices();
    MakeAds();
    MakeFlow(false, FirstLoadOption::GDPR);
    Play(4, -1);
    EXPECT_EQ(services_->consent().status(), ConsentStatus::Unknown) << "no consent information update";
    EXPECT_EQ(Count("GDPR Consent Provided"), 1);
    EXPECT_EQ(Count("Done Consent"), 0);
}

TEST_F(ConsentFlowTest, ADeclineStillCompletesTheStepButTheServiceServesNonPersonalisedAds) {
    StartServices();
    MakeAds();
    MakeFlow(true, FirstLoadOption::GDPR);
    Play(4, 0.2, false);
    // The stored 1 means that the step was completed, not that the user agreed. The choice itself
    // is held by the consent service, which decides whether ads are personalised.
    EXPECT_EQ(Prefs::Get().GetInt("GDPRConsent"), 1);
    EXPECT_EQ(services_->consent().choice(), ConsentChoice::Declined);
    Settle();
    ASSERT_TRUE(controller->interstitialAd);
    EXPECT_FALSE(controller->interstitialAd->personalised());
}

TEST_F(ConsentFlowTest, ConsentErrorsStopTheConsentPathOnly) {
    struct Case {
        bool updateFails;
        const char* error;
    };
    for (Case c : {Case{true, "Consent information update failed (consentUpdateFails is set)."},
                   Case{false, "The consent form could not be loaded (consentFormFails is set)."}}) {
        ServiceSettings s = Quick();
        s.consentUpdateFails = c.updateFails;
        s.consentFormFails = !c.updateFails;
        StartServices(s);
        MakeAds();
        MakeFlow(false, FirstLoadOption::GDPR);
        // The clock runs on between the two cases, so the end time is counted from now.
        Run r = Play(ctx.engine().time() + 4, -1);
        EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, c.error));
        EXPECT_EQ(Prefs::Get().GetInt("GDPRConsent"), 0);
        EXPECT_GE(r.starts, 1) << "the fallback timer starts the ads all the same";
        // The next case makes its own facade and flow, so the old ones must go first. Destruction
        // takes effect at the end of a frame, hence the Frame() below.
        GameObject::Destroy(&facade->gameObject());
        GameObject::Destroy(ctx.engine().FindObject("Consent"));
        ctx.Frame();
    }
}

TEST_F(ConsentFlowTest, SetGDPRConsentFalseStoresZeroAndStillStartsTheAdsASecondLater) {
    StartServices();
    MakeAds();
    GDPRAndATT& flow = MakeFlow(true, FirstLoadOption::ATT);  // nothing else starts the ads
    ctx.Frame();
    double at = ctx.engine().time();
    flow.SetGDPRConsent(false);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Prefs::Get().GetInt("GDPRConsent", -1), 0);
    Run r = Play(at + 2, -1);
    EXPECT_EQ(r.starts, 1);
    // The second is counted from the call and not from the launch.
    EXPECT_NEAR(r.started, at + 1, 0.05);
    EXPECT_EQ(Count("Done Consent"), 1);
}

}  // namespace
}  // namespace ads_test
