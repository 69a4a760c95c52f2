// The autopilot between levels: it reads the screen that is up and taps its buttons with a finger, as
// a player does, so the whole loop (menus, level, results, next level) runs on the game's own paths.
#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/level/autopilot.h"
#include "game/level/game_manager.h"
#include "game/level/results.h"
#include "game/menus/level_selection.h"
#include "game/menus/menu_manager.h"
#include "game/menus/progress_store.h"
#include "game/menus/train_selection.h"

using namespace engine;

namespace {

// The autopilot's finger, apart from the mouse (0) and the fingers a script holds.
constexpr int kFinger = 900;
// After a tap, time for the press to take effect before the next one.
constexpr float kTapSettle = 0.5f;

bool Shown(const GameObject* g) { return g && g->activeInHierarchy(); }
bool Shown(const Handle<GameObject>& h) { return Shown(h.Get()); }

// The first object named `name` at or below `root`, shown or not.
GameObject* FindNamed(GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (Transform* child : root.transform().children())
        if (GameObject* g = FindNamed(child->gameObject(), name)) return g;
    return nullptr;
}

GameObject* FindNamed(const Handle<GameObject>& root, const std::string& name) {
    return root ? FindNamed(*root.Get(), name) : nullptr;
}

}  // namespace

bool Autopilot::Ready(const std::string& screen, float dwell) {
    const float now = Time::unscaledTime();
    if (screen != screen_) {
        screen_ = screen;
        screenSince_ = now;
    }
    return now - screenSince_ >= dwell && now >= nextTapAt_;
}

bool Autopilot::Tap(GameObject* element) {
    UiSystem* ui = UiSystem::Current();
    RectTransform* rt = element ? element->GetComponent<RectTransform>() : nullptr;
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (!ui || !canvas || !Shown(element)) return false;
    ui->Layout();
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    Canvas* root = canvas;
    for (Transform* t = &canvas->transform(); t; t = t->parent())
        if (Canvas* above = t->gameObject().GetComponent<Canvas>()) root = above;
    const Vec2 at = RectTransformUtility::WorldToScreenPoint(root->eventCamera(), (corners[0] + corners[2]) * 0.5f);
    // Only where a finger would reach it: not under a cover, not while it ignores touches.
    Graphic* hit = ui->Raycast(at);
    if (!hit || !(&hit->gameObject() == element || hit->transform().IsChildOf(&element->transform()))) return false;
    Input::InjectTouchBegin(kFinger, at);
    Input::InjectTouchEnd(kFinger, at);
    nextTapAt_ = Time::unscaledTime() + kTapSettle;
    Log::Info("Autopilot: tap " + element->name());
    return true;
}

void Autopilot::DriveScreens() {
    if (MenuManager* mm = MenuManager::instance.Get(); mm && !mm->destroyed()) {
        DriveMenu(*mm);
        return;
    }
    if (Results* r = gameObject().engine().FindObjectOfType<Results>()) DriveResults(*r);
    // Anything else (the splash, the loading scene) moves on by itself.
}

void Autopilot::DriveResults(Results& r) {
    if (Shown(r.LoadingPanel)) return;  // on its way out
    const bool won = Shown(r.LCPanel);
    if (!won && !Shown(r.LFPanel)) return;
    if (!Ready(won ? "Result/complete" : "Result/failed", resultsDwellSeconds)) return;
    if (won) {
        failures_ = 0;
        Tap(FindNamed(r.LCPanel, "NextButton"));
        return;
    }
    // The level the results are for: the run's own, which a level started directly never stored.
    const GameManager* run = GameManager::instance.Get();
    const int level = run ? run->SelLevel : ProgressStore().SelectedLevel();
    if (countedResults_.Get() != &r) {
        countedResults_ = Handle<Results>(&r);
        failures_ = level == failedLevel_ ? failures_ + 1 : 1;
        failedLevel_ = level;
    }
    if (failures_ > maxRetries) {
        if (!leaving_)
            Log::Info("Autopilot: level " + std::to_string(level) + " failed " + std::to_string(failures_) +
                      " times; leaving the game");
        leaving_ = true;
        Tap(FindNamed(r.LFPanel, "HomeButton"));
        return;
    }
    Tap(FindNamed(r.LFPanel, "RetryButton"));
}

