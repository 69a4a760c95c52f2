// The ads' overlay: what shows for each state of the services, and its buttons reaching them.
#include <filesystem>
#include <fstream>

#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ads_overlay.h"
#include "game/menus/progress_store.h"
#include "tests/game/ads/facade_fixture.h"

namespace ads_test {
namespace {

// Adds the overlay to the ad fixture. The tests read the screen by object path, and a path that
// finds nothing means that part is not shown.
class OverlayTest : public FacadeTest {
protected:
    void MakeOverlay() { overlay = &ctx.MakeWith<AdsOverlay>("Overlay"); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to
    // its next check after a missing button.
    void Press(const std::string& path) {
        GameObject* g = AdsOverlay::Find(path);
        ASSERT_TRUE(g) << path << " is not on the screen";
        ASSERT_TRUE(g->GetComponent<Button>()) << path;
        g->GetComponent<Button>()->Press();
    }
    std::string TextOf(const std::string& path) {
        GameObject* g = AdsOverlay::Find(path);
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        // The marker keeps a missing object or label apart from a label that is there but empty, a
        // difference the countdown test depends on.
        return t ? t->text : "<none>";
    }
    AdsOverlay* overlay = nullptr;
    // Addresses the ads asked to open, in order, filled by the opener that a test installs.
    std::vector<std::string> opened;
};

TEST_F(OverlayTest, TheConsentDialogAnswersThroughItsButtons) {
    StartServices();
    MakeOverlay();
    ConsentRequestParameters p;
    // Placing the player in the EEA is what makes a consent form required, so that the later call
    // has something to show.
    p.debugGeography = DebugGeography::EEA;
    services_->consent().Update(p, {});
    Settle();
    // Updating the consent state alone must not open anything; the dialog waits for the explicit
    // load-and-show call.
    EXPECT_EQ(AdsOverlay::Find("Consent"), nullptr);
    services_->consent().LoadAndShowConsentFormIfRequired({});
    // The overlay follows the service's state frame by frame, so a frame has to pass after each
    // change or press before the screen is read.
    ctx.Frame();
    EXPECT_TRUE(AdsOverlay::Find("Consent/Dialog/Accept"));
    Press("Consent/Dialog/Manage");
    ctx.Frame();
    // The manage page takes the dialog's place; the two are not shown together.
    EXPECT_EQ(AdsOverlay::Find("Consent/Dialog"), nullptr);
    EXPECT_EQ(TextOf("Consent/Manage/Personalised/Label"), "Personalised ads: OFF");
    Press("Consent/Manage/Personalised");
    ctx.Frame();
    EXPECT_EQ(TextOf("Consent/Manage/Personalised/Label"), "Personalised ads: ON");
    Press("Consent/Manage/Save");
    ctx.Frame();
    EXPECT_EQ(AdsOverlay::Find("Consent"), nullptr);
    // Saving with personalised ads switched on is recorded as the same choice as accepting. The
    // switch began as OFF, so the press above decides this.
    EXPECT_EQ(services_->consent().choice(), ConsentChoice::Accepted);
}

TEST_F(OverlayTest, AFullScreenAdShowsItsCountdownAndItsCloseButtonOnlyAfterIt) {
    ServiceSettings s = Quick();
    // The close button is due after 1 second and the reward after 3. Running 1.1 seconds falls
    // between the two, and 2.0 more makes 3.1, just past the reward.
    s.interstitialCloseSeconds = 1;
    s.rewardedSeconds = 3;
    StartServices(s);
    MakeAds();
    MakeOverlay();
    StartAds();
    bool rewarded = false;
    facade->ShowRewarded([&] { rewarded = true; });
    ctx.Frame();
    ASSERT_TRUE(AdsOverlay::Find("FullScreen"));
    EXPECT_EQ(TextOf("FullScreen/Ad/Format"), "Rewarded ad");
    EXPECT_EQ(TextOf("FullScreen/Ad/Countdown"), "Reward in 3 s");
    EXPECT_EQ(AdsOverlay::Find("FullScreen/Close"), nullptr);
    // The services' frame runs the ad on in real (unscaled) time: a frozen game still gets it.
    ctx.engine().SetTimeScale(0);
    ctx.RunFor(1.1f);
    EXPECT_TRUE(AdsOverlay::Find("FullScreen/Close")) << "reachable after its countdown";
    EXPECT_EQ(AdsOverlay::Find("FullScreen/RewardEarned"), nullptr);
    ctx.RunFor(2.0f);
    EXPECT_TRUE(AdsOverlay::Find("FullScreen/RewardEarned"));
    EXPECT_EQ(TextOf("FullScreen/Ad/Countdown"), "");
    Press("FullScreen/Close");
    Settle();
    EXPECT_EQ(AdsOverlay::Find("FullScreen"), nullptr);
    // The callback is checked only after the close has settled, when the posted actions have run.
    EXPECT_TRUE(rewarded);
}

TEST_F(OverlayTest, ViewsSitAtTheirPositionsAndGoWhenHiddenOrDestroyed) {
    StartServices();
    MakeAds();
    MakeOverlay();
    StartAds();
    facade->ShowBanner(AdPosition::BottomRight, AdSize::Banner());
    facade->ShowMREC(AdPosition::Center);
    Settle();
    // Settle can return straight after the frame that ran the last posted action, so one more
    // frame lets the overlay catch up with the views.
    ctx.Frame();
    GameObject* banner = AdsOverlay::Find("Banner");
    GameObject* mrec = AdsOverlay::Find("MREC");
    ASSERT_TRUE(banner);
    ASSERT_TRUE(mrec);
    auto* rt = banner->GetComponent<RectTransform>();
    // In these coordinates (1, 0) is the bottom right corner. Using it for both anchor and pivot
    // keeps the view's own corner on the screen's corner at any size.
    EXPECT_EQ(rt->anchorMin, Vec2(1, 0));
    EXPECT_EQ(rt->pivot, Vec2(1, 0));
    // The ad's size is scaled by the overlay's factor: at a factor of 2, for example, a 320 by 50
    // banner would take 640 by 100.
    EXPECT_EQ(rt->sizeDelta, Vec2(320, 50) * overlay->viewScale);
    EXPECT_EQ(mrec->GetComponent<RectTransform>()->sizeDelta, Vec2(300, 250) * overlay->viewScale);
    EXPECT_FALSE(TextOf("Banner/Title").empty());
    facade->HideBanner();
    facade->HideMREC();
    Settle();
    ctx.Frame();
    EXPECT_EQ(AdsOverlay::Find("Banner"), nullptr);
    EXPECT_EQ(AdsOverlay::Find("MREC"), nullptr);
}

TEST_F(OverlayTest, TheInspectorListsTheFormatsAndCloses) {
    StartServices();
    MakeAds();
    MakeOverlay();
    StartAds();
    controller->OpenAdInspector();
    Settle();
    ctx.Frame();
    std::string lines = TextOf("Inspector/Lines");
    // Only a part of the text is looked for, so other lines may change freely; the whole text is
    // printed if it is missing. No consent was given in this test, hence the non-personalised ad.
    EXPECT_NE(lines.find("Interstitial: loaded (non-personalised)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("events on the main thread"), std::string::npos) << lines;
    Press("Inspector/Close");
    ctx.Frame();
    EXPECT_EQ(AdsOverlay::Find("Inspector"), nullptr);
}

}  // namespace
}  // namespace ads_test

namespace ads_test {
namespace {

TEST_F(OverlayTest, TheHouseAdsAdvertiseWhatThisPlayerHasNotYetGot) {
    // The creatives name the next thing to get: 3 levels unlocked advertises level 4, and owning
    // train 1 advertises train 2.
    Prefs::Get().SetInt("LevelsUnlocked", 3);
    ProgressStore().SetTrainOwned(1);
    auto& links = ctx.MakeWith<AdManager>("AdManager");
    // The third creative's store address is built from this field of the live ad manager.
    links.PackageName = "com.korvane.rail";
    auto creatives = AdsOverlay::HouseCreatives();
    ASSERT_EQ(creatives.size(), 3u);
    EXPECT_EQ(creatives[0].title, "Level 4 awaits");
    EXPECT_EQ(creatives[1].title, "Train 2 is waiting for you");
    EXPECT_EQ(creatives[2].url, "market://details?id=com.korvane.rail");
    // On a first launch the store has not yet recorded the free first train.
    Prefs::Get().DeleteKey(ProgressStore::TrainUnlockedKey(1));
    // The answer is unchanged without the key, so train 1 counts as owned even when nothing is
    // stored for it.
    EXPECT_EQ(AdsOverlay::HouseCreatives()[1].title, "Train 2 is waiting for you");
    // A tap on the ad opens its address through the device.
    StartServices();
    // The recorder takes the place of the real opener, so the tap leaves a trace here and opens
    // nothing.
    services_->ads().openUrl = [this](const std::string& url) { opened.push_back(url); };
    MakeAds();
    MakeOverlay();
    StartAds();
    facade->ShowInterstitial();
    ctx.Frame();
    // Not every creative carries an address, and which one is shown is not fixed here. Ads without
    // an address are closed and another is requested, for at most five rounds, until one can be
    // tapped.
    for (int i = 0; i < 5 && services_->ads().presenting(); ++i) {
        if (services_->ads().presentation().creative.url.empty()) {
            services_->ads().Advance(10);
            services_->ads().Close();
            // The close's callbacks and any load they start have to finish before the next show.
            Settle();
            facade->ShowInterstitial();
            ctx.Frame();
        } else {
            Press("FullScreen/Ad");
            break;
        }
    }
    Settle();
    // The loop ends at the first tap, so exactly one address and one click are expected.
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.korvane.rail"});
    EXPECT_EQ(Count("Interstitial ad recorded a click."), 1);
}

// The overlay is made once, on the splash, and lives through every scene after it.
TEST_F(OverlayTest, TheHouseAdsFollowThePlayersProgressFromSceneToScene) {
    RegisterSceneTypes();
    test::TempDir assets;
    std::filesystem::create_directories(assets.path() + "/scenes");
    // The smallest scene that will do: loading it matters here, not what it holds.
    std::ofstream(assets.path() + "/scenes/Next.json") << R"({"objects": [{"name": "Thing"}]})";
    Assets::SetRoot(assets.path());
    auto scenes = std::make_unique<SceneManager>(ctx.engine());
    StartServices();
    MakeOverlay();
    // Reads the creatives the services hold, not those AdsOverlay would work out now, so a missed
    // refresh shows up as old titles.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const Creative& c : services_->ads().creatives()) out.push_back(c.title);
        return out;
    };
    // A first launch: level 1 is open though the store has no record of it yet.
    ASSERT_FALSE(Prefs::Get().HasKey("LevelsUnlocked"));
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Level 2 awaits", "Train 2 is waiting for you", "Rate Korvane Rail"}));
    EXPECT_EQ(services_->ads().creatives()[0].text, "Win level 1 to open the next line.");
    // Level 2 won and train 2 bought: the next scene advertises what is still to get.
    ProgressStore store;
    store.SetLevelsUnlocked(3);
    store.SetTrainOwned(2);
    // An additive load keeps the existing objects, so the same overlay is there to react. The
    // store now says 3 levels and 2 trains, which gives level 4 and train 3.
    ASSERT_NE(scenes->LoadSceneNow("Next", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Level 4 awaits", "Train 3 is waiting for you", "Rate Korvane Rail"}));
    // Once the overlay is gone, a scene loaded after it does not reach it.
    ctx.engine().Destroy(&overlay->gameObject());
    ctx.Frame();
    store.SetLevelsUnlocked(5);
    ASSERT_NE(scenes->LoadSceneNow("Next", LoadSceneMode::Additive), nullptr);
    // Had the destroyed overlay still been told of the load, 5 unlocked levels would have made
    // this "Level 6 awaits".
    EXPECT_EQ(titles()[0], "Level 4 awaits");
    scenes.reset();
    // The asset root is shared by the whole process, while the scratch folder is deleted when this
    // test ends, so the root must not go on pointing there.
    Assets::SetRoot("");
}

}  // namespace
}  // namespace ads_test
