// The ad network controller: its log lines, posted work, the banner replacement, the app-open
// expiry against the local clock, and the formats' behaviour with nothing loaded.
#include "tests/game/ads/facade_fixture.h"

namespace ads_test {
namespace {

using Clock = std::chrono::system_clock;

// A request writes its log line and records position and size at once, but building the view is
// posted to the main thread's queue. Both posted jobs run in the next frame, in order, and the
// second destroys the view of the first.
TEST_F(FacadeTest, TwoBannerRequestsInOneFrameBothRunAndTheSecondReplacesTheFirst) {
    StartServices();
    MakeAds();
    StartAds();
    // Taken after StartAds, so the comparison below sees only the lines of these two requests.
    size_t mark = Mark();
    controller->RequestAndShowBannerAd(AdPosition::Top, AdSize::Banner());
    controller->RequestAndShowBannerAd(AdPosition::BottomLeft, AdSize{468, 60});
    // The lines are written at once; the work waits for the main thread's queue.
    EXPECT_EQ(Lines(mark), (std::vector<std::string>{"Requesting Banner ad.", "Requesting Banner ad."}));
    EXPECT_FALSE(controller->bannerView);
    EXPECT_EQ(services_->dispatcher().pending(), 2u);
    // The fields already hold the second request's values although neither job has run, so a job
    // cannot rely on them to learn what its own request asked for.
    EXPECT_EQ(controller->posVarBanner, AdPosition::BottomLeft);
    EXPECT_EQ(controller->sizeVarBanner, (AdSize{468, 60}));
    std::weak_ptr<BannerView> firstSeen;
    ctx.Frame();
    ASSERT_TRUE(controller->bannerView);
    EXPECT_EQ(controller->bannerView->position(), AdViewPosition::BottomLeft);
    Settle();
    EXPECT_EQ(Count("Banner ad loaded."), 1) << "the first view was destroyed before it loaded";
    // A first view that was merely forgotten instead of destroyed could still load and appear here
    // as a second one.
    ASSERT_EQ(services_->ads().VisibleViews().size(), 1u);
    EXPECT_EQ(services_->ads().VisibleViews()[0]->size(), (AdSize{468, 60}));
}

TEST_F(FacadeTest, DestroyAndHideWithNoBannerChangeNothing) {
    StartServices();
    MakeAds();
    StartAds();
    size_t mark = Mark();
    controller->DestroyBannerAd();
    controller->HideBanner();
    controller->HideMREC();
    controller->DestroyMRECAd();
    Settle();
    EXPECT_FALSE(controller->bannerView);
    EXPECT_FALSE(controller->isBannerShown);
    // Read after Settle, so work that was posted for later is shown to be silent too.
    EXPECT_EQ(Lines(mark), std::vector<std::string>{});

    controller->RequestAndShowMRECAd(AdPosition::Center);
    Settle();
    ASSERT_TRUE(controller->mrecView);
    EXPECT_TRUE(controller->IsMrecOnScreen());
    EXPECT_EQ(controller->mrecView->size(), AdSize::MediumRectangle());
    controller->HideMREC();
    Settle();
    EXPECT_FALSE(controller->IsMrecOnScreen());
    EXPECT_FALSE(controller->mrecView->visible());
    EXPECT_TRUE(controller->mrecView) << "hidden, not destroyed";
    controller->DestroyMRECAd();
    // Hiding straight after destroying, with no Settle between, must cope with a missing view and
    // must not bring it back.
    controller->HideMREC();
    Settle();
    EXPECT_FALSE(controller->mrecView);
}

TEST_F(FacadeTest, PaidLinesHaveNoClosingParenthesis) {
    StartServices();
    MakeAds();
    StartAds();
    facade->ShowBanner(AdPosition::Top, AdSize::Banner());
    Settle();
    EXPECT_EQ(Count("Banner ad received a paid event. (currency: USD, value: 1500"), 1);
    EXPECT_EQ(Count("Banner ad recorded an impression."), 1);
    // The value is beyond the range of 32 bits, so it has to stay a 64-bit number all the way into
    // the text.
    EXPECT_EQ(GoogleAdMobController_Single::PaidLine("MREC ad", AdValue{"EUR", 9000000000LL}),
              "MREC ad received a paid event. (currency: EUR, value: 9000000000");
}

TEST_F(FacadeTest, AnAppOpenAdExpiresFourHoursAfterItLoadedByTheLocalClock) {
    // 10:00 local time on some day.
    Clock::time_point tenOClock = Clock::time_point(std::chrono::hours(24 * 20000 + 10));
    Clock::time_point now = tenOClock;
    // The clock is replaced by one that reads `now` by reference, so changing the variable moves
    // time for the controller. It must not be called after `now` has gone out of scope.
    GoogleAdMobController_Single::Now = [&] { return now; };
    struct Case {
        std::chrono::seconds after;
        bool shows;
    };
    // The limit itself counts as expired: at 3 h 59 min 59 s the ad shows, at exactly 4 h it does
    // not.
    for (Case c : {Case{std::chrono::hours(4) - std::chrono::seconds(1), true}, Case{std::chrono::hours(4), false},
                   Case{std::chrono::hours(5), false}}) {
        // Set back before StartAds, because the expiry time is worked out from the clock when the
        // ad loads.
        now = tenOClock;
        StartServices();
        MakeAds();
        StartAds();
        ASSERT_TRUE(controller->appOpenAd);
        EXPECT_EQ(controller->appOpenExpireTime, tenOClock + std::chrono::hours(4));
        now = tenOClock + c.after;
        EXPECT_EQ(controller->IsAppOpenAdAvailable(), c.shows) << c.after.count();
        facade->ShowAppOpen();
        // Availability and the real show are checked apart, so an expired ad must be refused by
        // the show call as well.
        EXPECT_EQ(services_->ads().presenting(), c.shows) << c.after.count();
        if (c.shows) WatchAndClose(3);
        // Each case needs a facade and controller of its own, and Settle lets the old ones go
        // before the next are made.
        GameObject::Destroy(&facade->gameObject());
        Settle();
    }
}

TEST_F(FacadeTest, RewardedInterstitialWithNothingLoadedLogsAndLoadsNothing) {
    StartServices();
    MakeAds();
    StartAds();
    size_t mark = Mark();
    bool rewarded = false;
    controller->ShowRewardedInterstitial([&] { rewarded = true; });
    // Unlike ShowRewarded, this call does not request an ad when none is there. The empty queue
    // and the zero count after Settle confirm it.
    EXPECT_EQ(Lines(mark), std::vector<std::string>{"Rewarded interstitial ad is not ready yet."});
    EXPECT_EQ(services_->dispatcher().pending(), 0u);
    Settle();
    EXPECT_EQ(Count("Requesting Rewarded Interstitial ad."), 0);

    // Loaded by hand, it shows, pays with its line and loads the next right after the show.
    controller->RequestAndLoadRewardedInterstitialAd();
    Settle();
    ASSERT_TRUE(controller->IsRewardedInterstitialAdAvailable());
    facade->ShowRewardedInterstitial([&] { rewarded = true; });
    // One line comes from the request by hand and one from the show, which asks for the next ad
    // without waiting for this one to close.
    EXPECT_EQ(Count("Requesting Rewarded Interstitial ad."), 2);
    Settle();
    // The reward depends on watching for the set number of seconds, so the callback is checked
    // only after this.
    WatchAndClose(services_->settings().rewardedSeconds);
    EXPECT_TRUE(rewarded);
    EXPECT_EQ(Count("Rewarded interstitial granted a reward: 1"), 1);
}

TEST_F(FacadeTest, RewardedWithNothingLoadedLogsAnErrorAndRequestsOne) {
    StartServices();
    MakeAds();
    size_t mark = Mark();
    // StartAds was not called, so no rewarded ad has been loaded. The failed show asks for one
    // itself, which gives the two request lines after the error.
    controller->ShowRewarded([] {});
    EXPECT_EQ(Lines(mark), (std::vector<std::string>{"Rewarded ad is not ready yet.", "Request_rewardedAd",
                                                     "Requesting Rewarded ad."}));
    // The comparison above covers only texts and their order, so the level is checked separately.
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "Rewarded ad is not ready yet."));
}

