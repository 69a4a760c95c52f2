// A headless engine with input and the interface running, and one-line builders for canvases,
// elements and cameras.
#pragma once

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "tests/support/test_support.h"

namespace engine::test {

// Sets up a 1280 x 720 screen with clean input and the mouse acting as a touch, and offers
// builders that tests combine before running a frame through ctx. The builders only create and
// fill components; layout results are read after ctx.Frame(). Input and screen size are global, so
// both are put back on the way out for the next test.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        RegisterRenderTypes();
        RegisterUiTypes();
        Input::Reset();
        Input::SetMouseAsTouch(true);
        Screen::SetSize(1280, 720);
    }
    ~UiFixture() override {
        Input::Reset();
        Screen::SetSize(1280, 720);
    }

    Canvas& MakeCanvas(const std::string& name, RenderMode mode = RenderMode::ScreenSpaceOverlay, int sorting = 0) {
        GameObject& g = ctx.Make(name);
        Canvas* c = g.AddComponent<Canvas>();
        c->renderMode = mode;
        c->sortingOrder = sorting;
        return *c;
    }
    // A rect under `parent` anchored at the parent's centre unless told otherwise.
    RectTransform& MakeRect(const std::string& name, Component& parent, Vec2 pos, Vec2 size,
                            Vec2 anchorMin = Vec2(0.5f), Vec2 anchorMax = Vec2(0.5f), Vec2 pivot = Vec2(0.5f)) {
        GameObject& g = ctx.Make(name, &parent.gameObject());
        RectTransform* r = g.AddComponent<RectTransform>();
        r->anchoredPosition = pos;
        // Size is added to the span between the anchors. With both anchors at the centre it is the
        // plain size; stretched over a 1280 wide parent, -40 gives 1240.
        r->sizeDelta = size;
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        return *r;
    }
    Image& MakeImage(const std::string& name, Component& parent, Vec2 pos, Vec2 size) {
        return *MakeRect(name, parent, pos, size).gameObject().AddComponent<Image>();
    }
    Camera& MakeCamera(const std::string& name, Vec3 pos = Vec3(0.0f)) {
        GameObject& g = ctx.Make(name);
        // The tag makes this the main camera, which a world canvas without a camera of its own
        // falls back to.
        g.SetTag("MainCamera");
        g.transform().SetPosition(pos);
        return *g.AddComponent<Camera>();
    }
    void Tap(Vec2 p, int finger = 0) {
        // Both ends of the tap are queued without a frame between them; the caller runs the frame
        // that handles them.
        Input::InjectTouchBegin(finger, p);
        Input::InjectTouchEnd(finger, p);
    }

    // Must stay first: members are built in declaration order, and the two systems below take its
    // engine.
    TestContext ctx;
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
};

}  // namespace engine::test
