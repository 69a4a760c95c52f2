// The house-ads network: where its events arrive, its load outcomes, the full-screen presentation
// (close countdown, reward only at the end) and views that show themselves on load.
#include <thread>

#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

// Drives the house-ads service with no real waiting for ads to play: a load runs on the ads
// worker, and a shown ad moves on only when the test calls Advance. Callbacks arrive on the worker
// until main-thread delivery is switched on, after which they wait in the dispatcher for
// RunPending. SettleAds lets both stages finish, so the helpers can return a plain result. The
// service must be initialised after each Make before a load can succeed, and this struct carries a
// load's outcome together with the thread that delivered it.
struct Loaded {
    std::shared_ptr<FullScreenAd> ad;
    std::optional<AdError> error;
    std::thread::id thread;
    bool called = false;
};

class HouseAdsTest : public ServicesTest {
protected:
    // The callback shares ownership of the result, so it writes to live memory even if it were to
    // run after this method returned. The called flag tells a callback that brought nothing from
    // one that never came.
    Loaded Load(AdFormat f) {
        auto out = std::make_shared<Loaded>();
        services->ads().Load(f, "unit", [out](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> e) {
            out->ad = ad;
            out->error = e;
            out->thread = std::this_thread::get_id();
            out->called = true;
        });
        SettleAds();
        return *out;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would
    // carry on with its next line.
    void Init() {
        bool done = false;
        services->ads().Initialize([&] { done = true; });
        SettleAds();
        ASSERT_TRUE(done);
    }
};

TEST_F(HouseAdsTest, EventsComeOffTheMainThreadUntilMainThreadDeliveryIsAsked) {
    Make();
    std::thread::id initThread;
    services->ads().Initialize([&] { initThread = std::this_thread::get_id(); });
    SettleAds();
    EXPECT_EQ(initThread, std::this_thread::get_id()) << "the start's completion comes on the main thread";

    Loaded first = Load(AdFormat::Interstitial);
    ASSERT_TRUE(first.called);
    // With the default delivery the callback runs on another thread, so what it touches must not
    // be read before SettleAds.
    EXPECT_NE(first.thread, std::this_thread::get_id());

    services->ads().SetRaiseAdEventsOnMainThread(true);
    bool called = false;
    std::thread::id where;
    services->ads().Load(AdFormat::Interstitial, "unit", [&](auto, auto) {
        called = true;
        where = std::this_thread::get_id();
    });
    // Waits for the worker alone instead of using SettleAds, to stop between the two stages: the
    // load is finished, but its callback is still in the queue.
    services->ads().worker().WaitIdle();
    EXPECT_FALSE(called) << "nothing runs before the main thread runs its queue";
    services->dispatcher().RunPending();
    EXPECT_TRUE(called);
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST_F(HouseAdsTest, LoadOutcomesFollowTheSettings) {
    struct Case {
        const char* name;
        ServiceSettings settings;
        // Kept apart from the settings because it belongs to Device, not to one services instance.
        bool deviceOffline;
        const char* error;  // "" for an ad
    };
    // Each copy but the first changes a single setting, so an outcome can be traced to that
    // setting.
    ServiceSettings fill = Quick(), none = Quick(), failing = Quick(), offline = Quick();
    none.fillRate = 0.0;
    failing.failLoads = true;
    offline.offline = true;
    const Case cases[] = {
        {"full fill", fill, false, ""},
        {"no fill", none, false, "No fill."},
        {"failing loads", failing, false, "The house network failed to load an ad (failLoads is set)."},
        {"offline by the settings", offline, false, "No network connection."},
        {"device offline", fill, true, "No network connection."},
    };
    for (const Case& c : cases) {
        // Set in each round, including the rounds that want the device online, and before Make so
        // that the new services see it from the start.
        Device::SetForcedOffline(c.deviceOffline);
        Make(c.settings);
        Init();
        Loaded l = Load(AdFormat::Rewarded);
        ASSERT_TRUE(l.called) << c.name;
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(l.ad) << c.name;
            EXPECT_FALSE(l.error) << c.name;
            EXPECT_TRUE(l.ad->CanShowAd());
            EXPECT_EQ(l.ad->format(), AdFormat::Rewarded);
        } else {
            EXPECT_FALSE(l.ad) << c.name;
            ASSERT_TRUE(l.error) << c.name;
            EXPECT_EQ(l.error->message, c.error) << c.name;
        }
        // The switch is static, so left on it would carry over into later rounds and other tests.
        Device::SetForcedOffline(false);
    }
}

TEST_F(HouseAdsTest, ALoadBeforeTheStartFails) {
    Make();
    // Init is skipped on purpose. The load must still answer, with an error, rather than stay
    // silent.
    Loaded l = Load(AdFormat::Interstitial);
    ASSERT_TRUE(l.error);
    EXPECT_EQ(l.error->message, "The ads service is not initialised.");
}

TEST_F(HouseAdsTest, RewardedPaysOnlyWhenWatchedToTheEndAndClosesOnlyAfterItsCountdown) {
    ServiceSettings s = Quick();
    // The two times differ so that there is a span, from 2 up to 5 seconds, in which the ad can be
    // closed but pays no reward.
    s.interstitialCloseSeconds = 2;
    s.rewardedSeconds = 5;
    Make(s);
    // With main-thread delivery the callbacks below run inside RunPending, so the event list and
    // the counter need no lock.
    services->ads().SetRaiseAdEventsOnMainThread(true);
    Init();
    struct Case {
        // Total seconds the ad is on screen before it is closed.
        double watch;
        bool rewarded;
    };
    // The values sit on the limits: 2.0 is the first moment closing is allowed, 4.9 is just short
    // of the reward, 5.0 earns it exactly, and 8.0 shows that watching longer does not pay twice.
    for (Case c : {Case{2.0, false}, Case{4.9, false}, Case{5.0, true}, Case{8.0, true}}) {
        Loaded l = Load(AdFormat::Rewarded);
        ASSERT_TRUE(l.ad);
        std::vector<std::string> events;
        l.ad->events.opened = [&] { events.push_back("opened"); };
        l.ad->events.closed = [&] { events.push_back("closed"); };
        int rewards = 0;
        l.ad->Show([&](const Reward& r) {
            ++rewards;
            EXPECT_GT(r.amount, 0);
        });
        EXPECT_TRUE(services->ads().presenting());
        EXPECT_FALSE(services->ads().Close()) << "no close button before its countdown";
        services->ads().Advance(1.0);
        // One second of the two has passed, so the refusal must hold during the countdown and not
        // just at its start.
        EXPECT_FALSE(services->ads().Close());
        // Advance adds to the time already passed. For a watch of 5.0 this is 1.0 and then 4.0,
        // which reaches the reward at exactly 5 seconds.
        services->ads().Advance(c.watch - 1.0);
        EXPECT_TRUE(services->ads().closeAvailable()) << c.watch;
        EXPECT_TRUE(services->ads().Close()) << c.watch;
        EXPECT_FALSE(services->ads().presenting());
        // The ad is gone from the screen as soon as Close returns, but its callbacks are read only
        // after the queue has run.
        services->dispatcher().RunPending();
        EXPECT_EQ(rewards, c.rewarded ? 1 : 0) << c.watch;
        // The list is the same for all four cases: leaving without a reward still raises closed,
        // so code waiting for the end of an ad can rely on it.
        EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"})) << c.watch;
        EXPECT_FALSE(l.ad->CanShowAd()) << "an ad shows once";
    }
}

TEST_F(HouseAdsTest, AShownAdCannotShowAgainAndAFailingShowReportsWhy) {
    ServiceSettings failing = Quick();
    failing.failShows = true;
    // Both rounds must end with exactly one error. In the first it comes from the second Show of
    // the same ad, in the other from the only Show.
    for (bool failShows : {false, true}) {
        Make(failShows ? failing : Quick());
        services->ads().SetRaiseAdEventsOnMainThread(true);
        Init();
        Loaded l = Load(AdFormat::Interstitial);
        ASSERT_TRUE(l.ad);
        std::vector<std::string> errors;
        l.ad->events.failedToShow = [&](const AdError& e) { errors.push_back(e.message); };
        l.ad->Show();
        if (!failShows) {
            // Close is refused while the countdown runs, so time is moved on before the ad is
            // closed and shown again.
            services->ads().Advance(10);
            ASSERT_TRUE(services->ads().Close());
            l.ad->Show();
        }
        services->dispatcher().RunPending();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], failShows ? "The house network failed to show the ad (failShows is set)."
                                       : "The ad has already been shown.");
        // A refused Show must not leave the service presenting, or the screen would stay taken
        // with no ad to close.
        EXPECT_FALSE(services->ads().presenting());
    }
}

