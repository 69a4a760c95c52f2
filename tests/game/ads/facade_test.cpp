// The ad facade over the ad network controller and the house network: the gate of reachability and
// switches, the interstitial count, the first-install event, the start's preloads, the rewarded
// respawn end to end, and the loading overlay's flag.
#include <httplib.h>

#include <mutex>
#include <thread>

#include "tests/game/ads/facade_fixture.h"

namespace ads_test {
namespace {

// Each case builds its own services and ad objects, starts them, and only then sets the one
// condition it tests, so the preloads run online with the switches on in all three.
TEST_F(FacadeTest, InterstitialRequestsAreCountedOnlyWhenOnlineWithTheSwitchOn) {
    struct Case {
        const char* name;
        bool online;
        bool switchOn;
        std::vector<std::string> counts;
    };
    const Case cases[] = {
        {"online, switch on",
         true,
         true,
         {"Interstitial Call Count: 1", "Interstitial Call Count: 2", "Interstitial Call Count: 3"}},
        {"offline", false, true, {}},
        {"switch off", true, false, {}},
    };
    for (const Case& c : cases) {
        StartServices();
        MakeAds();
        StartAds();
        // The settling in StartAds has already let the remote switches finish their fetch, so a
        // value set here is not written over by it.
        switches->InterstitialAd = c.switchOn;
        Device::SetForcedOffline(!c.online);
        // Lines before the mark belong to the start and its preloads; the checks below look at
        // what the three requests wrote and nothing earlier.
        size_t mark = Mark();
        for (int i = 0; i < 3; ++i) facade->ShowInterstitial();
        std::vector<std::string> counts;
        // rfind with position 0 can match only at the start of the line, so it works as a prefix
        // test. Other lines an online request may write are left out of the comparison.
        for (const auto& l : Lines(mark))
            if (l.rfind("Interstitial Call Count: ", 0) == 0) counts.push_back(l);
        EXPECT_EQ(counts, c.counts) << c.name;
        // The facade is new in each case, so its counter starts at 0: it ends at 3 for the online
        // case and stays 0 where the gate stopped the request.
        EXPECT_EQ(facade->interstitialCallCount, static_cast<int>(c.counts.size())) << c.name;
        if (c.counts.empty()) {
            // A stopped request must return before the controller is reached, because the
            // controller would log a load or a request.
            EXPECT_EQ(Lines(mark), std::vector<std::string>{}) << c.name << ": no log at all";
        }
        // The forced state belongs to the device, not to this case, so it is lifted before the
        // next StartAds. The old ad object has to go as well: a second switches handler made while
        // the first is registered removes itself. Settle runs at least one frame even when nothing
        // is pending, which lets the destruction take effect.
        Device::SetForcedOffline(false);
        GameObject::Destroy(&facade->gameObject());
        Settle();
    }
}

// The caller sets the count and Interstitial_LowEnd only reads it. The ads are never started here,
// so no interstitial is loaded and a passed request shows up as the three lines of a load.
TEST_F(FacadeTest, LowEndInterstitialShowsOnEveryThirdPassedRequest) {
    StartServices();
    MakeAds();
    // Offline and with every switch off: the low-end call tests neither.
    Device::SetForcedOffline(true);
    for (bool* s : {&switches->InterstitialAd, &switches->BannerAd}) *s = false;
    // Remainders by 3: 0, 3 and 6 pass, 1 and 2 are skipped. A count of 0 passes too, so the call
    // shows even before any request has been counted.
    for (int count : {0, 1, 2, 3, 6}) {
        facade->interstitialCallCount = count;
        size_t mark = Mark();
        facade->Interstitial_LowEnd();
        bool shows = count % 3 == 0;
        std::vector<std::string> expect =
            shows ? std::vector<std::string>{"Load Interstitial", "Request Interstitial", "Requesting Interstitial ad."}
                  : std::vector<std::string>{"Skipped Interstitial"};
        EXPECT_EQ(Lines(mark), expect) << count;
        // Unlike ShowInterstitial, this call leaves the count as it was; repeated calls at the
        // same count give the same answer.
        EXPECT_EQ(facade->interstitialCallCount, count);
    }
}

TEST_F(FacadeTest, ShowWithNothingLoadedAsksForALoadInOrderAndAShowableOneIsNotReloaded) {
    StartServices();
    MakeAds();
    size_t mark = Mark();
    // Called on the controller directly, so neither the facade's gate nor its count takes part.
    controller->ShowInterstitial();
    EXPECT_EQ(Lines(mark),
              (std::vector<std::string>{"Load Interstitial", "Request Interstitial", "Requesting Interstitial ad."}));
    Settle();
    // Before the SDK has started a load fails, logged with the network's message, and is not retried.
    EXPECT_EQ(Count("Interstitial ad failed to load with error: The ads service is not initialised."), 1);
    StartAds();
    ASSERT_TRUE(controller->interstitialAd);
    EXPECT_TRUE(controller->interstitialAd->CanShowAd());
    mark = Mark();
    // With a showable ad in hand the request returns before its first log line, so not even
    // "Request Interstitial" appears.
    controller->Request_Interstitials();
    Settle();
    EXPECT_EQ(Lines(mark), std::vector<std::string>{});
}

TEST_F(FacadeTest, TheStartPreloadsAppOpenInterstitialAndRewardedOnTheMainThread) {
    StartServices();
    MakeAds();
    size_t mark = Mark();
    facade->InitializeADS();
    Settle();
    EXPECT_TRUE(services_->ads().raiseAdEventsOnMainThread());
    auto lines = Lines(mark);
    std::vector<std::string> expect{"Requesting App Open ad.", "Request Interstitial", "Requesting Interstitial ad.",
                                    "Request_rewardedAd", "Requesting Rewarded ad."};
    // Fewer than five lines would make the slice below run past the end of the vector, so this has
    // to stop the test.
    ASSERT_GE(lines.size(), expect.size());
    // Only the requests have a fixed order. The loads finish later on the worker, so their lines
    // are counted one by one instead of being compared in sequence.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expect);
    for (const char* loaded : {"App Open ad loaded. Please background the app and return.", "Interstitial ad loaded.",
                               "Rewarded ad loaded."})
        EXPECT_EQ(Count(loaded), 1) << loaded;
    EXPECT_EQ(Count("Requesting Rewarded Interstitial ad."), 0);
    EXPECT_EQ(Count("Requesting Banner ad."), 0);
    EXPECT_EQ(Count("Requesting MREC ad."), 0);
}

TEST_F(FacadeTest, ARewardedRespawnRunsOnlyWhenTheAdIsWatchedToTheEnd) {
    ServiceSettings s = Quick();
    // The two times leave a gap between 2 and 5 seconds in which the ad may be closed but has not
    // yet earned its reward. The second half of the test closes it inside that gap.
    s.rewardedSeconds = 5;
    s.interstitialCloseSeconds = 2;
    StartServices(s);
    MakeAds();
    StartAds();
    int respawns = 0;
    facade->ShowRewarded([&] { ++respawns; });
    Settle();
    EXPECT_EQ(Count("Rewarded ad opening."), 1);
    WatchAndClose(5.0);
    // WatchAndClose settles after the close, so the callbacks have run by the time the counter is
    // read.
    EXPECT_EQ(respawns, 1);
    EXPECT_EQ(Count("Rewarded ad closed."), 1);
    // The close reloads.
    EXPECT_EQ(Count("Request_rewardedAd"), 2);
    EXPECT_EQ(Count("Rewarded ad loaded."), 2);

    facade->ShowRewarded([&] { ++respawns; });
    Settle();
    // 2.5 seconds is past the 2 needed for Close to succeed and short of the 5 needed for the
    // reward, so the counter stays at 1.
    WatchAndClose(2.5);
    EXPECT_EQ(respawns, 1) << "closed before the end: no reward";
}

TEST_F(FacadeTest, RewardedOfflineOrSwitchedOffNeverCompletes) {
    for (bool offline : {true, false}) {
        StartServices();
        MakeAds();
        StartAds();
        Device::SetForcedOffline(offline);
        // The loop variable sets both conditions so that just one blocks each round: first offline
        // with the switches on, then online with them off.
        switches->RewardedAd = switches->RewardedInterstitialAd = offline;
        bool completed = false;
        size_t mark = Mark();
        facade->ShowRewarded([&] { completed = true; });
        facade->ShowRewardedInterstitial([&] { completed = true; });
        Settle();
        EXPECT_FALSE(services_->ads().presenting());
        // No ad should be on the screen, but if one had slipped through, a minute of ad time would
        // let it reach its reward and fail the check below.
        services_->ads().Advance(60);
        Settle();
        EXPECT_FALSE(completed);
        EXPECT_EQ(Lines(mark), std::vector<std::string>{});
        Device::SetForcedOffline(false);
        GameObject::Destroy(&facade->gameObject());
        Settle();
    }
}

TEST_F(FacadeTest, NoRegisteredSwitchesMeansEverySwitchIsOff) {
    StartServices();
    MakeAds();
    StartAds();
    // Only the component is destroyed; the facade and controller on the same object live on and
    // must cope without a registered handler.
    GameObject::Destroy(switches);
    Settle();
    ASSERT_EQ(RemoteConfigHandler::Live(), nullptr);
    size_t mark = Mark();
    facade->ShowInterstitial();
    facade->ShowBanner(AdPosition::Top, AdSize::Banner());
    facade->ShowMREC(AdPosition::Center);
    facade->ShowAppOpen();
    Settle();
    EXPECT_EQ(Lines(mark), std::vector<std::string>{});
}

TEST_F(FacadeTest, TheFirstInstallEventIsSentOncePerInstall) {
    StartServices();
    MakeAds();
    facade->LoadFirebase();
    // Both calls initialise, hence two log lines, but the first has stored FirstTimeUser as 1 and
    // the second therefore sends no event. The prefs are fresh for each test, so the first call
    // sees a new install.
    facade->LoadFirebase();
    Settle();
    EXPECT_EQ(Count("Firebase Initialized"), 2);
    auto events = services_->analytics().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "App_First_Install");
    EXPECT_EQ(Prefs::Get().GetInt("FirstTimeUser"), 1);
}

TEST_F(FacadeTest, TheAppOpenAdsCloseStartsAnalytics) {
    StartServices();
    MakeAds();
    StartAds();
    ASSERT_TRUE(controller->IsAppOpenAdAvailable());
    facade->ShowAppOpen();
    Settle();
    EXPECT_EQ(Count("App open ad opened."), 1);
    WatchAndClose(2.0);
    EXPECT_EQ(Count("App open ad closed."), 1);
    // Nothing here calls LoadFirebase, so this line can only come from the ad's close. The single
    // event after it is the first-install one, as the prefs are fresh.
    EXPECT_EQ(Count("Firebase Initialized"), 1);
    EXPECT_EQ(services_->analytics().Events().size(), 1u);
    // No new app-open ad is loaded after the close.
    EXPECT_EQ(Count("Requesting App Open ad."), 1);
    EXPECT_FALSE(controller->IsAppOpenAdAvailable());
}

TEST_F(FacadeTest, TheLevelsBannerByNameAndHideThenShowBuildsAFreshOne) {
    StartServices();
    MakeAds();
    StartAds();
    // The operation is looked up by its registered name, so renaming or unregistering the method
    // breaks this call at run time, not at compile time.
    ASSERT_TRUE(Engine::CallOperation(*facade, "ShowTopBanner", {}));
    Settle();
    ASSERT_TRUE(controller->bannerView);
    // This copy lets the old view be examined after the controller has let go of its own.
    auto first = controller->bannerView;
    EXPECT_TRUE(controller->IsBannerOnScreen());
    EXPECT_EQ(controller->posVarBanner, AdPosition::Top);
    EXPECT_EQ(first->position(), AdViewPosition::Top);
    EXPECT_EQ(first->size(), AdSize::Banner());
    EXPECT_EQ(Count("Banner ad loaded."), 1);

    ASSERT_TRUE(Engine::CallOperation(*facade, "HideBanner", {}));
    Settle();
    EXPECT_FALSE(controller->bannerView);
    EXPECT_FALSE(controller->IsBannerOnScreen());
    // Hiding destroys the view instead of keeping it for later, so each show has to request a new
    // one: two shows, two requests.
    EXPECT_TRUE(first->destroyed());
    EXPECT_TRUE(services_->ads().VisibleViews().empty());

    facade->ShowBanner(AdPosition::Bottom, AdSize::Banner());
    Settle();
    ASSERT_TRUE(controller->bannerView);
    EXPECT_NE(controller->bannerView, first);
    EXPECT_EQ(Count("Requesting Banner ad."), 2);
    EXPECT_TRUE(controller->IsBannerOnScreen());
    ASSERT_EQ(services_->ads().VisibleViews().size(), 1u);
    EXPECT_EQ(services_->ads().VisibleViews()[0]->position(), AdViewPosition::Bottom);
}

TEST_F(FacadeTest, TheFakeLoadingOverlayIsSwitchedOnWithItsFlag) {
    struct FakeLoadingStandIn : Component {
        bool ShowInterOnDisable = false;
        int enabled = 0;
        void OnEnable() override { ++enabled; }
    };
    // The facade never sees this local type. It has to reach the component and its flag through
    // the registered names, which must therefore match exactly.
    TypeBuilder<FakeLoadingStandIn>("FakeLoading").Field("ShowInterOnDisable", &FakeLoadingStandIn::ShowInterOnDisable);
    StartServices();
    MakeAds();
    // The overlay starts inactive, so OnEnable has not run yet and the count of 1 below comes from
    // ShowFakeLoading alone.
    GameObject& overlay = ctx.Make("Overlay", nullptr, false);
    auto& f = ctx.Add<FakeLoadingStandIn>(overlay);
    facade->FakeLoading = Handle<GameObject>(&overlay);
    facade->ShowFakeLoading(true);
    EXPECT_TRUE(overlay.activeSelf());
    EXPECT_EQ(f.enabled, 1);
    EXPECT_TRUE(f.ShowInterOnDisable);
    overlay.SetActive(false);
    // The flag is still true from the first call, so this shows that false is written too and no
    // old value is left behind.
    facade->ShowFakeLoading(false);
    EXPECT_FALSE(f.ShowInterOnDisable);
}

}  // namespace
}  // namespace ads_test

