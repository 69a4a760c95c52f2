// Keyboard focus: moving with the arrows, Enter, Escape, scopes in front of scopes, carousels that take
// the arrows, sliders, covered elements, and the pointer taking the focus back.
#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

// Injects keys and taps, runs frames and reads the outcome from ui.navigation() and from what the
// listeners recorded. The helpers build full-screen pages with a NavigationScope and buttons that
// add their name to one shared list when clicked, so a test can compare the whole order of
// presses. Each test runs a frame after building its scene and before the first key, which gives
// the scope in front time to take its first focus.
class NavigationTest : public UiFixture {
protected:
    // A full-screen page with a scope of its own.
    NavigationScope& MakeScope(const std::string& name, Component& parent) {
        // Anchors from 0 to 1 with no extra size stretch the page over its parent. The opaque
        // Image below gives it a graphic of that size, so a page drawn later lies over the
        // elements of an earlier one.
        RectTransform& r = MakeRect(name, parent, {0, 0}, {0, 0}, Vec2(0.0f), Vec2(1.0f));
        r.gameObject().AddComponent<Image>()->color = Vec4(0.1f, 0.1f, 0.1f, 1.0f);
        return *r.gameObject().AddComponent<NavigationScope>();
    }
    Button& MakeButton(const std::string& name, Component& parent, Vec2 pos, Vec2 size = {120, 90}) {
        Image& img = MakeImage(name, parent, pos, size);
        Button* b = img.gameObject().AddComponent<Button>();
        // The name is captured by value because the listener outlives this call.
        b->onClick.AddListener([this, name](const Value&) { pressed.push_back(name); });
        return *b;
    }
    // Down and up both go in before a single frame. When a listener switches objects on or off,
    // the tests run one more frame before they look at the new focus.
    void PressKey(engine::Key k) {
        Input::InjectKey(k, true);
        Input::InjectKey(k, false);
        ctx.Frame();
    }
    std::string Focused() {
        GameObject* f = ui.navigation().focused();
        return f ? f->name() : "-";
    }

    std::vector<std::string> pressed;
};

// A Button alone brings no keyboard focus: with no scope around it nothing is focused, so Enter
// has nothing to press.
TEST_F(NavigationTest, WithoutAScopeKeysAreLeftAlone) {
    Canvas& canvas = MakeCanvas("Canvas");
    MakeButton("A", canvas, {0, 0});
    ctx.Frame();
    PressKey(Key::DownArrow);
    PressKey(Key::Return);
    EXPECT_EQ(Focused(), "-");
    EXPECT_TRUE(pressed.empty()) << "a level's buttons must not take Enter";
}

TEST_F(NavigationTest, ArrowsMoveToTheNearestElementInThatDirection) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    //   A      B      C
    //   D             E
    //          F (wide, low)
    MakeButton("A", page, {-300, 150});
    MakeButton("B", page, {0, 150});
    MakeButton("C", page, {300, 150});
    MakeButton("D", page, {-300, 0});
    // E stands 20 px higher than D, so Right from D has to accept a target that is not exactly
    // level.
    MakeButton("E", page, {300, 20});
    // F spans x -250 to 250 and D spans -360 to -240, so F reaches 10 px under D.
    MakeButton("F", page, {0, -200}, {500, 90});
    ctx.Frame();
    ASSERT_EQ(Focused(), "A") << "the first element in reading order takes the focus";

    // Nearest does not mean the smallest step down: from B, Down goes to F, 350 px below, and not
    // to D, which is only 150 px lower but 300 px to the side.
    struct Case {
        const char* from;
        engine::Key key;
        const char* to;
    } cases[] = {
        {"A", Key::RightArrow, "B"}, {"B", Key::RightArrow, "C"}, {"C", Key::RightArrow, "C"},  // nothing further
        {"A", Key::DownArrow, "D"},  {"D", Key::RightArrow, "E"}, {"E", Key::UpArrow, "C"},
        {"B", Key::DownArrow, "F"},  {"F", Key::UpArrow, "B"},    {"A", Key::LeftArrow, "A"},
        {"D", Key::DownArrow, "F"},
    };
    for (const Case& c : cases) {
        // Setting the focus anew makes each case independent of where the one before it ended.
        ASSERT_TRUE(ui.navigation().SetFocus(ctx.engine().FindObject(c.from))) << c.from;
        PressKey(c.key);
        EXPECT_EQ(Focused(), c.to) << "from " << c.from << " with " << KeyName(c.key);
    }
    EXPECT_TRUE(pressed.empty());
}

