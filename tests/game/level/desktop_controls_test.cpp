// Keys and the controller drive through the on-screen controls they stand for: each acts only while
// its control is shown, interactable and not covered, and a hold it started always ends.
#include "game/level/desktop_controls.h"

#include <functional>

#include "engine/input/input.h"
#include "game/cameras/screen_effects.h"
#include "game/level/turn_slider.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

class DesktopControlsTest : public LevelTest {
protected:
    DesktopControlsTest() : input(ctx.engine()), uiSystem(ctx.engine()) {
        Input::Reset();
        Input::SetMouseAsTouch(true);
        Screen::SetSize(1280, 720);
        TurnSlider::Dragging = false;
        Input::InjectGamepadAdded(0);

        gm = &MakeController();
        GameObject& hud = ctx.Make("HUD");
        hud.AddComponent<RectTransform>();
        hud.AddComponent<Canvas>();
        controls = &Element("UIControlls", hud, {0, 0}, {0, 0}, false, true);
        GameObject& leverObj = Element("AccelSlider", *controls, {1100, 200}, {70, 300});
        hudLever = leverObj.AddComponent<Slider>();
        hudLever->SetValueWithoutNotify(0.5f);
        DesktopControls& k = *ctx.Make("Keys").AddComponent<DesktopControls>();
        k.brakeButton = Handle<GameObject>(&Element("BrakeButton", *controls, {950, 50}, {120, 120}));
        k.hornButton = Handle<GameObject>(&Element("HornButton", *controls, {950, 200}, {100, 100}));
        reverse = Element("ReverseButton", *controls, {950, 330}, {120, 60}).AddComponent<Button>();
        k.reverseButton = Handle<GameObject>(&reverse->gameObject());
        k.cameraButton = Handle<GameObject>(&Element("CameraButton", *controls, {1050, 640}, {110, 60}));
        k.pauseButton = Handle<GameObject>(&Element("PauseButton", *controls, {1200, 640}, {70, 60}));
        k.turnSlider = Handle<GameObject>(&Element("TurnSlider", *controls, {80, 40}, {240, 44}));
        GameObject& panel = Element("PausePanel", hud, {0, 0}, {0, 0}, true, true);
        k.resumeButton = Handle<GameObject>(&Element("ResumeButton", panel, {510, 320}, {260, 80}));
        panel.SetActive(false);
        gm->AccelSlider = Handle<Slider>(hudLever);
        gm->UIControlls = Handle<GameObject>(controls);
        gm->PausePanel = Handle<GameObject>(&panel);
        desktop = &k;
        ctx.Frame();
    }
    ~DesktopControlsTest() override {
        Input::Reset();
        TurnSlider::Dragging = false;
        Time::SetTimeScale(1.0f);
    }

    // An element with its bottom-left corner at `pos` (screen pixels), or stretched over its parent.
    GameObject& Element(const std::string& name, GameObject& parent, Vec2 pos, Vec2 size, bool image = true,
                        bool stretch = false) {
        GameObject& g = ctx.Make(name, &parent);
        RectTransform* r = g.AddComponent<RectTransform>();
        r->anchorMin = Vec2(0);
        r->anchorMax = Vec2(stretch ? 1.0f : 0.0f);
        r->pivot = Vec2(0);
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        if (image) g.AddComponent<Image>();
        return g;
    }
    bool Paused() const { return gm->PausePanel->activeSelf(); }

    InputSystem input;
    UiSystem uiSystem;
    GameManager* gm = nullptr;
    GameObject* controls = nullptr;
    Slider* hudLever = nullptr;
    Button* reverse = nullptr;
    DesktopControls* desktop = nullptr;
};

struct Case {
    const char* what;
    std::function<void(bool)> press;  // true: press or push; false: let go
    std::function<bool(GameManager&)> happened;
    bool leftBefore = false;  // the branch chosen before, so that a turn input shows
};

std::function<void(bool)> KeyInput(Key k) {
    return [k](bool down) { Input::InjectKey(k, down); };
}
std::function<void(bool)> PadInput(GamepadButton b) {
    return [b](bool down) { Input::InjectGamepadButton(0, b, down); };
}
std::function<void(bool)> AxisInput(GamepadAxis a, float v) {
    return [a, v](bool down) { Input::InjectGamepadAxis(0, a, down ? v : 0.0f); };
}

