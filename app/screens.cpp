// Screen names for pictures and logs, and one PNG per new screen.
#include "app/screens.h"

#include <cstdio>
#include <filesystem>

#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "game/level/game_manager.h"
#include "game/level/results.h"
#include "game/menus/menu_manager.h"

using namespace engine;

namespace {

// False for an empty handle, and for an object that is itself active under an inactive parent.
bool Shown(const Handle<GameObject>& h) { return h && h->activeInHierarchy(); }

const char* PageName(int page) {
    switch (page) {
        case 0: return "menu";
        case 1: return "train-select";
        case 2: return "level-select";
        case 3: return "store";
        case 4: return "settings";
        case 5: return "exit";
        case 6: return "car-select";
        default: return "menu-page";
    }
}

}  // namespace

// Returns an empty string while there is nothing settled to name, such as no active scene or a
// visible loading panel; EndFrame skips those frames. The menu is asked first, then the level,
// then the results, and any other scene is called by its own name.
std::string CurrentScreenName() {
    SceneManager* sm = SceneManager::TryGet();
    Scene* active = sm ? sm->activeScene() : nullptr;
    if (!active) return "";
    const std::string& scene = active->name();
    if (MenuManager* mm = MenuManager::instance.Get()) {
        if (Shown(mm->LoadingPanel) || mm->currentMenu() < 0) return "";
        // The exit page is tested by its visibility, ahead of the page number, so it is named even
        // when currentMenu holds another page.
        return Shown(mm->ExitPage) ? "exit" : PageName(mm->currentMenu());
    }
    if (GameManager::Live()) return "level";
    if (scene == "Result") {
        Results* r = Engine::Get().FindObjectOfType<Results>();
        if (!r || Shown(r->LoadingPanel)) return "";
        if (Shown(r->LCPanel)) return "results";
        return Shown(r->LFPanel) ? "results-failed" : "";
    }
    std::string name;
    // Lower-cases ASCII letters only, so a scene "Splash" becomes the "splash" that DelayFor
    // compares with.
    for (char c : scene) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

// Seconds from the first sight of a screen to its picture.
float ScreenShots::DelayFor(const std::string& screen) {
    if (screen == "level") return 15.0f;  // out on the line, past the first boarding
    if (screen == "splash" || screen == "loading") return 1.0f;
    return 0.9f;
}

// Registers itself with the engine, and the destructor takes it out again, so the engine must
// outlive this object. A folder that cannot be created is logged and the run goes on.
ScreenShots::ScreenShots(Engine& engine, std::string dir) : engine_(engine), dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) Log::Error("Screens: cannot create " + dir_ + ": " + ec.message());
    engine_.AddSystem(this);
}

ScreenShots::~ScreenShots() { engine_.RemoveSystem(this); }

void ScreenShots::EndFrame() {
    const std::string screen = CurrentScreenName();
    // An empty name leaves last_ alone, so a screen that returns after a short loading panel is
    // not pictured twice. Going from menu to store and back does give three pictures, with rising
    // numbers.
    if (screen.empty() || screen == last_) return;
    last_ = screen;
    char file[96];
    std::snprintf(file, sizeof file, "/%02d-%s.png", ++count_, screen.c_str());
    Screenshot::Request(dir_ + file, engine_.unscaledTime() + DelayFor(screen));
    Log::Info("Screen " + screen);
}
