// The screen and interface effects: fade rate, help chains, page pops and slides, the start-up bar,
// the camera shake, the spinning prop and the delayed interstitial.
#include "game/cameras/screen_effects.h"

#include <cmath>

#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "game/ads/ad_wrapper.h"
#include "tests/game/cameras/cameras_fixture.h"

namespace cameras_test {
namespace {

// Gives the effects a screen of known size for the touches, and an input system on the test's
// engine to deliver them.
class EffectsTest : public CamerasTest {
protected:
    EffectsTest() { Screen::SetSize(1280, 720); }
    Image& MakeImage(const std::string& name) {
        GameObject& g = ctx.Make(name);
        g.AddComponent<RectTransform>();
        return *g.AddComponent<Image>();
    }
    InputSystem input{ctx.engine()};
};

TEST_F(EffectsTest, TheFadeStartsBlackWaitsThenLosesItsShareEachFrame) {
    struct Case {
        float rate, dt;
        std::vector<float> alphas;  // after the wait, frame by frame
    };
    // After the wait, each frame multiplies the alpha by 1 - rate x frame time: 2 x 0.1 leaves 0.8
    // of it, so 0.8, 0.64, 0.512. At 25 the product is 2.5, and the alpha must stop at 0 and not
    // go negative.
    const Case cases[] = {
        {2.0f, 0.1f, {0.8f, 0.64f, 0.512f}},
        {10.0f, 0.1f, {0.0f}},  // rate x frame time of 1 clears it on the first frame after the wait
        {25.0f, 0.1f, {0.0f}},
    };
    for (const Case& c : cases) {
        GameObject& g = ctx.Make("Fade");
        g.AddComponent<RectTransform>();
        Image* img = g.AddComponent<Image>();
        // A tinted, fully clear image, so that the check after Fade proves that colour and alpha
        // are both overwritten.
        img->color = Vec4(0.2f, 0.3f, 0.4f, 0.0f);
        FadeEffect* f = g.AddComponent<FadeEffect>();
        f->FadeRate = c.rate;
        ctx.Frame(c.dt);
        EXPECT_EQ(FadeEffect::Instance.Get(), f);
        f->Fade(false);
        EXPECT_EQ(img->color, Vec4(0, 0, 0, 1));
        ctx.Run(3, c.dt);  // 0.3 s: still black
        EXPECT_FLOAT_EQ(img->color.a, 1.0f);
        for (float want : c.alphas) {
            ctx.Frame(c.dt);
            EXPECT_NEAR(img->color.a, want, 1e-5f) << "rate " << c.rate;
        }
        EXPECT_EQ(Vec3(img->color), Vec3(0.0f)) << "the colour stays black";
        // Multiplying alone would leave a tiny positive alpha even after 200 frames at rate 2, so
        // an exact 0 shows that the fade finishes by setting it.
        ctx.Run(200, c.dt);
        EXPECT_EQ(img->color.a, 0.0f) << "ends at exactly 0";
        // Removed so that the next case's effect is the one that Instance refers to.
        ctx.engine().DestroyImmediate(&g);
    }
}

TEST_F(EffectsTest, AHelpChainMovesOnePanelPerTapAndTheLastResumesTime) {
    GameObject& a = ctx.Make("HelpA", nullptr, false);
    GameObject& b = ctx.Make("HelpB", nullptr, false);
    a.AddComponent<HelpObject>()->NextHelp = Handle<GameObject>(&b);
    b.AddComponent<HelpObject>();
    // Helps come up over a frozen game, so the panels have to notice taps while game time stands
    // still.
    Time::SetTimeScale(0.0f);
    a.SetActive(true);
    ctx.Run(3);
    EXPECT_TRUE(a.activeSelf());
    // The touch begins in the very frame that opens the second panel. That panel must not take the
    // same touch as its own tap, or the whole chain would vanish at once.
    Input::InjectTouchBegin(0, {640, 360});
    ctx.Frame();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf()) << "one tap moves one panel on, not through the chain";
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Input::InjectTouchEnd(0);
    ctx.Run(2);
    EXPECT_TRUE(b.activeSelf()) << "a finger lifted is no tap";
    // A mouse press counts as a tap too. The second panel has no NextHelp, so closing it sets the
    // time scale back to 1.
    Input::InjectPointer({640, 360}, true);
    ctx.Frame();
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(EffectsTest, ALastPanelResumesTimeEvenWhenNotPaused) {
    GameObject& a = ctx.Make("Help");
    a.AddComponent<HelpObject>();
    Time::SetTimeScale(1.0f);
    ctx.Frame();
    Input::InjectTouchBegin(0, {10, 10});
    ctx.Frame();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(EffectsTest, UIScaleEffectPopsItsChildrenAndRestartsWhenEnabledAgain) {
    for (bool staggered : {false, true}) {
        // The page is built inactive, because enabling it is what gathers the children and starts
        // the pops; the children and both switches must be in place by then.
        GameObject& page = ctx.Make("Page", nullptr, false);
        for (int i = 0; i < 3; ++i) ctx.Make("Item" + std::to_string(i), &page);
        UIScaleEffect* fx = page.AddComponent<UIScaleEffect>();
        fx->AllChilds = true;
        fx->UseDealy = staggered;
        page.SetActive(true);
        auto scale = [&](int i) { return page.transform().GetChild(i)->localScale().x; };
        ASSERT_EQ(fx->ScaleObjs.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(scale(i), 0.0f);
        ctx.RunFor(0.25f);  // 0.2 s delay, then the first pop is under way
        EXPECT_GT(scale(0), 0.0f);
        if (staggered) {
            EXPECT_EQ(scale(1), 0.0f) << "the second waits 0.1 s more";
        } else {
            EXPECT_FLOAT_EQ(scale(1), scale(0)) << "all pop together";
            EXPECT_FLOAT_EQ(scale(2), scale(0));
        }
        // Re-enabled in the middle of the pops: every element starts again from nothing.
        page.SetActive(false);
        page.SetActive(true);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(scale(i), 0.0f);
        // Long enough for the staggered case as well, where the third element starts 0.2 s after
        // the first.
        ctx.RunFor(1.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(scale(i), 1.0f, 1e-4f);
        ctx.engine().DestroyImmediate(&page);
    }
}

TEST_F(EffectsTest, TrackstweenerDelaysCountEmptySlotsAndImagesWaitForTouches) {
    GameObject& page = ctx.Make("Page", nullptr, false);
    GameObject& a = ctx.Make("A", &page);
    GameObject& c = ctx.Make("C", &page);
    // Both objects rest at y = 200. The slide starts them 500 higher, at 700, and brings them back
    // down.
    a.transform().SetPosition(Vec3(100, 200, 0));
    c.transform().SetPosition(Vec3(300, 200, 0));
    Image& img = MakeImage("Button");
    Trackstweener* t = page.AddComponent<Trackstweener>();
    // The delay is 0.1 s for each index, so the third slot waits 0.2 s although the slot before it
    // is empty.
    t->movefrom_obj = {Handle<GameObject>(&a), Handle<GameObject>(), Handle<GameObject>(&c)};
    t->Test = {Handle<Image>(&img)};
    page.SetActive(true);
    // Touches are off while the page slides in, so a button cannot be pressed on the way.
    EXPECT_FALSE(img.raycastTarget);
    EXPECT_NEAR(c.transform().position().y, 700.0f, 1e-3f) << "put at its start at once";
    ctx.RunFor(0.2f);
    EXPECT_NEAR(c.transform().position().y, 700.0f, 1e-3f) << "index 2 waits 0.2 s, the empty slot counting";
    EXPECT_LT(a.transform().position().y, 700.0f);
    ctx.RunFor(0.1f);
    EXPECT_LT(c.transform().position().y, 700.0f);
    // The waits add up to 0.7 s here, past the 0.6 s after which touches return; the next one
    // brings the total to 1.2 s, by when both slides are over.
    ctx.RunFor(0.4f);
    EXPECT_TRUE(img.raycastTarget) << "touches back after 0.6 s";
    ctx.RunFor(0.5f);
    EXPECT_NEAR(c.transform().position().y, 200.0f, 1e-3f);
    EXPECT_NEAR(a.transform().position().y, 200.0f, 1e-3f);
    // An empty slot is allowed in movefrom_obj and passes without an error, unlike in
    // scalefrom_obj below.
    EXPECT_FALSE(ctx.log().Contains(LogLevel::Error, "Trackstweener on \"Page\": movefrom_obj [1] is empty"));

    // Where a slot may not be empty, an empty one is named.
    page.SetActive(false);
    t->scalefrom_obj = {Handle<GameObject>()};
    page.SetActive(true);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "Trackstweener on \"Page\": scalefrom_obj [0] is empty"));
}

TEST_F(EffectsTest, TheStartUpBarFillsThenHidesAndASecondCopyRemovesItself) {
    Image& bar = MakeImage("Bar");
    GameObject& g = ctx.Make("Filler", nullptr, false);
    auto* fill = g.AddComponent<ImageFillControllernew>();
    fill->fillImage = Handle<Image>(&bar);
    g.SetActive(true);
    // A frozen game would stop the bar, so the filler is expected to set the time scale back to 1
    // by itself.
    Time::SetTimeScale(0.0f);
    ctx.Frame(0.1f);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "it keeps the game running";
    ctx.RunFor(0.9f, 0.1f);
    // The bar takes 2 s, so it is half full after 1 s. The tolerance allows for one frame, since
    // 0.1 s is 0.05 of the bar.
    EXPECT_NEAR(bar.fillAmount, 0.5f, 0.051f);
    ctx.RunFor(1.1f, 0.1f);
    EXPECT_EQ(bar.fillAmount, 1.0f);
    EXPECT_FALSE(g.activeSelf());
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "SHOW OPEN"));
    // Shown again, it starts from empty.
    g.SetActive(true);
    EXPECT_EQ(bar.fillAmount, 0.0f);
    EXPECT_TRUE(fill->isFilling);

