// The facade seam: one registered facade, empty while none lives, and ad positions in scene files.
#include "game/ads/ad_wrapper.h"

#include "tests/game/ads/ads_fixture.h"

namespace ads_test {
namespace {

// A facade that only records what it is asked, registering itself the way a facade does.
class RecordingFacade : public AD_Wrapper {
public:
    std::vector<std::string> calls;
    bool registered = false;
    // AddComponent runs this before it returns, so a test can read `registered` on the next line.
    // It stays false for a facade that is refused.
    void Awake() override { registered = RegisterInstance(); }
    // The enum value is the index, so the names must stand in the same order as the enumerators.
    void ShowMREC(AdPosition p) override { calls.push_back("ShowMREC " + AdPositionNames()[static_cast<int>(p)]); }
    void HideMREC() override { calls.push_back("HideMREC"); }
    void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
    void ShowFakeLoading(bool show) override {
        calls.push_back(show ? "ShowFakeLoading true" : "ShowFakeLoading false");
    }
    void ShowRewarded(std::function<void()>) override { calls.push_back("ShowRewarded"); }
};

TEST_F(AdsTest, TheFirstFacadeRegistersAndTheInstanceEmptiesWhenItGoes) {
    Launch();
    Eng().CreateScene("Test");
    EXPECT_EQ(AD_Wrapper::Live(), nullptr);
    GameObject* a = Eng().CreateObject("AdsA");
    auto* first = a->AddComponent<RecordingFacade>();
    auto* second = Eng().CreateObject("AdsB")->AddComponent<RecordingFacade>();
    EXPECT_TRUE(first->registered);
    EXPECT_FALSE(second->registered);
    EXPECT_EQ(AD_Wrapper::Live(), first);

    // Destroyed objects go at the end of the frame.
    Eng().Destroy(a);
    Frames(1);
    // The second facade is still alive but was refused when it woke, and nothing registers it
    // again. The instance therefore empties instead of passing to it.
    EXPECT_EQ(AD_Wrapper::Live(), nullptr);
    // With the first gone, a facade made later takes its place.
    auto* third = Eng().CreateObject("AdsC")->AddComponent<RecordingFacade>();
    EXPECT_TRUE(third->registered);
    EXPECT_EQ(AD_Wrapper::Live(), third);
}

// None of the accepted cases expects Top, so the default value cannot pass for one that was read.
struct Positioned : Component {
    AdPosition where = AdPosition::Top;
};

TEST_F(AdsTest, AdPositionsReadByNameOrNumberAndBadOnesAreRefused) {
    // The type must be registered before a scene names it, or the loader could not build the
    // component.
    TypeBuilder<Positioned>("Positioned").Field("where", &Positioned::where);
    Launch();
    // Each text is pasted into the JSON as it stands, so names carry their own quotes while 3 is a
    // bare number.
    const std::pair<const char*, AdPosition> good[] = {
        {"\"Bottom\"", AdPosition::Bottom}, {"\"Center\"", AdPosition::Center}, {"3", AdPosition::TopRight}};
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(text);
        WriteScene(
            "P",
            std::string(R"({"objects": [{"name": "P", "components": [{"type": "Positioned", "fields": {"where": )") +
                text + "}}]}]}");
        ASSERT_NE(Scenes().LoadSceneNow("P"), nullptr) << Scenes().lastError();
        EXPECT_EQ(Eng().FindObjectOfType<Positioned>()->where, value);
    }
    // These are an unknown name, a number too high, a number below zero and a value of the wrong
    // type.
    for (const char* text : {"\"Middle\"", "7", "-1", "true"}) {
        SCOPED_TRACE(text);
        WriteScene(
            "P",
            std::string(R"({"objects": [{"name": "P", "components": [{"type": "Positioned", "fields": {"where": )") +
                text + "}}]}]}");
        // A refused field fails the whole load: the result is null and the reason is left in
        // lastError().
        EXPECT_EQ(Scenes().LoadSceneNow("P"), nullptr);
        EXPECT_NE(Scenes().lastError().find("expected an ad position: one of Top | Bottom"), std::string::npos)
            << Scenes().lastError();
    }
}

}  // namespace
}  // namespace ads_test