const std::vector<Case>& Cases() {
    auto raised = [](GameManager& g) { return g.AccelSlider->value() > 0.5f; };
    auto lowered = [](GameManager& g) { return g.AccelSlider->value() < 0.5f; };
    auto braking = [](GameManager& g) { return g.Braking; };
    auto horn = [](GameManager& g) { return g.HornOn; };
    auto reversed = [](GameManager& g) { return g.Reverse; };
    auto camera = [](GameManager& g) { return g.CurCamera == 1; };
    auto left = [](GameManager& g) { return g.LeftTurn && TurnSlider::Dragging; };
    auto right = [](GameManager& g) { return !g.LeftTurn && TurnSlider::Dragging; };
    auto paused = [](GameManager& g) { return g.PausePanel->activeSelf(); };
    static const std::vector<Case> cases = {
        {"W", KeyInput(Key::W), raised},
        {"Up", KeyInput(Key::UpArrow), raised},
        {"right trigger", AxisInput(GamepadAxis::RightTrigger, 1.0f), raised},
        {"d-pad up", PadInput(GamepadButton::DpadUp), raised},
        {"S", KeyInput(Key::S), lowered},
        {"d-pad down", PadInput(GamepadButton::DpadDown), lowered},
        {"Space", KeyInput(Key::Space), braking},
        {"left trigger", AxisInput(GamepadAxis::LeftTrigger, 1.0f), braking},
        {"H", KeyInput(Key::H), horn},
        {"A button", PadInput(GamepadButton::A), horn},
        {"R", KeyInput(Key::R), reversed},
        {"X button", PadInput(GamepadButton::X), reversed},
        {"C", KeyInput(Key::C), camera},
        {"Y button", PadInput(GamepadButton::Y), camera},
        {"A key", KeyInput(Key::A), left},
        {"Left", KeyInput(Key::LeftArrow), left},
        {"D", KeyInput(Key::D), right, true},
        {"d-pad left", PadInput(GamepadButton::DpadLeft), left},
        {"d-pad right", PadInput(GamepadButton::DpadRight), right, true},
        {"stick left", AxisInput(GamepadAxis::LeftX, -1.0f), left},
        {"stick right", AxisInput(GamepadAxis::LeftX, 1.0f), right, true},
        {"P", KeyInput(Key::P), paused},
        {"Esc", KeyInput(Key::Escape), paused},
        {"Start", PadInput(GamepadButton::Start), paused},
    };
    return cases;
}

TEST_F(DesktopControlsTest, EveryInputActsOnlyWhileItsControlIsShown) {
    for (bool shown : {true, false}) {
        controls->SetActive(shown);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.what) + (shown ? " (shown)" : " (hidden)"));
            hudLever->SetValueWithoutNotify(0.5f);
            gm->Reverse = false;
            gm->CurCamera = 0;
            gm->LeftTurn = c.leftBefore;
            c.press(true);
            ctx.Frame(0.1f);
            EXPECT_EQ(c.happened(*gm), shown);
            c.press(false);
            ctx.Frame(0.1f);
            EXPECT_FALSE(gm->Braking || gm->HornOn || TurnSlider::Dragging) << "a hold ends when let go";
            if (Paused()) gm->PauseGame(false);
        }
    }
}

TEST_F(DesktopControlsTest, UnderThePausePanelOnlyResumeAnswers) {
    gm->PauseGame(true);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        hudLever->SetValueWithoutNotify(0.5f);
        gm->LeftTurn = c.leftBefore;
        bool isPause = c.happened(*gm);
        c.press(true);
        ctx.Frame(0.1f);
        c.press(false);
        ctx.Frame(0.1f);
        if (isPause) {
            EXPECT_FALSE(Paused()) << "resumed";
            gm->PauseGame(true);
        } else {
            EXPECT_FALSE(c.happened(*gm)) << "covered by the panel";
        }
    }
    // B backs out of the pause panel; while driving it pauses nothing.
    PadInput(GamepadButton::B)(true);
    ctx.Frame();
    EXPECT_FALSE(Paused());
    PadInput(GamepadButton::B)(false);
    ctx.Frame();
    PadInput(GamepadButton::B)(true);
    ctx.Frame();
    EXPECT_FALSE(Paused());
}

TEST_F(DesktopControlsTest, GreyedOutControlsIgnoreTheirInputs) {
    reverse->interactable = false;
    hudLever->interactable = false;
    for (const Case& c : {Cases()[0], Cases()[2], Cases()[10], Cases()[11]}) {
        SCOPED_TRACE(c.what);
        c.press(true);
        ctx.Frame(0.1f);
        EXPECT_FALSE(c.happened(*gm));
        c.press(false);
        ctx.Frame(0.1f);
    }
}