    GameObject& copy = ctx.Make("Filler (2)", nullptr, false);
    copy.AddComponent<ImageFillControllernew>();
    // The handle goes empty when its object is destroyed, so the removal can be checked without
    // touching the object itself.
    Handle<GameObject> copyHandle(&copy);
    copy.SetActive(true);
    ctx.Frame();
    EXPECT_FALSE(copyHandle) << "the copy removed itself";
    EXPECT_EQ(ImageFillControllernew::instance.Get(), fill);
}

TEST_F(EffectsTest, AShakeOfStrengthOneRunsAFifthOfASecondThenHoldsTheCamera) {
    GameObject& camObj = ctx.Make("Main Camera");
    camObj.SetTag("MainCamera");
    // The resting place must be set before the first frame, as it is the position the shake moves
    // around and returns to.
    camObj.transform().SetLocalPosition(Vec3(1, 2, 3));
    camObj.AddComponent<Camera>();
    CameraShake* s = camObj.AddComponent<CameraShake>();
    float far = 0.0f;
    // The strength starts at 1 and falls by 5 a second, so 0.25 in each 0.05 s frame: 0.75, 0.5,
    // 0.25, 0. Four frames are exactly the whole shake.
    for (int i = 0; i < 4; ++i) {
        ctx.Frame(0.05f);
        far = std::max(far, glm::length(camObj.transform().localPosition() - Vec3(1, 2, 3)));
    }
    EXPECT_GT(far, 0.0f);
    // The strength also bounds the offset, so at a strength of 1 or less the camera strays no more
    // than 1 from its place.
    EXPECT_LE(far, 1.0f);
    EXPECT_EQ(s->shake, 0.0f);
    EXPECT_EQ(camObj.transform().localPosition(), Vec3(1, 2, 3));
    camObj.transform().SetLocalPosition(Vec3(9, 9, 9));
    ctx.Frame(0.05f);
    EXPECT_EQ(camObj.transform().localPosition(), Vec3(1, 2, 3)) << "at rest it holds the camera";
    // The key starts a shake of strength 5, which already loses its 0.25 in the same frame and
    // reads 4.75.
    Input::InjectKey(Key::Q, true);
    ctx.Frame(0.05f);
    EXPECT_FLOAT_EQ(s->shake, 5.0f - 0.05f * 5.0f);
}

TEST_F(EffectsTest, RotateTurnsAHundredDegreesASecondOfGameTime) {
    GameObject& prop = ctx.Make("Prop");
    prop.transform().SetEulerAngles(Vec3(0, 10, 0));
    prop.AddComponent<Rotate>();
    ctx.Run(10, 0.05f);
    // Ten frames of 0.05 s are half a second, so 50 degrees on top of the starting 10. With time
    // frozen below, the same ten frames add nothing.
    EXPECT_NEAR(prop.transform().eulerAngles().y, 60.0f, 1e-3f);
    Time::SetTimeScale(0.0f);
    ctx.Run(10, 0.05f);
    EXPECT_NEAR(prop.transform().eulerAngles().y, 60.0f, 1e-3f);
}

// A facade that counts what it is asked for.
class CountingAds : public AD_Wrapper {
public:
    int interstitials = 0, appOpens = 0;
    // Registering makes this object the facade that the effects look up; until one exists they
    // find none and skip the request.
    void Awake() override { RegisterInstance(); }
    void ShowMREC(AdPosition) override {}
    void HideMREC() override {}
    void ShowInterstitial() override { ++interstitials; }
    void ShowFakeLoading(bool) override {}
    void ShowRewarded(std::function<void()>) override {}
    // Not an override: it is reached by its operation name, which is why the test registers it
    // with Op.
    void ShowAppOpen() { ++appOpens; }
};

TEST_F(EffectsTest, AdsAreAskedForThroughTheFacadeAndSkippedWithoutOne) {
    GameObject& s = ctx.Make("Interstitial", nullptr, false);
    s.AddComponent<SHOWOINT>();
    s.SetActive(true);
    ctx.RunFor(2.1f);  // no facade: nothing to ask, nothing breaks
    EXPECT_FALSE(ctx.log().Contains(LogLevel::Error, "showint"));

    TypeBuilder<CountingAds>("CountingAds").Base("AD_Wrapper").Op("ShowAppOpen", &CountingAds::ShowAppOpen);
    CountingAds& ads = ctx.MakeWith<CountingAds>("Ads");
    // Switching the object off and on starts its 2 s wait afresh, now with a facade present. The
    // checks at 1.9 s and 2.1 s lie on either side of the request.
    s.SetActive(false);
    s.SetActive(true);
    ctx.RunFor(1.9f);
    EXPECT_EQ(ads.interstitials, 0);
    ctx.RunFor(0.2f);
    EXPECT_EQ(ads.interstitials, 1);

    Image& bar = MakeImage("Bar");
    GameObject& g = ctx.Make("Filler", nullptr, false);
    g.AddComponent<ImageFillControllernew>()->fillImage = Handle<Image>(&bar);
    // The instance is static and may still refer to another filler, in which case this one would
    // count as a copy and remove itself.
    ImageFillControllernew::instance = {};
    g.SetActive(true);
    // The request for the app-open ad comes when the bar is full, after 2 s.
    ctx.RunFor(2.1f);
    EXPECT_EQ(ads.appOpens, 1);
}

}  // namespace
}  // namespace cameras_test