TEST_F(NavigationTest, EnterPressesTheFocusAsATapWould) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    Button& play = MakeButton("Play", page, {0, 100});
    // The card has no Button, so Enter must reach it through the same down, up and click handlers
    // that a touch uses.
    Image& card = MakeImage("Card", page, {0, -100}, {200, 200});
    EventTrigger* trigger = card.gameObject().AddComponent<EventTrigger>();
    std::vector<std::string> calls;
    trigger->onPointerDown.AddListener([&](const Value&) { calls.push_back("down"); });
    trigger->onPointerUp.AddListener([&](const Value&) { calls.push_back("up"); });
    trigger->onPointerClick.AddListener([&](const Value&) { calls.push_back("click"); });
    ctx.Frame();

    // Play stands higher than the card, so it comes first in reading order and already has the
    // focus.
    PressKey(Key::Return);
    EXPECT_EQ(pressed, std::vector<std::string>{"Play"});
    PressKey(Key::DownArrow);
    PressKey(Key::Return);
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "click"}));

    // An element that stops taking touches ignores Enter as well; a button that is not interactable
    // cannot keep the focus.
    card.raycastTarget = false;
    PressKey(Key::Return);
    EXPECT_EQ(calls.size(), 3u);
    play.interactable = false;
    PressKey(Key::UpArrow);
    EXPECT_EQ(Focused(), "Card");
    // The card still has the focus but takes no touches, so this Enter reaches neither it nor
    // Play.
    PressKey(Key::Return);
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(NavigationTest, CoveredElementsCannotTakeTheFocus) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    MakeButton("Left", page, {-200, 0});
    MakeButton("Right", page, {200, 0});
    Canvas& over = MakeCanvas("Over", RenderMode::ScreenSpaceOverlay, 5);
    // The cover spans x 50 to 350 about the centre, which takes in all of Right (140 to 260) and
    // none of Left.
    Image& cover = MakeImage("Cover", over, {200, 0}, {300, 300});
    ctx.Frame();
    ASSERT_EQ(Focused(), "Left");
    PressKey(Key::RightArrow);
    EXPECT_EQ(Focused(), "Left") << "the cover lies over Right";
    cover.gameObject().SetActive(false);
    PressKey(Key::RightArrow);
    EXPECT_EQ(Focused(), "Right");
    // A graphic behind the element does not count as covering it.
    cover.gameObject().SetActive(true);
    over.sortingOrder = -5;
    // The focus goes to Left first, so that Right has to be won again with the cover active;
    // otherwise the check would only see the old focus.
    PressKey(Key::LeftArrow);
    PressKey(Key::RightArrow);
    EXPECT_EQ(Focused(), "Right");
}

TEST_F(NavigationTest, TheFrontScopeTakesTheKeysAndTheFocusComesBack) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    MakeButton("Play", page, {0, 100});
    MakeButton("Quit", page, {0, -100});
    int pageCancels = 0;
    page.onCancel.AddListener([&](const Value&) { ++pageCancels; });
    NavigationScope& dialog = MakeScope("Dialog", canvas);  // a later sibling: drawn over the page
    MakeButton("Yes", dialog, {-150, 0});
    Button& no = MakeButton("No", dialog, {150, 0});
    // Reading order alone would start on Yes, which is further left, so finding No proves that
    // firstSelected counts.
    dialog.firstSelected = Handle<GameObject>(&no.gameObject());
    dialog.onCancel.AddListener([&](const Value&) { dialog.gameObject().SetActive(false); });
    // The dialog starts hidden so that the page gets the focus first and has one to return to.
    dialog.gameObject().SetActive(false);
    ctx.Frame();

    // Moving off Play gives the page a focus other than its first, so a restored focus can be told
    // from a fresh start.
    PressKey(Key::DownArrow);
    ASSERT_EQ(Focused(), "Quit");
    dialog.gameObject().SetActive(true);
    ctx.Frame();
    EXPECT_EQ(ui.navigation().currentScope(), &dialog);
    EXPECT_EQ(Focused(), "No") << "a dialog opens on its safe choice";
    // Yes and No are level, so the only button above No is Play, on the page behind.
    PressKey(Key::UpArrow);
    EXPECT_EQ(Focused(), "No") << "the page's buttons are out of reach behind the dialog";
    // One Escape must close the dialog without also cancelling the page. The frame after it lets
    // the page become the current scope again.
    PressKey(Key::Escape);
    EXPECT_EQ(pageCancels, 0);
    ctx.Frame();
    EXPECT_EQ(ui.navigation().currentScope(), &page);
    EXPECT_EQ(Focused(), "Quit") << "back where it was before the dialog";
    PressKey(Key::Escape);
    EXPECT_EQ(pageCancels, 1);
}