TEST_F(FacadeTest, NoFillAndFailedShowsAreLoggedAndPlayGoesOn) {
    ServiceSettings s = Quick();
    // With a fill rate of 0 no load succeeds, so the requests made by StartAds end in the two
    // errors below.
    s.fillRate = 0;
    StartServices(s);
    MakeAds();
    StartAds();
    EXPECT_EQ(Count("Interstitial ad failed to load with error: No fill."), 1);
    EXPECT_EQ(Count("Rewarded ad failed to load with error: No fill."), 1);
    bool respawned = false;
    facade->ShowRewarded([&] { respawned = true; });
    Settle();
    EXPECT_FALSE(services_->ads().presenting());
    // The callback must not run when no ad was shown, since it stands for a reward that was
    // earned.
    EXPECT_FALSE(respawned);

    ServiceSettings f = Quick();
    f.failShows = true;
    // The old facade and controller are destroyed and settled before new services start, so that
    // they do not work on with the replaced ones.
    GameObject::Destroy(&facade->gameObject());
    Settle();
    StartServices(f);
    MakeAds();
    StartAds();
    facade->ShowInterstitial();
    Settle();
    EXPECT_EQ(Count("Interstitial ad failed to show with error: "
                    "The house network failed to show the ad (failShows is set)."),
              1);
    EXPECT_FALSE(services_->ads().presenting());
}

