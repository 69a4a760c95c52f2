// Level cards: the carousel, the card naming rule, lock and star states, and the tap that starts a level.
#include "game/menus/level_selection.h"

#include <algorithm>
#include <charconv>

#include "engine/scene/scene.h"
#include "game/menus/menu_seams.h"
#include "game/menus/progress_store.h"

using namespace engine;

namespace {
void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}
}  // namespace

// ---------------------------------------------------------------- carousel

void LevelSelection::OnEnable() {
    int unlocked = ProgressStore().EnsureLevelsUnlocked();
    // A stored value below 1 (a damaged store) still opens on a card that exists.
    curLevel = std::clamp(unlocked, 1, kLevelCount);
    ShowCard();
}

// `next` is a step, not a level number, and the ends do not wrap: at 20, +1 stays on 20, and at 1,
// -1 stays on 1.
void LevelSelection::ChangeLevel(int next) {
    curLevel = std::clamp(curLevel + next, 1, kLevelCount);
    ShowCard();
}

void LevelSelection::ShowCard() {
    // Hiding every card first keeps at most one visible, whichever was shown before.
    for (const auto& card : Levels) SetShown(card, false);
    // Both callers clamp curLevel to at least 1, so the index cannot go negative. The size is
    // tested before the element is read, since the scene may list fewer cards than kLevelCount.
    if (curLevel > static_cast<int>(Levels.size()) || !Levels[static_cast<size_t>(curLevel - 1)]) {
        Log::Error("LevelSelection: no card for level " + std::to_string(curLevel) + " in Levels");
        return;
    }
    SetShown(Levels[static_cast<size_t>(curLevel - 1)], true);
}

LevelState LevelStateOf(int n, int unlocked) {
    // With 4 unlocked, level 3 is completed, level 4 playable and level 5 locked.
    if (n > unlocked) return LevelState::Locked;
    return n == unlocked ? LevelState::Playable : LevelState::Completed;
}

// ---------------------------------------------------------------- cards

std::optional<int> LevelNumberFromCardName(const std::string& name) {
    if (name.size() < 8) return std::nullopt;
    // "Level (" takes seven characters, so the digits begin at index 7. "Level (7)" yields "7)",
    // which is cut at the bracket to "7"; "Level (12)" yields "12".
    std::string digits = name.substr(7, 2);
    if (auto close = digits.find(')'); close != std::string::npos) digits = digits.substr(0, close);
    int n = 0;
    // The whole piece has to be a number: "1x" stops early and is refused, as are an empty piece
    // and 0.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < 1) return std::nullopt;
    return n;
}

void LevelButton::OnEnable() {
    // The tap that browsed here must not start the level under the finger.
    if (Image* img = GetComponent<Image>()) img->raycastTarget = false;
    StartRoutine(TouchesBack());
}

Routine LevelButton::TouchesBack() {
    co_await WaitForSeconds{kTouchDelay};
    // Looked up again after the wait instead of being carried across it, so a card without an
    // Image by then is skipped.
    if (Image* img = GetComponent<Image>()) img->raycastTarget = true;
}

void LevelButton::Start() {
    ProgressStore store;
    int unlocked = store.EnsureLevelsUnlocked();
    std::optional<int> n = LevelNumberFromCardName(gameObject().name());
    named_ = n.has_value();
    if (!named_) {
        // A card the player can never start, rather than one that starts the wrong level.
        Log::Error("LevelButton: the card \"" + gameObject().name() +
                   "\" carries no level number at characters 8 and 9, like \"Level (7)\"");
        return;
    }
    LevelNum = *n;
    if (Text* t = LevelText.Get()) t->text = "LEVEL " + std::to_string(LevelNum);
    // The lock is only ever hidden here and the stars only shown, so the scene must set up each
    // card as locked, without stars.
    if (unlocked >= LevelNum) SetShown(Lock, false);
    if (LevelNum <= unlocked - 1)
        for (const auto& s : Stars) SetShown(s, true);
    SetShown(ComingSoon, !SceneAvailable());
}

bool LevelButton::SceneAvailable() const {
    SceneManager* sm = SceneManager::TryGet();
    return sm && sm->BuildIndexOf(SceneName()) >= 0;
}

void LevelButton::OnPointerClick(const PointerEventData&) { Tap(); }

void LevelButton::Tap() {
    ProgressStore store;
    // Progress is read afresh on each tap, not remembered from Start. LevelNum decides the lock,
    // while LevelToLoad names the scene, so the two can differ on a card.
    if (!named_ || store.LevelsUnlocked() < LevelNum) return;  // locked
    if (!SceneAvailable()) {
        Log::Info("Level " + std::to_string(LevelNum) + " is coming soon: " + SceneName() + " is not in the build");
        return;
    }
    store.SetSelectedLevel(LevelNum);
    // The scene name has to be handed over before "Loading" opens, because that scene starts
    // loading its target as soon as it starts.
    MenuSeams::LevelToLoad(SceneName());
    Log::Info("Level " + std::to_string(LevelNum) + " selected: loading " + SceneName());
    if (SceneManager* sm = SceneManager::TryGet()) sm->LoadScene("Loading");
    MenuSeams::AskFakeLoading(false);
}