TEST_F(NavigationTest, BoundArrowsBrowseAndTheFocusFollowsTheShownCard) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    MakeButton("Back", page, {-500, 280}, {90, 90});
    // The carousel's own arrow buttons are for the pointer: the arrow keys do what they do.
    Button& previous = MakeButton("Previous", page, {-300, 0}, {100, 100});
    // Previous is nearer to Back than the cards are, so without this entry Down from Back would be
    // drawn to it.
    page.pointerOnly.emplace_back(&previous.gameObject());
    std::vector<Button*> cards;
    for (int i = 0; i < 3; ++i) {
        cards.push_back(&MakeButton("Card" + std::to_string(i), page, {0, 0}, {300, 300}));
        cards.back()->gameObject().SetActive(i == 0);
    }
    int shown = 0;
    // The clamp holds the index within the three cards; a step past an end switches the same card
    // off and on again.
    auto show = [&](int step) {
        cards[shown]->gameObject().SetActive(false);
        shown = std::clamp(shown + step, 0, 2);
        cards[shown]->gameObject().SetActive(true);
    };
    // With listeners on onLeft and onRight, those arrows call them instead of moving the focus,
    // even when the focus is on Back.
    page.onLeft.AddListener([&](const Value&) { show(-1); });
    page.onRight.AddListener([&](const Value&) { show(+1); });
    ctx.Frame();
    PressKey(Key::DownArrow);
    ASSERT_EQ(Focused(), "Card0");

    PressKey(Key::RightArrow);
    EXPECT_EQ(shown, 1);
    ctx.Frame();
    EXPECT_EQ(Focused(), "Card1") << "the new card stands where the old one was";
    PressKey(Key::Return);
    EXPECT_EQ(pressed, std::vector<std::string>{"Card1"});
    PressKey(Key::UpArrow);
    EXPECT_EQ(Focused(), "Back") << "up and down still move the focus";
    PressKey(Key::LeftArrow);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Focused(), "Back");
    PressKey(Key::DownArrow);
    EXPECT_EQ(Focused(), "Card0") << "not the previous button, though it is nearer";
    // Pointer-only elements are refused when code asks for the focus too, and the result says so.
    EXPECT_FALSE(ui.navigation().SetFocus(&previous.gameObject()));
}

TEST_F(NavigationTest, AFocusedSliderTakesTheArrowsAlongIt) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    Image& track = MakeImage("Music", page, {0, 100}, {400, 88});
    Slider* music = track.gameObject().AddComponent<Slider>();
    music->SetValueWithoutNotify(0.5f);
    MakeButton("Mute", page, {0, -100});
    ctx.Frame();
    ASSERT_EQ(Focused(), "Music");

    // The cases build on one another: 0.5 goes to 0.6, 0.7 and back to 0.6 in steps of 0.1. Down
    // and Up run across the slider, so they move the focus and leave the value alone.
    struct Case {
        engine::Key key;
        float value;
        const char* focus;
    } cases[] = {
        {Key::RightArrow, 0.6f, "Music"}, {Key::RightArrow, 0.7f, "Music"}, {Key::LeftArrow, 0.6f, "Music"},
        {Key::DownArrow, 0.6f, "Mute"},   {Key::UpArrow, 0.6f, "Music"},
    };
    for (const Case& c : cases) {
        PressKey(c.key);
        EXPECT_NEAR(music->value(), c.value, 1e-5f) << KeyName(c.key);
        EXPECT_EQ(Focused(), c.focus) << KeyName(c.key);
    }
}

TEST_F(NavigationTest, TheHighlightShowsWithKeysAndTheFocusFollowsThePointer) {
    Canvas& canvas = MakeCanvas("Canvas");
    NavigationScope& page = MakeScope("Page", canvas);
    MakeButton("A", page, {-200, 0}, {120, 90});
    MakeButton("B", page, {200, 0}, {120, 90});
    ctx.Frame();
    Rect r;
    // The scope has given A the focus by now, but focus and highlight are separate: the highlight
    // waits for a key.
    EXPECT_FALSE(ui.navigation().HighlightRect(r)) << "no highlight until a key is used";
    PressKey(Key::RightArrow);
    ASSERT_TRUE(ui.navigation().HighlightRect(r));
    // B is centred on (840, 360) and measures 120 x 90, so its corners are (780, 315) and (900,
    // 405). The highlight may be larger, as only containment is checked.
    EXPECT_TRUE(r.Contains({640 + 200 - 60, 360 - 45}) && r.Contains({640 + 200 + 60, 360 + 45})) << "around B";
    EXPECT_FALSE(r.Contains({640 - 200, 360}));

    Tap({640 - 200, 360});
    ctx.Run(2);  // the press, then the release that clicks
    EXPECT_EQ(Focused(), "A");
    EXPECT_FALSE(ui.navigation().highlightShown());
    EXPECT_EQ(pressed, std::vector<std::string>{"A"});
    // The second A comes from Enter, which shows that the tap moved the keyboard focus away from
    // B.
    PressKey(Key::Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"A", "A"})) << "the keys go on from what was tapped";
}

}  // namespace
}  // namespace engine::test
