// The Sandbox scene's interface from its file, driven by scenario steps as a tester would: the slider
// feeds the radial gauge through its scene binding, the stop button resets the slider.
#include "engine/scenario/scenario.h"
#include "engine/scene/scene.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

// Loads the Sandbox scene and works its controls through short scenario scripts, checking the
// widgets and Input from C++ afterwards. Run gives each script a fresh ScenarioRunner on the
// shared engine, so whatever a script leaves behind, such as a held button or an open touch,
// carries over to the next one. The order of the scripts within a test therefore matters. One drag
// bypasses the scripts and injects touches straight into Input.
class SandboxUi : public UiFixture {
protected:
    SandboxUi() {
        RegisterSceneTypes();
        scenes = std::make_unique<SceneManager>(ctx.engine());
    }
    // The manager was built on ctx.engine(), so it is released before the base fixture is
    // destroyed.
    ~SandboxUi() override { scenes.reset(); }

    // Runs a script to its end; the report on failure.
    std::string Run(const char* script) {
        ScenarioRunner runner(ctx.engine());
        std::string err;
        // A refusal at load comes back as text just like a failed run, so callers can search for
        // either in the same way.
        if (!runner.Load(Json::parse(script), "ui.json", err)) return "refused: " + err;
        // Stops after 600 frames, ten seconds of ticks, so a script that never finishes cannot
        // hang the test.
        for (int i = 0; i < 600 && !runner.finished(); ++i) {
            ctx.Frame(1.0f / 60.0f);
            runner.AfterFrame();
        }
        return runner.passed() ? "" : runner.report();
    }

    std::unique_ptr<SceneManager> scenes;
};

TEST_F(SandboxUi, SliderButtonAndGaugeWorkFromTheSceneFile) {
    ASSERT_NE(scenes->LoadSceneNow("Sandbox"), nullptr) << scenes->lastError();
    ctx.Frame();
    GameObject* gauge = FindObjectByPath("Canvas/Gauge");
    ASSERT_NE(gauge, nullptr);
    Image* img = gauge->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
    Slider* throttle = FindObjectByPath("Canvas/Throttle")->GetComponent<Slider>();
    // The starting value differs from the 0.3 and 0.75 used below, so neither check can pass on an
    // untouched slider.
    EXPECT_FLOAT_EQ(throttle->value(), 0.65f);

    EXPECT_EQ(Run(R"({"steps": [
        {"action": "slider", "object": "Canvas/Throttle", "value": 0.3},
        {"expect": "field", "object": "Canvas/Gauge", "component": "Image", "field": "fillAmount", "value": 0.3},
        {"action": "click", "object": "Canvas/Stop"},
        {"action": "wait", "frames": 2},
        {"expect": "field", "object": "Canvas/Gauge", "component": "Image", "field": "fillAmount", "value": 0.0}
    ]})"),
              "");

    // Dragging the handle with a finger: the track runs 10 px in from the bar's ends (ref units,
    // the screen here is the reference size).
    Vec3 c[4];
    FindObjectByPath("Canvas/Throttle/Area")->GetComponent<RectTransform>()->GetWorldCorners(c);
    // Corners 0 and 1 lie on the left edge and corner 3 on the right, so this is the middle of the
    // track's left end and len is its width.
    Vec2 start(c[0].x, (c[0].y + c[1].y) * 0.5f);
    float len = c[3].x - c[0].x;
    // Begin, move and end each get a frame of their own, so the slider sees a drag from half to
    // three quarters of the track.
    Input::InjectTouchBegin(0, start + Vec2(len * 0.5f, 0));
    ctx.Frame();
    Input::InjectTouchMove(0, start + Vec2(len * 0.75f, 0));
    ctx.Frame();
    Input::InjectTouchEnd(0, start + Vec2(len * 0.75f, 0));
    ctx.Frame();
    EXPECT_NEAR(throttle->value(), 0.75f, 1e-4f);
    EXPECT_NEAR(img->fillAmount, 0.75f, 1e-4f);
}

TEST_F(SandboxUi, ScriptedPressesNeedAReachableElement) {
    ASSERT_NE(scenes->LoadSceneNow("Sandbox"), nullptr) << scenes->lastError();
    ctx.Frame();
    Button* stop = FindObjectByPath("Canvas/Stop")->GetComponent<Button>();
    // press ... release holds the button down in between.
    std::string report = Run(R"({"steps": [
        {"action": "press", "object": "Canvas/Stop"},
        {"action": "wait", "frames": 2}
    ]})");
    EXPECT_EQ(report, "");
    // The script that pressed the button is over and its runner gone, yet the press holds until
    // another script releases it.
    EXPECT_TRUE(stop->isPressed());
    EXPECT_EQ(Run(R"({"steps": [{"action": "release", "object": "Canvas/Stop"}, {"action": "wait", "frames": 2}]})"),
              "");
    EXPECT_FALSE(stop->isPressed());

    struct Case {
        const char* script;
        const char* says;
    };
    // The release case depends on the button having been let go above; while it was still held,
    // the same step succeeded.
    const Case cases[] = {
        {R"({"steps": [{"action": "click", "object": "Canvas/Title"}]})", "nothing there takes the pointer"},
        {R"({"steps": [{"action": "release", "object": "Canvas/Stop"}]})", "was not pressed by the script"},
        {R"({"steps": [{"action": "slider", "object": "Canvas/Stop", "value": 1}]})", "has no Slider"},
        {R"({"steps": [{"action": "key", "key": "Hyper"}]})", "no key named \"Hyper\""},
        {R"({"steps": [{"action": "touch", "phase": "begin"}]})", "needs \"x\" and \"y\""},
    };
    for (const Case& k : cases) {
        std::string r = Run(k.script);
        EXPECT_NE(r.find(k.says), std::string::npos) << r;
    }
}

TEST_F(SandboxUi, ScriptedKeysAndTouchesReachInput) {
    bool qWasDown = false;
    // GetKeyDown has to be sampled inside Update while the script runs, because the key is already
    // up again when Run returns.
    ctx.MakeWith<Recorder>("Watcher").hook = [&](Recorder&, const std::string& call) {
        if (call == "Update" && Input::GetKeyDown(Key::Q)) qWasDown = true;
    };
    EXPECT_EQ(Run(R"({"steps": [
        {"action": "key", "key": "Q"},
        {"action": "touch", "phase": "begin", "finger": 2, "x": 100, "y": 200},
        {"action": "wait", "frames": 1},
        {"action": "touch", "phase": "move", "finger": 2, "x": 130, "y": 190},
        {"action": "wait", "frames": 1}
    ]})"),
              "");
    EXPECT_TRUE(qWasDown);
    EXPECT_FALSE(Input::GetKey(Key::Q)) << "a key press is down, then up a frame later";
    // The script never ends its touch, so it is still there. GetTouch takes an index, which is 0
    // here although the finger's id is 2.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(130, 190));
}

}  // namespace
}  // namespace engine::test