namespace ads_test {
namespace {

TEST_F(FacadeTest, TheFirstInstallEventIsUploadedOnlyWhereAnEndpointIsSet) {
    httplib::Server server;
    std::mutex m;
    std::vector<std::string> names;
    server.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on the server's thread while the test reads the names on its own, so
        // both sides take this lock.
        std::lock_guard<std::mutex> lock(m);
        Json body = Json::parse(req.body);
        for (const auto& e : body["events"]) names.push_back(e["name"]);
        res.set_content("{}", "application/json");
    });
    // Binding before the thread starts gives a free port whose number is known at once;
    // listen_after_bind then blocks, which is why it has a thread to itself.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });

    StartServices();
    MakeAds();
    facade->LoadFirebase();
    Settle();
    EXPECT_TRUE(names.empty());
    // Without an endpoint the event is still recorded, marked as not uploaded, and waits in the
    // data folder.
    EXPECT_FALSE(services_->analytics().Events()[0].uploaded);

    ServiceSettings s = Quick();
    s.analyticsUploadUrl = "http://127.0.0.1:" + std::to_string(port) + "/collect";
    GameObject::Destroy(&facade->gameObject());
    Settle();
    // The new services open the same data folder as the last ones and so find the waiting event.
    StartServices(s);
    MakeAds();
    facade->LoadFirebase();  // the event was sent before; what is waiting goes up now
    Settle();
    {
        std::lock_guard<std::mutex> lock(m);
        // Exactly one name: the second LoadFirebase adds no event of its own, so this is the one
        // recorded by the first run.
        EXPECT_EQ(names, std::vector<std::string>{"App_First_Install"});
    }
    EXPECT_TRUE(services_->analytics().Events()[0].uploaded);
    // Stopping the server makes the listening call return, so the join can finish. A std::thread
    // destroyed while still joinable would end the process.
    server.stop();
    t.join();
}

}  // namespace
}  // namespace ads_test