TEST_F(HouseAdsTest, AViewShowsItselfOnLoadAndADestroyedOneNeverLoads) {
    Make();
    services->ads().SetRaiseAdEventsOnMainThread(true);
    Init();
    auto view = services->ads().CreateBannerView(AdFormat::Banner, "b", AdSize::Banner(), AdViewPosition::Top);
    std::vector<std::string> events;
    // The handlers are set before LoadAd so that the events raised by the load itself are caught.
    view->loadedEvent = [&] { events.push_back("loaded"); };
    view->events.impression = [&] { events.push_back("impression"); };
    view->events.paid = [&](const AdValue& v) {
        events.push_back("paid " + v.currencyCode + " " + std::to_string(v.value));
    };
    view->LoadAd();
    // LoadAd only starts the load, so the view stays hidden until SettleAds has let it finish.
    EXPECT_FALSE(view->visible());
    SettleAds();
    EXPECT_TRUE(view->loaded());
    // Show is never called here; a finished load is enough to make the view visible.
    EXPECT_TRUE(view->visible());
    // The order is part of the check: loaded comes first, then the impression, then the payment
    // for it.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid USD 1500"}));
    ASSERT_EQ(services->ads().VisibleViews().size(), 1u);
    EXPECT_EQ(services->ads().VisibleViews()[0]->position(), AdViewPosition::Top);

    auto second = services->ads().CreateBannerView(AdFormat::MediumRectangle, "m", AdSize::MediumRectangle(),
                                                   AdViewPosition::Center);
    bool loaded = false;
    second->loadedEvent = [&] { loaded = true; };
    second->LoadAd();
    // Destroy comes while the load is still to be settled. Its result must be dropped, with
    // neither the loaded event nor a visible view.
    second->Destroy();
    SettleAds();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(second->visible());
    view->Hide();
    // Hiding the first view empties the list, which also shows that the destroyed second view is
    // not in it.
    EXPECT_TRUE(services->ads().VisibleViews().empty());
}

