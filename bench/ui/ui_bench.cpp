// Interface cost per frame: layout of 500 elements and hit-testing pointers against them.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

// 50 panels of 9 images and a label each (500 elements), nested two deep as menu pages are.
struct Page {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<UiSystem> ui;
    Page() {
        RegisterRenderTypes();
        RegisterUiTypes();
        // The hit-test benchmark wraps its pointer positions at this same 1280 by 720.
        Screen::SetSize(1280, 720);
        engine->CreateScene("Bench", 0);
        ui = std::make_unique<UiSystem>(*engine);
        GameObject* root = engine->CreateObject("Canvas");
        Canvas* c = root->AddComponent<Canvas>();
        c->scaleMode = ScaleMode::ScaleWithScreenSize;
        for (int p = 0; p < 50; ++p) {
            GameObject* panel = engine->CreateObject("Panel");
            panel->transform().SetParent(&root->transform(), false);
            auto* rt = panel->AddComponent<RectTransform>();
            // Panels fill a grid of ten columns and five rows. Panel 37 has column 7 and row 3, so
            // its anchor starts at (0.7, 0.6); p / 10 has to stay an integer division to give the
            // row.
            rt->anchorMin = Vec2((p % 10) / 10.0f, (p / 10) / 5.0f);
            rt->anchorMax = rt->anchorMin + Vec2(0.1f, 0.2f);
            rt->sizeDelta = Vec2(-4.0f);
            for (int i = 0; i < 10; ++i) {
                GameObject* e = engine->CreateObject("Element");
                e->transform().SetParent(&panel->transform(), false);
                auto* ert = e->AddComponent<RectTransform>();
                // Ten stacked strips share the panel's height: element 3 spans 0.3 to 0.4.
                ert->anchorMin = Vec2(0.0f, i / 10.0f);
                ert->anchorMax = Vec2(1.0f, (i + 1) / 10.0f);
                ert->sizeDelta = Vec2(-2.0f);
                if (i == 9) {
                    e->AddComponent<Text>()->text = "Label";
                } else {
                    Image* img = e->AddComponent<Image>();
                    // Images 0, 3 and 6 get the radial fill. Images 0, 4 and 8 are not raycast
                    // targets, which leaves six of the nine that are.
                    img->fillMethod = i % 3 == 0 ? FillMethod::Radial360 : FillMethod::None;
                    img->raycastTarget = i % 4 != 0;
                }
            }
        }
    }
    ~Page() {
        // The UI system was built on the engine, so it has to go before it.
        ui.reset();
        engine.reset();
    }
};

void BM_Layout500(benchmark::State& state) {
    Page page;
    for (auto _ : state) page.ui->Layout();
    // Counts the 500 elements only; the 50 panels and the canvas are laid out as well but not
    // counted.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Layout500)->Unit(benchmark::kMicrosecond);

// A frame of the interface: layout plus `range(0)` pointers hit-tested (a busy frame has 1-2).
void BM_LayoutAndHitTest500(benchmark::State& state) {
    Page page;
    const int pointers = static_cast<int>(state.range(0));
    int k = 0;
    for (auto _ : state) {
        page.ui->Layout();
        for (int p = 0; p < pointers; ++p, ++k) {
            // k runs on across iterations, so the pointers keep moving over the page instead of
            // hitting one spot. At k = 35, x is 1295 % 1280 = 15 and y is 1855 % 720 = 415.
            Vec2 at(static_cast<float>((k * 37) % 1280), static_cast<float>((k * 53) % 720));
            benchmark::DoNotOptimize(page.ui->Raycast(at));
        }
    }
}
BENCHMARK(BM_LayoutAndHitTest500)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The whole BeginFrame of the UI system with a finger dragging across the page.
void BM_UiBeginFrame500(benchmark::State& state) {
    Page page;
    Input::Reset();
    Input::InjectTouchBegin(0, {100, 100});
    // Takes in the touch's begin before the clock starts, so the timed frames inject only moves.
    Input::Update();
    int k = 0;
    for (auto _ : state) {
        // x sweeps from 100 to 1099 and then jumps back, so the finger stays within the 1280-wide
        // screen.
        Input::InjectTouchMove(0, {static_cast<float>(100 + k % 1000), 300.0f});
        Input::Update();
        page.ui->BeginFrame();
        ++k;
    }
    Input::Reset();
}
BENCHMARK(BM_UiBeginFrame500)->Unit(benchmark::kMicrosecond);

}  // namespace
