// AdManager: one per run and one launch counted per run, the legacy interstitial entry point, the
// store links through the device's opener.
#include "game/menus/progress_store.h"
#include "tests/game/ads/ads_fixture.h"

namespace ads_test {
namespace {

// Loads small scene files into the fixture's engine to pin down what an ad manager keeps across
// scenes and launches, and what it reaches outside the game. A scene must be written before it is
// loaded, and Launch must come before any load because it builds the engine and scene manager. The
// tests take the manager from AdManager::Instance and call it directly. Results are then read from
// the stored progress, the captured log and the list of opened addresses.
constexpr const char* kBoot = R"({"objects": [
  {"name": "AdManager", "components": [{"type": "AdManager", "fields": {"PackageName": "com.korvane.rail"}}]},
  {"name": "Title"}
]})";

// The preferences sit in the fixture's data folder and outlast an engine, while the manager lives
// inside one. So the count goes from missing to 1, stays 1 through four reloads and becomes 2 only
// after the second Launch.
TEST_F(AdsTest, SessionCountGrowsOncePerLaunchNotPerReload) {
    WriteScene("Boot", kBoot);
    WriteScene("Other", R"({"objects": [{"name": "Thing"}]})");
    ProgressStore store;
    EXPECT_FALSE(store.prefs().HasKey("sessioncount"));
    EXPECT_FALSE(store.prefs().HasKey("Rateclick"));

    Launch();
    ASSERT_NE(Scenes().LoadSceneNow("Boot"), nullptr);
    EXPECT_EQ(store.SessionCount(), 1);
    // The key is checked as well as its value, because a 0 alone may not tell a stored flag from a
    // missing one.
    EXPECT_TRUE(store.prefs().HasKey("Rateclick"));
    EXPECT_EQ(store.RateClick(), 0);
    AdManager* first = AdManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->fromadmanager);
    EXPECT_FALSE(first->fromlcpage);
    // Living in the persistent scene is what lets the manager outlast the replacement of Boot. The
    // pointer comparisons in the loop below depend on it.
    EXPECT_EQ(first->gameObject().scene(), Eng().persistentScene());

    // Reloading the scene that holds the manager, by a load request and at once, and via another scene.
    const std::vector<std::function<void()>> reloads = {
        [&] { Scenes().LoadScene("Boot"); },
        [&] { Scenes().LoadSceneNow("Boot"); },
        [&] { Scenes().LoadScene("Other"); },
        [&] { Scenes().LoadScene("Boot", LoadSceneMode::Additive); },
    };
    // The steps share one engine, so each starts from what the last one left: the third replaces
    // Boot with Other, and the fourth adds Boot beside it.
    for (size_t i = 0; i < reloads.size(); ++i) {
        SCOPED_TRACE(i);
        reloads[i]();
        // Requested loads and destroyed objects need frames to take effect, so the counts are read
        // only after two of them.
        Frames(2);
        EXPECT_EQ(store.SessionCount(), 1);
        EXPECT_EQ(AdManager::Instance(), first);
        // A count of one shows that the manager built from the reloaded scene is really gone, not
        // merely passed over by Instance().
        EXPECT_EQ(Managers(), 1);
    }

    // This destroys the old engine and its objects, so `first` must not be used from here on.
    Launch();
    Scenes().LoadSceneNow("Boot");
    EXPECT_EQ(store.SessionCount(), 2);
    EXPECT_NE(AdManager::Instance(), nullptr);
}

TEST_F(AdsTest, InstanceFindsAManagerOfTheLoadedScenesOrNone) {
    Launch();
    WriteScene("Empty", R"({"objects": [{"name": "Nothing"}]})");
    Scenes().LoadSceneNow("Empty");
    // With no manager loaded the lookup gives null; it does not create one.
    EXPECT_EQ(AdManager::Instance(), nullptr);

    WriteScene("Boot", kBoot);
    Scenes().LoadSceneNow("Boot");
    AdManager* m = AdManager::Instance();
    ASSERT_NE(m, nullptr);
    // Forgotten registration: the lookup finds the live manager again and registers it.
    AdManager::_instance.Reset();
    EXPECT_EQ(AdManager::Instance(), m);
    // A lookup that found the manager but did not store it would still pass the line above, so the
    // registration is checked by itself.
    EXPECT_EQ(AdManager::_instance.Get(), m);
}

