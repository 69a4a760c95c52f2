// The remote switches over the game services: the start-up chain, the six keys ("MrecAd" exactly),
// test mode, a failing step leaving the scene values, and a duplicate handler.
#include "tests/game/ads/facade_fixture.h"

namespace ads_test {
namespace {

TEST_F(FacadeTest, FetchedKeysOverrideTheirSwitchesAndAbsentKeysLeaveThem) {
    struct Case {
        const char* name;
        const char* config;
        bool testMode;
        std::array<bool, 6> expect;  // Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen, MREC
    };
    const Case cases[] = {
        {"BannerAd false only", R"({"BannerAd": false})", false, {false, true, true, true, true, true}},
        {"all six off",
         R"({"BannerAd": false, "InterstitialAd": false, "RewardedAd": false,
            "RewardedInterstitialAd": false, "AppOpenAd": false, "MrecAd": false})",
         false,
         {false, false, false, false, false, false}},
        {"the field's spelling is not read", R"({"MRECAd": false})", false, {true, true, true, true, true, true}},
        {"MrecAd drives MRECAd", R"({"MrecAd": false})", false, {true, true, true, true, true, false}},
        {"test mode keeps the scene values",
         R"({"BannerAd": false, "RewardedAd": false})",
         true,
         {true, true, true, true, true, true}},
        {"a value that is not a boolean reads as false",
         R"({"AppOpenAd": "maybe"})",
         false,
         {true, true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        // The file is replaced before the services and the handler are made, so each case's fetch
        // finds its own text.
        WriteData("remote_config.json", c.config);
        StartServices();
        MakeAds(c.testMode);
        // Making the handler only begins the chain; its steps need frames to finish, which Settle
        // provides.
        EXPECT_FALSE(switches->isInitialized);
        Settle();
        // This holds for test mode too: the chain still completes there, and only the fetched
        // values are left unapplied.
        EXPECT_TRUE(switches->isInitialized) << c.name;
        // The order has to match that of the expected array, as the two are compared by position.
        std::array<bool, 6> got{switches->BannerAd,   switches->InterstitialAd,
                                switches->RewardedAd, switches->RewardedInterstitialAd,
                                switches->AppOpenAd,  switches->MRECAd};
        EXPECT_EQ(got, c.expect) << c.name;
        EXPECT_EQ(switches->CanShowMRECAd(), switches->MRECAd);
        EXPECT_EQ(switches->CanShowBannerAd(), switches->BannerAd);
        // The registered handler must be gone before the next case, or the new one would count as
        // a duplicate and remove itself.
        GameObject::Destroy(&facade->gameObject());
        Settle();
    }
}

TEST_F(FacadeTest, AFailingStepEndsTheChainWithTheSceneValues) {
    // The file would switch the banner off, so a banner switch that is still on proves that the
    // config was never applied.
    WriteData("remote_config.json", R"({"BannerAd": false})");
    ServiceSettings s = Quick();
    s.offline = true;
    StartServices(s);
    MakeAds();
    Settle();
    EXPECT_FALSE(switches->isInitialized);
    EXPECT_TRUE(switches->BannerAd);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error,
                                   "RemoteConfigHandler: SignInAnonymously failed: Anonymous sign-in needs the "
                                   "network (the services settings say offline); the ad switches keep their scene "
                                   "values"));

    ServiceSettings broken = Quick();
    // This run is not set offline, so the failure comes from a config address that cannot be
    // reached. The file written above is still in the data folder and is not used in its place.
    // The short timeout bounds the wait.
    broken.remoteConfigUrl = "http://127.0.0.1:1/none";
    broken.remoteTimeoutMs = 200;
    GameObject::Destroy(&facade->gameObject());
    Settle();
    StartServices(broken);
    MakeAds();
    Settle();
    EXPECT_FALSE(switches->isInitialized);
    EXPECT_TRUE(switches->BannerAd);
}

TEST_F(FacadeTest, ALaterChainInTheSameRunSkipsWhatIsDoneAndADuplicateRefreshesTheRegisteredHandler) {
    StartServices();
    MakeAds();
    Settle();
    ASSERT_TRUE(services_->gameServices().isSignedIn());
    std::string player = services_->gameServices().playerId();
    // Cleared by hand, so that finding it true later proves a second chain ran to its end on this
    // handler.
    switches->isInitialized = false;
    WriteData("remote_config.json", R"({"InterstitialAd": false})");
    // The new handler finds one already registered: it does not take its place, yet its arrival
    // starts a chain whose result goes to the registered one.
    auto& duplicate = ctx.MakeWith<RemoteConfigHandler>("MoreSwitches");
    EXPECT_EQ(RemoteConfigHandler::Live(), switches);
    (void)duplicate;
    Settle();
    EXPECT_EQ(ctx.engine().FindObject("MoreSwitches"), nullptr) << "the duplicate removed itself";
    // The same player id shows that the second chain kept the existing sign-in, while the changed
    // switch below shows that it did fetch again.
    EXPECT_EQ(services_->gameServices().playerId(), player);
    EXPECT_TRUE(switches->isInitialized);
    EXPECT_FALSE(switches->InterstitialAd);
}

}  // namespace
}  // namespace ads_test