TEST_F(FacadeTest, TheInspectorReportsItsOpening) {
    StartServices();
    MakeAds();
    // The inspector opens although StartAds was not called.
    controller->OpenAdInspector();
    Settle();
    EXPECT_EQ(Count("Opening Ad inspector."), 1);
    EXPECT_EQ(Count("Ad inspector opened successfully."), 1);
    EXPECT_TRUE(services_->ads().inspectorOpen());
}

// Controllers follow the opposite rule to facades: the newest one takes over as soon as it is
// added, and the older one is removed at the end of the frame.
TEST_F(FacadeTest, ASecondControllerReplacesTheFirst) {
    StartServices();
    MakeAds();
    GoogleAdMobController_Single* first = controller;
    auto* second = ctx.Make("Ads2").AddComponent<GoogleAdMobController_Single>();
    EXPECT_EQ(GoogleAdMobController_Single::Live(), second);
    ctx.Frame();
    // Only the controller component is removed. Its object remains and still carries the facade,
    // while `first` and `controller` point to a component that is gone.
    EXPECT_EQ(ctx.engine().FindObject("Ads")->GetComponent<GoogleAdMobController_Single>(), nullptr);
    EXPECT_EQ(AD_Wrapper::Live(), facade) << "the facade beside the old controller stays";
    (void)first;
}

}  // namespace
}  // namespace ads_test

namespace ads_test {
namespace {

TEST_F(FacadeTest, AnswersFromTheNetworksThreadReachTheControllerOnTheMainThread) {
    StartServices();
    MakeAds();
    // Started by hand: main-thread delivery is not asked for, so the network answers on its thread.
    bool started = false;
    // Initialize is called on the network directly, which skips the controller's own start and
    // with it the setting checked below.
    services_->ads().Initialize([&] { started = true; });
    Settle();
    ASSERT_TRUE(started);
    ASSERT_FALSE(services_->ads().raiseAdEventsOnMainThread());
    controller->RequestAndLoadInterstitialAd();
    services_->dispatcher().RunPending();  // the posted load
    services_->ads().worker().Hurry();
    services_->ads().worker().WaitIdle();
    // The worker is idle, so the answer has arrived, but it sits in the dispatcher's queue. The
    // controller's pointer and log line change only when the main thread runs that queue.
    EXPECT_FALSE(controller->interstitialAd) << "not stored from the network's thread";
    EXPECT_EQ(Count("Interstitial ad loaded."), 0);
    ASSERT_GE(services_->dispatcher().pending(), 1u);
    services_->dispatcher().RunPending();
    EXPECT_TRUE(controller->interstitialAd);
    EXPECT_EQ(Count("Interstitial ad loaded."), 1);
}

}  // namespace
}  // namespace ads_test

namespace ads_test {
namespace {

TEST_F(FacadeTest, AMediumRectangleHiddenBeforeItsAdArrivesStaysHidden) {
    StartServices();
    MakeAds();
    StartAds();
    facade->ShowMREC(AdPosition::Bottom);
    // RunPending is used and not Settle, to stop between the building of the view and the arrival
    // of its ad.
    services_->dispatcher().RunPending();  // the view is built and its load is on its way
    ASSERT_TRUE(controller->mrecView);
    ASSERT_FALSE(controller->mrecView->loaded());
    facade->HideMREC();  // the loading overlay went first
    Settle();
    // The load still finishes after the hide, so the arriving ad must respect the hidden state and
    // not show the view by itself.
    EXPECT_TRUE(controller->mrecView->loaded());
    EXPECT_FALSE(controller->mrecView->visible());
    EXPECT_FALSE(controller->IsMrecOnScreen());
    EXPECT_TRUE(services_->ads().VisibleViews().empty());
    EXPECT_EQ(Count("MREC ad loaded."), 1);
}

}  // namespace
}  // namespace ads_test
