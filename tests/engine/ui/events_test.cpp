// Hit-testing front to back, raycast targets, pointer down / up / click routing, buttons and sliders.
#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

using EventsTest = UiFixture;

std::string HitName(UiSystem& ui, Vec2 p) {
    Graphic* g = ui.Raycast(p);
    return g ? g->gameObject().name() : "-";
}

TEST_F(EventsTest, HitTestingGoesFrontToBack) {
    Canvas& low = MakeCanvas("Low", RenderMode::ScreenSpaceOverlay, 0);
    Image& a = MakeImage("A", low, {0, 0}, {200, 200});
    MakeImage("AChild", a, {0, 0}, {50, 50});
    MakeImage("B", low, {60, 0}, {200, 200});  // later sibling: over A and A's child
    Canvas& high = MakeCanvas("High", RenderMode::ScreenSpaceOverlay, 5);
    Image& top = MakeImage("Top", high, {-60, 0}, {40, 40});  // over A only
    Camera& cam = MakeCamera("Cam");
    Canvas& behind = MakeCanvas("CameraCanvas", RenderMode::ScreenSpaceCamera, 100);
    behind.worldCamera = Handle<Camera>(&cam);
    MakeImage("Backdrop", behind, {0, 0}, {1280, 720});
    ctx.Frame();

    struct Case {
        Vec2 p;
        const char* hit;
    };
    const Case cases[] = {
        {{540 + 5, 360}, "A"},      // only A there
        {{640, 360}, "B"},          // A's child, A and B overlap: B is the later sibling
        {{580, 360}, "Top"},        // the higher sorting order wins
        {{1200, 700}, "Backdrop"},  // overlays come first, camera canvases after them
    };
    for (const Case& c : cases) EXPECT_EQ(HitName(ui, c.p), c.hit) << c.p.x << "," << c.p.y;

    auto all = ui.RaycastAll({640, 360});
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->gameObject().name(), "B");
    EXPECT_EQ(all[1]->gameObject().name(), "AChild");
    EXPECT_EQ(all[2]->gameObject().name(), "A");
    EXPECT_EQ(all[3]->gameObject().name(), "Backdrop");

    // Raising the low canvas above the high one changes the winner; a sibling index change as well.
    low.sortingOrder = 10;
    a.transform().SetSiblingIndex(1);
    ctx.Frame();
    EXPECT_EQ(HitName(ui, {580, 360}), "A");
    EXPECT_EQ(HitName(ui, {640, 360}), "AChild");
    (void)top;
}

TEST_F(EventsTest, RaycastTargetInactiveAndDisabledGraphicsLetThePointerThrough) {
    Canvas& canvas = MakeCanvas("Canvas");
    MakeImage("Under", canvas, {0, 0}, {300, 300});
    Image& over = MakeImage("Over", canvas, {0, 0}, {100, 100});
    ctx.Frame();
    EXPECT_EQ(HitName(ui, {640, 360}), "Over");
    over.raycastTarget = false;
    EXPECT_EQ(HitName(ui, {640, 360}), "Under");
    over.raycastTarget = true;
    over.SetEnabled(false);
    ctx.Frame();
    EXPECT_EQ(HitName(ui, {640, 360}), "Under");
    over.SetEnabled(true);
    over.gameObject().SetActive(false);
    ctx.Frame();
    EXPECT_EQ(HitName(ui, {640, 360}), "Under");
    EXPECT_EQ(HitName(ui, {10, 10}), "-");
}

