// The timed loading overlay of the splash scene: its bar against the game clock, its ad calls with a
// facade and without one, and its completion.
#include "tests/game/loading/loading_fixture.h"

namespace loading_test {
namespace {

// Runs the splash scene's loading overlay against game time and checks its bar, its active state
// and the order of its calls. The constructor loads the scene and looks up the overlay, and each
// test first asserts that the lookups succeeded. The facade's notes and the Action event go into
// one shared list, so a comparison covers their order as well as their number. Tests switch the
// overlay on through the facade or directly, then step the clock with RunTo.
class FakeLoadingTest : public LoadingTest {
protected:
    FakeLoadingTest() {
        Scenes().LoadSceneNow("Splash");
        overlay = FindObjectByPath(kOverlay);
        bar = Find<Image>(std::string(kOverlay) + "/Bar/Fill");
        fake = overlay ? overlay->GetComponent<FakeLoading>() : nullptr;
        if (fake) fake->Action.AddListener([this](const Value&) { calls.push_back("Action"); });
    }
    GameObject* overlay = nullptr;
    Image* bar = nullptr;
    FakeLoading* fake = nullptr;
};

TEST_F(FakeLoadingTest, TheOverlayFillsForFiveSecondsThenCompletesWithItsAdCalls) {
    ASSERT_TRUE(overlay && bar && fake);
    struct Case {
        const char* what;
        bool facade;
        bool interShow;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"as the game asks for it", true, false, {"ShowFakeLoading false", "ShowMREC Bottom", "HideMREC", "Action"}},
        {"asking for an interstitial",
         true,
         true,
         {"ShowFakeLoading true", "ShowMREC Bottom", "HideMREC", "ShowInterstitial", "Action"}},
        {"with no ad facade", false, true, {"Action"}},
    };
    // Past the splash's hand-over at three seconds, so the overlay has to work after its scene has
    // given way to the next.
    float enableAt = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFacade* facade = c.facade ? &MakeFacade() : nullptr;
        RunTo(enableAt);
        calls.clear();
        if (facade) {
            facade->ShowFakeLoading(c.interShow);
        } else {
            // Same order as the facade: the enable step runs first, the interstitial flag follows.
            overlay->SetActive(true);
            fake->ShowInterOnDisable = c.interShow;
        }
        EXPECT_TRUE(overlay->activeInHierarchy());
        EXPECT_TRUE(fake->isFilling);
        EXPECT_NEAR(fake->fillStartTime, enableAt, 1e-3f);
        // One full bar over five seconds is 0.2 per second.
        EXPECT_FLOAT_EQ(fake->fillSpeed, 0.2f);
        EXPECT_EQ(bar->fillAmount, 0.0f);

        RunTo(enableAt + 2.5f);
        // Half way through, the bar may be off by one 0.02 s frame, which is 0.004 of its length.
        EXPECT_NEAR(bar->fillAmount, 0.5f, 0.02f / 5.0f + 1e-4f);
        RunTo(enableAt + 5.0f - 0.02f);
        EXPECT_TRUE(overlay->activeSelf());
        RunTo(enableAt + 5.0f + 0.02f);
        EXPECT_FALSE(overlay->activeSelf());
        EXPECT_FALSE(fake->isFilling);
        EXPECT_EQ(bar->fillAmount, 1.0f);
        EXPECT_EQ(calls, c.calls);

        // Nothing more happens once it is off.
        ctx.Run(20);
        EXPECT_EQ(calls, c.calls);
        // A facade left alive would go on noting ad calls in the last case, which expects none.
        if (facade) GameObject::Destroy(&facade->gameObject());
        ctx.Frame();
        enableAt = Now() + 1.0f;
    }
}

TEST_F(FakeLoadingTest, AStoppedGameClockHoldsTheOverlay) {
    ASSERT_TRUE(overlay && bar && fake);
    RunTo(1.0f);
    overlay->SetActive(true);
    RunTo(2.0f);
    const float before = bar->fillAmount;
    EXPECT_NEAR(before, 0.2f, 0.005f);
    ctx.engine().SetTimeScale(0.0f);
    // RunTo would never return here, because it waits for game time that stands still.
    ctx.RunFor(10.0f);
    EXPECT_EQ(bar->fillAmount, before);
    EXPECT_TRUE(overlay->activeSelf());
    ctx.engine().SetTimeScale(1.0f);
    // The overlay went on at 1, so it ends at 6 in game time; the stopped stretch adds nothing.
    RunTo(5.98f);
    EXPECT_TRUE(overlay->activeSelf());
    RunTo(6.04f);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(calls, std::vector<std::string>{"Action"});
}

TEST_F(FakeLoadingTest, SwitchingOnAnOverlayThatIsUpDoesNotRestartIt) {
    ASSERT_TRUE(overlay && bar && fake);
    RecordingFacade& facade = MakeFacade();
    RunTo(1.0f);
    facade.ShowFakeLoading(false);
    RunTo(3.0f);
    // The repeated call notes itself but brings no second ShowMREC, since the overlay is already
    // active. The end stays at 6 instead of moving to 8.
    facade.ShowFakeLoading(false);
    EXPECT_NEAR(fake->fillStartTime, 1.0f, 1e-3f);
    EXPECT_NEAR(bar->fillAmount, 0.4f, 0.005f);
    RunTo(6.04f);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowFakeLoading false", "ShowMREC Bottom", "ShowFakeLoading false",
                                               "HideMREC", "Action"}));
}

TEST_F(FakeLoadingTest, AnOverlayHiddenBeforeItCompletesHidesItsAdAndFiresNothing) {
    ASSERT_TRUE(overlay && bar && fake);
    MakeFacade().ShowFakeLoading(true);
    RunTo(2.0f);
    overlay->SetActive(false);
    // Longer than the five seconds of a full run, so a late completion would show up as
    // ShowInterstitial or Action in the list.
    ctx.RunFor(6.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowFakeLoading true", "ShowMREC Bottom", "HideMREC"}));
    // Switched on again, it starts from an empty bar.
    calls.clear();
    overlay->SetActive(true);
    EXPECT_EQ(bar->fillAmount, 0.0f);
    EXPECT_NEAR(fake->fillStartTime, Now(), 1e-3f);
    EXPECT_EQ(calls, std::vector<std::string>{"ShowMREC Bottom"});
}

TEST_F(FakeLoadingTest, AZeroFillingTimeCompletesAtOnce) {
    ASSERT_TRUE(overlay && bar && fake);
    // Set before the overlay goes on, so that the enable step already meets the zero; one frame
    // then has to finish the bar and fire Action once.
    fake->fillingTime = 0.0f;
    overlay->SetActive(true);
    ctx.Frame();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(bar->fillAmount, 1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"Action"});
}

}  // namespace
}  // namespace loading_test
