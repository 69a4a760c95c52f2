// A headless engine with a fresh progress store, the interface and input running, a scene manager over
// a small build list of our own ("Level1", "Level2", "Loading"), and recording hooks standing in for
// the loading, device and ads modules.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/menus/menu_manager.h"
#include "game/menus/menu_seams.h"
#include "game/menus/menu_types.h"
#include "tests/support/test_support.h"

namespace menus_test {

using namespace engine;
using engine::test::TestContext;

class MenuTest : public ::testing::Test {
protected:
    MenuTest() {
        RegisterMenuTypes();
        Input::Reset();
        Input::SetMouseAsTouch(true);
        Screen::SetSize(1280, 720);
        AudioListener::SetVolume(1.0f);
        MenuManager::DefaultMenu = Menu::MainMenu;
        MenuSeams::Reset();
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(ctx.dir().path()) / "assets" / "scenes");
        Write("build_list.json", R"({"scenes": ["Level1", "Level2", "Loading"]})");
        for (const char* s : {"Level1", "Level2", "Loading"}) Write(std::string(s) + ".json", R"({"objects": []})");
        Assets::SetRoot(ctx.dir().path() + "/assets");
        scenes = std::make_unique<SceneManager>(ctx.engine());
        canvasObject = &ctx.Make("Canvas");
        canvasObject->AddComponent<Canvas>();
    }
    ~MenuTest() override {
        scenes.reset();
        Assets::SetRoot("");
        Input::Reset();
        AudioListener::SetVolume(1.0f);
        MenuManager::DefaultMenu = Menu::MainMenu;
        MenuSeams::Reset();
    }

    void Write(const std::string& file, const std::string& text) {
        std::ofstream(ctx.dir().path() + "/assets/scenes/" + file) << text;
    }
    // Hooks standing in for the loading and device modules.
    void HookModules() {
        MenuSeams::SetLevelToLoad = [this](const std::string& s) { levelToLoad = s; };
        MenuSeams::OpenUrl = [this](const std::string& a) { opened.push_back(a); };
        MenuSeams::Quit = [this] { ++quits; };
        MenuSeams::SetSleepTimeout = [this](int s) { sleepTimeout = s; };
    }
    // A stand-in for the ad facade: what the menus ask of it lands in adCalls.
    void AddAdFacade() {
        MenuSeams::AdFacadeLive = [] { return true; };
        MenuSeams::ShowInterstitial = [this] { adCalls.push_back("ShowInterstitial"); };
        MenuSeams::ShowFakeLoading = [this](bool inter) {
            adCalls.push_back(std::string("ShowFakeLoading(") + (inter ? "true" : "false") + ")");
        };
    }

    // An element of the canvas: a rect with an image.
    GameObject& Element(const std::string& name, GameObject* parent = nullptr, Vec2 pos = {0, 0},
                        Vec2 size = {200, 200}, bool active = true) {
        GameObject& g = ctx.Make(name, parent ? parent : canvasObject, active);
        RectTransform* r = g.AddComponent<RectTransform>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        g.AddComponent<Image>();
        return g;
    }
    // A label that lets taps through to what it is written on, as labels in the menu scene do.
    Text& TextElement(const std::string& name, GameObject* parent) {
        GameObject& g = ctx.Make(name, parent);
        g.AddComponent<RectTransform>();
        Text* t = g.AddComponent<Text>();
        t->raycastTarget = false;
        return *t;
    }
    // A tap with the finger (or the mouse standing in for it) at the centre of an element.
    void TapOn(GameObject& g) {
        ui.Layout();
        Vec3 c[4];
        g.GetComponent<RectTransform>()->GetWorldCorners(c);
        Vec2 p((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        Input::InjectTouchBegin(0, p);
        Input::InjectTouchEnd(0, p);
        ctx.Run(2);
    }
    Prefs& prefs() { return prefs_; }

    TestContext ctx;
    Prefs& prefs_ = ctx.FreshPrefs();
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
    std::unique_ptr<SceneManager> scenes;
    GameObject* canvasObject = nullptr;

    std::vector<std::string> adCalls;
    std::string levelToLoad;
    std::vector<std::string> opened;
    int quits = 0;
    int sleepTimeout = 0;
};

}  // namespace menus_test