// A frame is 0.02 s here, so frame counts stand for times. The call at 0 s is due at 2 s and the
// call at 1 s would be due at 3 s, yet at 2.04 s neither is waiting.
TEST_F(AdsTest, LegacyInterstitialLogsAtOnceAndRequestsOnceForCallsWithinTwoSeconds) {
    WriteScene("Boot", kBoot);
    Launch();
    Scenes().LoadSceneNow("Boot");
    AdManager& m = *AdManager::Instance();
    log.Clear();

    m.ShowInterstitial();
    EXPECT_EQ(log.Count(LogLevel::Error, "Show Ad"), 1);
    Frames(50);  // 1 s
    m.ShowInterstitial();
    EXPECT_EQ(log.Count(LogLevel::Error, "Show Ad"), 2);
    EXPECT_TRUE(m.IsInvoking("RequestInterstitial"));
    Frames(52);  // 2.04 s: the first request ran and cancelled the second
    EXPECT_FALSE(m.IsInvoking("RequestInterstitial"));

    // A later call starts a new wait of its own: still pending after 99 frames (1.98 s), gone
    // after 101 (2.02 s).
    m.ShowInterstitial();
    Frames(99);
    EXPECT_TRUE(m.IsInvoking("RequestInterstitial"));
    Frames(2);
    EXPECT_FALSE(m.IsInvoking("RequestInterstitial"));
    EXPECT_EQ(log.Count(LogLevel::Error, "Show Ad"), 3);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AdsTest, RateAndMoreGamesOpenTheirStorePages) {
    WriteScene("Boot", kBoot);
    Launch();
    Scenes().LoadSceneNow("Boot");
    AdManager& m = *AdManager::Instance();
    ProgressStore store;
    struct Case {
        const char* packageName;
        const char* rateAddress;
        const char* opens;  // "" when nothing may open
        int rateclick;
    };
    const Case cases[] = {
        {"com.korvane.rail", "market://details?id=", "https://play.google.com/store/apps/details?id=com.korvane.rail",
         1},
        {"", "market://details?id=", "https://play.google.com/store/apps/details?id=", 1},
        // A package name cannot add parameters or shell syntax: it is percent-encoded.
        {"x&hl=de;$(id) y",
         "market://details?id=", "https://play.google.com/store/apps/details?id=x%26hl%3Dde%3B%24%28id%29%20y", 1},
        {"com.korvane.rail", "https://example.com/rate?app=", "https://example.com/rate?app=com.korvane.rail", 1},
        // A bad setting opens nothing, so the rating page was not opened.
        {"com.korvane.rail", "file:///etc/passwd?", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packageName);
        // The manager and store are shared by all cases. Without this reset, the 1 left by an
        // earlier case would fail the last case, which expects 0, and would hide a missing write
        // in the others.
        store.prefs().SetInt("Rateclick", 0);
        opened.clear();
        m.PackageName = c.packageName;
        m.RateAddress = c.rateAddress;
        m.RateUS();
        if (*c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.opens);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_EQ(store.RateClick(), c.rateclick);
    }

    opened.clear();
    // RateAddress still holds the refused file address from the last case, so this also shows that
    // the search page does not depend on it.
    m.ShowMoregames();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/search?q=pub:Korvane");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Open https://play.google.com/store/search?q=pub:Korvane"));
}

TEST_F(AdsTest, RewardedEarnedClearsOnlyRewardTypeOne) {
    WriteScene("Boot", kBoot);
    Launch();
    Scenes().LoadSceneNow("Boot");
    AdManager& m = *AdManager::Instance();
    // The pair {2, 2} tells a test for exactly 1 from code that clears any value.
    const std::pair<int, int> cases[] = {{1, 0}, {0, 0}, {2, 2}};
    for (const auto& [before, after] : cases) {
        m.rewardType = before;
        m.OnRewardedEarned();
        EXPECT_EQ(m.rewardType, after) << before;
    }
    // The other legacy entry points reach nothing.
    log.Clear();
    // The true result shows that each name is still accepted as an operation; the empty log and
    // address list show that nothing follows from it.
    for (const char* op : {"RequestRewarded", "ShowRewarded", "RequestBanner", "ShowBanner", "HideBanner"})
        EXPECT_TRUE(Engine::CallOperation(m, op, {}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace ads_test