void Autopilot::DriveMenu(MenuManager& mm) {
    if (Shown(mm.LoadingPanel)) return;  // the cover is up: nothing under it can be tapped
    const int page = mm.currentMenu();
    if (page < 0 || page >= static_cast<int>(mm.AllMenus.size()) || !mm.AllMenus[static_cast<size_t>(page)]) return;
    GameObject& shown = *mm.AllMenus[static_cast<size_t>(page)].Get();
    if (leaving_) {
        Leave(mm);
        return;
    }
    if (Shown(mm.ExitPage)) {
        if (Ready("Menu/exit", menuDwellSeconds)) Tap(FindNamed(mm.ExitPage, "StayButton"));
        return;
    }
    switch (static_cast<Menu>(page)) {
        case Menu::MainMenu:
            if (Ready("Menu/main", menuDwellSeconds)) Tap(FindNamed(shown, "PlayButton"));
            return;
        case Menu::TrainSelection: {
            if (!Ready("Menu/trains", menuDwellSeconds)) return;
            // Drive the train on show when it is owned; otherwise browse back toward train 1, always owned.
            GameObject* play = FindNamed(shown, "PlayButton");
            if (Shown(play)) Tap(play);
            else Tap(FindNamed(shown, "PreviousButton"));
            return;
        }
        case Menu::LevelSelection: DriveLevelSelection(mm, shown); return;
        default:
            // Store, settings, cars and the rest: back to where the levels are.
            if (Ready("Menu/" + std::to_string(page), menuDwellSeconds)) Tap(FindNamed(shown, "BackButton"));
            return;
    }
}

void Autopilot::DriveLevelSelection(MenuManager& mm, GameObject& page) {
    LevelSelection* ls = page.GetComponent<LevelSelection>();
    if (!ls) return;
    // The first playable level: the highest unlocked one while it is not yet completed, else level 1.
    const int unlocked = ProgressStore().LevelsUnlocked();
    const int target = unlocked >= 1 && unlocked <= LevelSelection::kLevelCount ? unlocked : 1;
    if (!Ready("Menu/levels/" + std::to_string(ls->curLevel), menuDwellSeconds)) return;
    if (ls->curLevel != target) {
        Tap(FindNamed(page, ls->curLevel < target ? "NextButton" : "PreviousButton"));
        return;
    }
    if (target > static_cast<int>(ls->Levels.size()) || !ls->Levels[static_cast<size_t>(target - 1)]) return;
    GameObject* card = ls->Levels[static_cast<size_t>(target - 1)].Get();
    LevelButton* button = card->GetComponent<LevelButton>();
    if (button && !button->SceneAvailable()) {
        Log::Info("Autopilot: level " + std::to_string(target) +
                  " is coming soon; no playable level left, leaving the game");
        leaving_ = true;
        Leave(mm);
        return;
    }
    Tap(card);
}

void Autopilot::Leave(MenuManager& mm) {
    if (Shown(mm.ExitPage)) {
        if (Ready("Menu/exit/quit", menuDwellSeconds)) Tap(FindNamed(mm.ExitPage, "QuitButton"));
        return;
    }
    const int page = mm.currentMenu();
    GameObject* shown = mm.AllMenus[static_cast<size_t>(page)].Get();
    if (!Ready("Menu/leaving/" + std::to_string(page), menuDwellSeconds)) return;
    Tap(FindNamed(*shown, page == static_cast<int>(Menu::MainMenu) ? "ExitButton" : "BackButton"));
}