TEST_F(HouseAdsTest, TheInspectorListsEachFormatsState) {
    Make();
    Init();
    Load(AdFormat::Interstitial);
    // Starts as an error, so it is empty afterwards only if the inspector's callback ran and
    // reported none.
    std::optional<AdError> result = AdError{"not called"};
    services->ads().OpenAdInspector([&](std::optional<AdError> e) { result = e; });
    services->dispatcher().RunPending();
    EXPECT_FALSE(result);
    EXPECT_TRUE(services->ads().inspectorOpen());
    auto lines = services->ads().InspectorLines();
    // One line for the service itself, then one per ad format in the order of the enum. That is
    // why the lines below are found at 1 plus the format's value.
    ASSERT_EQ(lines.size(), 7u);
    // Main-thread delivery was not asked for in this test, so the line names the worker thread.
    EXPECT_EQ(lines[0], "Ads service: initialised, events on the worker thread");
    // No consent answer has been given in this test, so the loaded ad is listed as
    // non-personalised.
    EXPECT_EQ(lines[1 + static_cast<int>(AdFormat::Interstitial)], "Interstitial: loaded (non-personalised)");
    EXPECT_EQ(lines[1 + static_cast<int>(AdFormat::Banner)], "Banner: not requested");
}

}  // namespace
}  // namespace services_test