TEST_F(EventsTest, DownUpAndClickReachTheNearestHandlerAbove) {
    Canvas& canvas = MakeCanvas("Canvas");
    Image& card = MakeImage("Card", canvas, {0, 0}, {200, 200});
    EventTrigger* trig = card.gameObject().AddComponent<EventTrigger>();
    Image& icon = MakeImage("Icon", card, {0, 0}, {50, 50});  // no handler: events go up to Card
    std::vector<std::string> seen;
    trig->onPointerDown.AddListener([&](const Value&) { seen.push_back("down"); });
    trig->onPointerUp.AddListener([&](const Value&) { seen.push_back("up"); });
    trig->onPointerClick.AddListener([&](const Value&) { seen.push_back("click"); });
    ctx.Frame();

    Tap({640, 360});  // on the icon
    ctx.Run(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
    seen.clear();

    // Pressed on the card, released outside: up still goes to the card, but no click.
    Input::InjectTouchBegin(0, {700, 400});
    ctx.Frame();
    Input::InjectTouchMove(0, {1000, 400});
    ctx.Frame();
    Input::InjectTouchEnd(0, {1000, 400});
    ctx.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
    seen.clear();

    // Pressed outside, released on the card: nothing.
    Input::InjectTouchBegin(1, {10, 10});
    ctx.Frame();
    Input::InjectTouchEnd(1, {640, 360});
    ctx.Run(2);
    EXPECT_TRUE(seen.empty());

    // The mouse acts as a finger; an icon that stops taking the pointer stops the events.
    icon.raycastTarget = false;
    card.raycastTarget = false;
    Input::InjectPointer({640, 360}, true);
    Input::InjectPointer({640, 360}, false);
    ctx.Run(2);
    EXPECT_TRUE(seen.empty());
    card.raycastTarget = true;
    Input::InjectPointer({640, 360}, true);
    Input::InjectPointer({640, 360}, false);
    ctx.Run(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(EventsTest, ButtonClicksItsBindingsUnlessNotInteractable) {
    Canvas& canvas = MakeCanvas("Canvas");
    Image& img = MakeImage("Horn", canvas, {0, 0}, {100, 60});
    img.color = Vec4(1, 1, 1, 1);
    Button* b = img.gameObject().AddComponent<Button>();
    Recorder& rec = ctx.MakeWith<Recorder>("Driver");
    rec.recordFrames = false;
    b->onClick.calls.push_back(
        PersistentCall{Handle<GameObject>(&rec.gameObject()), "Recorder", "Say", Value(std::string("horn")), false});
    ctx.Frame();
    ctx.events().Clear();

    Input::InjectTouchBegin(0, {640, 360});
    ctx.Frame();
    EXPECT_TRUE(b->isPressed());
    EXPECT_LT(img.color.r, 1.0f) << "tinted while held";
    Input::InjectTouchEnd(0, {645, 362});
    ctx.Frame();
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(img.color, Vec4(1, 1, 1, 1));
    EXPECT_EQ(ctx.events().Take(), (std::vector<std::string>{"Driver.Say(horn)"}));

    b->interactable = false;
    Tap({640, 360});
    ctx.Run(2);
    b->Press();
    EXPECT_TRUE(ctx.events().Take().empty());
}

TEST_F(EventsTest, TheMouseMadeUpPinchFingersPressNothing) {
    Canvas& canvas = MakeCanvas("Canvas");
    Recorder& rec = ctx.MakeWith<Recorder>("Driver");
    rec.recordFrames = false;
    auto makeButton = [&](const std::string& name, Vec2 pos) {
        Button* b = MakeImage(name, canvas, pos, {100, 60}).gameObject().AddComponent<Button>();
        b->onClick.calls.push_back(
            PersistentCall{Handle<GameObject>(&rec.gameObject()), "Recorder", "Say", Value(name), false});
    };
    makeButton("Near", {200, 0});  // under the mouse at (840, 360)
    makeButton("Far", {-200, 0});  // where Ctrl-drag mirrors it, and under the wheel's pair
    ctx.Frame();
    ctx.events().Clear();

    Input::InjectMouseMove({550, 360});
    Input::InjectMouseWheel(1);  // its fingers land 110 px either side of the pointer: one on Far
    ctx.Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    ctx.Run(10);
    EXPECT_TRUE(ctx.events().Take().empty());

    Input::InjectKey(Key::LeftControl, true);
    Input::InjectPointer({840, 360}, true);
    ctx.Frame();
    Input::InjectPointer({840, 360}, false);
    Input::InjectKey(Key::LeftControl, false);
    ctx.Run(2);
    EXPECT_EQ(ctx.events().Take(), (std::vector<std::string>{"Driver.Say(Near)"}));
}

class SliderTest : public UiFixture {
protected:
    // A 200 px track centred on the screen: x 540..740; fill and handle inside a fill area.
    SliderTest() {
        Canvas& canvas = MakeCanvas("Canvas");
        Image& bg = MakeImage("Throttle", canvas, {0, 0}, {200, 20});
        slider = bg.gameObject().AddComponent<Slider>();
        RectTransform& area = MakeRect("Area", bg, {0, 0}, {0, 0}, Vec2(0), Vec2(1));
        fill = &MakeRect("Fill", area, {0, 0}, {0, 0});
        fill->gameObject().AddComponent<Image>()->raycastTarget = false;
        handle = &MakeRect("Handle", area, {0, 0}, {10, 30});
        handle->gameObject().AddComponent<Image>();
        slider->fillRect = Handle<RectTransform>(fill);
        slider->handleRect = Handle<RectTransform>(handle);
        slider->minValue = 10;
        slider->maxValue = 20;
        slider->SetValueWithoutNotify(10);
        slider->onValueChanged.AddListener([this](const Value& v) { heard.push_back(std::get<float>(v)); });
        ctx.Frame();
    }
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderTest, DraggingMapsThePointerOntoTheTrack) {
    Input::InjectTouchBegin(0, {590, 360});  // a quarter of the way
    ctx.Frame();
    EXPECT_FLOAT_EQ(slider->value(), 12.5f);
    EXPECT_TRUE(slider->dragging());
    Input::InjectTouchMove(0, {690, 200});  // off the bar vertically still drags
    ctx.Frame();
    EXPECT_FLOAT_EQ(slider->value(), 17.5f);
    Input::InjectTouchMove(0, {2000, 360});
    ctx.Frame();
    EXPECT_FLOAT_EQ(slider->value(), 20.0f) << "clamped at the end";
    Input::InjectTouchEnd(0, {2000, 360});
    ctx.Frame();
    EXPECT_FALSE(slider->dragging());
    EXPECT_EQ(heard, (std::vector<float>{12.5f, 17.5f, 20.0f}));
    // The fill reaches the value and the handle sits on it.
    EXPECT_EQ(fill->anchorMax, Vec2(1, 1));
    Vec3 c[4];
    handle->GetWorldCorners(c);
    EXPECT_NEAR((c[0].x + c[2].x) * 0.5f, 740.0f, 1e-3f);
    // A second finger elsewhere does not move it.
    Input::InjectTouchBegin(1, {100, 100});
    Input::InjectTouchMove(1, {120, 100});
    ctx.Run(2);
    EXPECT_FLOAT_EQ(slider->value(), 20.0f);
}

TEST_F(SliderTest, DirectionsAndWholeNumbers) {
    struct Case {
        SliderDirection dir;
        bool whole;
        Vec2 p;
        float value;
    };
    const Case cases[] = {
        {SliderDirection::LeftToRight, false, {560, 360}, 11.0f},
        {SliderDirection::RightToLeft, false, {560, 360}, 19.0f},
        {SliderDirection::LeftToRight, true, {574, 360}, 12.0f},  // 11.7 rounds to 12
        {SliderDirection::RightToLeft, true, {574, 360}, 18.0f},
    };
    int finger = 0;
    for (const Case& k : cases) {
        slider->direction = k.dir;
        slider->wholeNumbers = k.whole;
        slider->SetValueWithoutNotify(15.5f);
        Input::InjectTouchBegin(finger, k.p);
        Input::InjectTouchEnd(finger, k.p);
        ctx.Run(2);
        EXPECT_FLOAT_EQ(slider->value(), k.value) << static_cast<int>(k.dir) << " whole " << k.whole;
        ++finger;
    }
    // Vertical directions map the y axis of the track.
    slider->direction = SliderDirection::BottomToTop;
    slider->wholeNumbers = false;
    Input::InjectTouchBegin(9, {640, 355});  // a quarter of the 20 px height
    ctx.Run(2);
    EXPECT_FLOAT_EQ(slider->value(), 12.5f);
}

TEST_F(SliderTest, SettingFromCodeClampsAndNotifiesOnlyOnChange) {
    slider->SetValue(50);
    EXPECT_EQ(slider->value(), 20.0f);
    slider->SetValue(20);
    slider->SetValue(-3);
    slider->SetValue(std::nanf(""));
    slider->SetNormalizedValue(0.5f);
    slider->SetValueWithoutNotify(11);
    EXPECT_EQ(heard, (std::vector<float>{20.0f, 10.0f, 15.0f}));
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.1f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.1f);
    // Not interactable: the pointer leaves it alone.
    slider->interactable = false;
    Tap({700, 360});
    ctx.Run(2);
    EXPECT_EQ(slider->value(), 11.0f);
}

}  // namespace
}  // namespace engine::test