TEST_F(DesktopControlsTest, AHoldEndsWhenLetGoAndNeverStartsUnderAHeldKey) {
    // Started on a shown button, ended after the controls went away (a station stop).
    Input::InjectKey(Key::Space, true);
    ctx.Frame();
    ASSERT_TRUE(gm->Braking);
    controls->SetActive(false);
    ctx.Frame();
    Input::InjectKey(Key::Space, false);
    ctx.Frame();
    EXPECT_FALSE(gm->Braking);

    // Held before the button was there: it stays unpressed, as a finger resting where a button appears.
    Input::InjectKey(Key::Space, true);
    ctx.Frame();
    controls->SetActive(true);
    ctx.Frame();
    EXPECT_FALSE(gm->Braking);
    Input::InjectKey(Key::Space, false);
    Input::InjectKey(Key::W, true);         // the lever, though, follows a held key as soon as it is shown
    hudLever->SetValueWithoutNotify(0.5f);  // where the braking above left it is no matter
    controls->SetActive(false);
    ctx.Frame(0.1f);
    EXPECT_FLOAT_EQ(hudLever->value(), 0.5f);
    controls->SetActive(true);
    ctx.Frame(0.1f);
    EXPECT_FLOAT_EQ(hudLever->value(), 0.56f);
    Input::InjectKey(Key::W, false);

    // A controller unplugged with the brake trigger pulled lets go of the brake.
    Input::InjectGamepadAxis(0, GamepadAxis::LeftTrigger, 1.0f);
    ctx.Frame();
    ASSERT_TRUE(gm->Braking);
    Input::InjectGamepadRemoved(0);
    ctx.Frame();
    EXPECT_FALSE(gm->Braking);
}

TEST_F(DesktopControlsTest, DismissKeysTakeDownOnlyTheFrontHelpPanelAndStartNothingElse) {
    // A frozen tutorial panel over the whole screen with a second one chained after it, as the level
    // controller shows them; the second is known to the keys only through their own list.
    // The keys know the panels' type by its registered name, as the game registers it (only this type:
    // the level tests stand in their own camera manager).
    TypeBuilder<HelpObject>("HelpObject").Field("NextHelp", &HelpObject::NextHelp).Op("Dismiss", &HelpObject::Dismiss);
    GameObject& hud = controls->transform().parent()->gameObject();
    GameObject& first = Element("AccelHelp", hud, {0, 0}, {0, 0}, true, true);
    GameObject& second = Element("HornHelp", hud, {0, 0}, {0, 0}, true, true);
    first.AddComponent<HelpObject>()->NextHelp = Handle<GameObject>(&second);
    second.AddComponent<HelpObject>();
    gm->AccelHelp = Handle<GameObject>(&first);
    desktop->helpPanels = {Handle<GameObject>(&second)};
    struct Dismisser {
        const char* what;
        std::function<void(bool)> press;
    };
    const Dismisser keys[] = {
        {"Enter", KeyInput(Key::Return)}, {"Space", KeyInput(Key::Space)}, {"A button", PadInput(GamepadButton::A)}};
    for (const Dismisser& k : keys) {
        SCOPED_TRACE(k.what);
        first.SetActive(false);
        second.SetActive(false);
        Time::SetTimeScale(0.0f);
        first.SetActive(true);
        ctx.Frame();
        k.press(true);
        ctx.Frame();
        EXPECT_FALSE(first.activeSelf());
        EXPECT_TRUE(second.activeSelf());  // one press, one panel: the chain is not skipped
        EXPECT_EQ(Time::timeScale(), 0.0f);
        k.press(false);
        ctx.Frame();
        EXPECT_TRUE(second.activeSelf());  // letting go is no second press
        k.press(true);
        ctx.Frame();
        EXPECT_FALSE(second.activeSelf());
        EXPECT_EQ(Time::timeScale(), 1.0f);
        ctx.Frame();  // still held with the controls uncovered: the press went to the panel only
        EXPECT_FALSE(gm->Braking);
        EXPECT_FALSE(gm->HornOn);
        k.press(false);
        ctx.Frame();
        EXPECT_FALSE(gm->Braking || gm->HornOn);
    }

    // A hint card shown while the game runs on is left to a tap: Space brakes beside it.
    GameObject& hint = Element("CamRotateHelp", hud, {500, 600}, {240, 80});
    hint.AddComponent<HelpObject>();
    gm->CamRotateHelp = Handle<GameObject>(&hint);
    ctx.Frame();
    Input::InjectKey(Key::Space, true);
    ctx.Frame();
    EXPECT_TRUE(gm->Braking);
    EXPECT_TRUE(hint.activeSelf());
    Input::InjectKey(Key::Space, false);
    ctx.Frame();
    hint.SetActive(false);

    // With no panel showing, Enter leaves a freeze alone (a crash, say) and Space brakes as before.
    Time::SetTimeScale(0.0f);
    Input::InjectKey(Key::Return, true);
    ctx.Frame();
    Input::InjectKey(Key::Return, false);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1.0f);
    Input::InjectKey(Key::Space, true);
    ctx.Frame();
    EXPECT_TRUE(gm->Braking);
    Input::InjectKey(Key::Space, false);
    ctx.Frame();
}

TEST_F(DesktopControlsTest, ALightPullOnTheThrottleTriggerRaisesTheLeverSlowly) {
    gm->Braking = false;
    Input::InjectGamepadAxis(0, GamepadAxis::RightTrigger, 0.525f);  // reads 0.5 past the dead zone
    ctx.Frame(0.1f);
    EXPECT_NEAR(hudLever->value(), 0.5f + 0.6f * 0.1f * 0.5f, 1e-5f);
}

}  // namespace level_test
